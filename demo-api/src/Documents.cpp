/*
 * Builds one fixed set of sample delivery notes, invoices and loans, stored per customer as
 * ready-made JSON, and answers the back office's list, link and PDF requests from it. The set is
 * made on the first call of sampleDocuments() and only read afterwards, so the finders can hand
 * out plain pointers into it. List requests check the bearer, then the query, then copy out one
 * customer's array. Signed notes are looked for in the sample set first and then in the round, and
 * a link made by signedLink() is taken apart again by signedFileOf().
 */
#include "Documents.h"

#include "Catalogue.h"
#include "Deliveries.h"
#include "Files.h"
#include "SampleData.h"

#include <demoapi/DemoApi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace demoapi {

using nlohmann::json;

namespace {

constexpr std::string_view kSignedPrefix = "firmati/";
// The back office's "not delivered yet".
constexpr const char *kNotDelivered = "2000-01-01T00:00:00";

// A working day this many days before the server's today.
std::int64_t daysAgo(int n)
{
    return workingDay(sampleToday() - n);
}

// The number is padded to five digits: year 2026, serie "B" and number 955 give "DDT2026B00955".
// findDeliveryNote() compares this exact text.
std::string keyOf(int year, const std::string &serie, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "DDT%d%s%05d", year, serie.c_str(), number);
    return text;
}

std::string signedName(int year, const std::string &serie, int number)
{
    char text[48];
    std::snprintf(text, sizeof text, "DDT_%d_%s_%05d_firmato.pdf", year, serie.c_str(), number);
    return text;
}

// Input row for deliveryNote(). Days are whole day numbers, so adding 1 means the next day, and
// amounts are integer cents.
struct Note {
    std::int64_t day;
    int number;
    std::int64_t cents;
    // Signed gives the note a file name, Unsigned means delivered but with no file, and Pending
    // means not delivered.
    enum { Signed, Unsigned, Pending } state;
    const char *signer;  // null: key left out
};

// withTime changes two things: whether "datadoc" carries a midnight time, and whether a pending
// note has "cons" at all. Readers of the JSON have to cope with both forms.
json deliveryNote(std::int64_t conto, const Note &n, bool withTime)
{
    const std::string serie = "B";
    const std::string date = isoDate(n.day) + (withTime ? "T00:00:00" : "");
    const int year = yearOf(n.day);
    json j = {{"conto", conto},
              {"keydoc", keyOf(year, serie, n.number)},
              {"nomefilefirma", n.state == Note::Signed ? signedName(year, serie, n.number) : ""},
              {"annodoc", year},
              {"numdoc", n.number},
              {"seriedoc", serie},
              {"datadoc", date},
              {"datacons", n.state == Note::Pending ? std::string(kNotDelivered) : isoDate(n.day + 1) + "T09:30:00"},
              {"importo", money(n.cents)}};
    // Three outcomes: a signer is written as text, an unsigned or pending note without one gets
    // JSON null, and only a signed note without one (number 955 below) has no key. noteLines() has
    // to accept all three.
    if (n.signer)
        j["nomeCognome"] = n.signer;
    else if (n.state != Note::Signed)
        j["nomeCognome"] = nullptr;
    if (n.state != Note::Pending || withTime)  // the ERP leaves "cons" out on some pending notes
        j["cons"] = n.state == Note::Pending ? "N" : "S";
    return j;
}

// The amount comes in cents and is formatted here, while "saldo" is ready text passed through
// unchanged, so that callers can vary how a zero balance is written.
json invoice(std::int64_t conto, const std::string &ragsoc, std::int64_t day, int number, const char *tipodoc,
             std::int64_t cents, const std::string &saldo)
{
    return {{"conto", conto},          {"ragsoc", ragsoc},        {"annodoc", yearOf(day)},
            {"numdoc", number},        {"seriedoc", "A"},         {"tipodoc", tipodoc},
            {"datadoc", isoDate(day)}, {"importo", money(cents)}, {"saldo", saldo}};
}

