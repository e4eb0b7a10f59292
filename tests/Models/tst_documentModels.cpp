// Delivery notes, invoices and goods on loan: what each request sends, what it gives back when it
// cannot answer, and how strictly the records are read, against the demo API.
#include "Models/ddtModel.h"
#include "Models/invoiceModel.h"
#include "Models/loanToUseModel.h"
#include "Models/productModel.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"
#include "testsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>

using testsupport::await;

namespace {

// The odd text is the literal Content-Type value expected on the three list requests:
// requestTargetsAndHeaders compares it character for character, quotes and semicolon included.
const std::string kSetC = "'Accept': 'application/json; charset=UTF-8';";

// Year, month and day are printed without zero padding and the time of day is left out, so
// 2026-03-14T10:22:00 becomes "2026-3-14". A trailing Z marks a value held in UTC, which lets the
// expected strings tell a UTC date from a local one.
QString dateText(const values::DateTime &d) {
    return QStringLiteral("%1-%2-%3%4").arg(d.year()).arg(d.month()).arg(d.day()).arg(d.isUtc ? "Z" : "");
}

// The order of the fields here is the order of the expected strings in goodSummary and
// listDecoding_data, so a field added or moved must be changed there as well. QString::number
// drops trailing zeros: an amount read from "126.50" prints as "126.5". An empty text leaves two
// bars side by side.
QString summary(const DDTDelivery &d) {
    return QStringList{QString::number(d.conto),
                       d.keydoc,
                       d.nomefilefirma,
                       d.nomeCognome,
                       QString::number(d.annodoc),
                       QString::number(d.numdoc),
                       d.seriedoc,
                       d.consegnato ? "S" : "N",
                       dateText(d.datadoc),
                       dateText(d.datacons),
                       QString::number(d.importo)}
        .join('|');
}

// Same scheme as for delivery notes. The balance comes last, so the invoice rows of
// listDecoding_data can put their single placeholder at the end of the string.
QString summary(const Invoice &i) {
    return QStringList{QString::number(i.conto),
                       i.ragsoc,
                       QString::number(i.annodoc),
                       QString::number(i.numdoc),
                       i.seriedoc,
                       i.tipodoc,
                       dateText(i.datadoc),
                       QString::number(i.importo),
                       QString::number(i.saldo)}
        .join('|');
}

QString summary(const LoanToUse &l) {
    return QStringList{l.codart, l.descrizione, QString::number(l.quantita), dateText(l.ultagg)}.join('|');
}

// The element type picks the matching summary overload. Order and count are those of the list, so
// entry n of the result describes element n, which listDecoding needs to tell the untouched
// element from the changed one.
template <typename T>
QStringList summaries(const QList<T> &list) {
    QStringList out;
    for (const T &item : list) out << summary(item);
    return out;
}

// One well-formed element per list, as the back office writes it.
nlohmann::json goodElement(const QString &which) {
    // The amount is text while the numbers are JSON integers, and one date has a time while the
    // other has none. The decoding rows depend on these forms, since each replaces a single key
    // and expects the rest to read as before. "cons" is the key that ends up in consegnato.
    if (which == "ddt")
        return {{"conto", 1001},
                {"keydoc", "DDT2026B01139"},
                {"nomefilefirma", "DDT_2026_B_01139_firmato.pdf"},
                {"nomeCognome", "Giulia Rinaldi"},
                {"annodoc", 2026},
                {"numdoc", 1139},
                {"seriedoc", "B"},
                {"cons", "S"},
                {"datadoc", "2026-10-27"},
                {"datacons", "2026-10-28T09:30:00"},
                {"importo", "126.50"}};
    // The invoice carries two amounts as text, and its date has a midnight time that does not show
    // in the summary.
    if (which == "invoices")
        return {{"conto", 1001},
                {"ragsoc", "Bar Centrale Srl"},
                {"annodoc", 2026},
                {"numdoc", 1985},
                {"seriedoc", "A"},
                {"tipodoc", "Fattura differita"},
                {"datadoc", "2026-10-31T00:00:00"},
                {"importo", "399.65"},
                {"saldo", "125.40"}};
    // Every name other than "ddt" and "invoices" lands here, so a misspelt one yields a loan. The
    // link request has no list element, and failureValues builds its body separately.
    return {{"codart", "MAC0001"},
            {"descrizione", "Macchina caffè espresso"},
            {"quantita", 1},
            {"ultagg", "2026-03-14T10:22:00"}};
}

// Must stay in step with goodElement: this is the summary of that very element. "126.50" appears
// as 126.5, "125.40" as 125.4 and 2026-03-14 as 2026-3-14, because of the way summary and dateText
// print numbers and dates.
QString goodSummary(const QString &which) {
    if (which == "ddt")
        return "1001|DDT2026B01139|DDT_2026_B_01139_firmato.pdf|Giulia "
               "Rinaldi|2026|1139|B|S|2026-10-27|2026-10-28|126.5";
    if (which == "invoices") return "1001|Bar Centrale Srl|2026|1985|A|Fattura differita|2026-10-31|399.65|125.4";
    return QString::fromUtf8("MAC0001|Macchina caffè espresso|1|2026-3-14");
}

// Gives the path without the query. An answer scripted for it also serves a request such as
// /app/ddt?conto=1001. Names not matched above the last line get the link's path, the same
// fallback as in run.
const char *pathOf(const QString &which) {
    if (which == "ddt") return "/app/ddt";
    if (which == "invoices") return "/app/fatture";
    if (which == "loans") return "/app/comodati";
    return "/api/documenti";
}

// Runs one request; lists come back as one summary per element, the link as a single entry.
QStringList run(const QString &which, std::int64_t conto, const QString &fileName = QString()) {
    // Each list request uses only conto and ignores fileName. An exception raised while the answer
    // is decoded leaves through await and this function, and the decoding tests catch it from
    // here.
    if (which == "ddt") return summaries(await(ddtModel::fetchDDT(conto)));
    if (which == "invoices") return summaries(await(invoiceModel::fetchInvoices(conto)));
    if (which == "loans") return summaries(await(loanToUseModel::fetchLoanToUses(conto)));
    // The link request takes its file name from a delivery note, so a note with just that field
    // set is enough; conto plays no part.
    DDTDelivery d;
    d.nomefilefirma = fileName;
    const QString link = await(ddtModel::getLinkDDT(d));
    // An empty link becomes an empty list, so a caller can check all four requests alike:
    // isEmpty() for no result, size() 1 for a link found.
    return link.isEmpty() ? QStringList{} : QStringList{link};
}

// These names are the keys understood by run and pathOf. A new one needs a branch in both,
// otherwise it is silently treated as the link request.
const QStringList kRequests = {"ddt", "invoices", "loans", "link"};

}  // namespace

