/*
 * Builds the demo's customers and their past orders from two seeded random generators, then
 * answers the requests that list customers, list orders and place a new one. The registry is made
 * first, because the order history picks its customers and destinations from it and its articles
 * from the catalogue. Both are built once and kept; Customers works on its own copy of the order
 * book, which reset() puts back and placeOrder() adds to. Days travel as whole numbers since the
 * epoch and become text only when written into an order. Random draws come in a fixed sequence, so
 * an added or removed draw changes the data generated after it.
 */
#include "SampleData.h"

#include <demoapi/DemoApi.h>

#include "Accounts.h"
#include "Catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <tuple>

namespace demoapi {

using nlohmann::json;

namespace {

// Both codes are text because they can begin with a zero ("06012", "0543"), which a number would
// lose.
struct City {
    std::string_view name, cap, prefix;
};

// Some customers written by hand below take their city by position (0, 1, 12 and 16), so new
// entries belong at the end. Adding one also changes what the random picks return.
constexpr std::array<City, 21> kCities{{
    {"Forlì", "47121", "0543"},
    {"Cesena", "47521", "0547"},
    {"Rimini", "47921", "0541"},
    {"Ravenna", "48121", "0544"},
    {"Faenza", "48018", "0546"},
    {"Riccione", "47838", "0541"},
    {"Cesenatico", "47042", "0547"},
    {"Cervia", "48015", "0544"},
    {"Bologna", "40121", "051"},
    {"Imola", "40026", "0542"},
    {"Lugo", "48022", "0545"},
    {"Cattolica", "47841", "0541"},
    {"Santarcangelo di Romagna", "47822", "0541"},
    {"Bertinoro", "47032", "0543"},
    {"Forlimpopoli", "47034", "0543"},
    {"Città di Castello", "06012", "075"},
    {"Bellaria-Igea Marina", "47814", "0541"},
    {"Predappio", "47016", "0543"},
    {"Castrocaro Terme e Terra del Sole", "47011", "0543"},
    {"Meldola", "47014", "0543"},
    {"Misano Adriatico", "47843", "0541"},
}};

constexpr std::array<std::string_view, 20> kStreets{"Via Roma",
                                                    "Corso Garibaldi",
                                                    "Piazza del Popolo",
                                                    "Viale della Libertà",
                                                    "Via Emilia",
                                                    "Via Mazzini",
                                                    "Viale Vittorio Veneto",
                                                    "Via dei Mille",
                                                    "Corso della Repubblica",
                                                    "Lungomare Cristoforo Colombo",
                                                    "Via Cavour",
                                                    "Via Zangheri",
                                                    "Via Ravegnana",
                                                    "Viale Carducci",
                                                    "Via Matteotti",
                                                    "Piazza Saffi",
                                                    "Via Gramsci",
                                                    "Viale Ceccarini",
                                                    "Via Cesare Battisti",
                                                    "Via Fratelli Cervi"};

constexpr std::array<std::string_view, 22> kFoodKinds{"Bar",
                                                      "Caffè",
                                                      "Ristorante",
                                                      "Trattoria",
                                                      "Osteria",
                                                      "Pizzeria",
                                                      "Hotel",
                                                      "Albergo",
                                                      "Pensione",
                                                      "Pasticceria",
                                                      "Gelateria",
                                                      "Piadineria",
                                                      "Tavola Calda",
                                                      "Agriturismo",
                                                      "Circolo",
                                                      "Birreria",
                                                      "Enoteca",
                                                      "Rosticceria",
                                                      "Stabilimento Balneare",
                                                      "Bagno",
                                                      "Residence",
                                                      "Mensa Aziendale"};

constexpr std::array<std::string_view, 6> kCleaningKinds{"Impresa di Pulizie",     "Servizi di Pulizia",
                                                         "Lavanderia Industriale", "Multiservizi",
                                                         "Sanificazioni",          "Casa di Riposo"};

constexpr std::array<std::string_view, 44> kNames{
    "Centrale",   "Da Mario",     "La Pergola",        "Il Gabbiano",   "del Sole",    "Al Porto",   "Bellavista",
    "Roma",       "Stella d'Oro", "Vittoria",          "Excelsior",     "Il Faro",     "La Rotonda", "dei Fiori",
    "Garibaldi",  "San Marco",    "Le Logge",          "Il Castello",   "Miramare",    "Aurora",     "La Piazzetta",
    "Da Gino",    "La Lanterna",  "Il Vecchio Mulino", "Al Duomo",      "della Città", "Il Glicine", "Le Querce",
    "Dolce Vita", "Primavera",    "Nettuno",           "Gambero Rosso", "La Fontana",  "del Corso",  "Europa",
    "Ai Portici", "Il Cantuccio", "Da Nello",          "Perla",         "Tre Archi",   "Rubicone",   "Splendor",
    "La Caveja",  "Romagna Mia"};

// "di" is not a legal form but a marker: buildRegistry() answers it with " di " and an owner's
// name. The empty entry leaves the business name bare.
constexpr std::array<std::string_view, 8> kLegal{"Srl", "S.r.l.", "Snc", "Sas", "Srls", "Soc. Coop.", "di", ""};
constexpr std::array<std::string_view, 10> kOwners{
    "Casadei Marco", "Bertaccini Anna", "Rossi Giorgio", "Pasini Lucia",  "Gardini Stefano",
    "Mazzotti Rita", "Baldacci Nicola", "Fabbri Ilaria", "Ricci Tommaso", "Amadori Paola"};

struct Payment {
    int code;
    std::string_view text;
};
// The first entry stands twice on purpose of weight: a pick over seven entries gives direct
// payment two times in seven, the other terms once in seven.
constexpr std::array<Payment, 7> kPayments{{{1, "RIMESSA DIRETTA"},
                                            {1, "RIMESSA DIRETTA"},
                                            {5, "BONIFICO 30 GG DF"},
                                            {6, "BONIFICO 60 GG DFFM"},
                                            {10, "RI.BA. 30 GG DF"},
                                            {12, "RI.BA. 60/90 GG DFFM"},
                                            {20, "CONTRASSEGNO"}}};

struct Agent {
    std::string_view name, email;
};
constexpr std::array<Agent, 4> kAgents{{{"Marco Bertozzi", "marco.bertozzi@fieldora.demo"},
                                        {"Sara Fabbri", "sara.fabbri@fieldora.demo"},
                                        {"Paolo Lombardi", "paolo.lombardi@fieldora.demo"},
                                        {"Elena Zaccheroni", "elena.zaccheroni@fieldora.demo"}}};

constexpr std::array<std::string_view, 14> kDestinations{"Sede",
                                                         "Punto vendita Centro",
                                                         "Magazzino",
                                                         "Cucina Centrale",
                                                         "Filiale Lungomare",
                                                         "Chiosco Spiaggia 52",
                                                         "Mensa Scuola Primaria \"G. Pascoli\"",
                                                         "Sala Ricevimenti",
                                                         "Dépendance",
                                                         "Bar Piscina",
                                                         "Uffici Amministrativi",
                                                         "Laboratorio",
                                                         "Reparto Pulizie Ospedale",
                                                         "Mensa Università"};

constexpr std::array<std::string_view, 5> kMailDomains{"libero.it", "gmail.com", "pec.it", "alice.it", "virgilio.it"};

// ERP exports often come in capitals; accented Latin-1 letters sit at U+00E0..U+00FE, which
// UTF-8 encodes as C3 A0..C3 BE, 0x20 above their capitals.
std::string upper(std::string_view s)
{
    // Works in place, since a letter and its capital take the same number of bytes here. "Caffè"
    // ends in C3 A8, which becomes C3 88, "È". Bytes of other multi-byte characters match neither
    // branch and stay as they are.
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto n = static_cast<unsigned char>(out[i + 1]);
            // B7 is the division sign, which has no capital; taking 0x20 from it would give the
            // multiplication sign. BF (ÿ) is left out because its capital lies outside this block.
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7)
                out[i + 1] = static_cast<char>(n - 0x20);
            ++i;
        }
    }
    return out;
}

