/*
 * Builds the sample day of deliveries and answers the calls that list stops, mark them delivered,
 * add notes and assign documents to drivers. sampleRound turns the table of places into the stops
 * of two vans, sampleDay adds stops for the other drivers from the registry, and Round::reset puts
 * the result in stops_, which the handlers then read and change in place. The DDT number without
 * its blanks ties the parts together: it names the stop in a call, is the key of the uploaded
 * picture in signatures_, and gives the signed copy its file name. That copy is made as a PDF on
 * each request from the stop's current data.
 */
#include "Deliveries.h"

#include "Accounts.h"
#include "Files.h"
#include "SampleData.h"

#include <algorithm>
#include <cstdio>

namespace demoapi {

using nlohmann::json;

namespace {

// One row gives one stop of the two vans' round. The row's position decides the rest of the stop
// (number, van, goods, notes), so moving a row changes more than the order.
struct Place {
    // Sent as ragioneSociale, while the next field is sent as nomeDestinazione; the two often
    // differ.
    const char *customer;
    const char *destination;
    const char *street;
    // Kept as text because it goes into the JSON as a string.
    const char *cap;
    const char *city;
    // Decimal degrees; sampleRound sends them as text with six decimals, so 44.22218 becomes
    // "44.222180".
    double latitude;
    double longitude;
};

// Real streets of the towns around the depot; the businesses are invented.
constexpr Place kPlaces[] = {
    {"Bar Centrale Srl", "Bar Centrale", "Piazza Aurelio Saffi 12", "47121", "Forlì", 44.22218, 12.04094},
    {"Trattoria Da Franco Snc", "Trattoria Da Franco", "Via delle Torri 8", "47121", "Forlì", 44.21975, 12.03797},
    {"Hotel Ravaldino Spa", "Hotel Ravaldino", "Corso Diaz 41", "47121", "Forlì", 44.21702, 12.04178},
    {"Pasticceria Corso Srl", "Pasticceria del Corso", "Corso della Repubblica 77", "47121", "Forlì", 44.21811,
     12.04650},
    {"Mensa Aziendale Coop", "Mensa Zona Industriale", "Via Bertini 110", "47122", "Forlì", 44.23519, 12.06771},
    {"Pizzeria Vesuvio Sas", "Pizzeria Vesuvio", "Viale Roma 150", "47122", "Forlì", 44.21311, 12.05690},
    {"Scuola Materna Il Girasole", "Refettorio Il Girasole", "Via Ravegnana 92", "47122", "Forlì", 44.23280, 12.03905},
    {"Gelateria Artica Srl", "Gelateria Artica", "Viale Vittorio Veneto 3", "47122", "Forlì", 44.22655, 12.04801},
    {"Ristorante La Campagnola", "La Campagnola", "Via Cervese 2100", "47122", "Forlì", 44.24611, 12.08843},
    {"Bar Stazione di Paolucci M.", "Bar Stazione", "Piazzale Martiri d'Ungheria 1", "47122", "Forlì", 44.21463,
     12.05317},
    {"Casa di Riposo Villa Serena", "Cucina Villa Serena", "Via Lughese 280", "47122", "Forlì", 44.24420, 12.01370},
    {"Albergo Rubicone Srl", "Albergo Rubicone", "Via Nazionale 15", "47034", "Forlimpopoli", 44.18866, 12.12667},
    {"Caffè del Teatro Snc", "Caffè del Teatro", "Piazza Pompilio 4", "47034", "Forlimpopoli", 44.18987, 12.12830},
    {"Osteria Casa Artusi", "Osteria del Borgo", "Via Andrea Costa 27", "47034", "Forlimpopoli", 44.18912, 12.12611},
    {"Panificio Bertinoro Sas", "Forno di Bertinoro", "Piazza della Libertà 9", "47032", "Bertinoro", 44.14860,
     12.13405},
    {"Agriturismo Colle Verde", "Colle Verde", "Via Fratta 1200", "47032", "Bertinoro", 44.12702, 12.11650},
    {"Hotel Terme Castrocaro", "Grand Hotel Terme", "Viale Marconi 14", "47011", "Castrocaro Terme", 44.17587,
     11.94950},
    {"Bar Sport Castrocaro", "Bar Sport", "Via Garibaldi 51", "47011", "Castrocaro Terme", 44.17753, 11.94694},
    {"Rosticceria Predappio", "Rosticceria Il Borgo", "Viale Matteotti 20", "47016", "Predappio", 44.10191, 11.98200},
    {"Ristorante Meldola Srl", "Ristorante Il Castello", "Piazza Felice Orsini 3", "47014", "Meldola", 44.12775,
     12.06040},
    {"Mensa Ospedale Civile", "Cucina Centrale Ospedale", "Via Forlanini 34", "47121", "Forlì", 44.20535, 12.04540},
    {"Caffetteria Università", "Bar Campus", "Via Corridoni 20", "47121", "Forlì", 44.21952, 12.05103},
    {"Self Service Ipercoop", "Self Service Puntadiferro", "Piazzale della Cooperazione 2", "47122", "Forlì", 44.23655,
     12.07544},
    {"Hotel San Giorgio", "Hotel San Giorgio", "Via Ravegnana 538", "47122", "Forlì", 44.25030, 12.04330},
    {"Bar Tabacchi Ronco", "Bar Ronco", "Via Ravennate 940", "47122", "Forlì", 44.25421, 12.08212},
    {"Piadineria La Rustica", "La Rustica", "Via Emilia per Cesena 200", "47034", "Forlimpopoli", 44.19510, 12.11220},
    {"Circolo Tennis Forlì", "Bar del Circolo", "Viale Appennino 170", "47121", "Forlì", 44.20200, 12.03105},
    {"Residenza Anziani Il Parco", "Cucina Il Parco", "Via Andrea Costa 50", "47122", "Forlì", 44.22561, 12.05855},
    {"Kebab Istanbul di Yilmaz", "Kebab Istanbul", "Corso Garibaldi 140", "47121", "Forlì", 44.22397, 12.03622},
    {"Tavola Calda Da Rosa", "Da Rosa", "Via Bologna 245", "47122", "Forlì", 44.23231, 12.01861},
    // The last two of the route: the long-named restaurant beyond Cesena, and a bar of the old
    // export whose coordinates were written with a decimal comma (the client cannot read them).
    {"Ristorante Pizzeria Trattoria Al Vecchio Mulino di Sant'Arcangelo di Romagna S.r.l.",
     "Sala Banchetti e Cerimonie Al Vecchio Mulino - Ingresso Carrabile dal Retro",
     "Via Provinciale Santarcangelo-San Marino, località Mulino Vecchio 1489", "47822", "Santarcangelo di Romagna",
     44.05872, 12.43655},
    {"Bar Trattoria Il Glicine di Pasini Lucia", "Bar Il Glicine", "Via Cesare Battisti 31", "47014", "Meldola",
     44.12811, 12.05902},
};

// The stop whose coordinates reach the client as "44,12811".
constexpr int kCommaStop = static_cast<int>(std::size(kPlaces)) - 1;

// The office's drivers, in its order: the round's two vans first. The driver's own round holds
// the stops of these two; the office sees the whole day, every driver's.
struct Driver {
    // Sent as codVett on a stop and as codice in the driver list; assign compares the caller's
    // autista with it.
    int code;
    const char *name;
};
constexpr Driver kDrivers[] = {
    {7, "ZOLI DAVIDE"},
    {12, "FURGONE 2 - BALDINI"},
    {15, "CASADEI ALESSANDRO MARIA ROBERTO"},
    {21, "MONTANARI LUCA"},
    {22, "BERTACCINI GIANFRANCO"},
    {23, "RICCI MATTEO"},
    {24, "FABBRI STEFANO"},
    {25, "MAZZOTTI ROBERTO"},
    {26, "GARDINI PAOLO"},
    {27, "PIRACCINI ANNA MARIA"},
    {28, "DELL'AMORE FRANCESCO"},
    {30, "SANTARCANGELI MARIA GRAZIA"},
    {32, "BALDACCI NICOLA"},
    {33, "ZAVOLI ERMANNO"},
    {34, "AMADORI FEDERICO"},
    {35, "MONTEMAGGI CRISTIAN"},
    {36, "VALLICELLI GIAN LUCA"},
    {38, "FURGONE 5 - TRASPORTI ROMAGNA SOC. COOP."},
    {39, "BUDA ALESSIO"},
    {40, "CASALBONI PIERPAOLO ANTONIO"},
};

// Rests on the order of kDrivers: the first two rows must stay the vans whose codes, 7 and 12,
// sampleRound writes into its stops. sampleDay uses this to skip those two, and Round::stops to
// cut the day down to the driver's own round.
bool drivesTheRound(long long code)
{
    return code == kDrivers[0].code || code == kDrivers[1].code;
}

// The coordinates are a town centre, not an address; sampleDay shifts each stop a little away from
// it.
struct Town {
    std::string_view name;
    double latitude, longitude;
};

// Where the other vans go: the registry's towns, by their centre.
constexpr Town kTowns[] = {
    {"Forlì", 44.22270, 12.04070},
    {"Cesena", 44.13910, 12.24310},
    {"Rimini", 44.06780, 12.56950},
    {"Ravenna", 44.41840, 12.20350},
    {"Faenza", 44.28570, 11.88330},
    {"Riccione", 43.99960, 12.65640},
    {"Cesenatico", 44.19980, 12.39490},
    {"Cervia", 44.25860, 12.35580},
    {"Bologna", 44.49490, 11.34260},
    {"Imola", 44.35330, 11.71410},
    {"Lugo", 44.42050, 11.91060},
    {"Cattolica", 43.96380, 12.73850},
    {"Bertinoro", 44.14870, 12.13460},
    {"Forlimpopoli", 44.18870, 12.12700},
    {"Predappio", 44.10180, 11.98120},
    {"Meldola", 44.12780, 12.06060},
    {"Misano Adriatico", 43.97800, 12.69770},
    {"Santarcangelo di Romagna", 44.06330, 12.44660},
    {"Bellaria-Igea Marina", 44.14600, 12.47000},
};

// Returns a pointer into the constant table, so it stays valid. A null result is an ordinary
// outcome: sampleDay takes it as a sign to try the next customer.
const Town *town(const std::string &name)
{
    for (const Town &t : kTowns)
        if (sameText(t.name, name))
            return &t;
    return nullptr;
}

// Goods on a stop, reduced to the code and description that the JSON needs.
struct LoadedArticle {
    const char *code;
    const char *name;
};

// Stops pick rows by position modulo the table's length, so adding or removing a row changes what
// many sample stops carry.
constexpr LoadedArticle kArticles[] = {
    {"DET0001", "Detergente pavimenti al limone 5 L"},
    {"DET0012", "Sgrassatore universale 750 ml"},
    {"PAN0001", "Panno in microfibra blu"},
    {"CAR0004", "Carta asciugamani piegata a Z, 20 pacchi"},
    {"BIC0002", "Bicchieri in plastica 200 cc, 100 pezzi"},
    {"TOV0003", "Tovaglioli 33x33 bianchi, 2 veli"},
    {"SAC0005", "Sacchi nettezza 70x110, 20 pezzi"},
    {"GUA0001", "Guanti in nitrile taglia M, 100 pezzi"},
};

}  // namespace

// Removes blanks at any position, but no other whitespace: " DDT 3123 / B " becomes "DDT3123/B".
// Compare and store numbers in this form, since the stop itself keeps the number as it was typed.
std::string wireDdt(const std::string &ddt)
{
    std::string out;
    for (const char c : ddt)
        if (c != ' ')
            out += c;
    return out;
}

// Expects the number already without blanks. Slashes become underscores so that the result is a
// single file name: "DDT3123/B" gives "consegna_DDT3123_B_firmata.pdf". The change cannot be
// undone from the name alone, which is why stopBySignature compares whole names instead of working
// the number out.
std::string roundSignatureName(const std::string &wire)
{
    std::string name = "consegna_";
    for (const char c : wire)
        name += (c == '/' || c == '\\') ? '_' : c;
    return name + "_firmata.pdf";
}

// Makes one stop per row of kPlaces. Every variation comes from a remainder of the row's index, so
// the result is the same on each call and different cases (missing notes, empty phones, odd
// numbers) fall on different stops.
std::vector<json> sampleRound()
{
    std::vector<json> round;
    int index = 0;
    for (const Place &p : kPlaces) {
        // Counts from 0; the DDT number is 3120 + n and the id 5400 + n, so the 32 rows give
        // DDT3120 to DDT3151.
        const int n = index++;
        char number[32];
        // The office types some numbers with blanks; the server keys them without.
        std::snprintf(number, sizeof number, n % 7 == 3 ? " DDT %d / B " : "DDT%d/B", 3120 + n);
        char latitude[24], longitude[24];
        std::snprintf(latitude, sizeof latitude, "%.6f", p.latitude);
        std::snprintf(longitude, sizeof longitude, "%.6f", p.longitude);
        // Two carriers: the van of code 7 is entered under two names, the other is code 12.
        const bool secondVan = n % 3 == 2;
        // Row 0 is "ZOLI DAVIDE" and row 1 "Zoli Davide", both under code 7, and row 2 is the van
        // of code 12. Group stops by codVett, since the name splits one van into two.
        const char *carrier = secondVan ? "FURGONE 2 - BALDINI" : (n % 2 ? "Zoli Davide" : "ZOLI DAVIDE");
        json articles = json::array();
        for (int a = 0; a <= n % 3; ++a) {
            // A stop carries one to three articles. Row 5 takes three, at positions 5, 0 and 3,
            // with quantities 6, 1 and 2. With eight articles the steps of 0, 3 and 6 land on
            // different rows, so no stop lists an article twice.
            const LoadedArticle &art = kArticles[(n + a * 3) % std::size(kArticles)];
            articles.push_back({{"codArt", art.code}, {"descrizione", art.name}, {"quantita", 1 + (n + a) % 6}});
        }
        char weight[16];
        // Sent as text with one decimal. The remainder is cut into quarters, from 4.5 up to 49.25:
        // for row 4, 148 / 4 + 4.5 gives "41.5".
        std::snprintf(weight, sizeof weight, "%.1f", 4.5 + (n * 37 % 180) / 4.0);
        // Rows 0, 1 and 3 start as delivered and signed, leaving row 2 open between them.
        const bool delivered = n < 4 && n != 2;
        const std::string ddt = number;
        // A missing note or signature is null, while a missing phone or pickup is an empty string,
        // so a reader has to cope with both.
        json stop = {
            {"id", std::to_string(5400 + n)},
            {"articoli", articles},
            {"latitudine", latitude},
            {"longitudine", longitude},
            {"codVett", secondVan ? 12 : 7},
            {"descrVett", carrier},
            {"ragioneSociale", p.customer},
            {"nomeDestinazione", p.destination},
            {"nomeAgente", n % 4 == 1 ? "Marco Bellini" : "Laura Fabbri"},
            {"citta", p.city},
            {"cap", p.cap},
            {"indirizzo", p.street},
            {"noteConsegna",
             n % 5 == 1 ? json("Consegnare dal retro, suonare al campanello del magazzino.") : json(nullptr)},
            {"telefonoAgente", n % 9 == 8 ? "" : (n % 4 == 1 ? "335 612 4471" : "348 220 9185")},
            {"telefonoCliente", n % 6 == 5 ? "" : "0543 " + std::to_string(21000 + n * 317)},
            {"noteDestinazione", n % 4 == 2 ? json("Chiuso il lunedì. Scarico merci entro le 11:00.") : json(nullptr)},
            {"nomeCognomeFirma", delivered ? json("Giulia Marchi") : json(nullptr)},
            {"nomeFileFirma", delivered ? json(roundSignatureName(wireDdt(ddt))) : json(nullptr)},
            {"consegnato", delivered},
            {"prelievi", n % 8 == 6 ? "Ritiro 2 fusti vuoti detergente" : ""},
            {"ddt", ddt},
            {"colli", 1 + n % 5},
            {"peso", weight},
            {"codPaga", n % 5 == 3 ? 2 : 5},
        };
        // Some stops of an older export have no id and no note keys at all.
        if (n % 10 == 9) {
            // This happens on rows 9, 19 and 29. The keys are absent rather than null, so code
            // that reads them must allow for a missing key: operator[] on a const json requires
            // the key to exist.
            stop.erase("id");
            stop.erase("noteConsegna");
            stop.erase("noteDestinazione");
        }
        // The two texts repeat the coordinates of the table's last row by hand; change them
        // together with that row.
        if (n == kCommaStop) {
            stop["latitudine"] = "44,12811";
            stop["longitudine"] = "12,05902";
        }
        round.push_back(std::move(stop));
    }
    return round;
}

// The round's 32 stops come first, then two for each of the 18 other drivers, 68 in all. Nothing
// is random, so each call returns the same day as long as the registry is the same.
std::vector<json> sampleDay()
{
    std::vector<json> day = sampleRound();
    // Every other driver takes two customers of the registry whose town the office has on its
    // map, the stops a little apart around the town's centre.
    const json &registry = sampleRegistry();
    // Position in the registry, carried on from one driver to the next so that each search starts
    // where the last one ended.
    std::size_t next = 3;
    // Starts above the round's last number, 3151. The ranges must not meet, because stopNamedIn
    // returns the first stop with a given number.
    int number = 3200;
    for (const Driver &driver : kDrivers) {
        // These two already have their stops from sampleRound.
        if (drivesTheRound(driver.code))
            continue;
        for (int k = 0; k < 2; ++k) {
            // The second stop of a driver goes to a customer's own destination when it has one.
            const json *customer = nullptr;
            const json *destination = nullptr;
            const Town *where = nullptr;
            // Ends only when a customer's town is in kTowns, so the steps through the registry
            // must reach at least one such customer. Every record visited needs the keys
            // destinazioni and citta.
            while (!where) {
                customer = &registry[next];
                // Moves on before the town is checked, so a rejected customer is not tried again
                // at once. The step of 11 spreads the stops over the registry, and the remainder
                // wraps it round at the end.
                next = (next + 11) % registry.size();
                const json &destinations = (*customer)["destinazioni"];
                // When a destination is chosen, its town alone is looked up: a customer whose
                // first destination is off the map is passed over even if its own town is on it.
                destination = k == 1 && !destinations.empty() ? &destinations[0] : nullptr;
                where = town((destination ? (*destination)["locdest"] : (*customer)["citta"]).get<std::string>());
            }
            // Index among the added stops, from 0. It must be taken before number is raised below,
            // so that id 5600 goes with DDT3200/B.
            const int n = number - 3200;
            char latitude[24], longitude[24], weight[16], ddt[24];
            // The remainder gives -10 to 10 steps, so a stop lies at most 0.011 degrees of
            // latitude from the centre, a little over a kilometre. For n = 1, 37 % 21 - 10 is 6
            // steps, or 0.0066 degrees north.
            std::snprintf(latitude, sizeof latitude, "%.6f", where->latitude + ((n * 37) % 21 - 10) * 0.0011);
            std::snprintf(longitude, sizeof longitude, "%.6f", where->longitude + ((n * 53) % 21 - 10) * 0.0014);
            std::snprintf(weight, sizeof weight, "%.1f", 6.0 + (n * 29 % 160) / 4.0);
            std::snprintf(ddt, sizeof ddt, "DDT%d/B", number++);
            const LoadedArticle &art = kArticles[static_cast<std::size_t>(n) % std::size(kArticles)];
            const std::string name = (*customer)["descrizione"].get<std::string>();
            // Uses the same keys as sampleRound, so every reader can treat both kinds alike. Each
            // fifth stop is delivered but unsigned: its nomeFileFirma is null and signedCopy
            // cannot find it until a signature arrives.
            day.push_back({
                {"id", std::to_string(5600 + n)},
                {"articoli", json::array({{{"codArt", art.code}, {"descrizione", art.name}, {"quantita", 1 + n % 4}}})},
                {"latitudine", latitude},
                {"longitudine", longitude},
                {"codVett", driver.code},
                {"descrVett", driver.name},
                {"ragioneSociale", name},
                {"nomeDestinazione", destination ? (*destination)["nomedest"] : json(name)},
                {"nomeAgente", (*customer)["nome_agente"]},
                {"citta", destination ? (*destination)["locdest"] : (*customer)["citta"]},
                {"cap", destination ? (*destination)["capdest"] : (*customer)["cap"]},
                {"indirizzo", destination ? (*destination)["inddest"] : (*customer)["indirizzo"]},
                {"noteConsegna", nullptr},
                {"telefonoAgente", "348 220 9185"},
                {"telefonoCliente", (*customer)["telefono"]},
                {"noteDestinazione", nullptr},
                {"nomeCognomeFirma", nullptr},
                {"nomeFileFirma", nullptr},
                {"consegnato", n % 5 == 0},
                {"prelievi", ""},
                {"ddt", ddt},
                {"colli", 1 + n % 4},
                {"peso", weight},
                {"codPaga", (*customer)["codpaga"] == 20 ? 2 : 5},
            });
        }
    }
    return day;
}

// Serves both the answer of Round::drivers and the check in Round::assign, so the drivers offered
// and the drivers accepted are the same.
json sampleDrivers()
{
    json drivers = json::array();
    for (const Driver &d : kDrivers)
        drivers.push_back({{"codice", d.code}, {"autista", d.name}});
    return drivers;
}

// Reads only keys that sampleRound leaves on every stop, so the stops without id and notes work
// too. The types must match as well: colli and quantita are numbers, peso is text.
std::vector<std::string> roundDocumentLines(const json &stop)
{
    std::vector<std::string> lines = {
        "Documento di trasporto " + wireDdt(stop["ddt"].get<std::string>()),
        "Destinatario: " + stop["ragioneSociale"].get<std::string>(),
        "Destinazione: " + stop["nomeDestinazione"].get<std::string>() + ", " + stop["indirizzo"].get<std::string>() +
            ", " + stop["cap"].get<std::string>() + " " + stop["citta"].get<std::string>(),
        "Colli: " + std::to_string(stop["colli"].get<long long>()) + "   Peso: " + stop["peso"].get<std::string>() +
            " Kg",
    };
    for (const json &a : stop["articoli"])
        lines.push_back(std::to_string(a["quantita"].get<long long>()) + " x " + a["codArt"].get<std::string>() + "  " +
                        a["descrizione"].get<std::string>());
    // Null until someone signs. An empty name is still a string and gives the line with nothing
    // after the colon.
    if (stop["nomeCognomeFirma"].is_string())
        lines.push_back("Firmato da: " + stop["nomeCognomeFirma"].get<std::string>());
    return lines;
}

// The name must be the number without blanks, as Round::delivered stores it; an unknown one is
// answered with 404.
void signaturePicture(const SignatureStore &signatures, const std::string &name, httplib::Response &res)
{
    const auto found = signatures.find(name);
    if (found == signatures.end())
        return reply(res, 404, {{"detail", "Firma non trovata"}});
    res.status = 200;
    res.set_content(found->second, "image/png");
}

Round::Round(SignatureStore &signatures) : signatures_(signatures) {}

// Replaces all stops, which drops deliveries and notes made so far and invalidates any pointer
// into stops_. The signature store is not touched here, so pictures already in it stay under their
// numbers.
void Round::reset()
{
    stops_ = sampleDay();
    assignments_.clear();
}

// Returns a pointer into stops_ so that the caller can change the stop in place, or null when the
// field is missing or matches nothing. Only the stop's number is stripped of blanks, so the caller
// must send "DDT3123/B" and not the number as typed.
json *Round::stopNamedIn(const Call &call)
{
    const auto ddt = field(call.fields, "ddt");
    if (!ddt)
        return nullptr;
    for (json &stop : stops_)
        if (wireDdt(stop["ddt"].get<std::string>()) == *ddt)
            return &stop;
    return nullptr;
}

const json *Round::stopBySignature(const std::string &fileName) const
{
    // value() turns a missing key into null, and the string test comes first, so the const
    // operator[] is reached only when the key exists.
    for (const json &stop : stops_)
        if (stop.value("nomeFileFirma", json()).is_string() && stop["nomeFileFirma"] == fileName)
            return &stop;
    return nullptr;
}

// Gives nullopt when no stop carries this file name, that is, when nobody has signed for it.
std::optional<std::string> Round::signedCopy(const std::string &fileName) const
{
    const json *stop = stopBySignature(fileName);
    if (!stop)
        return std::nullopt;
    auto lines = roundDocumentLines(*stop);
    const std::string wire = wireDdt((*stop)["ddt"].get<std::string>());
    // A stop can have a file name without a picture, as the sample's signed stops do until one is
    // stored under their number. The copy is then made without this line.
    if (signatures_.count(wire))
        lines.push_back("Firma del cliente: /api/firme/" + wire);
    return pdfDocument("Documento di trasporto - copia firmata", lines);
}

// The office sees every driver's stops, a driver the round of his two vans; a customer sees none.
void Round::stops(const Call &call, httplib::Response &res) const
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    // An account that is neither superuser nor warehouse gets an empty array with status 200, not
    // an error.
    json answer = json::array();
    for (const json &stop : stops_)
        if (account->superuser || (account->warehouse && drivesTheRound(stop["codVett"].get<long long>())))
            answer.push_back(stop);
    replyUtf8(res, 200, answer);
}