// One demo server lives for the whole run and is reset before every test row, so each row signs in
// and scripts its own answers. Slots ending in _data supply the rows for the slot of the same
// name; the column names and types they declare must match the QFETCH lines there. Most tests go
// through run, with either scripted answers or the demo's own data.
class TestDocumentModels : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    // The reference points into the server, so it may be used only between initTestCase and
    // cleanupTestCase.
    demoapi::DemoApi &api() { return server->api(); }
    void signIn() { server->signIn("cliente@fieldora.demo"); }
    // Replaces the demo's answer to a GET on this path. The body is copied byte for byte, so text
    // that is not valid UTF-8 reaches the client unchanged, as listBodies needs.
    void scriptJson(const char *path, int status, const QByteArray &body) {
        api().script("GET", path,
                     {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.toStdString()});
    }
    // Fetches through the same api::send layer, with a path that has no leading slash. An error
    // status comes back in the response instead of as an exception, which is why callers can
    // compare it with 400 or 404.
    api::Response get(const QString &path) {
        auto request = api::Request{.method = "GET", .path = path, .headers = api::Headers::E};
        return await(api::send(std::move(request)));
    }

private slots:
    // The time zone is set before the server starts and before dates are worked out, so that local
    // times do not depend on the machine running the tests. The server must also exist before the
    // first _data slot, because requestTargetsAndHeaders_data asks it for a note.
    void initTestCase() {
        qputenv("TZ", "Europe/Rome");
        server = std::make_unique<testsupport::DemoServer>();
    }
    // Qt Test calls this before each data row, not just once per slot. Scripts and recorded
    // requests of one row must not reach the next: serverTextInAddresses counts on an empty
    // request log without clearing it itself.
    void init() { server->reset(); }
    // This is the reset of the unique_ptr, which destroys the server; the arrow form in init()
    // calls the server's own reset and keeps it running.
    void cleanupTestCase() { server.reset(); }

    // --- what each request sends -----------------------------------------------------------

    void requestTargetsAndHeaders_data() {
        // "target" is the path with its query exactly as sent, still encoded. "found" is the
        // number of entries run returns: list elements, or 1 for a link and 0 for none.
        QTest::addColumn<QString>("which");
        QTest::addColumn<qint64>("conto");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("found");
        const QString setC = QString::fromStdString(kSetC);
        // The counts 10, 7 and 4 are the demo's own documents for account 1001; customerDocuments
        // relies on the same 10 notes and 4 loans.
        QTest::newRow("delivery notes") << "ddt" << qint64(1001) << ""
                                        << "/app/ddt?conto=1001" << setC << 10;
        QTest::newRow("invoices") << "invoices" << qint64(1001) << ""
                                  << "/app/fatture?conto=1001" << setC << 7;
        QTest::newRow("loans") << "loans" << qint64(1001) << ""
                               << "/app/comodati?conto=1001" << setC << 4;
        // Sent while the customer record is still loading.
        QTest::newRow("account 0") << "ddt" << qint64(0) << ""
                                   << "/app/ddt?conto=0" << setC << 0;
        QTest::newRow("invoices of account 0") << "invoices" << qint64(0) << ""
                                               << "/app/fatture?conto=0" << setC << 0;
        // The demo's signed note 1139, named with the year the demo dates it in.
        const QString signedNote = QString::fromStdString(server->demoNote(1139).at("nomefilefirma").get<std::string>());
        // The name is appended as it is, which holds only while it has no character that needs
        // encoding. Unlike the lists, this request is expected to declare plain application/json.
        QTest::newRow("signed link") << "link" << qint64(0) << signedNote
                                     << "/api/documenti?nomeFileFirma=" + signedNote << "application/json" << 1;
        // Worked through: the blank becomes +, the ampersand %26, the slash %2F, and è, two bytes
        // in UTF-8, %C3%A8. The demo has no such file, so 0 is the right count here and the target
        // is what proves the encoding.
        QTest::newRow("name sent form-encoded") << "link" << qint64(0) << QString::fromUtf8("DDT 12&b/è.pdf")
                                                << "/api/documenti?nomeFileFirma=DDT+12%26b%2F%C3%A8.pdf"
                                                << "application/json" << 0;
    }
    void requestTargetsAndHeaders() {
        QFETCH(QString, which);
        QFETCH(qint64, conto);
        QFETCH(QString, fileName);
        QFETCH(QString, target);
        QFETCH(QString, contentType);
        QFETCH(int, found);
        signIn();
        // The token is fetched first so that its value is known for the Authorization check, and
        // the log is cleared afterwards so that whatever signing in sent is not counted. Clearing
        // earlier could break the expectation of exactly one request.
        const Token session = await(userModel::refreshToken());
        api().clearRequests();
        // The demo answers a malformed query with 400, which would give an empty result.
        QCOMPARE(run(which, conto, fileName).size(), found);
        const auto rec = api().requests();
        // Exactly one request: the model must neither repeat the call nor fetch another token on
        // the way.
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].method, std::string("GET"));
        QCOMPARE(QString::fromStdString(rec[0].target), target);
        // value_or turns a missing header into an empty text, so the comparison fails with a
        // readable message instead of the test reading an empty optional.
        QCOMPARE(rec[0].header("authorization").value_or(""), "Bearer " + session.access.toStdString());
        QCOMPARE(QString::fromStdString(rec[0].header("content-type").value_or("")), contentType);
    }

    void failureValues_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("signedIn");
        // Two rows for each of the four requests. Without a session nothing is scripted, as no
        // request should go out at all.
        for (const QString &which : kRequests) {
            QTest::addRow("%s without session", qPrintable(which)) << which << false;
            QTest::addRow("%s status 500", qPrintable(which)) << which << true;
        }
    }
    void failureValues() {
        QFETCH(QString, which);
        QFETCH(bool, signedIn);
        if (signedIn) {
            signIn();
            // Bodies that would decode: only the status may make the result empty.
            const nlohmann::json body = which == "link" ? nlohmann::json{{"link", "firmati/x.pdf"}}
                                                        : nlohmann::json::array({goodElement(which)});
            // The link expects an object and the lists an array, so each request gets a body of
            // its own shape along with the 500.
            scriptJson(pathOf(which), 500, QByteArray::fromStdString(body.dump()));
        }
        // Both the account and a file name are passed; run uses the one its request needs. Neither
        // failure may surface as an exception, since one would end the test here.
        QVERIFY(run(which, 1001, QStringLiteral("DDT_2026_B_01139_firmato.pdf")).isEmpty());
        // Tells the two failures apart: with no session the request is never sent, with status 500
        // it is sent once and not retried.
        QCOMPARE(api().requestsTo("GET", pathOf(which)).size(), size_t(signedIn ? 1 : 0));
    }

    // --- reading the lists -------------------------------------------------------------------

    // Each row changes one key of a well-formed element (value "-" removes the key) and sends it
    // after an untouched one, so an unreadable element must fail the whole list.
    void listDecoding_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");  // summary of the changed element, or "error"
        // The placeholders are, in order, the delivered flag, the document date and the delivery
        // date. Rows that change another field write the whole summary out.
        const QString ddt = "1001|DDT2026B01139|DDT_2026_B_01139_firmato.pdf|Giulia Rinaldi|2026|1139|B|%1|%2|%3|126.5";
        const QString err = "error";
        // Replaces the flag with the value it already has, so this row is the baseline: if it
        // fails, the fault is not in the treatment of a changed key.
        QTest::newRow("ddt as written") << "ddt"
                                        << "cons"
                                        << "\"S\"" << ddt.arg("S", "2026-10-27", "2026-10-28");
        QTest::newRow("ddt cons N") << "ddt"
                                    << "cons"
                                    << "\"N\"" << ddt.arg("N", "2026-10-27", "2026-10-28");
        // The flag is read leniently. Only the exact text "S" means delivered; a missing key,
        // null, true or a lower case "s" all give N without failing the list.
        QTest::newRow("ddt cons missing") << "ddt"
                                          << "cons"
                                          << "-" << ddt.arg("N", "2026-10-27", "2026-10-28");
        QTest::newRow("ddt cons boolean") << "ddt"
                                          << "cons"
                                          << "true" << ddt.arg("N", "2026-10-27", "2026-10-28");
        QTest::newRow("ddt cons lower case") << "ddt"
                                             << "cons"
                                             << "\"s\"" << ddt.arg("N", "2026-10-27", "2026-10-28");
        QTest::newRow("ddt cons null") << "ddt"
                                       << "cons"
                                       << "null" << ddt.arg("N", "2026-10-27", "2026-10-28");
        // The signer may be missing or null and then reads as empty, hence the two bars after the
        // file name. A value of another type, such as the number 7 further down, is still an
        // error.
        QTest::newRow("ddt without signer")
            << "ddt"
            << "nomeCognome"
            << "-"
            << "1001|DDT2026B01139|DDT_2026_B_01139_firmato.pdf||2026|1139|B|S|2026-10-27|2026-10-28|126.5";
        QTest::newRow("ddt null signer")
            << "ddt"
            << "nomeCognome"
            << "null"
            << "1001|DDT2026B01139|DDT_2026_B_01139_firmato.pdf||2026|1139|B|S|2026-10-27|2026-10-28|126.5";
        // An unsigned note carries an empty file name. The key itself is required: leaving it out
        // or sending null fails the list, unlike the signer.
        QTest::newRow("ddt unsigned") << "ddt"
                                      << "nomefilefirma"
                                      << "\"\""
                                      << "1001|DDT2026B01139||Giulia Rinaldi|2026|1139|B|S|2026-10-27|2026-10-28|126.5";
        // The date in 2000 is read as any other and does not alter the flag, which stays S here.
        // Giving that year a meaning is left to the caller, as customerDocuments does.
        QTest::newRow("ddt not delivered") << "ddt"
                                           << "datacons"
                                           << "\"2000-01-01T00:00:00\"" << ddt.arg("S", "2026-10-27", "2000-1-1");
        // A UTC time keeps its UTC date. 23:30Z on the 27th is already 00:30 on the 28th in Rome,
        // yet the expected day is the 27th, with the Z.
        QTest::newRow("ddt date in UTC") << "ddt"
                                         << "datadoc"
                                         << "\"2026-10-27T23:30:00Z\"" << ddt.arg("S", "2026-10-27Z", "2026-10-28");
        // An offset is converted to UTC: 00:30 on the 28th less two hours is 22:30 on the 27th, so
        // the day changes and the Z appears.
        QTest::newRow("ddt date with offset")
            << "ddt"
            << "datadoc"
            << "\"2026-10-28T00:30:00+02:00\"" << ddt.arg("S", "2026-10-27Z", "2026-10-28");
        // A day past the end of the month rolls over instead of failing. February 2026 has 28
        // days, so the 30th is two days beyond it: 2 March.
        QTest::newRow("ddt 30 February") << "ddt"
                                         << "datadoc"
                                         << "\"2026-02-30\"" << ddt.arg("S", "2026-3-2", "2026-10-28");
        QTest::newRow("ddt signed file missing") << "ddt"
                                                 << "nomefilefirma"
                                                 << "-" << err;
        QTest::newRow("ddt signed file null") << "ddt"
                                              << "nomefilefirma"
                                              << "null" << err;
        QTest::newRow("ddt signer a number") << "ddt"
                                             << "nomeCognome"
                                             << "7" << err;
        // Amounts must be text with a decimal point. A comma is refused, and so is a bare JSON
        // number, even one with the right value.
        QTest::newRow("ddt amount decimal comma") << "ddt"
                                                  << "importo"
                                                  << "\"126,50\"" << err;
        QTest::newRow("ddt amount a number") << "ddt"
                                             << "importo"
                                             << "126.5" << err;
        QTest::newRow("ddt number as text") << "ddt"
                                            << "numdoc"
                                            << "\"1139\"" << err;
        // The JSON library keeps 1139.0 as a floating-point value, both when parsing and when
        // writing it out, so the client really receives a fraction form and must refuse it for an
        // integer field.
        QTest::newRow("ddt number fractional") << "ddt"
                                               << "numdoc"
                                               << "1139.0" << err;
        QTest::newRow("ddt key missing") << "ddt"
                                         << "keydoc"
                                         << "-" << err;
        QTest::newRow("ddt date not ISO") << "ddt"
                                          << "datacons"
                                          << "\"28/10/2026\"" << err;
        QTest::newRow("ddt date missing") << "ddt"
                                          << "datadoc"
                                          << "-" << err;

        // The only placeholder is the balance; the rows that change another key of the invoice all
        // expect an error.
        const QString inv = "1001|Bar Centrale Srl|2026|1985|A|Fattura differita|2026-10-31|399.65|%1";
        QTest::newRow("invoice open") << "invoices"
                                      << "saldo"
                                      << "\"125.40\"" << inv.arg("125.4");
        // "0" and "0.00" must both read as exactly zero, because a paid invoice is recognised by
        // comparing its balance with 0.
        QTest::newRow("invoice paid, bare zero") << "invoices"
                                                 << "saldo"
                                                 << "\"0\"" << inv.arg("0");
        QTest::newRow("invoice paid, zero with decimals") << "invoices"
                                                          << "saldo"
                                                          << "\"0.00\"" << inv.arg("0");
        // A negative balance is valid and keeps its sign; it must not be cut to zero or refused.
        QTest::newRow("invoice credit balance") << "invoices"
                                                << "saldo"
                                                << "\"-45.00\"" << inv.arg("-45");
        QTest::newRow("invoice balance decimal comma") << "invoices"
                                                       << "saldo"
                                                       << "\"0,00\"" << err;
        QTest::newRow("invoice balance a number") << "invoices"
                                                  << "saldo"
                                                  << "0" << err;
        // An empty balance is an error and not zero: read as zero, it would make the invoice look
        // paid.
        QTest::newRow("invoice balance empty") << "invoices"
                                               << "saldo"
                                               << "\"\"" << err;
        QTest::newRow("invoice balance missing") << "invoices"
                                                 << "saldo"
                                                 << "-" << err;
        QTest::newRow("invoice type missing") << "invoices"
                                              << "tipodoc"
                                              << "-" << err;
        // The customer name is strict, so null fails here although a null signer on a delivery
        // note is accepted.
        QTest::newRow("invoice name null") << "invoices"
                                           << "ragsoc"
                                           << "null" << err;

        // The placeholders are the quantity and the date of last update.
        const QString loan = QString::fromUtf8("MAC0001|Macchina caffè espresso|%1|%2");
        QTest::newRow("loan as written") << "loans"
                                         << "quantita"
                                         << "1" << loan.arg("1", "2026-3-14");
        // The time part is optional. The expected day loses its leading zero through dateText:
        // 2025-11-03 gives 2025-11-3.
        QTest::newRow("loan date alone") << "loans"
                                         << "ultagg"
                                         << "\"2025-11-03\"" << loan.arg("1", "2025-11-3");
        QTest::newRow("loan 30 February") << "loans"
                                          << "ultagg"
                                          << "\"2026-02-30T08:00:00\"" << loan.arg("1", "2026-3-2");
        // 2027 is not a leap year, so its February ends on the 28th and the 29th becomes 1 March.
        QTest::newRow("loan 29 February of a common year") << "loans"
                                                           << "ultagg"
                                                           << "\"2027-02-29\"" << loan.arg("1", "2027-3-1");
        QTest::newRow("loan date empty") << "loans"
                                         << "ultagg"
                                         << "\"\"" << err;
        // Dates are not trimmed: one leading blank is enough to make the whole list unreadable.
        QTest::newRow("loan date with blanks") << "loans"
                                               << "ultagg"
                                               << "\" 2026-03-14\"" << err;
        QTest::newRow("loan quantity as text") << "loans"
                                               << "quantita"
                                               << "\"2\"" << err;
        // A quantity of 2.5 must fail and not be cut to 2.
        QTest::newRow("loan quantity fractional") << "loans"
                                                  << "quantita"
                                                  << "2.5" << err;
        QTest::newRow("loan code missing") << "loans"
                                           << "codart"
                                           << "-" << err;
    }
    void listDecoding() {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const nlohmann::json good = goodElement(which);
        nlohmann::json changed = good;
        // Removing the key and setting it to null are different cases with different results for
        // some fields. Other values are parsed as JSON, which is why a text in the rows carries
        // its own escaped quotes: "\"S\"" is a string, "true" a boolean.
        if (value == "-")
            changed.erase(key.toStdString());
        else
            changed[key.toStdString()] = nlohmann::json::parse(value.toStdString());
        signIn();
        scriptJson(pathOf(which), 200, QByteArray::fromStdString(nlohmann::json::array({good, changed}).dump()));
        if (expected == "error") {
            // The first element is sound, so an exception here proves that one bad element is not
            // merely skipped.
            QVERIFY_THROWS_EXCEPTION(DecodeError, run(which, 1001));
            return;
        }
        const QStringList got = run(which, 1001);
        // Checked before the elements are read: QCOMPARE leaves the test on a mismatch, so at(1)
        // and at(0) are reached only when both exist.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(1), expected);
        // The untouched element first: the server's order is kept.
        QCOMPARE(got.at(0), goodSummary(which));
    }

    void listBodies_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // -1: a DecodeError
        // Only the three lists, eight rows each; the link answers with an object and has its own
        // table in linkAnswers_data.
        for (const QString &which : {QString("ddt"), QString("invoices"), QString("loans")}) {
            QTest::addRow("%s empty list", qPrintable(which)) << which << QByteArray("[]") << 0;
            // The object is a well-formed element, so it can fail only for not being inside a
            // list.
            QTest::addRow("%s object, not a list", qPrintable(which))
                << which << QByteArray::fromStdString(goodElement(which).dump()) << -1;
            QTest::addRow("%s list of numbers", qPrintable(which)) << which << QByteArray("[1]") << -1;
            // The null follows a good element, so the good one must not be returned alone.
            QTest::addRow("%s list with null", qPrintable(which))
                << which << QByteArray::fromStdString(nlohmann::json::array({goodElement(which), nullptr}).dump())
                << -1;
            QTest::addRow("%s not JSON", qPrintable(which)) << which << QByteArray("[{") << -1;
            // Strict UTF-8 whatever the answer declares.
            QByteArray bad = QByteArray::fromStdString(nlohmann::json::array({goodElement(which)}).dump());
            // Each replacement matches one kind of element and finds nothing in the other two. The
            // byte FF can never occur in UTF-8. It is put in after dump(), because the JSON
            // library throws when asked to write out invalid UTF-8.
            bad.replace("MAC0001", "MAC\xff").replace("DDT2026B01139", "DDT\xff").replace("Bar Centrale", "Bar\xff");
            QTest::addRow("%s malformed UTF-8", qPrintable(which)) << which << bad << -1;
            // One byte-order mark is dropped; a second one is text before the JSON.
            const QByteArray list = QByteArray::fromStdString(nlohmann::json::array({goodElement(which)}).dump());
            QTest::addRow("%s byte-order mark", qPrintable(which)) << which << "\xEF\xBB\xBF" + list << 1;
            QTest::addRow("%s two byte-order marks", qPrintable(which))
                << which << "\xEF\xBB\xBF\xEF\xBB\xBF" + list << -1;
        }
    }
    void listBodies() {
        QFETCH(QString, which);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        signIn();
        scriptJson(pathOf(which), 200, body);
        // An empty list and an unreadable body must stay distinct: "[]" returns zero entries,
        // while a negative count demands the exception.
        if (count < 0)
            QVERIFY_THROWS_EXCEPTION(DecodeError, run(which, 1001));
        else
            QCOMPARE(run(which, 1001).size(), count);
    }

    // --- the signed copy's link ---------------------------------------------------------------

    void linkAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // "error" for a DecodeError
        // The link comes back as written, blank included and not yet encoded, and keys the client
        // does not know are ignored.
        QTest::newRow("link") << 200 << QByteArray("{\"link\":\"firmati/a b.pdf\",\"altro\":1}") << "firmati/a b.pdf";
        // An empty link in a good answer is a valid result. It looks the same to the caller as a
        // 404.
        QTest::newRow("empty link") << 200 << QByteArray("{\"link\":\"\"}") << "";
        QTest::newRow("not found") << 404 << QByteArray("{\"detail\":\"x\"}") << "";
        // On 404 the body must not be decoded, otherwise the HTML would raise an error where an
        // empty link is expected.
        QTest::newRow("not found, not JSON") << 404 << QByteArray("<html>") << "";
        // From here on the status is 200, so a body of the wrong shape is an error and must not
        // pass for a document that does not exist.
        QTest::newRow("link a number") << 200 << QByteArray("{\"link\":5}") << "error";
        QTest::newRow("link null") << 200 << QByteArray("{\"link\":null}") << "error";
        QTest::newRow("no link") << 200 << QByteArray("{}") << "error";
        QTest::newRow("a list") << 200 << QByteArray("[{\"link\":\"x\"}]") << "error";
        QTest::newRow("not JSON") << 200 << QByteArray("firmati/x.pdf") << "error";
    }
    void linkAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        signIn();
        scriptJson("/api/documenti", status, body);
        DDTDelivery d;
        d.nomefilefirma = QStringLiteral("DDT_2026_B_01139_firmato.pdf");
        // The model is called directly and not through run, so that the returned text itself is
        // compared, including the empty one.
        if (expected == "error") {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(ddtModel::getLinkDDT(d)));
            return;
        }
        QCOMPARE(await(ddtModel::getLinkDDT(d)), expected);
    }

    // --- the demo's documents, end to end -----------------------------------------------------

    void customerDocuments() {
        // Nothing is scripted in this test: every answer comes from the demo's own data.
        signIn();
        const QList<DDTDelivery> notes = await(ddtModel::fetchDDT(1001));
        QCOMPARE(notes.size(), 10);
        int pending = 0, signedNotes = 0;
        for (const DDTDelivery &d : notes) {
            QCOMPARE(d.conto, 1001);
            // The demo marks a note not yet delivered with a delivery date in the year 2000. Such
            // a note must not carry the delivered flag as well.
            const bool notDelivered = d.datacons.year() == 2000;
            QVERIFY(!(notDelivered && d.consegnato));
            pending += notDelivered;
            // A file name means a signed copy, and only a delivered note can have one. The PDF is
            // then reached in two steps, through the link; an unsigned note is fetched in one step
            // by its keydoc.
            if (!d.nomefilefirma.isEmpty()) {
                ++signedNotes;
                QVERIFY(d.consegnato);
                // The signed copy: its link, then the document behind it.
                const QString link = await(ddtModel::getLinkDDT(d));
                QVERIFY(!link.isEmpty());
                // The link is a path relative to this folder, so "firmati/x.pdf" is fetched from
                // api/documenti/get/firmati/x.pdf.
                const api::Response pdf = get(QStringLiteral("api/documenti/get/") + link);
                QCOMPARE(pdf.status, 200);
                QVERIFY(pdf.body.startsWith("%PDF-"));
                QCOMPARE(pdf.contentType, QByteArray("application/pdf"));
            } else {
                const api::Response pdf = get(QStringLiteral("app/ddt/get/") + d.keydoc);
                QCOMPARE(pdf.status, 200);
                QVERIFY(pdf.body.startsWith("%PDF-"));
            }
        }
        // Of the 10 notes 5 are signed. Since signed notes must be delivered and pending ones must
        // not be, the 2 pending notes are among the 5 unsigned.
        QCOMPARE(pending, 2);
        QCOMPARE(signedNotes, 5);
        QCOMPARE(await(ddtModel::getLinkDDT(DDTDelivery{})), QString());  // unsigned: nothing to link

        // A period of the demo's history that holds its note 760 (four months back) and not 955.
        const QString from = testsupport::demoToday().addDays(-135).toString(Qt::ISODate);
        // The window runs from 135 to 100 days ago, and four months, about 120 days, falls well
        // inside it. Dates are relative to the demo's today so that the test does not age.
        // Qt::ISODate pads month and day, which the address requires.
        const QString to = testsupport::demoToday().addDays(-100).toString(Qt::ISODate);
        const api::Response period = get(QStringLiteral("app/ddt/get/periodo/%1/%2/1001").arg(from, to));
        QCOMPARE(period.status, 200);
        QVERIFY(period.body.startsWith("%PDF-"));
        // The note numbers can be searched for in the raw bytes because the demo's PDF holds this
        // text uncompressed.
        QVERIFY(period.body.contains("n. 760/B"));
        QVERIFY(!period.body.contains("n. 955/B"));
        // The month and day without a leading zero are what the server refuses here, with 400; an
        // unknown document is a 404 instead.
        QCOMPARE(get(QStringLiteral("app/ddt/get/periodo/2026-6-1/2026-08-31/1001")).status, 400);
        QCOMPARE(get(QStringLiteral("app/ddt/get/NESSUNO")).status, 404);
        QCOMPARE(get(QStringLiteral("api/documenti/get/firmati/NESSUNO.pdf")).status, 404);

        const QList<Invoice> invoices = await(invoiceModel::fetchInvoices(1001));
        int paid = 0, negative = 0;
        // A credit balance is counted apart from the paid invoices. Of the 7 invoices 4 are at
        // zero and 1 is below it, which leaves 2 still open.
        for (const Invoice &i : invoices) {
            paid += i.saldo == 0;
            negative += i.saldo < 0;
        }
        QCOMPARE(paid, 4);
        QCOMPARE(negative, 1);
        QCOMPARE(await(loanToUseModel::fetchLoanToUses(1001)).size(), 4);
        // Another customer of the registry has documents of its own.
        QVERIFY(!await(ddtModel::fetchDDT(1002)).isEmpty());
    }

    void documentAddresses() {
        // The port is known only at run time, so the expected addresses are built from the
        // server's own.
        const QString host = QStringLiteral("https://127.0.0.1:%1/").arg(server->port());
        QCOMPARE(ddtModel::signedDocumentUrl("firmati/DDT_1.pdf"), host + "api/documenti/get/firmati/DDT_1.pdf");
        QCOMPARE(ddtModel::unsignedDocumentUrl("DDT2026B00518"), host + "app/ddt/get/DDT2026B00518");
        // Month and day must be padded to two digits, 2026-06-01 and not 2026-6-1, as the server
        // answers 400 to the short form. Account 0 is written out like any other.
        QCOMPARE(
            ddtModel::periodDocumentUrl(values::DateTime::local(2026, 6, 1), values::DateTime::local(2026, 8, 31), 0),
            host + "app/ddt/get/periodo/2026-06-01/2026-08-31/0");
    }

    // Any text of the server gives a working address that stays on the API host and inside the
    // document's folder: what the server receives is the text itself, decoded, under the folder.
    void serverTextInAddresses_data() {
        // "signedCopy" chooses between the two address functions, and with them the folder the
        // text must stay under.
        QTest::addColumn<bool>("signedCopy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("received");  // decoded path the server must see
        QTest::newRow("blank in a signed link") << true << "firmati/a b.pdf"
                                                << "/api/documenti/get/firmati/a b.pdf";
        // Left as they are, the hash would start a fragment and the percent sign an escape, so
        // both have to be encoded to arrive as part of the name.
        QTest::newRow("hash, percent, bar") << true << "firmati/n#1 50% a|b.pdf"
                                            << "/api/documenti/get/firmati/n#1 50% a|b.pdf";
        QTest::newRow("quotes and braces") << false << "DDT\"2026\"{B}"
                                           << "/app/ddt/get/DDT\"2026\"{B}";
        // The question mark is encoded too. Otherwise the server would see the path end at DDT,
        // with the rest as a query.
        QTest::newRow("question mark stays in the name") << false << "DDT?x=1&y=2"
                                                         << "/app/ddt/get/DDT?x=1&y=2";
        // Segments made of two dots are dropped, and so is the empty one after the last slash,
        // which leaves users/login under the folder.
        QTest::newRow("no way up") << true << "../../users/login/"
                                   << "/api/documenti/get/users/login";
        // The dots are removed, not resolved. Resolving them would climb out of firmati; dropping
        // them leaves firmati/x.pdf.
        QTest::newRow("no way up inside") << true << "firmati/../../../x.pdf"
                                          << "/api/documenti/get/firmati/x.pdf";
        // With backslashes the whole text is discarded, even the final x, and the bare folder
        // remains.
        QTest::newRow("no way up with backslashes") << false << "..\\..\\x"
                                                    << "/app/ddt/get/";
        // Empty segments disappear, so the leading double slash cannot introduce a host and the
        // name becomes an ordinary folder.
        QTest::newRow("no other host") << true << "//evil.example/x.pdf"
                                       << "/api/documenti/get/evil.example/x.pdf";
        // "https:" stays as a first segment, and the empty segment between the two slashes is
        // dropped, which is why a single slash is expected.
        QTest::newRow("no scheme") << false << "https://evil.example/x"
                                   << "/app/ddt/get/https:/evil.example/x";
        QTest::newRow("accented") << false << QString::fromUtf8("Forlì 1") << QString::fromUtf8("/app/ddt/get/Forlì 1");
    }
    void serverTextInAddresses() {
        QFETCH(bool, signedCopy);
        QFETCH(QString, text);
        QFETCH(QString, received);
        const QString address = signedCopy ? ddtModel::signedDocumentUrl(text) : ddtModel::unsignedDocumentUrl(text);
        QVERIFY2(!address.isEmpty(), qPrintable(text));
        // Strict mode rejects characters that should have been encoded, where the tolerant default
        // would quietly correct them and hide a badly built address.
        const QUrl url(address, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(address));
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.port(), server->port());
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());

        // The server is asked for exactly that path.
        std::unique_ptr<QNetworkReply> reply(api::networkManager().get(api::prepareRequest(url)));
        // The spy is attached before the event loop runs again, so the signal cannot be missed.
        // Only the request matters here, so the status of the reply is not checked; the unique_ptr
        // frees the reply.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        // The log is empty at the start of the row and no sign-in takes place, so this single
        // entry is the request just sent.
        const auto seen = api().requests();
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(QString::fromStdString(seen.front().path), received);
    }

    // The product documents carry the file name as one query value, whatever it holds.
    void productDocumentLinks_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "SDS_ABC.pdf";
        QTest::newRow("blank") << "scheda sicurezza.pdf";
        // Unencoded, this name would add a second "tipo" to the query and turn the part from the
        // hash on into a fragment.
        QTest::newRow("ampersand and hash") << "a&tipo=TDS#x.pdf";
        QTest::newRow("plus") << "1+1.pdf";
    }
    void productDocumentLinks() {
        QFETCH(QString, fileName);
        // Only the address is examined and no request is sent. Strict parsing again refuses
        // anything left unencoded that should not be.
        const QUrl url(productModel::documentLink("SDS", fileName), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(url.path(), QStringLiteral("/app/download/"));
        QVERIFY(!url.hasFragment());
        const QUrlQuery query(url);
        // The values are compared fully decoded, so the test fixes what the server will read and
        // not how each character was escaped.
        QCOMPARE(query.queryItemValue("tipo", QUrl::FullyDecoded), QStringLiteral("SDS"));
        QCOMPARE(query.queryItemValue("file", QUrl::FullyDecoded), fileName);
        // Exactly two pairs: a third would mean that an ampersand in the file name had split it.
        QCOMPARE(query.queryItems().size(), 2);
    }
};

// Runs on a QCoreApplication, which provides the event loop the network calls need without a
// display. The .moc file is included at the end because the Q_OBJECT class is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestDocumentModels)
#include "tst_documentModels.moc"