json loan(const std::string &codart, const std::string &descrizione, int quantita, const std::string &ultagg)
{
    return {{"codart", codart}, {"descrizione", descrizione}, {"quantita", quantita}, {"ultagg", ultagg}};
}

std::string ragsocOf(std::int64_t conto)
{
    for (const json &c : sampleRegistry())
        if (c["conto"] == conto)
            return c["descrizione"].get<std::string>();
    return "";
}

// Runs while the static in sampleDocuments() is being initialised, so nothing called from here may
// call sampleDocuments() again.
DocumentArchive buildArchive()
{
    DocumentArchive a;

    // Bar Centrale: every case a screen has to show.
    const std::vector<Note> bar = {
        {daysAgo(3), 1288, 31240, Note::Pending, nullptr},
        {daysAgo(6), 1265, 8960, Note::Pending, nullptr},
        {daysAgo(17), 1203, 45780, Note::Unsigned, nullptr},
        {daysAgo(31), 1139, 12650, Note::Signed, "Giulia Rinaldi"},
        {daysAgo(52), 1042, 27315, Note::Signed, "Marco Bellini"},
        {daysAgo(73), 955, 6480, Note::Signed, nullptr},
        {daysAgo(94), 871, 38990, Note::Unsigned, "Giulia Rinaldi"},
        {daysAgo(122), 760, 15420, Note::Signed, "Giulia Rinaldi"},
        {daysAgo(150), 642, 22105, Note::Signed, "Luca Ferri"},
        {daysAgo(178), 518, 9875, Note::Unsigned, nullptr},
    };
    // Even rows get the time and odd rows do not, which shows both forms of each field: pending
    // note 1288 (row 0) has "cons" set to "N", pending note 1265 (row 1) has no "cons".
    for (std::size_t i = 0; i < bar.size(); ++i)
        a.deliveryNotes[1001].push_back(deliveryNote(1001, bar[i], i % 2 == 0));

    const std::string barName = ragsocOf(1001);
    auto &barInvoices = a.invoices[1001];
    // Deferred invoices at the end of each of the last six months, a credit note in the middle of
    // the last one.
    const std::int64_t today = sampleToday();
    // The balances cover fully open, negative, partly paid (125.40 left of 39965 cents) and
    // settled. Settled is spelled "0", "0.00" and "0.0", so a reader must compare the value and
    // not the text.
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 1), 2140, "Fattura differita", 40200, "402.00"));
    barInvoices.push_back(invoice(1001, barName, dayOfMonth(today, 1, 15), 2061, "Nota di credito", -4500, "-45.00"));
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 2), 1985, "Fattura differita", 39965, "125.40"));
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 3), 1810, "Fattura differita", 6480, "0"));
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 4), 1644, "Fattura accompagnatoria", 38990, "0.00"));
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 5), 1477, "Fattura differita", 15420, "0.0"));
    barInvoices.push_back(invoice(1001, barName, monthEnd(today, 6), 1290, "Fattura differita", 31980, "0"));

    a.loans[1001] = {loan("MAC0001", "Macchina caffè espresso 2 gruppi", 1, isoDate(daysAgo(296)) + "T10:22:00"),
                     loan("MAC0007", "Macinadosatore on demand", 2, isoDate(daysAgo(296))),
                     loan("FRI0003", "Vetrina frigo per bevande 380 l", 1, isoDate(daysAgo(427)) + "T08:00:00"),
                     loan("LAV0002", "Lavabicchieri 40x40 con addolcitore", 1, isoDate(daysAgo(123)) + "T15:45:30")};

    // The rest of the registry: a few documents for about one customer in seven, over seven
    // months up to a month ago, each invoiced twenty days after its note.
    Rng rng{20261130};
    // Offsets 0 to 199 from here reach from 230 to 31 days ago before workingDay() adjusts them.
    // The latest invoice, twenty days after its note, thus still falls about 11 days before today.
    const std::int64_t first = today - 230;
    const std::vector<std::string> machines = {"Macchina caffè espresso 1 gruppo", "Macinadosatore on demand",
                                               "Lavastoviglie a capotta", "Dispenser sapone a parete",
                                               "Fabbricatore di ghiaccio 25 kg"};
    // Both counters run on across customers and into the last block below, so no two notes
    // numbered from here share a number.
    int number = 400;
    int invoiceNumber = 1000;
    const json &registry = sampleRegistry();
    for (std::size_t i = 1; i < registry.size(); i += 7) {
        const std::int64_t conto = registry[i]["conto"].get<std::int64_t>();
        const std::string name = registry[i]["descrizione"].get<std::string>();
        std::vector<Note> notes;
        const int count = 1 + rng.below(5);
        for (int k = 0; k < count; ++k) {
            // Rolls 0 to 3 give a signed note with a signer, 4 a signed one without, 5 to 7 an
            // unsigned one, 8 and 9 a pending one. Every draw advances the same generator, so
            // adding or moving one changes all the data after it.
            const int roll = rng.below(10);
            notes.push_back({workingDay(first + rng.below(200)), number++, 1500 + rng.below(60000),
                             roll < 5   ? Note::Signed
                             : roll < 8 ? Note::Unsigned
                                        : Note::Pending,
                             roll < 4 ? "Titolare" : nullptr});
        }
        // Days are drawn at random, so the notes are put newest first, like the hand-written
        // lists. Numbers were given out before the sort and therefore need not follow the dates.
        std::sort(notes.begin(), notes.end(), [](const Note &x, const Note &y) { return x.day > y.day; });
        for (const Note &n : notes) {
            a.deliveryNotes[conto].push_back(deliveryNote(conto, n, rng.chance(50)));
            // An open invoice owes its full amount; the others are settled. Pending notes are
            // invoiced here too, unlike in the last block.
            const bool open = rng.chance(30);
            a.invoices[conto].push_back(invoice(conto, name, n.day + 20, invoiceNumber++, "Fattura differita", n.cents,
                                                open ? money(n.cents) : "0.00"));
        }
        // A customer skipped here gets no entry in the loans map, and customerList() answers with
        // an empty array.
        if (rng.chance(50))
            a.loans[conto].push_back(
                loan("MAC" + std::to_string(1000 + rng.below(9000)),
                     machines[static_cast<std::size_t>(rng.below(static_cast<int>(machines.size())))], 1 + rng.below(2),
                     isoDate(first - rng.below(400))));
    }

    // The long-named restaurant: one note of each state, their invoices and a machine on loan.
    const std::vector<Note> mill = {
        {daysAgo(4), number++, 68420, Note::Pending, nullptr},
        {daysAgo(26), number++, 112935, Note::Unsigned, "Maria Grazia Santarcangeli"},
        {daysAgo(54), number++, 45870, Note::Signed, "Pierpaolo Antonio Casalboni"},
    };
    const std::string millName = ragsocOf(1901);
    for (const Note &n : mill) {
        a.deliveryNotes[1901].push_back(deliveryNote(1901, n, true));
        // The pending note is 4 days old, so an invoice twenty days after it would be dated in the
        // future.
        if (n.state != Note::Pending)
            a.invoices[1901].push_back(invoice(1901, millName, n.day + 20, invoiceNumber++, "Fattura differita",
                                               n.cents, n.state == Note::Signed ? "0.00" : money(n.cents)));
    }
    a.loans[1901] = {
        loan("MAC2031", "Lavastoviglie a traino con asciugatura e recupero di calore, 120 cesti/ora", 1,
             isoDate(daysAgo(640)) + "T09:00:00"),
        loan("MAC2044", "Dispenser automatico a fotocellula per sapone e gel igienizzante, inox", 6,
             isoDate(daysAgo(640)))};
    return a;
}

