/*
 * Builds a fixed sample catalogue and answers article, category, document and picture requests
 * from it. On first use buildCatalogue() expands the product table into articles, adds the long
 * ones and fixes the best sellers and promotions; after that catalogue() hands out the same
 * constant object, so lookups can return pointers into it. Each article holds its values twice, as
 * plain fields for searching and as a ready JSON entry that the handlers send unchanged. An
 * optional large category lies outside that object: Shop::prepare() turns its rows into text
 * beforehand, and its pictures are recognised from their names alone.
 */
#include "Catalogue.h"

#include "Files.h"
#include "Photos.h"
#include "SampleData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace demoapi {

using nlohmann::json;

namespace {

// Which documents the law or the customers expect: safety data for chemicals, food-contact
// declarations for what touches food, and for the rest a technical sheet at most.
enum class Kind { Chemical, FoodContact, Other };

// One category as the generator needs it. kind decides which documents its articles may get and
// raises the sales figures of the food-contact ones.
struct CategoryDef {
    std::string_view code, name;
    Kind kind;
    // Both ends are inclusive and prices move in steps of 5 cents, so the distance between them
    // should be a multiple of 5 if maxCents is to be reachable.
    int minCents, maxCents;
    // Appended to the article's name to make the extended description, so it has to read as a
    // sentence of its own.
    std::string_view blurb;
};

// Position in this table is the category index stored in every article. It also gives the category
// its "position" value, its colour pair and its picture pattern, so reordering rows changes all of
// these. Codes must be unique because they key the lookup map. OFF has no products and stays an
// empty category, which is why its price range is never used.
constexpr std::array<CategoryDef, 16> kCategories{{
    {"DET", "Detergenti", Kind::Chemical, 250, 2400,
     "Per la pulizia quotidiana di superfici, pavimenti e sanitari in bar, cucine e alberghi."},
    {"SGR", "Sgrassatori", Kind::Chemical, 320, 3900,
     "Scioglie grassi e residui carbonizzati di cucina; risciacquare le superfici a contatto con alimenti."},
    {"IGM", "Igienizzanti mani", Kind::Chemical, 180, 2600,
     "Per l'igiene delle mani del personale e dei clienti; dermatologicamente testato."},
    {"CAR", "Carta e tovaglioli", Kind::FoodContact, 150, 5200, "Pura cellulosa idonea al contatto con alimenti."},
    {"STO", "Stoviglie monouso", Kind::FoodContact, 190, 4800,
     "Idonee al contatto con alimenti; ideali per asporto, catering ed eventi."},
    {"BIC", "Bicchieri", Kind::FoodContact, 120, 6500,
     "Idonei al contatto con bevande calde e fredde secondo la destinazione d'uso indicata."},
    {"PEL", "Pellicole e alluminio", Kind::FoodContact, 280, 4200,
     "Per conservare, cuocere e trasportare alimenti in sicurezza."},
    {"SAC", "Sacchi rifiuti", Kind::Other, 190, 3600,
     "Polietilene resistente alla lacerazione, per la raccolta differenziata e indifferenziata."},
    {"GUA", "Guanti", Kind::FoodContact, 90, 1900,
     "Protezione delle mani in cucina e durante le pulizie; idonei al contatto con alimenti."},
    {"PAN", "Panni e spugne", Kind::Other, 120, 2800,
     "Lavabili e resistenti; codice colore per separare le zone di lavoro (HACCP)."},
    {"CAF", "Caffè e bar", Kind::FoodContact, 90, 3200, "Prodotti per il banco bar e la colazione."},
    {"LAV", "Lavastoviglie", Kind::Chemical, 650, 7900,
     "Per lavastoviglie e lavabicchieri professionali con dosaggio automatico."},
    {"LAN", "Lavanderia", Kind::Chemical, 390, 6900,
     "Per lavatrici professionali e domestiche; adatto a tovagliato e biancheria da camera."},
    {"ATT", "Attrezzature pulizia", Kind::Other, 250, 18900,
     "Attrezzatura professionale, robusta e facile da sanificare."},
    {"DIS", "Dispenser", Kind::Other, 1200, 14900,
     "Installazione a parete o da banco; ricariche disponibili in catalogo."},
    {"OFF", "Offerte stagionali", Kind::Other, 0, 0, ""},
}};

// variants and formats are '|'-separated; an empty entry means "without".
struct Product {
    // category must be a code from kCategories, since the build looks it up with at(), which
    // throws for an unknown one. Each row yields the number of variants times the number of
    // formats: 3 variants and 3 formats make 9 articles.
    std::string_view category, base, variants, formats;
};

// Row order is part of the data. Article codes, barcodes and the random draws all follow it, so a
// row inserted in the middle renumbers the rest of its category and changes the drawn values of
// everything after it. The code also refers to fixed results, namely DET0012, DET0013 and the
// articles at indexes 57 and 311.
constexpr Product kProducts[] = {
    {"DET", "Detergente per superfici in acciaio", "– profumo agrumi|– profumo lavanda|– inodore", "|750 ml|5 kg"},
    {"DET", "Detergente pavimenti", "lavanda|pino silvestre|fiori bianchi|agrumi|neutro", "1 l|5 kg"},
    {"DET", "Detergente multiuso", "spray|concentrato|igienizzante|ecologico Ecolabel", "750 ml|5 l"},
    {"DET", "Detergente vetri e specchi", "spray|alcolico|ecologico", "750 ml|5 l"},
    {"DET", "Detergente anticalcare per bagno", "gel|spray|al limone", "750 ml|5 kg"},
    {"DET", "Detergente neutro per pavimenti in cotto", "al sapone di Marsiglia|ravvivante", "5 kg"},
    {"DET", "Deodorante per ambienti", "muschio bianco|talco|brezza marina|vaniglia", "1 l"},
    {"SGR", "Sgrassatore universale", "spray|concentrato|al limone|inodore", "750 ml|5 kg"},
    {"SGR", "Sgrassatore per cappe e filtri", "schiumogeno|professionale", "750 ml|5 kg|10 kg"},
    {"SGR", "Sgrassatore forni e piastre", "gel|spray|a caldo", "750 ml|5 kg"},
    {"SGR", "Sgrassatore alcalino", "forte|extra forte|per industria alimentare", "6 kg|12 kg"},
    {"SGR", "Disincrostante per griglie", "liquido|gel", "1 l|5 kg"},
    {"SGR", "Sgrassatore per friggitrici", "in polvere|liquido", "5 kg"},
    {"SGR", "Sgrassatore pronto uso", "agli agrumi|enzimatico|senza risciacquo", "750 ml|5 l"},
    {"IGM", "Gel igienizzante mani", "all'aloe vera|senza profumo|al tè verde|al 70% di alcol", "100 ml|500 ml|1 l"},
    {"IGM", "Sapone liquido mani", "delicato|alla camomilla|al latte di mandorla|antibatterico", "500 ml|5 l"},
    {"IGM", "Schiuma lavamani", "neutra|profumata", "ricarica 800 ml|ricarica 1 l"},
    {"IGM", "Salviette igienizzanti", "mani|superfici", "conf. 100 pz|barattolo 200 pz"},
    {"IGM", "Crema lavamani", "con microgranuli|per cucina", "3 l|4 kg"},
    {"IGM", "Lozione idroalcolica", "spray|con glicerina", "250 ml|1 l"},
    {"IGM", "Disinfettante per superfici", "pronto uso|concentrato|a base di cloro", "750 ml|5 l"},
    {"CAR", "Tovaglioli 33×33", "bianchi 1 velo|bianchi 2 veli|bordeaux|avorio|verdi", "conf. 100 pz|cartone 2400 pz"},
    {"CAR", "Tovaglioli 40×40", "bianchi 2 veli|goffrati|blu|rossi", "conf. 50 pz|cartone 1600 pz"},
    {"CAR", "Tovaglioli bar 17×17", "bianchi|avana", "conf. 500 pz|cartone 8000 pz"},
    {"CAR", "Bobina asciugatutto", "pura cellulosa|riciclata|goffrata", "800 strappi|1000 strappi"},
    {"CAR", "Carta igienica", "2 veli|3 veli|jumbo|riciclata", "conf. 10 rotoli|conf. 96 rotoli"},
    {"CAR", "Asciugamani piegati a Z", "bianchi|verdi", "conf. 200 pz|cartone 3000 pz"},
    {"CAR", "Tovagliette americane 30×40", "bianche|con stampa Caffè|pergamena", "conf. 250 pz"},
    {"CAR", "Tovaglia in rotolo 1,20×50 m", "bianca|bordeaux", ""},
    {"STO", "Piatti piani", "in polpa di cellulosa|compostabili|in plastica riutilizzabile|neri",
     "Ø 22 cm conf. 50 pz|Ø 26 cm conf. 50 pz"},
    {"STO", "Piatti fondi", "in polpa di cellulosa|compostabili|in plastica riutilizzabile",
     "conf. 50 pz|cartone 500 pz"},
    {"STO", "Forchette", "in legno|in CPLA|in bambù|riutilizzabili in PP|nere", "conf. 100 pz|conf. 1000 pz"},
    {"STO", "Coltelli", "in legno|in CPLA|riutilizzabili in PP", "conf. 100 pz"},
    {"STO", "Cucchiai", "in legno|in CPLA|riutilizzabili in PP", "conf. 100 pz"},
    {"STO", "Cucchiaini", "in legno|in CPLA|da gelato colorati", "conf. 100 pz|conf. 1000 pz"},
    {"STO", "Vaschette per asporto", "in polpa|in PP con coperchio|in cartoncino",
     "500 cc conf. 50 pz|750 cc conf. 50 pz"},
    {"STO", "Coppette gelato", "in carta decorate|compostabili", "120 cc conf. 100 pz"},
    {"STO", "Palette per caffè", "in legno|in carta", "conf. 1000 pz"},
    {"BIC", "Bicchieri acqua 200 cc", "trasparenti|bianchi|in PLA compostabile|in carta",
     "conf. 100 pz|cartone 3000 pz"},
    {"BIC", "Bicchierini caffè 80 cc", "bianchi|in carta|in PLA|decorati", "conf. 50 pz|cartone 2500 pz"},
    {"BIC", "Bicchieri birra 400 cc", "trasparenti|in PLA|in policarbonato", "conf. 50 pz"},
    {"BIC", "Calici da vino", "in policarbonato|in tritan|monouso", "conf. 6 pz|conf. 24 pz"},
    {"BIC", "Flûte", "in policarbonato|monouso", "conf. 6 pz|conf. 24 pz"},
    {"BIC", "Bicchieri caldi doppia parete", "8 oz|12 oz", "conf. 25 pz|cartone 500 pz"},
    {"BIC", "Coperchi per bicchieri caldi", "8 oz|12 oz", "conf. 100 pz"},
    {"BIC", "Bicchierini shot 40 cc", "trasparenti|neri", "conf. 50 pz"},
    {"PEL", "Pellicola trasparente", "30 cm × 300 m|45 cm × 1500 m|per dispenser", "|extra resistente"},
    {"PEL", "Rotolo alluminio", "30 cm × 150 m|45 cm × 150 m|30 cm × 10 m", "|per alimenti"},
    {"PEL", "Carta forno", "fogli 40×60 cm conf. 500 pz|rotolo 50 m|rotolo 200 m", ""},
    {"PEL", "Vaschette in alluminio", "1 porzione|2 porzioni|4 porzioni|rettangolari 3 kg",
     "conf. 100 pz|cartone 1000 pz"},
    {"PEL", "Coperchi per vaschette alluminio", "1 porzione|2 porzioni|4 porzioni", "conf. 100 pz"},
    {"PEL", "Sacchetti sottovuoto", "goffrati 20×30 cm|goffrati 30×40 cm|lisci 25×35 cm", "conf. 100 pz"},
    {"PEL", "Carta oleata", "fogli 25×35 cm|antigrasso", "conf. 500 pz|conf. 1000 pz"},
    {"PEL", "Film per termosigillatrice", "trasparente|antiappannante", "rotolo 300 m"},
    {"SAC", "Sacchi nettezza", "neri|azzurri|trasparenti|profumati", "50×60 cm|70×110 cm"},
    {"SAC", "Sacchi condominiali", "neri|grigi|trasparenti", "90×120 cm|110×130 cm"},
    {"SAC", "Sacchi per umido", "compostabili|in Mater-Bi", "42×42 cm|60×70 cm"},
    {"SAC", "Sacchi raccolta differenziata", "gialli|blu|verdi|trasparenti", "70×110 cm"},
    {"SAC", "Sacchi per bidoni carrellati", "neri|extra forti", "120 l|240 l|360 l"},
    {"SAC", "Sacchetti per cestini", "bianchi|neri|compostabili", "rotolo 50 pz|conf. 1000 pz"},
    {"SAC", "Sacchi pattumiera con laccio", "profumati limone|neutri", "rotolo 15 pz|rotolo 20 pz"},
    {"GUA", "Guanti in nitrile", "blu|neri|bianchi", "taglia S|taglia M|taglia L|taglia XL"},
    {"GUA", "Guanti in lattice", "senza polvere|con polvere", "taglia S|taglia M|taglia L"},
    {"GUA", "Guanti in vinile", "trasparenti|blu", "taglia M|taglia L|taglia XL"},
    {"GUA", "Guanti felpati per pulizie", "gialli|rosa|blu", "taglia M|taglia L"},
    {"GUA", "Guanti antitaglio", "livello 5", "taglia 8|taglia 9|taglia 10"},
    {"GUA", "Guanti in polietilene", "monouso|goffrati", "conf. 100 pz|conf. 500 pz"},
    {"GUA", "Guanti lunghi per lavastoviglie", "in nitrile", "taglia M|taglia L"},
    {"GUA", "Cuffie monouso in TNT", "bianche|blu", "conf. 100 pz|conf. 1000 pz"},
    {"PAN", "Panno in microfibra", "blu|rosso|giallo|verde", "40×40 cm conf. 5 pz|40×40 cm conf. 50 pz"},
    {"PAN", "Panno spugna", "umido|asciutto", "conf. 3 pz|conf. 10 pz"},
    {"PAN", "Spugna abrasiva", "verde|con fibra|salvaunghie|delicata", "conf. 3 pz|conf. 10 pz"},
    {"PAN", "Paglietta inox", "40 g|60 g", "conf. 10 pz"},
    {"PAN", "Panno per vetri", "in microfibra|in pelle sintetica", "conf. 1 pz|conf. 5 pz"},
    {"PAN", "Panno pavimenti", "in cotone|in microfibra|in tessuto non tessuto", "50×70 cm|60×80 cm"},
    {"PAN", "Panno monouso", "multiuso|forato|a nido d'ape", "rotolo 300 strappi|conf. 50 pz"},
    {"CAF", "Caffè in grani", "|miscela Oro|miscela Bar|100% arabica|biologico", "|1 kg"},
    {"CAF", "Caffè macinato", "per moka|per espresso|decaffeinato", "250 g|1 kg"},
    {"CAF", "Capsule caffè", "intenso|cremoso|decaffeinato|ginseng", "conf. 50 pz|conf. 100 pz"},
    {"CAF", "Cialde caffè ESE 44 mm", "miscela classica|decaffeinato", "conf. 150 pz"},
    {"CAF", "Zucchero in bustine", "bianco|di canna|dolcificante", "5 g conf. 1000 pz|4 g conf. 2000 pz"},
    {"CAF", "Cacao solubile", "classico|extra fondente", "1 kg|bustine conf. 50 pz"},
    {"CAF", "Tè e tisane", "assortiti|camomilla|tè verde|tè nero al limone", "conf. 50 filtri"},
    {"CAF", "Cannucce", "in carta|compostabili|per frappè", "conf. 250 pz"},
    {"CAF", "Latte UHT", "intero|parzialmente scremato|senza lattosio", "1 l conf. 12 pz"},
    {"CAF", "Biscotti monoporzione", "al burro|integrali|senza glutine", "conf. 150 pz|conf. 300 pz"},
    {"LAV", "Detergente lavastoviglie", "liquido|cloroattivo|per acque dure|ecologico", "6 kg|12 kg|25 kg"},
    {"LAV", "Brillantante", "acido|neutro|per acque dure", "5 kg|10 kg"},
    {"LAV", "Decalcificante lavastoviglie", "liquido|in polvere", "5 kg|10 kg"},
    {"LAV", "Sale rigenerante", "in grani|in pastiglie", "10 kg|25 kg"},
    {"LAV", "Detergente lavabicchieri", "liquido|profumato", "5 kg|12 kg"},
    {"LAV", "Pastiglie lavastoviglie", "tutto in uno|ecologiche", "conf. 150 pz"},
    {"LAV", "Detergente per forni combinati", "alcalino|neutro", "5 kg|10 kg"},
    {"LAN", "Detersivo lavatrice", "liquido|in polvere|al sapone di Marsiglia|ipoallergenico", "5 l|10 kg|20 kg"},
    {"LAN", "Ammorbidente", "muschio bianco|talco|lavanda", "5 l|10 l"},
    {"LAN", "Smacchiatore", "pretrattante|per tovagliato|all'ossigeno attivo", "1 l|5 kg"},
    {"LAN", "Candeggiante", "delicato|cloroattivo", "5 l|10 kg"},
    {"LAN", "Detersivo per capi delicati", "lana e seta|colorati", "2 l|5 l"},
    {"LAN", "Amido spray", "per stiratura", "500 ml"},
    {"LAN", "Detersivo in capsule", "universale|per colorati", "conf. 100 pz"},
    {"ATT", "Scopa", "da interno|da esterno|in setola naturale|con manico", ""},
    {"ATT", "Mop in cotone", "250 g|350 g|400 g", "|con manico"},
    {"ATT", "Secchio con strizzatore", "da 12 l|da 25 l|doppia vasca 2×25 l", "blu|rosso"},
    {"ATT", "Carrello pulizie", "professionale|compatto|con pattumiera 120 l", ""},
    {"ATT", "Tergivetro", "25 cm|35 cm|45 cm", "|con vello lavavetri"},
    {"ATT", "Paletta con manico", "con coperchio|ribaltabile", ""},
    {"ATT", "Manico telescopico", "in alluminio 2×1,5 m|in alluminio 3×2 m", ""},
    {"ATT", "Frangia lavapavimenti", "in microfibra 40 cm|in cotone 40 cm|in microfibra 60 cm", "blu|rossa"},
    {"ATT", "Cartello pavimento bagnato", "giallo", ""},
    {"ATT", "Raschietto per piastre", "in acciaio inox|con lama di ricambio", ""},
    {"DIS", "Dispenser sapone", "bianco|in acciaio inox|nero|a fotocellula", "500 ml|1 l"},
    {"DIS", "Dispenser carta igienica", "jumbo bianco|jumbo nero|per rotoli standard", ""},
    {"DIS", "Dispenser asciugamani piegati", "bianco|in acciaio inox|con serratura", ""},
    {"DIS", "Dispenser gel igienizzante", "a parete|da pavimento con piantana|a fotocellula", ""},
    {"DIS", "Dispenser tovaglioli da banco", "cromato|nero|in legno", ""},
    {"DIS", "Dispenser bobina", "a parete|da banco con taglio", ""},
    {"DIS", "Erogatore deodorante ambienti", "programmabile|a batteria", ""},
    {"DIS", "Ricarica per erogatore deodorante", "agrumi|talco|muschio bianco|pino", "250 ml|conf. 12 pz"},
};

// Cuts at each '|' and keeps empty entries: "|750 ml|5 kg" gives "", "750 ml" and "5 kg", and an
// empty list gives one empty entry. That single entry matters, because the nested loops of the
// build would otherwise make no article for a product without formats. The parts are views into
// the argument's storage.
std::vector<std::string_view> split(std::string_view list)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto bar = list.find('|');
        // On the last entry bar is npos, and substr then takes everything that remains, so the
        // final part needs no special case.
        parts.push_back(list.substr(0, bar));
        if (bar == std::string_view::npos)
            return parts;
        // Drops the separator along with the part before it; a trailing '|' leaves an empty view,
        // which the next round adds as a last empty entry.
        list.remove_prefix(bar + 1);
    }
}