// Reduces a name to lower-case ASCII letters and digits for use in a mail address. Spaces,
// punctuation and letters without a case below are dropped: "Città di Castello" gives
// "cittadicastello". A name with nothing usable gives an empty string.
std::string slug(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else if (c == 0xC3 && i + 1 < s.size()) {
            // Mail addresses drop the accent but keep the letter: "Caffè" -> "caffe".
            const auto n = static_cast<unsigned char>(s[++i] | 0x20);
            // Setting bit 0x20 above folded capitals onto small letters, so these ranges serve
            // both: È (88) and è (A8) arrive here as A8. Letters between the ranges, such as ç
            // (A7) and ñ (B1), add nothing.
            if (n >= 0xA0 && n <= 0xA5)
                out += 'a';
            else if (n >= 0xA8 && n <= 0xAB)
                out += 'e';
            else if (n >= 0xAC && n <= 0xAF)
                out += 'i';
            else if (n >= 0xB2 && n <= 0xB6)
                out += 'o';
            else if (n >= 0xB9 && n <= 0xBC)
                out += 'u';
        }
    }
    return out;
}

// Italian VAT numbers carry a Luhn-style check digit; a believable one keeps client-side
// validation honest.
std::string piva(Rng &rng)
{
    // Ten digits: seven random ones, then "040" or "041". The eleventh is computed from them
    // below.
    std::string s = rng.digits(7) + "04" + std::to_string(rng.below(2));
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int d = s[static_cast<std::size_t>(i)] - '0';
        // Counting from zero, the digits at odd positions are doubled, and a result above 9 loses
        // 9, which equals adding its two digits: 6 gives 12, then 3.
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    // For 1234567040 the plain digits add up to 20 and the doubled ones to 15, so the sum is 35
    // and the check digit 5. The outer remainder matters when the sum is a multiple of ten: it
    // turns 10 into 0, where '0' + 10 would not be a digit.
    return s + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string phone(Rng &rng, const City &city)
{
    // One number in five is a mobile one: a 3 and nine random digits, grouped 3-3-4.
    if (rng.chance(20))
        return "3" + rng.digits(2) + " " + rng.digits(3) + " " + rng.digits(4);
    // Fills the number up to ten digits whatever the prefix length: "0543" gets six more, "051"
    // gets seven.
    return std::string(city.prefix) + " " + rng.digits(10 - static_cast<int>(city.prefix.size()));
}

std::string street(Rng &rng)
{
    return std::string(rng.pick(kStreets)) + " " + std::to_string(1 + rng.below(180));
}

// Makes one complete registry record, and callers then overwrite the fields they want fixed. The
// mailbox comes from `mailBase` rather than the full name, which keeps legal forms and owners out
// of it. `capitals` affects the name, address and city of the customer, not its destinations.
json customer(Rng &rng, int conto, std::string name, std::string_view mailBase, const City &city, std::string address,
              bool capitals)
{
    const Payment &pay = rng.pick(kPayments);
    const Agent &agent = rng.pick(kAgents);
    json destinations = json::array();
    // The table sets the odds: of eleven equally likely slots, four give no destination, three
    // give one, two give two, and one each gives three and four.
    const int count = std::array{0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 4}[static_cast<std::size_t>(rng.below(11))];
    for (int i = 0; i < count; ++i) {
        // Seven destinations in ten are in the customer's own city; the rest are drawn from the
        // whole list, which may hit the same city again.
        const City &where = rng.chance(70) ? city : rng.pick(kCities);
        // Codes start at 1 because placeOrder() reads 0 as the customer's registered address.
        destinations.push_back({{"coddest", i + 1},
                                {"nomedest", std::string(rng.pick(kDestinations))},
                                {"inddest", street(rng)},
                                {"locdest", std::string(where.name)},
                                {"capdest", std::string(where.cap)},
                                {"telefono", rng.chance(70) ? json(phone(rng, where)) : json(nullptr)},
                                {"email", rng.chance(30) ? json("dest" + std::to_string(i + 1) + "." +
                                                                std::to_string(conto) + "@fieldora-clienti.it")
                                                         : json(nullptr)}});
    }
    // The emptiness test has to come first: destinations[0] is read below only when this is true.
    // It also means that a customer without destinations uses up no draw here.
    const bool namedDestination = !destinations.empty() && rng.chance(60);
    // The slug is plain ASCII, so cutting it at 24 bytes cannot split a character.
    const std::string mailbox = slug(mailBase).substr(0, 24);
    // A braced list is evaluated from left to right. "destinazioni" must therefore stay last: it
    // moves the array away, and the two fields before it still read its first element.
    return {{"conto", conto},
            {"descrizione", capitals ? upper(name) : name},
            {"email", rng.chance(85) ? json((rng.chance(50) ? "info@" + mailbox + ".it"
                                                            : mailbox + "@" + std::string(rng.pick(kMailDomains))))
                                     : json(nullptr)},
            {"indirizzo", capitals ? upper(address) : address},
            {"citta", capitals ? upper(city.name) : std::string(city.name)},
            {"cap", std::string(city.cap)},
            {"piva", piva(rng)},
            {"telefono", phone(rng, city)},
            {"codpaga", pay.code},
            {"descpaga", std::string(pay.text)},
            {"tipobf", rng.chance(90) ? 1 : 2},
            {"nome_agente", std::string(agent.name)},
            {"email_agente", std::string(agent.email)},
            {"nome_destinazione", namedDestination ? destinations[0]["nomedest"] : json(nullptr)},
            {"indirizzo_destinazione", namedDestination ? destinations[0]["inddest"] : json(nullptr)},
            {"destinazioni", std::move(destinations)}};
}

// The registry's order is part of its meaning: two customers written by hand, random ones up to
// 300 in all, then three with very long texts. buildSampleOrders() relies on these positions.
json buildRegistry()
{
    Rng rng{20260117};
    json all = json::array();

    // The record is drawn like any other and then mostly overwritten. What is not set here, such
    // as the agent, keeps its drawn value.
    json bar = customer(rng, 1001, "Bar Centrale Srl", "barcentrale", kCities[0], "Piazza Aurelio Saffi 12", false);
    bar["piva"] = "03921470406";
    bar["email"] = "info@barcentrale-forli.it";
    bar["telefono"] = "0543 27 81 45";
    bar["codpaga"] = 5;
    bar["descpaga"] = "BONIFICO 30 GG DF";
    bar["tipobf"] = 1;
    bar["nome_destinazione"] = "Bar Centrale - Chiosco Parco";
    bar["indirizzo_destinazione"] = "Viale Spazzoli 3";
    // Replaces the drawn destinations completely. The default destination set just above repeats
    // the first entry, so the two must be changed together.
    bar["destinazioni"] = json::array({{{"coddest", 1},
                                        {"nomedest", "Bar Centrale - Chiosco Parco"},
                                        {"inddest", "Viale Spazzoli 3"},
                                        {"locdest", "Forlì"},
                                        {"capdest", "47121"},
                                        {"telefono", "0543 27 81 46"},
                                        {"email", nullptr}},
                                       {{"coddest", 2},
                                        {"nomedest", "Caffè Città - Stazione"},
                                        {"inddest", "Piazzale Martiri d'Ungheria 1"},
                                        {"locdest", "Forlì"},
                                        {"capdest", "47122"},
                                        {"telefono", nullptr},
                                        {"email", "stazione@barcentrale-forli.it"}}});
    all.push_back(std::move(bar));

    json franco = customer(rng, 1002, "Trattoria Da Franco Snc", "trattoriadafranco", kCities[1],
                           "Via Giuseppe Mazzini 31", false);
    franco["piva"] = "02774310400";
    // The longest payment terms of the registry: they wrap on the payment screen.
    franco["codpaga"] = 14;
    franco["descpaga"] = "RIMESSA DIRETTA 30 GG DATA FATTURA FINE MESE - SCONTO CASSA 2% SE SALDATA ENTRO 10 GG";
    franco["destinazioni"] = json::array({{{"coddest", 1},
                                           {"nomedest", "Trattoria Da Franco - Sala banchetti"},
                                           {"inddest", "Via Giuseppe Mazzini 33"},
                                           {"locdest", kCities[1].name},
                                           {"capdest", kCities[1].cap},
                                           {"telefono", "0546 21 33 08"},
                                           {"email", nullptr}}});
    all.push_back(std::move(franco));

    // Numbering goes on from the last customer written by hand.
    int conto = 1002;
    while (all.size() < 300) {
        // Four times in five the next number follows directly, otherwise it skips ahead by 2 to 4,
        // leaving gaps as closed accounts would. The step is at least 1, so these numbers rise and
        // do not repeat. At an average step of 1.4 the 298 customers end near 1420, short of the
        // 1901 used below.
        conto += rng.chance(80) ? 1 : 2 + rng.below(3);
        const bool cleaning = rng.chance(18);
        const std::string base = std::string(cleaning ? rng.pick(kCleaningKinds) : rng.pick(kFoodKinds)) + " " +
                                 std::string(rng.pick(kNames));
        // The base is kept apart from the full name because the mailbox is made from it: "Bar
        // Centrale di Rossi Giorgio" still writes from "barcentrale".
        std::string name = base;
        if (const std::string_view legal = rng.pick(kLegal); legal == "di")
            name += " di " + std::string(rng.pick(kOwners));
        else if (!legal.empty())
            name += " " + std::string(legal);
        const City &city = rng.pick(kCities);
        all.push_back(customer(rng, conto, name, base, city, street(rng), rng.chance(30)));
    }

    // Accounts opened later, with the longest names and addresses the registry holds; the last
    // one came from the old ERP, in capitals.
    const auto destination = [](int code, std::string_view name, std::string_view street, std::string_view city,
                                std::string_view cap, json telefono) {
        // The phone parameter is JSON so that a caller can pass either a text or nullptr, which
        // becomes a JSON null.
        return json{{"coddest", code},
                    {"nomedest", std::string(name)},
                    {"inddest", std::string(street)},
                    {"locdest", std::string(city)},
                    {"capdest", std::string(cap)},
                    {"telefono", std::move(telefono)},
                    {"email", nullptr}};
    };
    json mill =
        customer(rng, 1901, "Ristorante Pizzeria Trattoria Al Vecchio Mulino di Sant'Arcangelo di Romagna S.r.l.",
                 "vecchiomulino", kCities[12],
                 "Via Provinciale Santarcangelo-San Marino, località Mulino Vecchio 1487/B", false);
    mill["email"] = "amministrazione@ristorantealvecchiomulino-santarcangelo.it";
    // Code and text are the pair listed in kPayments; they are separate fields here, so a change
    // to one needs the other.
    mill["codpaga"] = 12;
    mill["descpaga"] = "RI.BA. 60/90 GG DFFM";
    mill["destinazioni"] =
        json::array({destination(1, "Sala Banchetti e Cerimonie Al Vecchio Mulino - Ingresso Carrabile dal Retro",
                                 "Via Provinciale Santarcangelo-San Marino, località Mulino Vecchio 1489",
                                 kCities[12].name, kCities[12].cap, "0541 62 48 30"),
                     destination(2, "Pizzeria d'Asporto Al Vecchio Mulino presso Centro Commerciale Le Befane",
                                 "Via Caduti di Nassiriya 20, Galleria Commerciale piano terra, negozio 112", "Rimini",
                                 "47924", nullptr)});
    // Copied from the array rather than typed again, so the default destination matches the first
    // entry. This must follow the assignment of "destinazioni", which replaces the drawn ones.
    mill["nome_destinazione"] = mill["destinazioni"][0]["nomedest"];
    mill["indirizzo_destinazione"] = mill["destinazioni"][0]["inddest"];
    all.push_back(std::move(mill));

    // Kept out of kCities, so its long name appears only on this customer. The views point at
    // string literals and stay valid.
    const City savio{"San Piero in Bagno - Bagno di Romagna", "47026", "0543"};
    json coop = customer(
        rng, 1902, "Società Cooperativa Sociale di Ristorazione Collettiva Scolastica e Ospedaliera Romagnola a r.l.",
        "ristorazioneromagnola", savio, "Via Provinciale Tosco-Romagnola per il Passo dei Mandrioli, chilometro 12,400",
        false);
    coop["destinazioni"] = json::array(
        {destination(1, "Cucina Centralizzata Ospedale di Comunità e Refettorio Scuole dell'Alta Valle del Savio",
                     "Via Provinciale Tosco-Romagnola per il Passo dei Mandrioli, chilometro 12,400", savio.name,
                     savio.cap, "0543 91 72 05")});
    // A destination exists but none is the default: the drawn values are cleared so that the
    // record shows this case whatever the generator gave.
    coop["nome_destinazione"] = nullptr;
    coop["indirizzo_destinazione"] = nullptr;
    all.push_back(std::move(coop));

    all.push_back(customer(rng, 1903,
                           "Albergo Ristorante Bar Gelateria La Pergola sul Lungomare di Bellaria Igea Marina Snc di "
                           "Casadei Marco & C.",
                           "lapergolabellaria", kCities[16],
                           "Lungomare Grazia Deledda angolo Via Panzini, presso Stabilimento Balneare n. 117", true));
    return all;
}

}  // namespace

