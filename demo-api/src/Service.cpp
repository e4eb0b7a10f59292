/*
 * Builds the demo's service calls, their pictures, pick lists and article lists from fixed tables
 * and the sample today, and answers the requests that read or change them. ServiceDesk works on
 * two stores that reset() refills together: calls_, with the open list in front and the history
 * behind it, and pictures_, keyed by the paths the calls list under urlallegati. The list routes
 * split calls_ by position, so its order must not change. Signing a call leaves it in its place
 * and records its code in signedCalls_ and signedOrder_; openCalls() then skips it and
 * closedCalls() puts it first.
 */
#include "Service.h"

#include "Accounts.h"
#include "Files.h"
#include "SampleData.h"

#include <demoapi/DemoApi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <ctime>
#include <string>

using json = nlohmann::json;

namespace demoapi {

namespace {

// One place to visit, as pointers to string literals, so copies are cheap and nothing needs
// freeing. call() tests lat and lon separately, so a site without coordinates has to set both to
// nullptr.
struct Site {
    const char *ragsoc;
    const char *nomedest;
    const char *inddest;
    const char *citta;
    const char *cap;  // nullptr: null on the wire
    const char *lat;  // nullptr: no coordinates
    const char *lon;
    const char *oggetto;
};

// The position in this table matters: site i becomes call 24010 + i and takes entry i of statuses
// in sampleServiceCalls(), so a site added here needs a status there. The size also feeds
// kOpenCalls and the choice of site for the history.
constexpr std::array kSites{
    Site{"Bar Centrale Srl", "Bar Centrale", "Piazza Aurelio Saffi 12", "Forlì", "47121", "44.22218", "12.04094",
         "Lavastoviglie: risciacquo non caldo"},
    Site{"Hotel Ravaldino Spa", "Hotel Ravaldino - cucina", "Corso Diaz 41", "Forlì", "47121", "44.21702", "12.04178",
         "Dosatore detergente lavastoviglie in blocco"},
    Site{"Mensa Zona Industriale Scarl", "Mensa Zona Industriale", "Via Bertini 110", "Forlì", "47122", "44.23519",
         "12.06771", "Installazione nuovo dosatore brillantante"},
    Site{"Trattoria Da Franco Snc", "Trattoria Da Franco", "Via delle Torri 8", "Forlì", nullptr, nullptr, nullptr,
         "Controllo periodico impianto lavaggio"},
    Site{"Refettorio Il Girasole Coop", "Refettorio Il Girasole", "Via Ravegnana 92", "Forlì", "47122", "44.23280",
         "12.03905", "Lavatrice: perdita acqua dal dosatore"},
    Site{"Forno di Bertinoro Srl", "Forno di Bertinoro", "Piazza della Libertà 9", "Bertinoro", "47032", "44.14870",
         "12.13459", "Sostituzione pompa peristaltica"},
    Site{"Casa di Riposo Villa Serena", "Villa Serena - lavanderia", "Via Lughese 280", "Forlì", "47122", nullptr,
         nullptr, "Taratura dosaggio lavanderia"},
    Site{"Pizzeria Vesuvio Sas", "Pizzeria Vesuvio", "Viale Roma 150", "Forlì", "47122", "44.21110", "12.05432",
         "Addolcitore: durezza acqua alta"},
};

// An article already used in a report, so tipo is fixed to a spare part. The price is text, the
// form save() also brings numeric prices to.
json article(const char *codart, const char *descrizione, int quantita, const char *prezzo, const char *azione)
{
    return {{"codart", codart}, {"descrizione", descrizione}, {"quantita", quantita},
            {"prezzo", prezzo}, {"tipo", "ricambio"},         {"azione", azione}};
}

// Derives a whole call from n, so the same n gives the same customer and numbers each time. For n
// = 5: codchia 24015, conto 1006, coddest 1 + 5 % 3 = 3, and a customer phone ending in 1000 + 5 *
// 37 = 1185. Each n may be used once only, because find() stops at the first call with a given
// codchia.
json call(int n, const Site &site, const std::string &status, const std::string &opened,
          const std::string &closed)
{
    // Only status "C" fills in the report; for the others closed is ignored and the date goes out
    // as null. With "C" and n = 20 the time spent is 45 + 20 * 5 = 145, multi_tecnico and probric
    // are true, and two photos are listed because n is even.
    const bool done = status == "C";
    json c = {
        {"codchia", 24010 + n},
        {"codditta", "01"},
        {"conto", 1001 + n},
        {"ragsoc", site.ragsoc},
        {"oggetto", site.oggetto},
        {"coddest", 1 + n % 3},
        {"nomedest", site.nomedest},
        {"inddest", site.inddest},
        {"citta", site.citta},
        {"cap", site.cap ? json(site.cap) : json(nullptr)},
        {"latitudine", site.lat ? json(site.lat) : json(nullptr)},
        {"longitudine", site.lon ? json(site.lon) : json(nullptr)},
        {"telefonoAgente", n % 4 == 3 ? json(nullptr) : json("348 220 9185")},
        {"telefonoCliente", "0543 2" + std::to_string(1000 + n * 37)},
        {"datachia_apertura", opened},
        {"datachia_chiusura", done ? json(closed) : json(nullptr)},
        {"nostriprod", n % 3 != 1},
        {"multi_tecnico", done && n % 2 == 0},
        {"tecnico", "Gardini Luca"},
        {"tempo_impiegato", done ? 45 + n * 5 : 0},
        {"matricole", done ? "LV-2291-" + std::to_string(n) : ""},
        {"duracqua", done ? "12 °f" : ""},
        {"phvasca", done ? "11,5" : ""},
        {"pressrisciacquo", done ? "2,2 bar" : ""},
        {"articolotto", done ? "DET LAV 5 KG / L2311" : ""},
        {"articodosaggio", done ? "3 g/l" : ""},
        {"probric", done && n % 5 == 0},
        {"status", status},
        {"note", done ? "Intervento concluso, impianto funzionante." : ""},
        {"note_interne", ""},
        {"tipologia", "Manutenzione"},
        {"zona", "Forlì centro"},
        {"cucina", done ? "Lavastoviglie # Dosatori" : ""},
        {"ambienti", ""},
        {"lavanderia", ""},
        {"tipolavorazione", "Ordinaria"},
        {"nome_cognome", done ? json("Mario Rossi") : json(nullptr)},
        {"urlallegati", done && n % 2 == 0 ? json::array({"service/" + std::to_string(24010 + n) + "/foto_1.png",
                                                          "service/" + std::to_string(24010 + n) + "/foto_2.png"})
                                           : json::array()},
        {"firma", ""},
        {"articoli", done ? json::array({article("RIC0031", "Pompa peristaltica 24V", 1, "48.50", "sostituzione")})
                          : json::array()},
    };
    return c;
}

// Two customers whose registry names and addresses are the longest a registry holds: one call
// half reported, with every list of the report chosen long, and one still to visit.
constexpr std::array kLongSites{
    Site{"Ristorante Pizzeria Trattoria Al Vecchio Mulino di Sant'Arcangelo di Romagna S.r.l.",
         "Sala Banchetti e Cerimonie Al Vecchio Mulino - Ingresso Carrabile dal Retro",
         "Via Provinciale Santarcangelo-San Marino, località Mulino Vecchio 1489", "Santarcangelo di Romagna", "47822",
         "44.05872", "12.43655",
         "Lavastoviglie a nastro: risciacquo a bassa temperatura e brillantante dosato a intermittenza; controllare "
         "anche forno e piastre della linea di cottura"},
    Site{"Società Cooperativa Sociale di Ristorazione Collettiva Scolastica e Ospedaliera Romagnola a r.l.",
         "Cucina Centralizzata Ospedale di Comunità e Refettorio Scuole dell'Alta Valle del Savio",
         "Via Provinciale Tosco-Romagnola per il Passo dei Mandrioli, chilometro 12,400",
         "San Piero in Bagno - Bagno di Romagna", "47026", "43.85911", "11.97802",
         "Installazione centralina di dosaggio a quattro pompe sulla lavastoviglie a traino e taratura dei dosatori "
         "della lavanderia"},
};

}  // namespace

// The order of the result is a contract: first the eight calls of kSites, then the two of
// kLongSites, then ten closed ones. openCalls() and closedCalls() cut the list at kOpenCalls, here
// 10, so a call added to the open part must be counted there too.
std::vector<json> sampleServiceCalls()
{
    std::vector<json> calls;
    // Read once, so that all the dates below are counted from the same day.
    const std::int64_t today = sampleToday();
    // The open list: calls of the last four days, opened in the morning.
    const char *statuses[] = {"A", "E", "A", "A", "E", "C", "A", "A"};
    for (std::size_t i = 0; i < kSites.size(); ++i) {
        // i % 4 runs from 0 to 3, so sites 0 and 4 open four days ago and sites 3 and 7 yesterday;
        // none opens today.
        const std::string opened = isoDate(today - 4 + std::int64_t(i % 4));
        // A closing time is passed for each site, but call() keeps it only for status "C", here
        // index 5. That call, 24015, still belongs to the open list, which is decided by position
        // and signature and not by status.
        calls.push_back(call(int(i), kSites[i], statuses[i], opened + "T08:30:00", opened + "T11:15:00"));
    }
    // Today's calls of the two long-named customers close the open list.
    json mill = call(8, kLongSites[0], "E", isoDate(today) + "T07:45:00", "");
    // Replaces the 1009 that call() derives from n = 8, giving this customer a number apart from
    // the run starting at 1001.
    mill["conto"] = 1901;
    mill["tipologia"] = "Manutenzione programmata";
    mill["zona"] = "Santarcangelo e Valmarecchia";
    mill["tipolavorazione"] = "Manutenzione programmata";
    // Several choices share one string, separated by " # ". Each is spelled exactly as in the list
    // serviceSelection() gives for elenco-cucina, so a change of wording there has to be repeated
    // here.
    mill["cucina"] =
        "Lavastoviglie # Forno & piastre # Impianto di dosaggio centralizzato per lavastoviglie a "
        "nastro con sonda di conducibilità # Cappa aspirante e filtri a labirinto # Friggitrice # "
        "Abbattitore di temperatura";
    // These match entries of elenco-ambienti in the same way.
    mill["ambienti"] =
        "Sala ristorante # Bagni pubblici e spogliatoi del personale al piano interrato # Cucina # "
        "Magazzino";
    // A comma could not separate the choices, since the second entry, taken from
    // elenco-lavanderia, contains one itself.
    mill["lavanderia"] = "Lavatrice # Pompe dosatrici per detersivo, ammorbidente e candeggiante # Essiccatoio";
    mill["note_interne"] =
        "Il titolare chiede di passare dopo le 15:00, a cucina ferma. Portare tubetti di "
        "ricambio per le pompe e il kit guarnizioni del risciacquo.";
    // Moved in only after the last change: the vector holds its own value, and later edits to mill
    // would not reach it.
    calls.push_back(std::move(mill));
    json coop = call(9, kLongSites[1], "A", isoDate(today) + "T09:10:00", "");
    coop["conto"] = 1902;
    coop["tipologia"] = "Installazione";
    coop["zona"] = "Valle del Savio";
    calls.push_back(std::move(coop));
    // Closed calls over this year and the four before it, two a year: in March and October of the
    // past years, and in the days before today in this one (on its first days, on 1 January).
    const int thisYear = yearOf(today);
    for (int year = thisYear - 4; year <= thisYear; ++year)
        for (int k = 0; k < 2; ++k) {
            // Numbers the history from 20, in the oldest year with k = 0, to 20 + 4 * 2 + 1 = 29,
            // in this year with k = 1. The codes 24030 to 24039 therefore never meet the open
            // list's 24010 to 24019.
            const int n = 20 + (year - thisYear + 4) * 2 + k;
            std::string opened, closed;
            if (year < thisYear) {
                const std::string month = std::to_string(year) + (k == 0 ? "-03" : "-10");
                opened = month + "-05 09:00:00";
                // Opening and closing dates are written in different forms here, one with a space
                // and one with T and Z. Both start with the four-digit year, which is what
                // closingYear() reads from the closing date.
                closed = month + "-06T15:45:00Z";
            } else {
                // Normally two days ago for k = 0 and yesterday for k = 1. The maximum keeps both
                // in this year: on 2 January, today - 2 would be 31 December and is raised to 1
                // January, so a filter on this year still finds two calls.
                const std::int64_t day = std::max(firstOfYear(today), today - 2 + k);
                opened = isoDate(day) + " 08:00:00";
                // The minutes differ so that the two calls have distinct closing times even when
                // both fall on 1 January.
                closed = isoDate(day) + "T10:" + (k == 0 ? "20" : "50") + ":00Z";
            }
            // The history reuses the eight sites in turn: n = 20 takes site 4 and n = 29 takes
            // site 5.
            calls.push_back(call(n, kSites[std::size_t(n) % kSites.size()], "C", opened, closed));
        }
    return calls;
}

// Gives local time without a zone suffix, in the same form as the closing times of the open list,
// for example a date followed by T11:15:00.
std::string localTimestamp()
{
    // The time of day on the server's sample day: a demo left open past midnight closes its calls
    // on the day the rest of its data belongs to.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The time takes nine characters and the terminator one, so 16 are enough.
    char text[16];
    std::strftime(text, sizeof text, "T%H:%M:%S", &local);
    return isoDate(sampleToday()) + text;
}

// Maps each path listed under urlallegati to the bytes of its picture. The paths are taken from
// the calls themselves, so the two cannot drift apart. With the sample data these are the calls
// with n = 20, 22, 24, 26 and 28, which makes ten entries.
std::map<std::string, std::string> sampleServicePictures()
{
    // Two pictures for each call that lists them: the machine before and after the work. Every
    // call shows the same two, drawn once per process: the sample data is put back before each
    // test, and drawing and compressing them every time cost more than the tests themselves.
    static const std::string kBefore = pngSquare(480, {0xEC, 0xEF, 0xF1}, {0x78, 0x90, 0x9C}, Pattern::Diagonal);
    static const std::string kAfter = pngSquare(480, {0xE8, 0xF5, 0xE9}, {0x2E, 0x7D, 0x32}, Pattern::Disc);
    std::map<std::string, std::string> pictures;
    for (const json &c : sampleServiceCalls())
        for (const json &entry : c["urlallegati"]) {
            const std::string path = entry.get<std::string>();
            // Sample paths end in foto_1.png or foto_2.png, so whatever is not the first is the
            // picture after the work. The map receives copies, and the shared drawings stay
            // unchanged.
            pictures[path] = path.find("foto_1") != std::string::npos ? kBefore : kAfter;
        }
    return pictures;
}

// Answers one pick list by its name. An unknown name gives JSON null and not an empty array, and
// selection() sends that on with status 200.
json serviceSelection(const std::string &name)
{
    std::vector<const char *> entries;
    // As long as the office's lists grow over the years: many entries, a few written out in full.
    if (name == "elenco-cucina")
        entries = {"Lavastoviglie",
                   "Dosatori",
                   "Forno combinato",
                   "Lavapentole",
                   "Addolcitore",
                   "Forno & piastre",
                   "Abbattitore di temperatura",
                   "Cappa aspirante e filtri a labirinto",
                   "Friggitrice",
                   "Lavabicchieri sottobanco",
                   "Fabbricatore di ghiaccio",
                   "Macchina caffè espresso e macinadosatore",
                   "Piano cottura a induzione",
                   "Celle frigorifere e tavoli refrigerati",
                   "Impianto di dosaggio centralizzato per lavastoviglie a nastro con sonda di conducibilità",
                   "Pelapatate",
                   "Cuocipasta",
                   "Brasiera",
                   "Tritarifiuti sottolavello"};
    else if (name == "elenco-ambienti")
        entries = {"Bagni",
                   "Sale",
                   "Camere",
                   "Spogliatoi",
                   "Hall e reception",
                   "Sala colazioni",
                   "Cucina",
                   "Corridoi e scale",
                   "Sala ristorante",
                   "Bagni pubblici e spogliatoi del personale al piano interrato",
                   "Centro benessere & piscina",
                   "Palestra",
                   "Uffici",
                   "Magazzino",
                   "Terrazza",
                   "Lavanderia di piano"};
    else if (name == "elenco-lavanderia")
        entries = {"Lavatrice",
                   "Essiccatoio",
                   "Dosaggio automatico",
                   "Mangano e stiratrice a rullo",
                   "Pompe dosatrici per detersivo, ammorbidente e candeggiante",
                   "Lavacentrifuga ad alta velocità da 25 kg",
                   "Tunnel di finissaggio",
                   "Addolcitore",
                   "Piegatrice",
                   "Carrelli biancheria",
                   "Essiccatoio a gas"};
    else if (name == "elenco-lavorazioni")
        entries = {"Manutenzione",
                   "Installazione",
                   "Riparazione",
                   "Manutenzione programmata",
                   "Sopralluogo",
                   "Collaudo e messa in servizio",
                   "Formazione del personale di cucina sull'uso dei prodotti e dei dosatori",
                   "Disinstallazione",
                   "Taratura",
                   "Intervento in garanzia",
                   "Sostituzione ricambi"};
    else if (name == "elenco-macchine")
        entries = {"Lavastoviglie a capotta",
                   "Lavastoviglie a nastro",
                   "Lavatrice industriale",
                   "Lavastoviglie sottobanco",
                   "Lavabicchieri",
                   "Lavapentole a ribaltamento",
                   "Lavastoviglie a traino con asciugatura e recupero di calore",
                   "Essiccatoio rotativo",
                   "Lavasciuga pavimenti",
                   "Forno combinato & abbattitore"};
    else if (name == "elenco-zone")
        entries = {"Forlì centro",
                   "Forlì periferia",
                   "Cesena",
                   "Ravenna",
                   "Rimini e Riccione",
                   "Faenza e Lugo",
                   "Cesenatico e Cervia",
                   "Valle del Savio",
                   "Imola",
                   "Bologna",
                   "Santarcangelo e Valmarecchia",
                   "Appennino forlivese (Predappio, Rocca San Casciano, Santa Sofia)"};
    else
        return nullptr;
    // Each text is wrapped in an object of its own, such as one whose descrizione is "Imola".
    json list = json::array();
    for (const char *e : entries)
        list.push_back({{"descrizione", e}});
    return list;
}

// The articles a technician can choose from for one kind of work, with quantities not yet filled
// in. An unknown or empty kind gives an empty array, unlike the null of serviceSelection().
json serviceArticles(const std::string &kind)
{
    // Builds the regular shape, with all six fields, quantity 0 and an empty azione.
    const auto offered = [](const char *codart, const char *descrizione, const char *prezzo, const char *tipo) {
        return json{{"codart", codart}, {"descrizione", descrizione},
                    {"quantita", 0},    {"prezzo", prezzo},
                    {"tipo", tipo},     {"azione", ""}};
    };
    // The first two entries are written out because they depart from offered(): one has a null
    // azione, the other a null quantity, a price without decimals and no azione at all. Code that
    // reads this list has to cope with all of these.
    if (kind == "installazione")
        return json::array({{{"codart", "INS0101"},
                             {"descrizione", "Dosatore detergente elettronico"},
                             {"quantita", 0},
                             {"prezzo", "185.00"},
                             {"tipo", "impianto"},
                             {"azione", nullptr}},
                            {{"codart", "INS0102"},
                             {"descrizione", "Kit tubi aspirazione 5 m"},
                             {"quantita", nullptr},
                             {"prezzo", "12"},
                             {"tipo", "impianto"}},
                            offered("INS0107",
                                    "Centralina di dosaggio elettronica a quattro pompe peristaltiche per "
                                    "lavastoviglie a nastro, con sonda di conducibilità, allarme di fine prodotto e "
                                    "kit di montaggio a parete",
                                    "640.00", "impianto"),
                            offered("INS0110",
                                    "Sistema di dosaggio automatico per lavatrici professionali fino a 5 macchine, "
                                    "con programmazione dei lavaggi, contalitri e registrazione dei consumi",
                                    "1280.00", "impianto"),
                            offered("INS0114", "Staffa inox per dosatore", "18.40", "impianto")});
    if (kind == "sostituzione")
        return json::array({{{"codart", "RIC0031"},
                             {"descrizione", "Pompa peristaltica 24V"},
                             {"quantita", 0},
                             {"prezzo", "48.50"},
                             {"tipo", "ricambio"},
                             {"azione", ""}},
                            {{"codart", "RIC0044"},
                             {"descrizione", "Sonda di livello"},
                             {"quantita", 0},
                             {"prezzo", "21.90"},
                             {"tipo", "ricambio"},
                             {"azione", ""}},
                            offered("RIC0058",
                                    "Kit di manutenzione annuale per pompa peristaltica: tubetto in Santoprene, "
                                    "rullini, raccordi e guarnizioni in EPDM per detergente e brillantante",
                                    "36.80", "ricambio"),
                            offered("RIC0063",
                                    "Elettrovalvola di carico acqua 230 V per lavastoviglie a capotta e lavabicchieri, "
                                    "attacco 3/4\" con filtro e riduttore di portata",
                                    "54.20", "ricambio")});
    return json::array();
}

// Takes the year from the first four characters, whichever date form follows. A call with no
// closing date, where the field is null, gives 0 and so matches no real year.
int closingYear(const json &call)
{
    const auto &closed = call["datachia_chiusura"];
    if (!closed.is_string() || closed.get<std::string>().size() < 4)
        return 0;
    return std::stoi(closed.get<std::string>().substr(0, 4));
}

namespace {

// The calls of today's open list come first in the office's list; the history follows them.
constexpr std::size_t kOpenCalls = kSites.size() + kLongSites.size();

// Accepts null and answers false for it. A valid account that is neither kind is not refused by
// the list routes: it gets status 200 and an empty list.
bool technician(const Account *a)
{
    return a && (a->serviceUser || a->superuser);
}

}  // namespace

ServiceDesk::ServiceDesk(SignatureStore &signatures) : signatures_(signatures) {}

// The signed codes must be cleared along with the calls, otherwise a fresh call with an old code
// would stay hidden from the open list. The signature store is not touched here.
void ServiceDesk::reset()
{
    calls_ = sampleServiceCalls();
    pictures_ = sampleServicePictures();
    signedCalls_.clear();
    signedOrder_.clear();
}

// Compares codes as text, because they arrive as text from queries and forms; an empty string or
// one with leading zeros finds nothing. The pointer leads into calls_, so it must not be kept
// across a reset().
const json *ServiceDesk::find(const std::string &codchia) const
{
    for (const json &c : calls_)
        if (std::to_string(c["codchia"].get<long long>()) == codchia)
            return &c;
    return nullptr;
}

json *ServiceDesk::find(const std::string &codchia)
{
    // std::as_const selects the const overload; without it this function would call itself without
    // end. Casting const away is allowed because this object is not const here.
    return const_cast<json *>(std::as_const(*this).find(codchia));
}

void ServiceDesk::openCalls(const Call &call, httplib::Response &res) const
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    json answer = json::array();
    // Only the signature takes a call off this list. A status set to "C" through status() or
    // save() leaves it here.
    if (technician(account))
        for (std::size_t i = 0; i < calls_.size() && i < kOpenCalls; ++i)
            if (!signedCalls_.count(calls_[i]["codchia"].get<long long>()))
                answer.push_back(calls_[i]);
    replyUtf8(res, 200, answer);
}

