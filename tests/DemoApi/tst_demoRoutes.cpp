// The demo server's router: every route the client uses reaches its area's handler (never the
// router's own "Not found"), with the status that handler gives, and every route that needs a
// session refuses a request without one. Sent with a plain HTTPS client, not the app's, so a
// route the app stops using still stays answered.
#include "testsupport.h"

#include <httplib.h>

#include <QDateTime>

namespace {

// The accounts whose tokens the rows carry. They go straight to issueAccessToken, so the guarded
// rows need no password and no sign-in request before them.
const std::string kAdmin = "admin@fieldora.demo";
const std::string kDriver = "autista@fieldora.demo";
const std::string kTechnician = "tecnico@fieldora.demo";
const std::string kCustomer = "cliente@fieldora.demo";

constexpr const char *kForm = "application/x-www-form-urlencoded";
constexpr const char *kJson = "application/json";
// The boundary must not occur in any field value or in the picture bytes, or the server would end
// a part there. The header names it bare; in the body each delimiter puts two dashes before it.
constexpr const char *kBoundary = "fieldoraRouteTest";
const std::string kMultipart = std::string("multipart/form-data; boundary=") + kBoundary;

// A multipart body of text fields and, when picture is set, one PNG file part "file".
std::string multipart(const std::vector<std::pair<std::string, std::string>> &fields, bool picture) {
    // A part is its delimiter, its headers, an empty line and the value. The line break after the
    // value belongs to the next delimiter, not to the value. Names and values are written
    // unescaped, so a quote or a line break in a name would spoil the part's header.
    std::string body;
    for (const auto &[name, value] : fields)
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    // The picture is the eight signature bytes of a PNG followed by filler text, not a decodable
    // image. The literal holds no zero byte, so appending it as a C string takes it whole.
    if (picture)
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"firma.png\"\r\n"
                "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n-signature-\r\n";
    // The closing delimiter differs from the others by its two trailing dashes; without them a
    // reader would wait for another part.
    return body + "--" + kBoundary + "--\r\n";
}

}  // namespace

// One server serves the whole class, and init() resets it before every test function and every
// data row. Rows that change data, such as the account deletion or a saved report, therefore do
// not lean on the order they stand in. Each request goes through send(), which gives the raw
// status and body to compare.
class TestDemoRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;

    // Makes one request on a new connection. An empty account sends no Authorization header; body
    // and type are ignored for GET and HEAD, and any method not named here goes out as POST. The
    // result holds no response when the connection or the certificate check failed, so callers
    // test it before they read it.
    httplib::Result send(const std::string &method, const std::string &target, const std::string &account,
                         const std::string &body, const std::string &type) {
        httplib::SSLClient client("127.0.0.1", server->port());
        client.set_ca_cert_path(demoapi::bundledCaFile().c_str());
        // With verification on, a certificate the bundled CA did not sign gives an empty result
        // instead of an answer.
        client.enable_server_certificate_verification(true);
        httplib::Headers headers;
        // The token is made by the server object in this process and runs out ten minutes from
        // now, long enough for one request.
        if (!account.empty())
            headers.emplace("Authorization", "Bearer " + server->api().issueAccessToken(
                                                             account, QDateTime::currentSecsSinceEpoch() + 600));
        if (method == "GET") return client.Get(target, headers);
        if (method == "HEAD") return client.Head(target, headers);
        if (method == "PUT") return client.Put(target, headers, body, type);
        return client.Post(target, headers, body, type);
    }