// The local static is built on the first call, and C++ lets only one thread do it while others
// wait. Callers share one constant object, so references to it stay valid until the process ends.
const json &sampleRegistry()
{
    static const json registry = buildRegistry();
    return registry;
}

// Day 0 gives "1970-01-01" and day 20000 gives "2024-10-04". Month and day are padded with zeros,
// so four-digit years sort as text in date order.
std::string isoDate(std::int64_t daysSinceEpoch)
{
    const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::days{daysSinceEpoch}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

std::int64_t sampleToday()
{
    // Read once: a demo left open past midnight stays on the day it started with, so its lists
    // keep agreeing with each other.
    static const std::int64_t today = [] {
        // The calendar date is taken in local time and then turned into a day number, so the day
        // changes at local midnight, not at midnight UTC. tm_year counts from 1900 and tm_mon from
        // 0, hence the corrections.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        using namespace std::chrono;
        return std::int64_t(sys_days{year{local.tm_year + 1900} / month{unsigned(local.tm_mon + 1)} /
                                     unsigned(local.tm_mday)}
                                .time_since_epoch()
                                .count());
    }();
    return today;
}

int yearOf(std::int64_t day)
{
    return static_cast<int>(std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}}.year());
}

std::int64_t firstOfYear(std::int64_t day)
{
    using namespace std::chrono;
    return sys_days{year{yearOf(day)} / January / 1}.time_since_epoch().count();
}