void Round::delivered(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    // Points into stops_, so the changes below are seen at once by the lists and the signed copy.
    json *stop = stopNamedIn(call);
    if (!stop)
        return reply(res, 404, {{"detail", "Consegna non trovata"}});
    // Without this flag the stop is only marked as delivered, and a signature it already has is
    // kept.
    if (field(call.fields, "checkFirma") == std::optional<std::string>("1")) {
        const auto file = std::find_if(call.request.parts.begin(), call.request.parts.end(),
                                       [](const RecordedPart &p) { return p.name == "file" && !p.filename.empty(); });
        // The end test must come before the content is read. Returning here, before anything is
        // written, leaves the stop as it was when the picture is missing or empty.
        if (file == call.request.parts.end() || file->content.empty())
            return reply(res, 400, {{"detail", "Firma mancante"}});
        // One value for both the file name and the store's key, so that signedCopy, having found
        // the stop by name, also finds its picture.
        const std::string wire = wireDdt((*stop)["ddt"].get<std::string>());
        (*stop)["nomeCognomeFirma"] = field(call.fields, "nomeCognome").value_or("");
        (*stop)["nomeFileFirma"] = roundSignatureName(wire);
        // A second signature for the same stop replaces the first.
        signatures_[wire] = file->content;
    }
    (*stop)["consegnato"] = true;
    reply(res, 200, {{"detail", "Consegna aggiornata"}});
}