void ServiceDesk::closedCalls(const Call &call, httplib::Response &res) const
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    std::vector<int> years;
    // years may be repeated in the query to ask for several. Text that is not a number becomes 0
    // but still counts as a filter, so it does not fall back to the full list.
    for (const auto &[name, value] : call.query)
        if (name == "years")
            years.push_back(std::atoi(value.c_str()));
    json answer = json::array();
    // With no years given, every call passes.
    const auto wanted = [&](const json &c) {
        const int year = closingYear(c);
        return years.empty() || std::find(years.begin(), years.end(), year) != years.end();
    };
    // The calls signed today first, then the history.
    if (technician(account)) {
        // signature() puts new codes at the front, so this goes from the latest signed call to the
        // earliest. The year filter applies to these calls too.
        for (const long long codchia : signedOrder_)
            if (const json *c = find(std::to_string(codchia)); c && wanted(*c))
                answer.push_back(*c);
        for (std::size_t i = kOpenCalls; i < calls_.size(); ++i)
            if (wanted(calls_[i]))
                answer.push_back(calls_[i]);
    }
    replyUtf8(res, 200, answer);
}

void ServiceDesk::articles(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    // Without tipo the answer is an empty list, not an error.
    replyUtf8(res, 200, serviceArticles(field(call.query, "tipo").value_or("")));
}