// Puts one blank between the two parts, or none when b is empty, so an absent variant or format
// leaves no stray blank: "Caffè in grani" with an empty variant and "1 kg" becomes "Caffè in grani
// 1 kg".
std::string join(std::string_view a, std::string_view b)
{
    if (b.empty())
        return std::string(a);
    return std::string(a) + " " + std::string(b);
}

// Makes a 13-digit code from an article's position in the whole catalogue. 7919 shares no factor
// with 100000, so positions below 100000 all give different item parts. Position 0 gives item part
// 01234 and the full code 8033241012343.
std::string ean13(std::size_t index)
{
    // Twelve digits and the terminating zero fill this exactly; the modulo below keeps the item
    // part at five digits.
    char digits[13];
    // Italian GS1 prefix and one company number; the item part is scattered so that neighbouring
    // articles do not get neighbouring codes.
    std::snprintf(digits, sizeof digits, "8033241%05zu", (index * 7919 + 1234) % 100000);
    // Standard EAN-13 check digit: weights 1 and 3 alternate from the left, and the digit lifts
    // the sum to the next multiple of 10. For 803324101234 the sum is 18 + 3 * 13 = 57, so the
    // digit is 3. The outer modulo turns 10 into 0 when the sum is already a multiple.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return std::string(digits, 12) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Picks one of three naming styles, so clients meet plain names as well as names with blanks:
// "SDS_DET0001.pdf", "SDS DET0001 rev2.pdf" or "Scheda di sicurezza DET0001.pdf". The revision
// style takes a second draw from rng, so the choice made here also affects what later articles
// receive.
std::string fileName(Rng &rng, std::string_view prefix, std::string_view longName, const std::string &codart)
{
    const int style = rng.below(100);
    if (style < 88)
        return std::string(prefix) + "_" + codart + ".pdf";
    if (style < 94)
        return std::string(prefix) + " " + codart + " rev" + std::to_string(2 + rng.below(3)) + ".pdf";
    return std::string(longName) + " " + codart + ".pdf";
}

// Returns the stock as text, as the "esistenza" field carries it, for example "0.0", "37.5" or,
// with the comma, "37,0". A zero row returns after one draw, the others use four.
std::string stock(Rng &rng)
{
    if (rng.chance(8))
        return "0.0";
    const int units = 1 + rng.below(480);
    const bool half = rng.chance(10);
    // Some rows still carry the old ERP's decimal comma.
    const char separator = rng.chance(1) ? ',' : '.';
    return std::to_string(units) + separator + (half ? "5" : "0");
}

// Articles as the buyers of a large distributor write them: the whole technical name in the
// description, a page of use and safety notes in the extended one. They wrap on every screen.
struct LongArticle {
    // category must be a kCategories code. name becomes the article's name in full, and extended
    // is sent as written, without the category's blurb.
    std::string_view category, name, extended;
    int cents;
    // Which documents the article gets. These are fixed here, not drawn, and their file names use
    // the plain underscore style.
    bool sds, tds, moca;
};

// Rows are appended in this order after the generated articles, and each takes the next free
// number of its category. Prices are in cents, so 7450 is sent as "74.50".
constexpr LongArticle kLongArticles[] = {
    {"LAV",
     "Detergente liquido alcalino cloroattivo concentrato per lavastoviglie professionali a nastro e a capotta, "
     "per acque dure e medio-dure, tanica 25 kg con rubinetto dosatore",
     "Detergente liquido alcalino cloroattivo ad alta concentrazione per il lavaggio meccanico di stoviglie, "
     "vassoi e utensili in lavastoviglie professionali a nastro, a traino e a capotta. Rimuove amidi, grassi, "
     "proteine e macchie di caffè e tè anche con acque dure. Dosaggio consigliato: 1,5-3 g/l con dosatore "
     "automatico, temperatura di lavaggio 55-65 °C. Non utilizzare su alluminio, rame e leghe leggere. Tanica "
     "da 25 kg con rubinetto dosatore e tappo di sicurezza a prova di bambino.",
     7450, true, true, false},
    {"DIS",
     "Dispenser automatico a fotocellula per sapone liquido, gel igienizzante e schiuma lavamani, in acciaio inox "
     "AISI 304 satinato con serratura e chiave, capacità 1.200 ml",
     "Dispenser a parete con erogazione senza contatto tramite sensore a infrarossi, adatto a sapone liquido, gel "
     "idroalcolico e schiuma. Serbatoio ricaricabile da 1.200 ml con finestra di controllo del livello, "
     "serratura con chiave universale, alimentazione a 4 batterie AA (incluse, autonomia circa 60.000 "
     "erogazioni). Dose regolabile su tre livelli. Dimensioni 125 × 110 × 260 mm.",
     8990, false, true, false},
    {"CAR",
     "Tovaglioli in pura cellulosa 38×38 cm doppio velo goffrati a punto micro, piegatura in quattro, colore "
     "bianco neve, idonei al contatto con alimenti, cartone da 2.400 pezzi",
     "Tovaglioli in pura cellulosa vergine, doppio velo goffrato a punto micro con bordo decorato, piegatura in "
     "quattro. Morbidi e assorbenti, idonei al contatto con alimenti secondo il Reg. CE 1935/2004. Confezionati "
     "in pacchi da 100 pezzi, cartone da 24 pacchi. Prodotto da carta certificata FSC.",
     4280, false, false, true},
    {"ATT",
     "Carrello professionale multiuso per la pulizia e la sanificazione di ambienti sanitari e alberghieri con "
     "due secchi da 25 l, strizzatore a rulli, portasacco da 120 l e coperchio",
     "Carrello in polipropilene antiurto con telaio cromato, ruote piroettanti Ø 100 mm con paracolpi, due "
     "secchi da 25 l (blu e rosso) per il sistema a doppia vasca, strizzatore a rulli verticale, portasacco da "
     "120 l con coperchio, due vaschette portaflaconi e ripiano porta accessori. Codice colore per separare le "
     "zone di lavoro secondo il protocollo HACCP.",
     18650, false, true, false},
};

// Appends the long articles without drawing from the random generator, so they leave the generated
// articles untouched. It must run once the generated ones are all in place, because it continues
// their numbering. categoryIndex maps each code to its index in c.categories.
void addLongDescriptions(Catalogue &c, const std::map<std::string_view, int> &categoryIndex)
{
    for (const LongArticle &l : kLongArticles) {
        const int ci = categoryIndex.at(l.category);
        const Category &cat = c.categories[static_cast<std::size_t>(ci)];
        // Counts what the category holds so far, including long articles added in earlier rounds.
        // Generated codes run without gaps from 0001, so count + 1 is free: the 36 generated LAV
        // articles make the long one LAV0037.
        const auto inCategory =
            std::count_if(c.articles.begin(), c.articles.end(), [&](const Article &a) { return a.category == ci; });
        char code[16];
        std::snprintf(code, sizeof code, "%s%04d", cat.code.c_str(), static_cast<int>(inCategory) + 1);
        Article a;
        a.category = ci;
        a.codart = code;
        a.name = std::string(l.name);
        // Taken before the push_back, so the size equals the index this article is about to get,
        // the same rule as for generated articles.
        a.barcode = ean13(c.articles.size());
        a.image = a.codart + ".jpg";
        a.sds = l.sds ? "SDS_" + a.codart + ".pdf" : "";
        a.tds = l.tds ? "TDS_" + a.codart + ".pdf" : "";
        a.moca = l.moca ? "MOCA_" + a.codart + ".pdf" : "";
        a.cents = l.cents;
        // Carries the same keys as a generated entry, but the stock is constant, the picture is
        // always named and "bloccato" is always a plain false.
        a.entry = {{"codart", a.codart},  {"descrizione", a.name}, {"descrizione_estesa", std::string(l.extended)},
                   {"immagine", a.image}, {"esistenza", "36.0"},   {"listino", money(l.cents)},
                   {"sds", a.sds},        {"tds", a.tds},          {"moca", a.moca},
                   {"codcla", cat.code},  {"desccla", cat.name},   {"bloccato", false}};
        c.articles.push_back(std::move(a));
    }
}

// Produces the whole catalogue in one pass whose steps depend on each other: categories, generated
// articles, hand-set exceptions, best sellers, promotions, long articles and finally the category
// entries with their totals. It must not call catalogue(), which is still being initialised while
// this runs.
Catalogue buildCatalogue()
{
    Catalogue c;
    // The fixed seed makes repeated runs give the same catalogue, provided the draws keep their
    // order. Adding, removing or moving a single draw below changes the values of all later
    // articles and the promotions.
    Rng rng{20260301};
    std::map<std::string_view, int> categoryIndex;
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
        // The keys are views of the string literals in kCategories, so they stay valid for as long
        // as the map is used.
        categoryIndex[kCategories[i].code] = static_cast<int>(i);
        Category cat;
        cat.code = kCategories[i].code;
        cat.name = kCategories[i].name;
        // A few categories were created before pictures and ordering existed.
        if (cat.code != "ATT" && cat.code != "OFF")
            cat.image = "cat_" + cat.code + ".png";
        c.categories.push_back(std::move(cat));
    }

    // Last number given out in each category. It is raised before use, so codes start at 0001.
    std::vector<int> perCategory(kCategories.size(), 0);
    for (const Product &product : kProducts) {
        const int ci = categoryIndex.at(product.category);
        const CategoryDef &def = kCategories[static_cast<std::size_t>(ci)];
        for (const auto variant : split(product.variants)) {
            // Formats vary fastest. The second DET product therefore begins at DET0010 with
            // "lavanda 1 l", and its "pino silvestre" variant takes DET0012 for 1 l and DET0013
            // for 5 kg.
            for (const auto format : split(product.formats)) {
                Article a;
                a.category = ci;
                char code[16];
                std::snprintf(code, sizeof code, "%s%04d", std::string(def.code).c_str(),
                              ++perCategory[static_cast<std::size_t>(ci)]);
                a.codart = code;
                a.name = join(join(product.base, variant), format);
                // Uses the position in the whole catalogue, not the number within the category, so
                // articles with the same number in different categories still get different
                // barcodes.
                a.barcode = ean13(c.articles.size());
                // Some articles stay without a picture. Their image field is then empty, the entry
                // says null, and they cannot become promotions.
                if (!rng.chance(15))
                    a.image = a.codart + ".jpg";

                // Percentage of articles with at least one document. When this draw fails all
                // three names stay empty, and they are sent as "" where a missing picture is sent
                // as null.
                const int hasDocuments = def.kind == Kind::Chemical ? 95 : def.kind == Kind::FoodContact ? 75 : 40;
                if (rng.chance(hasDocuments)) {
                    if (def.kind == Kind::Chemical) {
                        // A chemical that has documents always has its safety sheet, and the
                        // technical sheet comes on top in some cases. Food-contact articles follow
                        // the same scheme with the MOCA declaration in its place.
                        a.sds = fileName(rng, "SDS", "Scheda di sicurezza", a.codart);
                        if (rng.chance(70))
                            a.tds = fileName(rng, "TDS", "Scheda tecnica", a.codart);
                    } else if (def.kind == Kind::FoodContact) {
                        a.moca = fileName(rng, "MOCA", "Dichiarazione MOCA", a.codart);
                        if (rng.chance(30))
                            a.tds = fileName(rng, "TDS", "Scheda tecnica", a.codart);
                    } else {
                        a.tds = fileName(rng, "TDS", "Scheda tecnica", a.codart);
                    }
                }

                // Number of 5-cent steps in the range. DET runs from 250 to 2400, so span is 430,
                // and drawing from 431 values includes both ends.
                const int span = (def.maxCents - def.minCents) / 5;
                a.cents = def.minCents + 5 * rng.below(span + 1);
                // Food-contact articles start 150 higher, which tilts the best-seller list towards
                // them.
                a.sold = rng.below(400) + (def.kind == Kind::FoodContact ? 150 : 0);
                // One draw decides both the flag and how it is written: 0 to 81 sends false, 82 to
                // 87 true, 88 to 93 null, and 94 to 99 leaves the key out. Only the true band sets
                // a.blocked, so null and missing count as not blocked here.
                const int blocked = rng.below(100);
                a.blocked = blocked >= 82 && blocked < 88;

                // Starts as null, and some articles keep it, so clients also meet a row without an
                // extended description.
                json extended = nullptr;
                if (!rng.chance(20))
                    extended = a.name + ". " + std::string(def.blurb);
                // Copies the fields into the object that requests will receive. Nothing links the
                // two afterwards, so a later change to a field has to be made in the entry as
                // well.
                a.entry = {{"codart", a.codart},
                           {"descrizione", a.name},
                           {"descrizione_estesa", extended},
                           {"immagine", a.image.empty() ? json(nullptr) : json(a.image)},
                           {"esistenza", stock(rng)},
                           {"listino", money(*a.cents)},
                           {"sds", a.sds},
                           {"tds", a.tds},
                           {"moca", a.moca},
                           {"codcla", c.categories[static_cast<std::size_t>(ci)].code},
                           {"desccla", c.categories[static_cast<std::size_t>(ci)].name}};
                // Older rows predate the flag: some say null, some lack it entirely.
                if (blocked < 88)
                    a.entry["bloccato"] = a.blocked;
                else if (blocked < 94)
                    a.entry["bloccato"] = nullptr;
                c.articles.push_back(std::move(a));
            }
        }
    }

    // The two document names ACCOUNTS.md quotes: one plain, one with blanks.
    for (auto &[codart, file] :
         {std::pair{"DET0012", "SDS_DET0012.pdf"}, std::pair{"DET0013", "SDS DET0013 rev2.pdf"}}) {
        // The result is dereferenced directly, so both codes must exist; the DET rows of kProducts
        // have to yield at least 13 articles.
        Article &a =
            *std::find_if(c.articles.begin(), c.articles.end(), [&](const Article &x) { return x.codart == codart; });
        // Replaces whatever the draws gave, including no document at all. The field serves
        // findDocument() and the entry is what clients see, so both must carry the same name.
        a.sds = file;
        a.entry["sds"] = file;
    }
    // Prices someone typed as text in the ERP.
    for (const std::size_t i : {std::size_t{57}, std::size_t{311}}) {
        // An empty price keeps the article out of the promotions while the entry still shows the
        // text. Index 57 is SGR0013, the 5 kg "professionale" filter degreaser. The catalogue
        // needs at least 312 articles for the second index to exist.
        c.articles[i].cents.reset();
        c.articles[i].entry["listino"] = i == 57 ? "ND" : "nd";
    }

    // Lists every article index and sorts by units sold, highest first. The stable sort leaves
    // equal sellers in catalogue order, so the cut to twelve gives the same result with any
    // standard library.
    for (std::size_t i = 0; i < c.articles.size(); ++i)
        c.bestSellers.push_back(i);
    std::stable_sort(c.bestSellers.begin(), c.bestSellers.end(),
                     [&](std::size_t a, std::size_t b) { return c.articles[a].sold > c.articles[b].sold; });
    c.bestSellers.resize(12);

    // Promotions go to sellable, pictured articles, one per category.
    std::set<int> promotedCategories;
    // Draws until six are found, so at least six categories must each hold an unblocked, pictured
    // article with a numeric price; otherwise the loop would not end.
    while (c.promoted.size() < 6) {
        const auto i = static_cast<std::size_t>(rng.below(static_cast<int>(c.articles.size())));
        const Article &a = c.articles[i];
        // The insert comes last on purpose: it runs only for an article that passed the other
        // tests, so a rejected one does not use up its category. It reports false when the
        // category already has a promotion.
        if (!a.blocked && a.cents && !a.image.empty() && promotedCategories.insert(a.category).second)
            c.promoted.push_back(i);
    }

    // Customers reorder from the catalogue as it stood before the articles with a long
    // description came in; the best sellers and the promotions were chosen before them too.
    c.established = c.articles.size();
    addLongDescriptions(c, categoryIndex);

    // Counted after the long articles are in, so each "totale_articoli" matches what a query for
    // that category returns.
    std::vector<int> counts(c.categories.size(), 0);
    for (const Article &a : c.articles)
        ++counts[static_cast<std::size_t>(a.category)];
    for (std::size_t i = 0; i < c.categories.size(); ++i) {
        Category &cat = c.categories[i];
        // These two send a null position, so clients have to cope with categories that have no
        // place in the order. The others keep their table index plus one, which leaves a gap at 7
        // where PEL stands.
        const bool unordered = cat.code == "PEL" || cat.code == "OFF";
        // Varies the optional fields as well: a missing picture is null, OFF is inactive, and SAC
        // has null for "active" in place of a boolean.
        cat.entry = {{"codcat", cat.code},
                     {"position", unordered ? json(nullptr) : json(static_cast<int>(i) + 1)},
                     {"descrizione", cat.name},
                     {"image_url", cat.image.empty() ? json(nullptr) : json(cat.image)},
                     {"active", cat.code == "OFF"   ? json(false)
                                : cat.code == "SAC" ? json(nullptr)
                                                    : json(true)},
                     {"totale_articoli", counts[i]}};
    }
    return c;
}