// Kept with the stop under a key of its own: the office reads it, the round's readers skip it.
void Round::note(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    // A new note replaces the old one, and a call without noteCorriere sets it to empty text.
    json *stop = stopNamedIn(call);
    if (!stop)
        return reply(res, 404, {{"detail", "Consegna non trovata"}});
    (*stop)["noteCorriere"] = field(call.fields, "noteCorriere").value_or("");
    reply(res, 200, {{"detail", "Nota aggiornata"}});
}

// Open to anyone on the warehouse network, as the office's own endpoint is: no token.
void Round::drivers(const Call &, httplib::Response &res) const
{
    reply(res, 200, sampleDrivers());
}

// Every field must be there; the driver must be one of the list and the numbers integers.
void Round::assign(const Call &call, httplib::Response &res)
{
    // Built apart and added to assignments_ only after both checks, so a refused call leaves
    // nothing behind.
    json assignment = json::object();
    // The fields are checked in this order and the answer names the first one missing.
    for (const char *name : {"tipo", "anno", "serie", "numdoc", "autista", "ngiro", "datcons"}) {
        const auto value = field(call.fields, name);
        if (!value)
            return reply(res, 400, {{"detail", std::string("Campo mancante: ") + name}});
        assignment[name] = *value;
    }
    // The codes are compared as text: "7" is known, "07" is not.
    const json drivers = sampleDrivers();
    const bool known = std::any_of(drivers.begin(), drivers.end(), [&](const json &d) {
        return std::to_string(d["codice"].get<long long>()) == assignment["autista"].get<std::string>();
    });
    if (!known)
        return reply(res, 404, {{"detail", "Autista sconosciuto"}});
    assignments_.push_back(std::move(assignment));
    reply(res, 200, {{"detail", "Documento assegnato"}});
}

}  // namespace demoapi