void ServiceDesk::attachments(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    // An unknown or absent codchia also gives status 200 with an empty list, so the caller cannot
    // tell it from a call without pictures.
    const json *found = find(field(call.query, "codchia").value_or(""));
    json answer = json::array();
    if (found)
        for (const json &path : (*found)["urlallegati"])
            answer.push_back({{"allegati", path}});
    replyUtf8(res, 200, answer);
}

void ServiceDesk::selection(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    const std::string &path = call.request.path;
    // The list's name is the last segment of the path, such as elenco-zone. Without any slash
    // rfind gives npos, and adding 1 wraps to 0, so the whole path is taken.
    replyUtf8(res, 200, serviceSelection(path.substr(path.rfind('/') + 1)));
}

// Merges the sent fields into the stored call: what the body leaves out keeps its value, and
// fields the call did not have are added.
void ServiceDesk::save(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    // The last argument turns exceptions off: a malformed body becomes a discarded value, which is
    // not an object and so ends in the 400 below.
    const json body = json::parse(call.request.body, nullptr, false);
    if (!body.is_object() || !body.contains("codchia") || !body["codchia"].is_number_integer())
        return replyUtf8(res, 400, {{"detail", "Chiamata non valida"}});
    json *found = find(std::to_string(body["codchia"].get<long long>()));
    if (!found)
        return replyUtf8(res, 404, {{"detail", "Chiamata non trovata"}});
    for (const auto &[key, value] : body.items()) {
        // This field is sent under another name than the one the lists use, so it is stored under
        // the list's name. codchia and the opening date are never overwritten: the first
        // identifies the call, and the second stays as it was created.
        if (key == "multitec")
            (*found)["multi_tecnico"] = value;
        else if (key != "codchia" && key != "datachia_apertura")
            (*found)[key] = value;
    }
    // Prices sent as numbers are turned into text, so that later answers carry them in the same
    // type as the sample articles.
    if (found->contains("articoli"))
        for (json &a : (*found)["articoli"])
            if (a["prezzo"].is_number())
                a["prezzo"] = dump(a["prezzo"]);
    replyUtf8(res, call.request.method == "PUT" ? 200 : 201, {{"detail", "Chiamata salvata"}});
}