// Tells whether the sample registry has a customer with this number. The comparison is between
// JSON values, so a "conto" stored as text would not match, and each registry row must have the
// key.
bool knownCustomer(std::int64_t conto)
{
    const json &registry = sampleRegistry();
    return std::any_of(registry.begin(), registry.end(), [&](const json &c) { return c["conto"] == conto; });
}

}  // namespace

// Gives the article's file name for one kind of document, empty when there is none. The result
// refers to the article's own field and lives as long as the article does. MOCA leaves the switch
// for the final return, so a new kind without its own case would also be answered with moca.
const std::string &Article::document(DocumentKind kind) const
{
    switch (kind) {
    case DocumentKind::Sds: return sds;
    case DocumentKind::Tds: return tds;
    case DocumentKind::Moca: break;
    }
    return moca;
}

// Built by the first caller and shared from then on. C++ makes the initialisation of a local
// static run once even when several threads arrive together, and the later ones wait for it.
// Pointers and references into the result stay valid while the program serves requests.
const Catalogue &catalogue()
{
    static const Catalogue all = buildCatalogue();
    return all;
}

namespace {

// Returns the first article in catalogue order that passes the test, or null. Each call scans the
// articles from the start. The pointer refers to the shared catalogue, so callers neither own nor
// free it.
template <typename Test>
const Article *findIf(Test test)
{
    const auto &articles = catalogue().articles;
    const auto it = std::find_if(articles.begin(), articles.end(), test);
    return it == articles.end() ? nullptr : &*it;
}

}  // namespace