// Gives the chosen day of the month that lies `monthsBack` months before the one holding `day`.
// `dayInMonth` counts from 1. The year follows by itself: one month back from January is December
// of the year before.
std::int64_t dayOfMonth(std::int64_t day, int monthsBack, unsigned dayInMonth)
{
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{day}}};
    const year_month ym = year_month{ymd.year(), ymd.month()} - months{monthsBack};
    const unsigned last = static_cast<unsigned>(year_month_day_last{ym.year(), month_day_last{ym.month()}}.day());
    // A day the month lacks becomes its last one: from 31 March 2026, one month back on day 31
    // gives 28 February.
    return sys_days{ym / std::min(dayInMonth, last)}.time_since_epoch().count();
}

std::int64_t monthEnd(std::int64_t day, int monthsBack)
{
    // No month has more than 31 days, so the limit in dayOfMonth() turns 31 into the last day of
    // whichever month it is.
    return dayOfMonth(day, monthsBack, 31);
}

// Moves a weekend day back to its Friday and leaves other days alone: day 2, a Saturday, and day
// 3, a Sunday, both give day 1. The result can fall in the month before.
std::int64_t workingDay(std::int64_t day)
{
    // 1 January 1970 was a Thursday: 0 Thursday, 2 Saturday, 3 Sunday.
    const std::int64_t weekday = ((day % 7) + 7) % 7;
    return weekday == 2 ? day - 1 : weekday == 3 ? day - 2 : day;
}