// Changes the status alone: no closing date is set and the call does not move between the lists,
// which is left to signature(). An unknown call and a missing status get the same 404.
void ServiceDesk::status(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    json *found = find(field(call.fields, "codchia").value_or(""));
    const auto status = field(call.fields, "status");
    if (!found || !status)
        return replyUtf8(res, 404, {{"detail", "Chiamata non trovata"}});
    (*found)["status"] = *status;
    replyUtf8(res, 200, {{"detail", "Stato aggiornato"}});
}

void ServiceDesk::signature(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    const std::string codchia = field(call.fields, "codchia").value_or("");
    json *found = find(codchia);
    // An empty file part is passed over, so a blank upload counts as no signature.
    const auto file = std::find_if(call.request.parts.begin(), call.request.parts.end(),
                                   [](const RecordedPart &p) { return p.name == "file" && !p.content.empty(); });
    // Both checks come before the first change, so a refused request leaves the call as it was.
    if (!found || file == call.request.parts.end())
        return replyUtf8(res, 400, {{"detail", "Firma mancante"}});
    (*found)["nome_cognome"] = field(call.fields, "nomeCognome").value_or("");
    (*found)["firma"] = "firme/service-" + codchia + ".png";
    // Signed is done: the call leaves the open list for the closed ones, closed now.
    (*found)["status"] = "C";
    (*found)["datachia_chiusura"] = localTimestamp();
    const long long code = (*found)["codchia"].get<long long>();
    // Signing again renews the name, closing time and image, but insert() then reports nothing new
    // and the call keeps its place in the order. This keeps a code from appearing twice in
    // signedOrder_.
    if (signedCalls_.insert(code).second)
        signedOrder_.insert(signedOrder_.begin(), code);
    // The key is the file name stored in firma, without its folder and extension; the two have to
    // be changed together.
    signatures_["service-" + codchia] = file->content;
    replyUtf8(res, 200, {{"detail", "Firma salvata"}});
}