// Exact, case-sensitive match on the article code. The large category's articles are not in the
// catalogue, so their codes give null.
const Article *findArticle(std::string_view codart)
{
    return findIf([&](const Article &a) { return a.codart == codart; });
}

// Compares as text, so all 13 digits including the check digit must be given.
const Article *findBarcode(std::string_view barcode)
{
    return findIf([&](const Article &a) { return a.barcode == barcode; });
}

// Looks in the names of one kind alone: "SDS_DET0012.pdf" is found as a safety sheet but not as a
// technical one. Without the empty check, an empty name would match the first article that lacks
// this kind of document.
const Article *findDocument(DocumentKind kind, std::string_view file)
{
    // An empty name means "no document", never a document called "".
    if (file.empty())
        return nullptr;
    return findIf([&](const Article &a) { return a.document(kind) == file; });
}

// Accepts just these three spellings in capitals; anything else gives no value, which download()
// answers with 404.
std::optional<DocumentKind> documentKind(std::string_view tipo)
{
    if (tipo == "SDS")
        return DocumentKind::Sds;
    if (tipo == "TDS")
        return DocumentKind::Tds;
    if (tipo == "MOCA")
        return DocumentKind::Moca;
    return std::nullopt;
}

// Italian heading for the generated PDF. As in Article::document(), MOCA is the case that reaches
// the final return.
std::string documentTitle(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Sds: return "Scheda di dati di sicurezza";
    case DocumentKind::Tds: return "Scheda tecnica";
    case DocumentKind::Moca: break;
    }
    return "Dichiarazione di conformità MOCA";
}