namespace {
OrderBook buildSampleOrders();
}

// Built once per process: the book is put back before every test, and building it (the random
// history of every customer) cost more than most tests.
OrderBook sampleOrders()
{
    static const OrderBook kBook = buildSampleOrders();
    // Returns a copy, so a caller can add orders to its book without touching the one kept here.
    return kBook;
}

namespace {
// Works in two passes: first it plans who orders on which day, then it sorts the plan and writes
// the orders. Numbers therefore rise with the date, and putting each order at the front of its
// customer's list leaves the newest first.
OrderBook buildSampleOrders()
{
    using namespace std::chrono;
    Rng rng{20260512};
    // Seven months of history up to the last days; what was ordered in the last ten days is still
    // being prepared.
    const std::int64_t today = sampleToday();
    const std::int64_t first = today - 210;
    const std::int64_t recent = today - 10;

    struct Planned {
        std::int64_t day;
        std::int64_t conto;
    };
    std::vector<Planned> plan;
    // One order in each stretch of 28 days, on one of its first twelve. Two neighbours are at
    // least 17 days apart, and the last falls 14 to 3 days before today.
    for (int i = 0; i < 8; ++i)  // Bar Centrale orders about every three weeks
        plan.push_back({first + 28 * i + rng.below(12), 1001});
    // The latest possible day is first + 159, which is 51 days before today, so this customer has
    // only completed orders.
    for (int i = 0; i < 3; ++i)
        plan.push_back({first + 60 * i + rng.below(40), 1002});
    const json &registry = sampleRegistry();
    // Starts after the two customers planned above and takes every ninth: positions 2, 11 and so
    // on up to 299. The three long-named accounts at 300 to 302 are passed over; one of them gets
    // its orders at the end.
    for (std::size_t i = 2; i < registry.size(); i += 9) {
        const int count = 1 + rng.below(3);
        for (int k = 0; k < count; ++k)
            plan.push_back({first + rng.below(215), registry[i]["conto"].get<std::int64_t>()});
    }
    // Orders that tie on both day and customer are interchangeable, so a sort that does not keep
    // equal elements in place is enough.
    std::sort(plan.begin(), plan.end(),
              [](const Planned &a, const Planned &b) { return std::tie(a.day, a.conto) < std::tie(b.day, b.conto); });

    // Both date spellings occur in the ERP's export; the client must read either.
    const auto when = [&](std::int64_t day) { return isoDate(day) + (rng.chance(50) ? "T00:00:00" : ""); };
    OrderBook book;
    int number = 1101;
    for (const Planned &p : plan) {
        // Only articles with a price qualify, because `cents` is dereferenced below without
        // another test.
        std::vector<const Article *> choices;
        for (const Article *a : regularArticles(p.conto))
            if (a->cents)
                choices.push_back(a);
        json lines = json::array();
        std::int64_t total = 0;
        const int count = 1 + rng.below(6);
        for (int k = 0; k < count && !choices.empty(); ++k) {
            const auto pick = static_cast<std::size_t>(rng.below(static_cast<int>(choices.size())));
            const Article *a = choices[pick];
            // A drawn article leaves the choices, so it cannot appear twice in one order. A
            // customer with few priced articles gets a shorter order than `count` asks for.
            choices.erase(choices.begin() + static_cast<std::ptrdiff_t>(pick));
            const int quantity = 1 + rng.below(12);
            // The total stays in whole cents until money() formats it, so adding lines brings no
            // rounding error.
            total += quantity * *a->cents;
            lines.push_back({{"codart", a->codart},
                             {"descrizione", a->name},
                             {"quantita", std::to_string(quantity) + ".0"},
                             {"listino", money(*a->cents)}});
        }
        // Stays null when the customer has no destinations or the draw below fails. The conditions
        // are tested in order, so a draw is used up only for the order's own customer, and only if
        // it has destinations.
        json destination = nullptr;
        for (const json &customer : registry)
            if (customer["conto"] == p.conto && !customer["destinazioni"].empty() && rng.chance(60))
                destination = customer["destinazioni"][static_cast<std::size_t>(
                    rng.below(static_cast<int>(customer["destinazioni"].size())))]["coddest"];
        // when() draws afresh on each call, so the order date and the delivery date of one order
        // may be spelled differently. Delivery is one to three days after the order, and an order
        // exactly ten days old still counts as in preparation.
        json order = {{"annoord", yearOf(p.day)},
                      {"serieord", "A"},
                      {"numord", number++},
                      {"dataord", when(p.day)},
                      {"datacons", when(p.day + 1 + rng.below(3))},
                      {"totdoc", money(total)},
                      {"conto", p.conto},
                      {"evaso", p.day >= recent ? "In lavorazione" : "Evaso"},
                      {"codice_destinazione", destination},
                      {"righe", std::move(lines)}};
        auto &history = book[p.conto];
        history.insert(history.begin(), std::move(order));
    }
    // The demo customer's newest order is still waiting to be picked, the one before is being
    // prepared: every state shows in the app.
    book[1001][0]["evaso"] = "Da evadere";
    // Positions 0 and 1 are the two newest orders. They exist because eight orders were planned
    // for this customer, whatever the generator drew.
    book[1001][1]["evaso"] = "In lavorazione";

    // The long-named restaurant's orders, booked after the rest of the history.
    std::vector<const Article *> millArticles;
    for (const Article *a : regularArticles(1901))
        if (a->cents)
            millArticles.push_back(a);
    // Counts across both orders, so the second goes on with the articles after the first one's
    // four and repeats none by position. If the list runs out, the lines simply stop.
    std::size_t nextArticle = 0;
    // The two days are 50 and 4 days before today. The older one comes first because each order is
    // inserted at the front.
    for (const auto &[day, evaso] : {std::pair{recent - 40, "Evaso"}, std::pair{recent + 6, "In lavorazione"}}) {
        json lines = json::array();
        std::int64_t total = 0;
        for (int k = 0; k < 4 && nextArticle < millArticles.size(); ++k) {
            const Article *a = millArticles[nextArticle++];
            // Uses no random draw. `nextArticle` has already moved on, so the first order gets 3,
            // 7, 11 and 15 pieces and the second 2, 6, 10 and 14.
            const int quantity = 2 + 3 * k + static_cast<int>(nextArticle % 5);
            total += quantity * *a->cents;
            lines.push_back({{"codart", a->codart},
                             {"descrizione", a->name},
                             {"quantita", std::to_string(quantity) + ".0"},
                             {"listino", money(*a->cents)}});
        }
        auto &history = book[1901];
        // Destination 1 is the banqueting hall that buildRegistry() gives account 1901; removing
        // it there would leave these orders pointing at nothing.
        history.insert(history.begin(), json{{"annoord", yearOf(day)},
                                             {"serieord", "A"},
                                             {"numord", number++},
                                             {"dataord", isoDate(day)},
                                             {"datacons", isoDate(day + 2)},
                                             {"totdoc", money(total)},
                                             {"conto", 1901},
                                             {"evaso", evaso},
                                             {"codice_destinazione", 1},
                                             {"righe", std::move(lines)}});
    }
    return book;
}
}  // namespace

