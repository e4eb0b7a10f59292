// Technical service calls: how strictly a call and an article are read, what the save requests
// write (key order, dates, prices, "multitec"), what each request sends and what it gives back
// on another status or without a session, and the calls changing on the demo API.
#include "Models/serivceModel.h"
#include "Models/userModel.h"
#include "testsupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using testsupport::await;

namespace {

// The counts in listsFromTheDemo (ten open calls, four closed over two years, twelve zones) are
// what this account gets, so another account here means new numbers there.
const std::string kTechnician = "tecnico@fieldora.demo";
const demoapi::HeaderList kJson{{"Content-Type", "application/json; charset=utf-8"}};

// One call with every key, as the office exports it; cases change one key at a time.
nlohmann::json call() {
    // An array holding one article object: the outer braces make the list, the next pair the
    // object. The price is text, and so is the latitude below, with blanks around it on purpose;
    // readers that turn these into numbers are tested on this base.
    return {{"articoli",
             {{{"codart", "RIC0031"}, {"descrizione", "Pompa"}, {"quantita", 1}, {"prezzo", "12"}, {"tipo", "ricambio"},
               {"azione", "sostituzione"}}}},
            {"codchia", 24010},
            {"codditta", "01"},
            {"conto", 1001},
            {"ragsoc", "Bar Centrale Srl"},
            {"oggetto", "Lavastoviglie"},
            {"coddest", 2},
            {"nomedest", "Bar Centrale"},
            {"inddest", "Piazza Saffi 12"},
            {"citta", "Forlì"},
            {"cap", "47121"},
            {"latitudine", " 45.4642 "},
            {"longitudine", "12.04"},
            {"telefonoAgente", "348 220 9185"},
            {"telefonoCliente", "0543 21000"},
            {"datachia_apertura", "2024-03-05"},
            {"datachia_chiusura", nullptr},
            {"nostriprod", true},
            {"multi_tecnico", true},
            {"tecnico", "Gardini Luca"},
            {"tempo_impiegato", 45},
            {"matricole", "LV-1"},
            {"duracqua", "12"},
            {"phvasca", "11,5"},
            {"pressrisciacquo", "2 bar"},
            {"articolotto", "DET / L1"},
            {"articodosaggio", "3 g/l"},
            {"probric", false},
            {"note", "ok"},
            {"note_interne", ""},
            {"tipologia", "Manutenzione"},
            {"status", "A"},
            {"zona", "Forlì"},
            {"cucina", "Lavastoviglie # Dosatori"},
            {"ambienti", ""},
            {"lavanderia", ""},
            {"tipolavorazione", "Ordinaria"},
            {"nome_cognome", nullptr},
            {"urlallegati", {"media/1.jpg"}},
            {"firma", ""}};
}

// parseServices takes the JSON text of a whole list, so a single call is wrapped in an array
// first.
QString listOf(const nlohmann::json &item) { return QString::fromStdString(nlohmann::json::array({item}).dump()); }

// For calls that are expected to be readable: a DecodeError passes straight through to the test,
// and first() needs a list that is not empty. Cases that should fail call parseServices
// themselves.
ServiceCsPtr readOne(const nlohmann::json &item) { return serivceModel::parseServices(listOf(item)).first(); }

// Returns the nth part called name, counting from 0, or nullptr when there are fewer. The result
// points into r.parts, so the request has to outlive it; callers copy the request into a local
// first.
const demoapi::RecordedPart *partNamed(const demoapi::RecordedRequest &r, const std::string &name, int nth = 0) {
    for (const auto &p : r.parts)
        if (p.name == name && nth-- == 0) return &p;
    return nullptr;
}

}  // namespace

// One demo server serves the whole run and is put back by init() before each test row, so rows
// don't see each other's requests or changes. The reading tests work on JSON text alone; the
// request tests sign in, run a call of serivceModel through await() and then look at both its
// result and the request the server recorded.
class TestServiceModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    // Usable from initTestCase to cleanupTestCase; outside that span server is null.
    demoapi::DemoApi &api() { return server->api(); }