// Scans all customers in map order and returns the first match, or null. The pointer leads into
// the static archive, so it stays valid and the caller must not free it.
template <typename Match>
const json *findNote(Match match)
{
    for (const auto &[conto, notes] : sampleDocuments().deliveryNotes)
        for (const json &n : notes)
            if (match(n))
                return &n;
    return nullptr;
}

}  // namespace

const DocumentArchive &sampleDocuments()
{
    // Initialised once even if several threads arrive together. Dates are worked out at that
    // moment, so a process left running overnight keeps those of the day it built the archive.
    static const DocumentArchive archive = buildArchive();
    return archive;
}

const json *findDeliveryNote(const std::string &keydoc)
{
    return findNote([&](const json &n) { return n["keydoc"] == keydoc; });
}

const json *findSignedNote(const std::string &fileName)
{
    // Unsigned and pending notes store "" as their file name, so an empty search would otherwise
    // match the first of them.
    if (fileName.empty())
        return nullptr;
    return findNote([&](const json &n) { return n["nomefilefirma"] == fileName; });
}

std::string signedLink(const std::string &fileName)
{
    return std::string(kSignedPrefix) + fileName;
}

// Undoes signedLink(): "firmati/x.pdf" gives "x.pdf", and a link without the prefix at its very
// start gives nullopt. The bare prefix gives an empty name, which findSignedNote() turns down.
std::optional<std::string> signedFileOf(const std::string &link)
{
    if (link.rfind(kSignedPrefix, 0) != 0)
        return std::nullopt;
    return link.substr(kSignedPrefix.size());
}