void Customers::reset()
{
    // The orders and the counter go back together: the first order placed after a reset gets
    // kFirstNewOrder again, and orders placed earlier are gone.
    orders_ = sampleOrders();
    nextOrder_ = kFirstNewOrder;
}

// Joins the customer's regular articles with the codes in its orders, including those placed since
// the last reset. The set keeps each code once.
std::set<std::string> Customers::bought(std::int64_t conto) const
{
    std::set<std::string> codes;
    for (const Article *a : regularArticles(conto))
        codes.insert(a->codart);
    // Uses find() because this method is const and operator[] would have to create an entry for an
    // unknown customer.
    if (const auto it = orders_.find(conto); it != orders_.end())
        for (const json &order : it->second)
            for (const json &line : order["righe"])
                codes.insert(line["codart"].get<std::string>());
    return codes;
}

// Answers with an array in each successful case, even for one customer. The query decides:
// "type=all" gives the whole registry, "conto" gives that customer, and neither gives the
// account's own customer, if it has one.
void Customers::registry(const Call &call, httplib::Response &res) const
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    const json &all = sampleRegistry();
    json answer = json::array();
    auto byConto = [&](std::string_view text) {
        std::int64_t conto = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), conto);
        // The whole text must be a number: "1001x" or an empty text adds nothing. Such input, like
        // an unknown number, ends as an empty array with status 200, not as an error.
        if (error != std::errc() || end != text.data() + text.size())
            return;
        for (const json &customer : all)
            if (customer["conto"] == conto)
                answer.push_back(customer);
    };
    // A missing parameter is an empty optional, which compares unequal to "all", so it needs no
    // test of its own.
    const bool whole = field(call.query, "type") == "all";
    if (whole) {
        if (!account->superuser)
            return reply(res, 403, {{"detail", "Permesso negato"}});
        answer = all;
    } else if (const auto conto = field(call.query, "conto")) {
        byConto(*conto);
    } else if (account->conto && !account->conto->empty()) {
        byConto(*account->conto);
    }
    // The whole registry comes as raw UTF-8 without a declared charset (the client decodes it as
    // UTF-8 itself); a single customer's record names its charset, since the client reads that
    // one by the declared charset.
    whole ? reply(res, 200, answer) : replyUtf8(res, 200, answer);
}