private slots:
    void initTestCase() { server = std::make_unique<testsupport::DemoServer>(); }
    void init() { server->reset(); }
    // This is the pointer's own reset(), which destroys the server. The one in init() is called
    // through the arrow and is the server's method: it keeps the server in place.
    void cleanupTestCase() { server.reset(); }

    // Qt Test calls this once, before init() runs for the first row. It asks the server for the
    // names of two notes, which works because initTestCase() has already created it.
    void everyRouteReachesItsHandler_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("account");  // whose token goes with it; "" for none
        QTest::addColumn<bool>("guarded");  // refused with 401 without a token
        // Bytes rather than text, because the picture's first byte, 0x89, is not valid UTF-8 and
        // would not survive a trip through QString.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        // An empty piece is found at position 0 of any body, so it checks nothing beyond the
        // status.
        QTest::addColumn<QString>("answer");  // a piece of the handler's answer

        // Adds one row. The values must be streamed in the order and with the types of the columns
        // declared above, since Qt Test checks them only when the test runs.
        const auto row = [](const char *name, const char *method, const std::string &target, const std::string &who,
                            bool guarded, const std::string &body, const std::string &type, int status,
                            const char *answer) {
            QTest::newRow(name) << QString::fromLatin1(method) << QString::fromStdString(target)
                                << QString::fromStdString(who) << guarded << QByteArray::fromStdString(body)
                                << QString::fromStdString(type) << status << QString::fromUtf8(answer);
        };
        const std::string none;
        // Session and profile.
        row("login", "POST", "/users/login/", none, false, "email=cliente%40fieldora.demo&password=Cliente%232026",
            kForm, 200, "\"refresh\"");
        // The 401 here is the handler's verdict on the token in the body, not a missing session.
        // The row is therefore not marked as guarded, and the answer text shows which of the two
        // refusals it was.
        row("refresh", "POST", "/users/token/refresh/", none, false, "refresh=not-a-token", kForm, 401,
            "token_not_valid");
        row("profile", "GET", "/users/get-user-data/", kCustomer, true, "", "", 200, "\"conto\":\"1001\"");
        row("profile update", "POST", "/users/update-user-data/", kCustomer, true, "telephone=0543%20111", kForm, 200,
            "\"ok\"");
        row("registration", "POST", "/users/register/", none, false,
            "username=nuovo&password=Nuovo%232026&email=nuovo%40example.it", kForm, 201, "created");
        row("password reset", "POST", "/users/reset-password/", none, false, "email=cliente%40fieldora.demo", kForm,
            200, "sent");
        row("confirmation again", "POST", "/users/resend-email-verification/", kCustomer, true, "", kForm, 200, "sent");
        row("account deletion", "POST", "/users/delete-user-data/", kCustomer, true, "", kForm, 200, "deleted");
        // The customer's area.
        row("registry", "GET", "/app/anagrafica?type=all", kAdmin, true, "", "", 200, "Al Vecchio Mulino");
        row("version", "GET", "/app/version", none, false, "", "", 200, "\"");
        // An answer to HEAD has no body, so there is no piece to look for.
        row("version, head", "HEAD", "/app/version", none, false, "", "", 200, "");
        row("articles", "GET", "/app/articoli?promo=promo", kCustomer, true, "", "", 200, "\"codart\"");
        row("categories", "GET", "/app/categorie", kCustomer, true, "", "", 200, "\"codcat\":\"DET\"");
        row("orders", "GET", "/app/ordini?conto=1001", kCustomer, true, "", "", 200, "\"numord\"");
        // An array is valid JSON but not the object an order must be. The handler's own 400 proves
        // that the route arrives, without placing an order.
        row("new order", "POST", "/app/ordini/", kCustomer, true, "[]", kJson, 400, "oggetto JSON");
        row("product document", "GET", "/app/download/?tipo=SDS&file=SDS_DET0012.pdf", kCustomer, true, "", "", 200,
            "%PDF");
        row("delivery notes", "GET", "/app/ddt?conto=1001", kCustomer, true, "", "", 200, "\"keydoc\"");
        row("invoices", "GET", "/app/fatture?conto=1001", kCustomer, true, "", "", 200, "\"saldo\"");
        row("loans", "GET", "/app/comodati?conto=1001", kCustomer, true, "", "", 200, "\"ultagg\"");
        // Names the demo gives its notes, with the year it dates them in.
        const std::string signedNote = server->demoNote(1139).at("nomefilefirma").get<std::string>();
        const std::string unsignedNote = server->demoNote(518).at("keydoc").get<std::string>();
        const QDate today = testsupport::demoToday();
        // A span of 35 days written as two path segments, with the account after it. With a today
        // of 2026-06-30 the path ends in 2026-02-15/2026-03-22/1001.
        const std::string period = today.addDays(-135).toString(Qt::ISODate).toStdString() + "/" +
                                   today.addDays(-100).toString(Qt::ISODate).toStdString();
        // Two years back lies inside the five years of closed calls that
        // sampleDataIsOfTheServersDay() goes through.
        const std::string closedYear = std::to_string(today.year() - 2);
        // The temporary string behind c_str() lives until the end of this statement, and row() has
        // copied it into a QString by then.
        row("signed note link", "GET", "/api/documenti?nomeFileFirma=" + signedNote, kCustomer, true, "", "", 200,
            ("firmati/" + signedNote).c_str());
        // Documents and pictures by name, without a session.
        row("signed note", "GET", "/api/documenti/get/firmati/" + signedNote, none, false, "", "", 200, "%PDF");
        row("signed stop", "GET", "/api/documenti/get/firmati/consegna_DDT3120_B_firmata.pdf", none, false, "", "", 200,
            "%PDF");
        row("unsigned note", "GET", "/app/ddt/get/" + unsignedNote, none, false, "", "", 200, "%PDF");
        row("notes of a period", "GET", "/app/ddt/get/periodo/" + period + "/1001", none, false, "", "", 200, "%PDF");
        // The router answers 404 as well, so the status alone would not tell the two apart. The
        // handler's own message does.
        row("signature picture", "GET", "/api/firme/DDT3120/B", none, false, "", "", 404, "Firma non trovata");
        row("call picture", "GET", "/media/service/24030/foto_1.png", none, false, "", "", 200, "PNG");
        // The warehouse.
        row("round", "GET", "/api/elenco-consegne", kDriver, true, "", "", 200, "DDT3124/B");
        // The slash in the note's name is escaped as %2F for the form encoding. The multipart row
        // below sends the same name plain, because multipart values are not percent-decoded.
        row("stop delivered", "POST", "/api/aggiorna-status-consegna/", kDriver, true, "ddt=DDT3124%2FB", kForm, 200,
            "Consegna aggiornata");
        // Same path as the row above but another content type: the handler has to read the fields
        // from both kinds of body.
        row("stop signed", "POST", "/api/aggiorna-status-consegna/", kDriver, true,
            multipart({{"ddt", "DDT3124/B"}, {"nomeCognome", "Giulia Marchi"}, {"checkFirma", "1"}}, true), kMultipart,
            200, "Consegna aggiornata");
        row("driver's note", "POST", "/api/aggiorna-info-consegna/", kDriver, true,
            "ddt=DDT3124%2FB&noteCorriere=RETRO", kForm, 200, "Nota aggiornata");
        row("drivers", "GET", "/api/elenco-autisti/", none, false, "", "", 200, "ZOLI DAVIDE");
        row("assignment", "POST", "/api/aggiorna-truck-no-auth/", none, false,
            "tipo=B&anno=2024&serie=A&numdoc=1532&autista=7&ngiro=Giro%201&datcons=20240605", kForm, 200,
            "Documento assegnato");
        // The service.
        row("open calls", "GET", "/service/elenco-chiamate-aperte", kTechnician, true, "", "", 200, "24018");
        row("closed calls", "GET", "/service/elenco-chiamate-chiuse/?years=" + closedYear, kTechnician, true, "", "",
            200, "\"C\"");
        row("offered articles", "GET", "/service/elenco-articoli?tipo=installazione", kTechnician, true, "", "", 200,
            "INS0101");
        row("attachments", "GET", "/service/allegati-service?codchia=24030", kTechnician, true, "", "", 200,
            "service/24030/foto_1.png");
        // The six lists differ only in the last part of their path, and each must name its entries
        // with the same key. newRow() keeps its own copy of the row's name, so the local string
        // may go at the end of each turn.
        for (const char *list : {"cucina", "ambienti", "lavanderia", "lavorazioni", "macchine", "zone"}) {
            const std::string name = std::string("list ") + list;
            row(name.c_str(), "GET", std::string("/service/elenco-") + list, kTechnician, true, "", "", 200,
                "\"descrizione\"");
        }
        row("report saved", "POST", "/service/salva-service/", kTechnician, true, R"({"codchia":24010,"note":"ok"})",
            kJson, 201, "Chiamata salvata");
        // Same path and body as the row above. Only the method differs, and with it the status:
        // 201 for POST, 200 for PUT.
        row("report updated", "PUT", "/service/salva-service/", kTechnician, true, R"({"codchia":24010,"note":"ok"})",
            kJson, 200, "Chiamata salvata");
        row("call status", "POST", "/service/aggiorna-status/", kTechnician, true, "codchia=24010&status=E", kForm, 200,
            "Stato aggiornato");
        row("call signed", "POST", "/service/firma-service/", kTechnician, true,
            multipart({{"codchia", "24010"}, {"nomeCognome", "Mario Rossi"}}, true), kMultipart, 200, "Firma salvata");
        row("call photos", "POST", "/service/allegati-service/", kTechnician, true,
            multipart({{"codchia", "24010"}}, true), kMultipart, 201, "Foto caricate");
    }
    // Runs one row: first the refusal without a session where the row asks for it, then the real
    // request. The status is compared before the body, so a wrong handler shows up as a wrong
    // number first.
    void everyRouteReachesItsHandler() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QString, account);
        QFETCH(bool, guarded);
        QFETCH(QByteArray, body);
        QFETCH(QString, type);
        QFETCH(int, status);
        QFETCH(QString, answer);
        // Method, target, body and type are those of the real request, so only the missing token
        // can account for the 401.
        if (guarded) {
            const auto refused =
                send(method.toStdString(), target.toStdString(), "", body.toStdString(), type.toStdString());
            QVERIFY(refused);
            QCOMPARE(refused->status, 401);
        }
        const auto r = send(method.toStdString(), target.toStdString(), account.toStdString(), body.toStdString(),
                            type.toStdString());
        QVERIFY(r);
        QCOMPARE(r->status, status);
        // A status of 404 can be the right answer of a handler, so the router's own text is ruled
        // out separately.
        QVERIFY2(r->body.find(R"({"detail":"Not found"})") == std::string::npos, r->body.c_str());
        // The failure message is cut to 300 bytes, since some answers are whole PDF files.
        QVERIFY2(r->body.find(answer.toStdString()) != std::string::npos, r->body.substr(0, 300).c_str());
    }

    // What no route answers falls to the router: a 404 of its own, for any method.
    // Every date of the sample data counts back from the server's day: the open calls of the last
    // days, closed calls in each of the five years the history offers and none after today, the
    // customer's documents and orders of the last weeks and months, nothing dated in the future.
    void sampleDataIsOfTheServersDay() {
        const QDate today = testsupport::demoToday();
        // The helpers throw instead of using QVERIFY, whose bare return would leave only the
        // lambda and does not fit one that returns a value.
        const auto list = [&](const std::string &target, const std::string &account) {
            const auto r = send("GET", target, account, "", "");
            if (!r || r->status != 200) throw std::runtime_error("no answer to " + target);
            return nlohmann::json::parse(r->body);
        };
        // The first ten characters are the date whether or not a time follows: 2026-03-22T10:15:00
        // gives 2026-03-22. Text that is no date gives an invalid QDate.
        const auto dayOf = [](const nlohmann::json &record, const char *key) {
            return QDate::fromString(QString::fromStdString(record.at(key).get<std::string>()).left(10), Qt::ISODate);
        };
        // The latest date in a list. An unreadable date throws instead of being skipped, so the
        // result speaks for every record. An empty list gives an invalid date.
        const auto newest = [&](const nlohmann::json &records, const char *key) {
            QDate latest;
            for (const nlohmann::json &r : records) {
                const QDate d = dayOf(r, key);
                if (!d.isValid()) throw std::runtime_error(std::string("unreadable ") + key + ": " + r.dump());
                if (!latest.isValid() || d > latest) latest = d;
            }
            return latest;
        };

        const nlohmann::json open = list("/service/elenco-chiamate-aperte", kTechnician);
        // A loop over an empty list would pass without checking anything, hence this line before
        // it.
        QVERIFY(!open.empty());
        for (const nlohmann::json &call : open) {
            const QDate opened = dayOf(call, "datachia_apertura");
            QVERIFY2(opened <= today && opened >= today.addDays(-7), call.dump().c_str());
        }
        // With a today in 2026 this asks for 2022, 2023, 2024, 2025 and 2026, one request each.
        for (int year = today.year() - 4; year <= today.year(); ++year) {
            const nlohmann::json closed =
                list("/service/elenco-chiamate-chiuse/?years=" + std::to_string(year), kTechnician);
            QVERIFY2(!closed.empty(), qPrintable(QStringLiteral("no call closed in %1").arg(year)));
            for (const nlohmann::json &call : closed) {
                const QDate day = dayOf(call, "datachia_chiusura");
                // The year filter goes by the closing date, not the opening date. An unreadable
                // date fails here too, as its year is 0.
                QCOMPARE(day.year(), year);
                QVERIFY2(day <= today, call.dump().c_str());
            }
        }

        // When the newest date is not after today, no other one is. The lower bound shows that the
        // data moves along with the day: a note within a week, an invoice and an order within 31
        // days, a loan within two years.
        const QDate note = newest(list("/app/ddt?conto=1001", kCustomer), "datadoc");
        QVERIFY2(note <= today && note >= today.addDays(-7), qPrintable(note.toString(Qt::ISODate)));
        const QDate invoice = newest(list("/app/fatture?conto=1001", kCustomer), "datadoc");
        QVERIFY2(invoice <= today && invoice >= today.addDays(-31), qPrintable(invoice.toString(Qt::ISODate)));
        const QDate order = newest(list("/app/ordini?conto=1001", kCustomer), "dataord");
        QVERIFY2(order <= today && order >= today.addDays(-31), qPrintable(order.toString(Qt::ISODate)));
        const QDate loan = newest(list("/app/comodati?conto=1001", kCustomer), "ultagg");
        QVERIFY2(loan <= today && loan >= today.addYears(-2), qPrintable(loan.toString(Qt::ISODate)));
        // The long-named restaurant's documents too.
        QVERIFY(newest(list("/app/ddt?conto=1901", kCustomer), "datadoc") <= today);
        QVERIFY(newest(list("/app/fatture?conto=1901", kCustomer), "datadoc") <= today);
    }

    // Each row misses the routes in another way: a path nobody has, a known path with another
    // method, a prefix with no name after it, and a prefix route with another method.
    void unknownRoutes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::newRow("unknown path") << "GET"
                                      << "/app/nessuno";
        QTest::newRow("known path, other method") << "POST"
                                                  << "/app/articoli";
        QTest::newRow("prefix alone") << "GET"
                                      << "/api/firme/";
        QTest::newRow("prefix route, other method") << "POST"
                                                    << "/app/ddt/get/DDT2026B00518";
    }
    void unknownRoutes() {
        QFETCH(QString, method);
        QFETCH(QString, target);
        // Sent with an administrator's token, so that a missing session cannot be the reason for
        // the refusal.
        const auto r = send(method.toStdString(), target.toStdString(), kAdmin, "", kForm);
        QVERIFY(r);
        QCOMPARE(r->status, 404);
        // The whole body is compared, not a piece of it: this is the text
        // everyRouteReachesItsHandler() must not find in any handler's answer.
        QCOMPARE(r->body, std::string(R"({"detail":"Not found"})"));
    }
};

QTEST_MAIN(TestDemoRoutes)
#include "tst_demoRoutes.moc"