// Picks 25 different articles for a customer. The generator is seeded from the customer number, so
// the same customer gets the same articles in the same order on each call without anything being
// stored. An unknown customer gets an empty list.
std::vector<const Article *> regularArticles(std::int64_t conto)
{
    if (!knownCustomer(conto))
        return {};
    const auto &articles = catalogue().articles;
    // The multiplication is unsigned and may wrap, which is well defined; it spreads neighbouring
    // customer numbers over distant seeds.
    Rng rng{static_cast<std::uint64_t>(conto) * 0x9E3779B1u + 7};
    std::set<std::size_t> seen;
    std::vector<const Article *> regular;
    // Repeated draws are skipped, so this ends only if at least 25 established articles exist.
    while (regular.size() < 25) {
        // Drawing below established keeps the long articles out and makes the choice independent
        // of how many of them there are.
        const auto i = static_cast<std::size_t>(rng.below(static_cast<int>(catalogue().established)));
        if (seen.insert(i).second)
            regular.push_back(&articles[i]);
    }
    return regular;
}

// Finds the category index behind a picture name, whether the picture belongs to an article or to
// a category. "DET0001.jpg", if that article has a picture, and "cat_DET.png" both give 0. Names
// the catalogue does not use give no value, among them those of ATT and OFF, which have no
// category picture.
std::optional<int> pictureCategory(std::string_view name)
{
    // Built on the first call and kept. std::less<> lets find() take the string_view directly,
    // without making a string for each lookup.
    static const std::map<std::string, int, std::less<>> byName = [] {
        std::map<std::string, int, std::less<>> names;
        const Catalogue &c = catalogue();
        for (const Article &a : c.articles)
            if (!a.image.empty())
                names.emplace(a.image, a.category);
        for (std::size_t i = 0; i < c.categories.size(); ++i)
            if (!c.categories[i].image.empty())
                names.emplace(c.categories[i].image, static_cast<int>(i));
        return names;
    }();
    const auto it = byName.find(name);
    return it == byName.end() ? std::nullopt : std::optional<int>(it->second);
}