const json *findSignedLink(const std::string &link)
{
    const auto fileName = signedFileOf(link);
    return fileName ? findSignedNote(*fileName) : nullptr;
}

namespace {

// The back office's lists per customer: exactly one numeric "conto".
void customerList(const Call &call, httplib::Response &res, const std::map<std::int64_t, std::vector<json>> &lists)
{
    if (!call.bearer())
        return unauthorized(res);
    const auto conto = queryIs(call.query, {"conto"}) ? integer(field(call.query, "conto").value_or("")) : std::nullopt;
    if (!conto)
        return badQuery(res);
    // An unknown customer and one without documents get the same answer, 200 with []. The explicit
    // json::array() matters because a default json would be sent as null.
    const auto it = lists.find(*conto);
    reply(res, 200, it == lists.end() ? json::array() : json(it->second));
}

std::vector<std::string> noteLines(const json &note)
{
    // value() covers the missing key and is_string() the null one, so both end as an empty signer.
    const std::string signer =
        note.value("nomeCognome", json()).is_string() ? note["nomeCognome"].get<std::string>() : std::string();
    // The year 2000 marks kNotDelivered, so the prefix alone tells whether there is a real
    // delivery date to print.
    const bool delivered = note["datacons"].get<std::string>().rfind("2000-", 0) != 0;
    // Dates are cut to ten characters because they may or may not carry a time. Without a signer
    // the last line stays as an empty one, so the result has five lines in every case.
    return {"Documento n. " + std::to_string(note["numdoc"].get<std::int64_t>()) + "/" +
                note["seriedoc"].get<std::string>() + " del " + note["datadoc"].get<std::string>().substr(0, 10),
            "Cliente: " + std::to_string(note["conto"].get<std::int64_t>()),
            "Totale documento: EUR " + note["importo"].get<std::string>(),
            delivered ? "Consegnato il " + note["datacons"].get<std::string>().substr(0, 10) : "Non ancora consegnato",
            signer.empty() ? "" : "Firmato da: " + signer};
}

}  // namespace

Archive::Archive(const Round &round) : round_(round) {}

void Archive::deliveryNotes(const Call &call, httplib::Response &res) const
{
    customerList(call, res, sampleDocuments().deliveryNotes);
}

void Archive::invoices(const Call &call, httplib::Response &res) const
{
    customerList(call, res, sampleDocuments().invoices);
}

void Archive::loans(const Call &call, httplib::Response &res) const
{
    customerList(call, res, sampleDocuments().loans);
}