void ServiceDesk::photos(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    const std::string codchia = field(call.fields, "codchia").value_or("");
    json *found = find(codchia);
    if (!found)
        return replyUtf8(res, 404, {{"detail", "Chiamata non trovata"}});
    // Parts with other names are ignored, and a request without any file part still answers 201.
    for (const RecordedPart &p : call.request.parts)
        if (p.name == "file") {
            // The number is the current count plus one, read again for each file: a call that
            // lists two pictures gets foto_3.jpg, then foto_4.jpg from the same request. An entry
            // must therefore be added to the list before the next name is made.
            const std::string entry =
                "service/" + codchia + "/foto_" + std::to_string((*found)["urlallegati"].size() + 1) + ".jpg";
            (*found)["urlallegati"].push_back(entry);
            // Stored under the very path that attachments() hands out, since picture() looks it up
            // by exact match.
            pictures_[entry] = p.content;
        }
    replyUtf8(res, 201, {{"detail", "Foto caricate"}});
}

void ServiceDesk::picture(const std::string &entry, httplib::Response &res) const
{
    const auto found = pictures_.find(entry);
    if (found == pictures_.end())
        return reply(res, 404, {{"detail", "Immagine non trovata"}});
    res.status = 200;
    // Tests whether the content starts with the PNG signature. The extension would not do, as
    // photos() names each upload .jpg whatever it holds. Anything else is sent as JPEG.
    const bool png = found->second.rfind("\x89PNG", 0) == 0;
    res.set_content(found->second, png ? "image/png" : "image/jpeg");
}

}  // namespace demoapi