// Describes the optional large category in the same form as the catalogue's own, placed after them
// at position 17. It is made on demand and never stored in the catalogue. The argument affects the
// total alone, so a caller that wants just the picture name may pass 0.
Category largeCategory(int articles)
{
    Category cat;
    cat.code = kLargeCategoryCode;
    cat.name = "Magazzino completo";
    cat.image = "cat_" + cat.code + ".png";
    cat.entry = {{"codcat", cat.code},      {"position", static_cast<int>(kCategories.size()) + 1},
                 {"descrizione", cat.name}, {"image_url", cat.image},
                 {"active", true},          {"totale_articoli", articles}};
    return cat;
}

// Makes the large category's rows as JSON only, with no Article behind them, so the find functions
// do not see them. Values follow from the row number: row 0 has number 00001, stock "1.0" and
// price "1.50". The stock repeats every 250 rows and the price every 900, peaking at "46.45". The
// count must not be negative because it sizes the reserve.
std::vector<json> largeCategoryArticles(int articles)
{
    const Category cat = largeCategory(articles);
    std::vector<json> entries;
    entries.reserve(static_cast<std::size_t>(articles));
    for (int i = 0; i < articles; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%05d", cat.code.c_str(), i + 1);
        // Cycles through the base names of the product table and adds the row number, so names
        // differ even after the table has been used up.
        const std::string name = std::string(kProducts[static_cast<std::size_t>(i) % std::size(kProducts)].base) + " " +
                                 std::to_string(i + 1);
        entries.push_back({{"codart", code},
                           {"descrizione", name},
                           {"descrizione_estesa", name + ". Articolo del magazzino completo."},
                           {"immagine", std::string(code) + ".jpg"},
                           {"esistenza", std::to_string(1 + i % 250) + ".0"},
                           {"listino", money(150 + 5 * (i % 900))},
                           {"sds", ""},
                           {"tds", ""},
                           {"moca", ""},
                           {"codcla", cat.code},
                           {"desccla", cat.name},
                           {"bloccato", false}});
    }
    return entries;
}