void Customers::orderHistory(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    const auto conto = integer(field(call.query, "conto").value_or(""));
    if (!conto)
        return badQuery(res);
    const auto it = orders_.find(*conto);
    // A customer without orders is a normal case and gets an empty array; only a missing or
    // unreadable number counts as a bad query.
    reply(res, 200, it == orders_.end() ? json::array() : json(it->second));
}

// Checks the whole body before changing anything, and each failed check answers 400 and returns. A
// refused order therefore uses up no number and leaves no trace in the history.
void Customers::placeOrder(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    // With exceptions turned off, broken JSON comes back as a discarded value. That is not an
    // object, so the next test catches it together with valid JSON of another kind.
    const json body = json::parse(call.request.body, nullptr, false);
    if (!body.is_object())
        return reply(res, 400, {{"error", "Il corpo della richiesta non è un oggetto JSON"}});
    const auto invalid = [&](const std::string &key) {
        reply(res, 400, {{"error", "Campo mancante o non valido: " + key}});
    };
    // Takes the type test as a pointer to a json member function, so one helper serves texts,
    // integers and arrays. A missing key and a value of the wrong type give the same answer.
    const auto has = [&](const json &object, const char *key, bool (json::*test)() const noexcept) {
        const auto it = object.find(key);
        return it != object.end() && ((*it).*test)();
    };
    for (const char *key : {"total", "note", "payment_type", "ragsoc", "datacons"})
        if (!has(body, key, &json::is_string))
            return invalid(key);
    // The test looks at how the number is written: 5 passes, 5.0 does not.
    for (const char *key : {"destinazione", "codpaga", "tipobf", "conto"})
        if (!has(body, key, &json::is_number_integer))
            return invalid(key);
    if (!isAmount(body["total"].get<std::string>()))
        return invalid("total");
    // The fixed shape guarantees that the first ten characters are the day, which is the part
    // stored in the order below.
    if (!shaped(body["datacons"].get<std::string>(), "9999-99-99 99:99:99.999"))
        return invalid("datacons");
    if (!has(body, "product_list", &json::is_array))
        return invalid("product_list");
    const json &products = body["product_list"];
    // An empty list is well formed but orders nothing, so it gets its own message instead of the
    // one for an invalid field.
    if (products.empty())
        return reply(res, 400, {{"error", "L'ordine non contiene articoli"}});
    json lines = json::array();
    for (const json &product : products) {
        if (!product.is_object() || !has(product, "codart", &json::is_string) ||
            product["codart"].get<std::string>().empty() || !has(product, "descrizione", &json::is_string))
            return invalid("product_list");
        // A price may be zero and may be written as an integer or with decimals; the quantity
        // below must be a whole number above zero.
        if (!has(product, "prezzo", &json::is_number) || product["prezzo"].get<double>() < 0)
            return invalid("product_list.prezzo");
        if (!has(product, "quantita", &json::is_number_integer) || product["quantita"].get<std::int64_t>() <= 0)
            return invalid("product_list.quantita");
        // Builds lines of the same form as the sample history, so readers meet one format: 3
        // pieces become "3.0". The price is rounded to cents, not cut: 19.99 * 100 is slightly
        // below 1999 in binary and would lose a cent.
        lines.push_back({{"codart", product["codart"]},
                         {"descrizione", product["descrizione"]},
                         {"quantita", std::to_string(product["quantita"].get<std::int64_t>()) + ".0"},
                         {"listino", money(std::llround(product["prezzo"].get<double>() * 100))}});
    }
    const std::int64_t today = now() / 86400;
    const std::string date = isoDate(today);
    const std::int64_t conto = body["conto"].get<std::int64_t>();
    const std::int64_t destination = body["destinazione"].get<std::int64_t>();
    // Taken only now that nothing can be refused any more. The counter needs no lock of its own,
    // since handlers run under the server's.
    const int number = nextOrder_++;
    json order = {{"annoord", std::stoi(date.substr(0, 4))},
                  {"serieord", "A"},
                  {"numord", number},
                  {"dataord", date},
                  {"datacons", body["datacons"].get<std::string>().substr(0, 10)},
                  {"totdoc", body["total"]},
                  {"conto", conto},
                  {"evaso", "Da evadere"},
                  // 0 is the customer's registered address, not a destination of its own.
                  {"codice_destinazione", destination == 0 ? json(nullptr) : json(destination)},
                  {"righe", std::move(lines)}};
    // operator[] starts an empty list for a customer's first order. Inserting at the front keeps
    // the newest first, as in the sample history.
    auto &history = orders_[conto];
    history.insert(history.begin(), std::move(order));
    // The number goes out as text, although the stored order holds it as an integer.
    reply(res, 201, {{"order", std::to_string(number)}});
}

}  // namespace demoapi