private slots:
    void initTestCase() {
        // Goes before the server is made, so that any path asked for from here on is a test
        // location and not the user's own data folder.
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<testsupport::DemoServer>();
    }
    // Qt Test runs this before every data row too. saveStatuses depends on it: two of its rows
    // post to the same path and both expect exactly one recorded request.
    void init() { server->reset(); }
    void cleanupTestCase() {
        // The server has to exist for this call, so it comes before the pointer is cleared.
        server->quiesce();
        server.reset();
    }

    // --- reading ---------------------------------------------------------------------------------

    void coordinates_data() {
        // Keeping the quotes in the column lets a row choose the JSON type: "\"45.4642\"" is text,
        // "45.4642" is a number.
        QTest::addColumn<QString>("json");  // the value of "latitudine", as JSON
        QTest::addColumn<double>("value");  // NaN: the list fails
        QTest::newRow("text") << "\"45.4642\"" << 45.4642;
        QTest::newRow("blanks around") << "\" 45.4642 \"" << 45.4642;
        QTest::newRow("not a number") << "\"abc\"" << 0.0;
        // The text has to be a number as a whole: "45,46" gives 0, neither 45.46 nor the 45 before
        // the comma.
        QTest::newRow("decimal comma") << "\"45,46\"" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        // Text that can't be read falls back to 0, but a value of the wrong JSON type fails the
        // list.
        QTest::newRow("a JSON number") << "45.4642" << qQNaN();
    }
    void coordinates() {
        QFETCH(QString, json);
        QFETCH(double, value);
        nlohmann::json c = call();
        c["latitudine"] = nlohmann::json::parse(json.toStdString());
        // NaN is not equal to itself, so == could not recognise the marker.
        if (qIsNaN(value)) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, serivceModel::parseServices(listOf(c)));
        } else {
            // QCOMPARE allows doubles a tiny relative difference, but that margin shrinks to
            // nothing at 0, so the fallback rows need exactly 0.
            QCOMPARE(readOne(c)->latitudine, value);
        }
    }

    void dates_data() {
        QTest::addColumn<QString>("text");  // "null" for JSON null
        QTest::addColumn<QString>("written");
        // No zone in, no zone out: the time becomes midnight and no "Z" is added. The next row has
        // a "Z" and keeps it.
        QTest::newRow("date alone") << "2024-03-05" << "2024-03-05 00:00:00.000";
        QTest::newRow("UTC") << "2024-03-05T09:30:00Z" << "2024-03-05 09:30:00.000Z";
        // Six decimals survive the round trip, while times without a fraction are written with
        // three.
        QTest::newRow("blank and microseconds") << "2024-03-05 09:30:00.123456" << "2024-03-05 09:30:00.123456";
        QTest::newRow("empty") << "" << "2000-01-01 00:00:00.000";
        QTest::newRow("null") << "null" << "2000-01-01 00:00:00.000";
        // Empty, null and unreadable dates all end up as the same fixed date, so after reading
        // they can't be told apart, and none of them fails the list.
        QTest::newRow("not a date") << "ieri" << "2000-01-01 00:00:00.000";
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        nlohmann::json c = call();
        // A default-made nlohmann::json is null. The word "null" stands for it in the table
        // because the empty string is a case of its own.
        c["datachia_apertura"] = text == QLatin1String("null") ? nlohmann::json() : nlohmann::json(text.toStdString());
        const ServiceCsPtr s = readOne(c);
        // The date is checked through toJsonApi(), so a row covers reading and writing together.
        QCOMPARE(QString::fromStdString(s->toJsonApi()["datachia_apertura"].get<std::string>()), written);
    }

    // Each row spoils one key of a call that is otherwise good, so a failure can only come from
    // that key.
    void requiredKeysFailTheList_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("replacement");  // "" : the key is removed
        for (const char *key : {"codchia", "codditta", "conto", "ragsoc", "oggetto", "coddest", "nomedest", "inddest",
                                "citta", "tecnico", "matricole", "probric", "note", "note_interne", "tipologia", "zona",
                                "cucina", "tipolavorazione", "firma"})
            QTest::newRow((std::string(key) + " missing").c_str()) << QString(key) << QString();
        QTest::newRow("codchia as text") << "codchia" << "\"24010\"";
        QTest::newRow("probric null") << "probric" << "null";
        // A price is stricter than a coordinate: "dodici" fails the list, where "abc" as a
        // latitude reads as 0.
        QTest::newRow("price not a number") << "articoli" << R"([{"codart":"X","descrizione":"d","quantita":1,"prezzo":"dodici","tipo":"t","azione":"a"}])";
        // Inside a call an article needs its "azione"; the offered articles in
        // offeredArticles_data do without it.
        QTest::newRow("article without azione") << "articoli" << R"([{"codart":"X","descrizione":"d","quantita":1,"prezzo":"1","tipo":"t"}])";
    }
    void requiredKeysFailTheList() {
        QFETCH(QString, key);
        QFETCH(QString, replacement);
        nlohmann::json c = call();
        if (replacement.isEmpty())
            c.erase(key.toStdString());
        else
            c[key.toStdString()] = nlohmann::json::parse(replacement.toStdString());
        // A bad call throws; it is not dropped from the list, which would come back empty here.
        QVERIFY_THROWS_EXCEPTION(DecodeError, serivceModel::parseServices(listOf(c)));
    }

    void optionalKeysHaveDefaults() {
        nlohmann::json c = call();
        // All of them are removed at once, so no default may lean on another optional key being
        // there.
        for (const char *key : {"articoli", "cap", "latitudine", "telefonoAgente", "telefonoCliente", "nostriprod",
                                "multi_tecnico", "tempo_impiegato", "status", "nome_cognome", "urlallegati"})
            c.erase(key);
        const ServiceCsPtr s = readOne(c);
        QVERIFY(s->articoli.isEmpty());
        QCOMPARE(s->cap, QString());
        QCOMPARE(s->latitudine, 0.0);
        QVERIFY(!s->nostriprod);
        QVERIFY(!s->multiTecnico);
        QCOMPARE(s->tempo_impiegato, std::int64_t(0));
        QCOMPARE(s->status, QString());
        QVERIFY(s->urlallegati.isEmpty());
        // Written back with "multitec", not the name it is read with.
        const nlohmann::ordered_json out = s->toJsonApi();
        QVERIFY(out.contains("multitec"));
        // call() has multi_tecnico set to true; the false here is the default after the key was
        // erased.
        QCOMPARE(out["multitec"].get<bool>(), false);
        QVERIFY(!out.contains("multi_tecnico"));
    }

    void writesTheServerShape() {
        const ServiceCsPtr s = readOne(call());
        // ordered_json keeps keys in the order they were added. A plain nlohmann::json would sort
        // them by name and the order below could not be checked.
        const nlohmann::ordered_json out = s->toJsonApi();
        std::vector<std::string> keys;
        for (const auto &item : out.items()) keys.push_back(item.key());
        const std::vector<std::string> expected{
            "codchia",  "codditta",  "ragsoc",          "oggetto",     "coddest",        "nomedest",   "inddest",
            "citta",    "datachia_apertura", "nostriprod", "multitec",  "conto",         "tempo_impiegato", "tecnico",
            "matricole", "duracqua", "phvasca",        "pressrisciacquo", "articolotto", "articodosaggio", "probric",
            "note",     "note_interne", "tipologia",   "zona",        "cucina",         "ambienti",   "lavanderia",
            "tipolavorazione", "status", "articoli"};
        // Compares the complete list, so an extra key fails as well as a moved one. Several keys
        // that are read are not written back, among them cap, the coordinates, the phone numbers,
        // datachia_chiusura, urlallegati and firma.
        QCOMPARE(keys, expected);
        // A whole price read as the text "12" goes out as the number 12.0.
        QVERIFY2(out.dump().find(R"("prezzo":12.0)") != std::string::npos, out.dump().c_str());
        QVERIFY2(out.dump().find(R"("codchia":24010)") != std::string::npos, out.dump().c_str());
    }

    void offeredArticles_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("valid");
        QTest::newRow("all keys") << R"({"codart":"A","descrizione":"d","quantita":2,"prezzo":"4.5","tipo":"t","azione":"a"})" << true;
        QTest::newRow("quantity and kinds missing") << R"({"codart":"A","descrizione":"d","prezzo":"4.5"})" << true;
        QTest::newRow("quantity null") << R"({"codart":"A","descrizione":"d","quantita":null,"prezzo":"4"})" << true;
        // The price has to arrive as text: "4.5" is read, the number 4.5 fails the list.
        QTest::newRow("price as a number") << R"({"codart":"A","descrizione":"d","prezzo":4.5})" << false;
        QTest::newRow("no code") << R"({"descrizione":"d","prezzo":"4"})" << false;
    }
    void offeredArticles() {
        QFETCH(QString, item);
        QFETCH(bool, valid);
        const QString text = QStringLiteral("[") + item + QStringLiteral("]");
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, serivceModel::parseArticoService(text));
            // The verify macro returns only when it fails, so the rows that throw as expected have
            // to leave here.
            return;
        }
        const QList<ArticoService> list = serivceModel::parseArticoService(text);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].codart, QStringLiteral("A"));
    }

    // --- requests --------------------------------------------------------------------------------

    void noSessionSendsNothing() {
        // An empty call will do, since without a session nothing of it is sent.
        auto s = std::make_shared<ServiceCs>();
        QVERIFY(await(serivceModel::fetchOpenServices()).isEmpty());
        QVERIFY(await(serivceModel::fetchClosedServices({2024})).isEmpty());
        QVERIFY(await(serivceModel::fetchArticoService(QStringLiteral("installazione"))).isEmpty());
        QVERIFY(await(serivceModel::fetchCucinaSelections()).isEmpty());
        QVERIFY(!await(serivceModel::insertService(s)));
        QVERIFY(!await(serivceModel::updateService(s)));
        QVERIFY(!await(serivceModel::updateStatusService(s)));
        QVERIFY(!await(serivceModel::updloadImgService(s)));
        // Empty lists and false could also follow from a refused request; the empty record shows
        // that none went out.
        QVERIFY(api().requests().empty());
    }

    void listsFromTheDemo() {
        server->signIn(kTechnician);
        const QList<ServiceCsPtr> open = await(serivceModel::fetchOpenServices());
        QCOMPARE(open.size(), 10);
        QSet<QString> statuses;
        for (const ServiceCsPtr &s : open) statuses.insert(s->status);
        QCOMPARE(statuses, QSet<QString>({"A", "E", "C"}));
        // The demo holds at least one call with latitude 0 and one without a cap, the same values
        // that absent keys give, so code using open calls has to cope with both.
        QVERIFY(std::any_of(open.begin(), open.end(), [](const ServiceCsPtr &s) { return s->latitudine == 0; }));
        QVERIFY(std::any_of(open.begin(), open.end(), [](const ServiceCsPtr &s) { return s->cap.isEmpty(); }));

        // Two of the demo's past years, two calls closed in each.
        const int year = testsupport::demoToday().year();
        // The years go out as a repeated key in the order given: with a demo date in 2025 the
        // query is "years=2023&years=2022".
        const QList<ServiceCsPtr> closed = await(serivceModel::fetchClosedServices({year - 2, year - 3}));
        QCOMPARE(api().requestsTo("GET", "/service/elenco-chiamate-chiuse/").back().rawQuery(),
                 "years=" + std::to_string(year - 2) + "&years=" + std::to_string(year - 3));
        QCOMPARE(closed.size(), 4);
        // No years still sends a request, with an empty query; back() below then picks this newer
        // request and not the one before.
        await(serivceModel::fetchClosedServices({}));
        QCOMPARE(api().requestsTo("GET", "/service/elenco-chiamate-chiuse/").back().rawQuery(), std::string());

        QCOMPARE(await(serivceModel::fetchCucinaSelections()).first(), QStringLiteral("Lavastoviglie"));
        QCOMPARE(await(serivceModel::fetchZoneServices()).size(), 12);
        const QList<ArticoService> offered = await(serivceModel::fetchArticoService(QStringLiteral("installazione")));
        QCOMPARE(offered.size(), 5);
        QCOMPARE(offered[1].prezzo, 12.0);
        QCOMPARE(api().requestsTo("GET", "/service/elenco-articoli").back().rawQuery(), std::string("tipo=installazione"));
    }

    // Insert accepts 201 and update accepts 200. The other's success status counts as a failure,
    // though the server answered without an error.
    void saveStatuses_data() {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("result");
        QTest::newRow("insert 201") << true << 201 << true;
        QTest::newRow("insert 200") << true << 200 << false;
        QTest::newRow("update 200") << false << 200 << true;
        QTest::newRow("update 201") << false << 201 << false;
    }
    void saveStatuses() {
        QFETCH(bool, insert);
        QFETCH(int, status);
        QFETCH(bool, result);
        server->signIn(kTechnician);
        // The answer has to be in place before the request is made.
        api().script(insert ? "POST" : "PUT", "/service/salva-service/", demoapi::Scripted{status, kJson, "{}"});
        const ServiceCsPtr s = readOne(call());
        QCOMPARE(await(insert ? serivceModel::insertService(s) : serivceModel::updateService(s)), result);
        const auto sent = api().requestsTo(insert ? "POST" : "PUT", "/service/salva-service/");
        // Also shows that a status taken as failure does not make the model send the report again
        // by itself.
        QCOMPARE(sent.size(), 1u);
        // The body byte for byte as written.
        QCOMPARE(sent[0].body, s->toJsonApi().dump());
        // rfind with position 0 tests for a prefix, so a charset may follow. A missing header
        // becomes "", gives npos and fails.
        QCOMPARE(sent[0].header("content-type").value_or("").rfind("application/json", 0), 0u);
    }

    // The report is saved when the status says so, whatever the body: a saved report taken for
    // a failure would be sent again.
    void saveIsDecidedByStatusAlone_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("html") << QByteArray("<html>");
        QTest::newRow("json") << QByteArray(R"({"detail":"ok"})");
    }
    void saveIsDecidedByStatusAlone() {
        QFETCH(QByteArray, body);
        server->signIn(kTechnician);
        // No headers are given, so the reply has no content type from the script either, and the
        // empty and html bodies are not JSON at all.
        api().script("POST", "/service/salva-service/", demoapi::Scripted{201, {}, body.toStdString()});
        QVERIFY(await(serivceModel::insertService(readOne(call()))));
        api().script("PUT", "/service/salva-service/", demoapi::Scripted{200, {}, body.toStdString()});
        QVERIFY(await(serivceModel::updateService(readOne(call()))));
    }

    void reportChangesTheCall() {
        server->signIn(kTechnician);
        ServiceCsPtr s = await(serivceModel::fetchOpenServices()).first();
        // "+" and "&" have a special meaning in form encoding, so this note would come back
        // changed if it were sent as a form value without escaping.
        s->note = QStringLiteral("Sostituita la pompa + tarato il dosatore & pulito");
        s->tempo_impiegato = 75;
        s->status = QStringLiteral("E");
        QVERIFY(await(serivceModel::updateStatusService(s)));
        const auto form = api().requestsTo("POST", "/service/aggiorna-status/").back().formFields();
        // The status request carries these two fields and no others, in this order; the note and
        // the time reach the server with insertService below.
        QCOMPARE(form, (std::vector<std::pair<std::string, std::string>>{{"codchia", std::to_string(s->codchia)}, {"status", "E"}}));
        QVERIFY(await(serivceModel::insertService(s)));
        // Fetched anew, so the values come from the server and not from the object changed above.
        // "E" is among the statuses of open calls, so the call is still in this list.
        const ServiceCsPtr again = await(serivceModel::fetchOpenServices()).first();
        QCOMPARE(again->status, QStringLiteral("E"));
        QCOMPARE(again->note, s->note);
        QCOMPARE(again->tempo_impiegato, std::int64_t(75));
    }

    void photosAndSignature() {
        server->signIn(kTechnician);
        QTemporaryDir folder;
        const QString png = folder.filePath(QStringLiteral("foto1.png"));
        const QString jpg = folder.filePath(QStringLiteral("foto2.jpg"));
        // The bytes of the files are sent as they are; what they hold does not change the type.
        for (const auto &[path, bytes] : {std::pair{png, QByteArray("\x89PNG\r\n\x1a\n fake picture")},
                                          std::pair{jpg, QByteArray("\xff\xd8\xff fake picture")}}) {
            // Closed at the end of each pass by its destructor, which puts the bytes on disk
            // before the upload reads them.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        ServiceCsPtr s = await(serivceModel::fetchOpenServices()).first();
        // The call may have attachments already, so the check after the upload is for two more
        // than this.
        const int before = int(await(serivceModel::fetchAllegatiServices(s)).size());
        s->immagini = {png, jpg};
        QVERIFY(await(serivceModel::updloadImgService(s)));
        const auto sent = api().requestsTo("POST", "/service/allegati-service/").back();
        QCOMPARE(partNamed(sent, "codchia")->content, std::to_string(s->codchia));
        for (int i = 0; i < 2; ++i) {
            const demoapi::RecordedPart *file = partNamed(sent, "file", i);
            // Stops the test on a missing part, before the pointer is used.
            QVERIFY(file);
            // A PNG too goes out as image/jpeg.
            QCOMPARE(file->contentType, std::string("image/jpeg"));
        }
        QCOMPARE(await(serivceModel::fetchAllegatiServices(s)).size(), before + 2);

        // A photo that is gone fails the upload before anything is sent.
        api().clearRequests();
        // The first photo still exists, yet it is not sent alone: one missing file stops the whole
        // upload with an exception, not with false.
        s->immagini = {png, folder.filePath(QStringLiteral("sparita.jpg"))};
        QVERIFY_THROWS_EXCEPTION(AppError, await(serivceModel::updloadImgService(s)));
        QVERIFY(api().requestsTo("POST", "/service/allegati-service/").empty());

        s->nomeCognome = QStringLiteral("Mario Rossi");
        s->fileFirma = png;
        // immagini still names the missing photo, and the signature goes through all the same: it
        // depends on fileFirma and not on the photos.
        QVERIFY(await(serivceModel::firmaService(s)));
        const auto signature = api().requestsTo("POST", "/service/firma-service/").back();
        QCOMPARE(partNamed(signature, "nomeCognome")->content, std::string("Mario Rossi"));
        // The file name goes out without its folder.
        QCOMPARE(partNamed(signature, "file")->filename, std::string("foto1.png"));
        // Unlike the photos, the same PNG is declared as image/png when sent as a signature.
        QCOMPARE(partNamed(signature, "file")->contentType, std::string("image/png"));
    }
};

// Runs the tests on a QCoreApplication, which gives await() an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestServiceModel)
#include "tst_serviceModel.moc"