// Recognises "<code>NNNNN.jpg" and returns the zero-based row, so number 00001 gives 0. Numbers
// outside 1 to articles are refused, and with articles at 0 that refuses every name.
std::optional<int> largeCategoryPicture(std::string_view name, int articles)
{
    int index = 0;
    char tail[8] = {};
    const std::string text(name);
    // The category code becomes part of the scanf format, so it must not contain a percent sign.
    const std::string format = std::string(kLargeCategoryCode) + "%5d.%3s";
    // The length test completes the scan: five digits and ".jpg" make nine characters after the
    // code. It rejects a short number such as "1.jpg" and text after the extension, both of which
    // sscanf would accept.
    if (std::sscanf(text.c_str(), format.c_str(), &index, tail) != 2 || std::string_view(tail) != "jpg" ||
        index < 1 || index > articles || text.size() != kLargeCategoryCode.size() + 9)
        return std::nullopt;
    return index - 1;
}

// Writes cents as a decimal amount with a point and two digits: 7450 gives "74.50" and 5 gives
// "0.05". The sign is printed separately because -50 / 100 is 0 and would lose it; this way the
// result is "-0.50".
std::string money(std::int64_t cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(cents) / 100), static_cast<long long>(std::llabs(cents) % 100));
    return text;
}

Shop::Shop(const Options &options, const Customers &customers) : options_(options), customers_(customers) {}

// Serialises the large answers once, so a request for them just copies text. It must run before
// requests that should receive them, since articles() takes an empty string to mean that no large
// answer exists. Without a large category both strings are left alone.
void Shop::prepare()
{
    const int articles = options_.largeCategoryArticles;
    if (articles <= 0)
        return;
    std::vector<json> entries = largeCategoryArticles(articles);
    // Has to come before the resize below, which shortens the same list for the most-sold answer.
    largeArticles_ = dump(json(entries));
    if (options_.largeMostSold > 0) {
        // The limit keeps resize from growing the list when more best sellers are asked for than
        // there are rows; the extra entries would be null.
        entries.resize(std::min<std::size_t>(entries.size(), static_cast<std::size_t>(options_.largeMostSold)));
        largeMostSold_ = dump(json(entries));
    }
}

// Chooses the list from the query's parameter names and their values, with each branch standing
// for one kind of request. A known query that finds nothing answers 200 with an empty array; a
// query that fits no branch is a bad request. Where two branches accept the same parameters, the
// more specific one has to come first.
void Shop::articles(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    const Catalogue &c = catalogue();
    // Makes an absent parameter and an empty one look alike, so the branches depend on queryIs()
    // to tell whether the name was given.
    const auto value = [&](std::string_view name) { return field(call.query, name).value_or(""); };
    // Sends text that is already JSON, skipping the dump and the reply() at the end of the
    // function.
    const auto prepared = [&](const std::string &answer) {
        res.status = 200;
        res.set_content(answer, "application/json");
    };
    json answer = json::array();
    // The full list needs restaurant_pk to be present but empty; with a value in it the request
    // ends at badQuery.
    if (queryIs(call.query, {"restaurant_pk"}) && value("restaurant_pk").empty()) {
        for (const Article &a : c.articles)
            answer.push_back(a.entry);
    } else if (queryIs(call.query, {"categoria"}) && value("categoria") == kLargeCategoryCode &&
               !largeArticles_.empty()) {
        // Tested ahead of the general category branch, which takes the same parameter but searches
        // the catalogue, where these rows do not exist.
        return prepared(largeArticles_);
    } else if (queryIs(call.query, {"categoria"})) {
        // Compares codes exactly, and an unknown code gives an empty array. The long articles come
        // last because they stand at the end of the catalogue.
        for (const Article &a : c.articles)
            if (c.categories[static_cast<std::size_t>(a.category)].code == value("categoria"))
                answer.push_back(a.entry);
    } else if (queryIs(call.query, {"top_sold"}) && value("top_sold") == "top_sold" && !largeMostSold_.empty()) {
        // When a large most-sold list has been prepared it replaces the catalogue's twelve best
        // sellers; otherwise the next branch answers.
        return prepared(largeMostSold_);
    } else if (queryIs(call.query, {"top_sold"}) && value("top_sold") == "top_sold") {
        for (const auto i : c.bestSellers)
            answer.push_back(c.articles[i].entry);
    } else if (queryIs(call.query, {"promo"}) && value("promo") == "promo") {
        for (const auto i : c.promoted)
            answer.push_back(c.articles[i].entry);
    } else if (queryIs(call.query, {"conto", "type"}) && value("type") == "ricorrenti") {
        // A customer number that does not parse is a bad request, whereas a well-formed but
        // unknown one gets an empty list.
        const auto conto = integer(value("conto"));
        if (!conto)
            return badQuery(res);
        for (const Article *a : regularArticles(*conto))
            answer.push_back(a->entry);
    } else if (queryIs(call.query, {"conto", "documenti"}) && value("documenti") == "documenti") {
        const auto conto = integer(value("conto"));
        if (!conto)
            return badQuery(res);
        // Goes through the catalogue and not the purchases, so the answer is in catalogue order
        // and names an article once however often it was bought. Articles without any document are
        // left out.
        const auto codes = customers_.bought(*conto);
        for (const Article &a : c.articles)
            if (a.hasDocuments() && codes.count(a.codart))
                answer.push_back(a.entry);
    } else if (queryIs(call.query, {"barcode"})) {
        // Gives an array of at most one article; an unknown barcode is an empty result and not an
        // error.
        if (const Article *a = findBarcode(value("barcode")))
            answer.push_back(a->entry);
    } else {
        return badQuery(res);
    }
    reply(res, 200, answer);
}