void Archive::signedNoteLink(const Call &call, httplib::Response &res) const
{
    if (!call.bearer())
        return unauthorized(res);
    const auto name = queryIs(call.query, {"nomeFileFirma"}) ? field(call.query, "nomeFileFirma") : std::nullopt;
    if (!name)
        return badQuery(res);
    // The name may belong to a sample note or to a stop of the round; signedNote() looks in the
    // same two places when the link is opened.
    if (!findSignedNote(*name) && !round_.stopBySignature(*name))
        return reply(res, 404, {{"detail", "Documento firmato non trovato"}});
    reply(res, 200, {{"link", signedLink(*name)}});
}

void Archive::signedNote(const std::string &link, httplib::Response &res) const
{
    // A sample note has no stored file, so its signed copy is composed on the spot from the note's
    // own fields.
    if (const json *note = findSignedLink(link)) {
        auto lines = noteLines(*note);
        lines.push_back("Copia firmata: " + (*note)["nomefilefirma"].get<std::string>());
        return replyPdf(res, (*note)["nomefilefirma"].get<std::string>(),
                        pdfDocument("Documento di trasporto - copia firmata", lines));
    }
    const auto fileName = signedFileOf(link);
    // A wrong prefix and a missing copy both end in the 404 below. Past that check fileName is
    // certainly set, since a copy is only asked for when it is.
    const auto copy = fileName ? round_.signedCopy(*fileName) : std::nullopt;
    if (!copy)
        return reply(res, 404, {{"detail", "Documento non trovato"}});
    replyPdf(res, *fileName, *copy);
}

// Works for a note in any state, signed ones included, and looks only in the sample archive.
void Archive::unsignedNote(const std::string &keydoc, httplib::Response &res) const
{
    const json *note = findDeliveryNote(keydoc);
    if (!note)
        return reply(res, 404, {{"detail", "Documento non trovato"}});
    replyPdf(res, keydoc + ".pdf", pdfDocument("Documento di trasporto", noteLines(*note)));
}

void Archive::periodNotes(const std::string &rest, httplib::Response &res) const
{
    const auto slash1 = rest.find('/');
    // Stays npos when the first slash is missing, so the single check below covers both slashes.
    const auto slash2 = slash1 == std::string::npos ? slash1 : rest.find('/', slash1 + 1);
    if (slash2 == std::string::npos)
        return badQuery(res);
    // For "2026-01-01/2026-01-31/1001" the slashes are at 10 and 21: the second date is the 10
    // characters from 11, and the customer starts at 22.
    const std::string from = rest.substr(0, slash1), to = rest.substr(slash1 + 1, slash2 - slash1 - 1);
    const auto conto = integer(rest.substr(slash2 + 1));
    if (!shaped(from, "9999-99-99") || !shaped(to, "9999-99-99") || !conto)
        return badQuery(res);
    std::vector<std::string> lines;
    const auto &notes = sampleDocuments().deliveryNotes;
    if (const auto it = notes.find(*conto); it != notes.end())
        for (const json &note : it->second) {
            // The time has to go before comparing: as text "2026-01-31T00:00:00" is greater than
            // "2026-01-31", so a note of the last day would drop out.
            const std::string date = note["datadoc"].get<std::string>().substr(0, 10);
            // Year-first dates of fixed width sort as text in calendar order. Both ends are
            // included, and a start after the end simply selects nothing.
            if (date >= from && date <= to)
                lines.push_back(date + "  n. " + std::to_string(note["numdoc"].get<std::int64_t>()) + "/" +
                                note["seriedoc"].get<std::string>() + "  EUR " + note["importo"].get<std::string>());
        }
    // Must come before the heading is inserted, as the list is never empty after that. An unknown
    // customer gets this line too, not a 404.
    if (lines.empty())
        lines.push_back("Nessun documento nel periodo.");
    lines.insert(lines.begin(), {"Cliente: " + std::to_string(*conto), "Periodo: " + from + " - " + to, ""});
    replyPdf(res, "DDT_" + from + "_" + to + ".pdf", pdfDocument("Documenti di trasporto del periodo", lines));
}

}  // namespace demoapi