// Sends the entries made during the build, in table order. The large category depends on the
// option alone, not on prepare(), and its total is the configured number of articles.
void Shop::categories(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    json answer = json::array();
    for (const Category &category : catalogue().categories)
        answer.push_back(category.entry);
    if (options_.largeCategoryArticles > 0)
        answer.push_back(largeCategory(options_.largeCategoryArticles).entry);
    replyUtf8(res, 200, answer);
}

// Generates the PDF for a document that an article names. The checks run from general to specific:
// no valid account, then missing parameters, then an unknown kind or file, which both answer 404.
void Shop::download(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    const auto tipo = field(call.query, "tipo");
    const auto file = field(call.query, "file");
    if (!tipo || !file || file->empty())
        return badQuery(res);
    const auto kind = documentKind(*tipo);
    // An unknown kind leaves the article null, so once the next check is passed kind is known to
    // hold a value and may be dereferenced.
    const Article *article = kind ? findDocument(*kind, *file) : nullptr;
    if (!article)
        return reply(res, 404, {{"detail", "Documento non trovato"}});
    const std::string pdf = pdfDocument(
        documentTitle(*kind),
        {article->name, "Codice articolo: " + article->codart, "Codice a barre (EAN-13): " + article->barcode,
         "Categoria: " + catalogue().categories[static_cast<std::size_t>(article->category)].name,
         "Documento: " + *file, "", "Documento dimostrativo del server di prova Fieldora."});
    res.status = 200;
    // At this point file equals a name from the catalogue, because findDocument() matched it
    // exactly. The quotes are needed since some of those names contain blanks, such as "SDS
    // DET0013 rev2.pdf".
    res.set_header("Content-Disposition", "attachment; filename=\"" + *file + "\"");
    res.set_content(pdf, "application/pdf");
}

namespace {

// One tint and one strong colour per category, so a client's picture grid shows which is which.
constexpr std::array<std::pair<Rgb, Rgb>, 16> kPictureColours{{
    {{225, 240, 252}, {21, 101, 192}},
    {{255, 236, 214}, {230, 81, 0}},
    {{224, 247, 240}, {0, 137, 123}},
    {{250, 245, 235}, {141, 110, 99}},
    {{237, 247, 225}, {85, 139, 47}},
    {{226, 245, 250}, {0, 131, 143}},
    {{240, 240, 240}, {97, 97, 97}},
    {{232, 234, 246}, {40, 53, 147}},
    {{252, 228, 236}, {194, 24, 91}},
    {{255, 249, 219}, {249, 168, 37}},
    {{239, 228, 220}, {93, 64, 55}},
    {{227, 242, 253}, {2, 119, 189}},
    {{243, 229, 245}, {123, 31, 162}},
    {{255, 235, 238}, {198, 40, 40}},
    {{232, 245, 233}, {46, 125, 50}},
    {{255, 243, 224}, {239, 108, 0}},
}};

// Wraps around the table, so larger indexes can be used too: the large category's colour numbers
// go up to 47, and 17 gives the same pair as 1.
const std::pair<Rgb, Rgb> &pictureColours(int index)
{
    return kPictureColours[static_cast<std::size_t>(index) % kPictureColours.size()];
}

// The photo of a product picture name: made once and kept in the process's photo cache. The
// large category's articles share a few dozen photos between them.
std::optional<std::string> productPhoto(const std::string &name, int largeCategoryArticles)
{
    constexpr int kLargePhotos = 48;
    int colour = 0;
    // The seed is both the cache key and the input to the drawing. Whatever else shapes the photo
    // must therefore follow from it, or the first photo made would be returned for the others as
    // well.
    std::string seed = name;
    if (const auto category = pictureCategory(name)) {
        colour = *category;
    } else if (const auto index = largeCategoryPicture(name, largeCategoryArticles)) {
        // Rows 48 apart share a photo. Number 51 is row 50, and 50 % 48 is 2, so it uses the seed
        // ending in "-photo-2", as numbers 3 and 99 do. The colour is part of the seed, so one
        // cached photo never stands for two colours.
        colour = *index % kLargePhotos;
        seed = std::string(kLargeCategoryCode) + "-photo-" + std::to_string(colour);
    } else {
        return std::nullopt;
    }
    // The lambda works only when the cache calls it, which spares the drawing for a photo that is
    // already there.
    return photoCache().get(seed, [&] {
        const auto &[paper, ink] = pictureColours(colour);
        return jpegPhoto(seed, paper, ink);
    });
}

}  // namespace

// Resolves a picture path by its form: map tiles first, then the logo, then category pictures and
// article photos. No value means that no such picture exists. Apart from tiles and the logo, the
// path must have at least its leading slash, because that character is cut off.
std::optional<Picture> picture(const std::string &path, int largeCategoryArticles)
{
    if (path.rfind("/tiles/", 0) == 0) {
        int z = -1, x = -1, y = -1;
        char tail[8] = {};
        // A level z has 2^z tiles in each direction, so level 3 accepts 0 to 7 for x and y and
        // "/tiles/3/8/0.png" is refused. z is checked before the shifts, which keeps 1 << z within
        // the range of int.
        const bool parsed = std::sscanf(path.c_str(), "/tiles/%d/%d/%d.%4s", &z, &x, &y, tail) == 4 &&
                            std::string(tail) == "png" && z >= 0 && z <= 19 && x >= 0 && y >= 0 && x < (1 << z) &&
                            y < (1 << z);
        if (!parsed)
            return std::nullopt;
        return Picture{pngMapTile(z, x, y), "image/png"};
    }
    if (path == "/logoFD.png")
        return Picture{pngSquare(300, {158, 158, 158}, {117, 117, 117}, Pattern::Plain), "image/png"};
    // The grid's "/ipad/" address and the detail's serve the same photo, as the distributor's
    // server does.
    const bool ipad = path.rfind("/ipad/", 0) == 0;
    // Removes "/ipad/", six characters, or just the leading slash, so both addresses look up the
    // same name.
    const std::string name = path.substr(ipad ? 6 : 1);
    // A category's picture (the large category's own among them), or an article's photo.
    std::optional<int> category;
    // The large category's picture is known only while that category is switched on, and it
    // borrows the look of index 0. A "cat_" name that nobody uses leaves category empty and goes
    // on to the photo lookup.
    if (name.rfind("cat_", 0) == 0)
        category =
            largeCategoryArticles > 0 && name == largeCategory(0).image ? std::optional<int>(0) : pictureCategory(name);
    if (category) {
        const auto &[paper, ink] = pictureColours(*category);
        // The grid address gets a 200 pixel square and the other one 400. Patterns 1 to 4 repeat
        // every four categories, so Pattern needs values for these numbers; categories 0 and 4
        // share a pattern but differ in colour.
        return Picture{pngSquare(ipad ? 200 : 400, paper, ink, static_cast<Pattern>(1 + *category % 4)), "image/png"};
    }
    if (auto photo = productPhoto(name, largeCategoryArticles))
        return Picture{std::move(*photo), "image/jpeg"};
    return std::nullopt;
}

}  // namespace demoapi
