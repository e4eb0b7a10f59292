// A driver's round: how strictly a stop is read, what every update sends for it (the document
// number without blanks, the note in upper case, the signature as a multipart upload), what a
// request gives back when it cannot answer, and the round changing on the demo API.
#include "Models/deliveryModel.h"
#include "Models/documentiScansioniModel.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "testsupport.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using testsupport::await;

namespace {

// The role signed in decides what the round holds: the customer's is empty, the driver gets his
// own stops, and the admin gets those followed by the other drivers' stops.
const std::string kDriver = "autista@fieldora.demo";
const std::string kCustomer = "cliente@fieldora.demo";
const std::string kAdmin = "admin@fieldora.demo";

// One stop with every key, as the office exports it; tests change one key at a time.
nlohmann::json stop() {
    // The extra pair of braces around the article makes "articoli" an array holding one object
    // instead of a bare object. Numbers come in two forms on purpose: coordinates and "peso" are
    // texts, while "codVett", "colli", "codPaga" and "quantita" are JSON numbers. The blanks in "
    // 45.1 " and in the document number are there to be dealt with by the reader and by the
    // updates.
    return {{"articoli", {{{"codArt", "DET0001"}, {"descrizione", "Detergente pavimenti"}, {"quantita", 3}}}},
            {"id", "5400"},
            {"latitudine", " 45.1 "},
            {"longitudine", "12.0408"},
            {"codVett", 7},
            {"descrVett", "ZOLI DAVIDE"},
            {"ragioneSociale", "Bar Centrale Srl"},
            {"nomeDestinazione", "Bar Centrale"},
            {"nomeAgente", "Laura Fabbri"},
            {"citta", "Forlì"},
            {"cap", "47121"},
            {"indirizzo", "Piazza Aurelio Saffi 12"},
            {"noteConsegna", "Dal retro"},
            {"telefonoAgente", "348 220 9185"},
            {"telefonoCliente", "0543 21000"},
            {"noteDestinazione", "Chiuso il lunedì"},
            {"nomeCognomeFirma", nullptr},
            {"nomeFileFirma", nullptr},
            {"consegnato", true},
            {"prelievi", "2 fusti"},
            {"ddt", " DDT 12 / 3 "},
            {"colli", 2},
            {"peso", "7.0"},
            {"codPaga", 2}};
}

// The reader accepts only a list at the top level, so even a single stop has to be wrapped.
std::string listOf(const nlohmann::json &item) { return nlohmann::json::array({item}).dump(); }

// A name that is not there gives an empty part instead of an error. Compare the content before
// relying on an empty filename, because a missing part would satisfy that check too.
demoapi::RecordedPart partNamed(const demoapi::RecordedRequest &r, const std::string &name) {
    for (const demoapi::RecordedPart &p : r.parts)
        if (p.name == name) return p;
    return {};
}

// A signature picture on disk, as the signature screen leaves it.
bool writePicture(const QString &path, const QByteArray &bytes) {
    // The file is closed when f goes out of scope, so the bytes are on disk before an upload opens
    // the same path. A short write counts as failure, just like a file that cannot be opened.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Only the document number is filled in; a test adds the note, the signer or the picture path when
// the request it makes needs one.
DeliveryPtr deliveryWithDdt(const QString &ddt) {
    auto d = std::make_shared<Delivery>();
    d->ddt = ddt;
    return d;
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The reading tests mostly call parsedeliveryes on a text directly. The others go
// through the model's requests to a demo server shared by the whole class, where an answer
// scripted for a path stands in for the demo's own.
class TestDeliveryModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    // Usable only between initTestCase and cleanupTestCase, since the server object does not exist
    // outside them.
    demoapi::DemoApi &api() { return server->api(); }

private slots:
    void initTestCase() {
        // From here on the standard paths point to Qt's test locations, so it comes before the
        // server and the model can ask for one and touch the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<testsupport::DemoServer>();
    }
    // Runs before every test and again before every data row. Tests count requests from zero,
    // script the same paths with different answers, and one of them relies on nobody being signed
    // in, so none may inherit the state of the one before.
    void init() { server->reset(); }
    void cleanupTestCase() {
        // The server is quiesced while it still exists. The reset on the next line belongs to the
        // unique_ptr and destroys the server, unlike the server->reset() called in init.
        server->quiesce();
        server.reset();
    }

    // --- reading a stop ----------------------------------------------------------------------

    void readsEveryField() {
        const QList<DeliveryPtr> list = deliveryModel::parsedeliveryes(QString::fromStdString(listOf(stop())));
        QCOMPARE(list.size(), 1);
        const Delivery &d = *list.first();
        QCOMPARE(d.id, QString("5400"));
        // The text " 45.1 " has a blank on each side, so this also proves that blanks around a
        // coordinate are ignored. QCOMPARE allows doubles a tiny relative difference.
        QCOMPARE(d.latitudine, 45.1);
        QCOMPARE(d.longitudine, 12.0408);
        QCOMPARE(d.codVett, qint64(7));
        QCOMPARE(d.descrVett, QString("ZOLI DAVIDE"));
        QCOMPARE(d.citta, QString("Forlì"));
        QCOMPARE(d.ragioneSociale, QString("Bar Centrale Srl"));
        QCOMPARE(d.nomeDestinazione, QString("Bar Centrale"));
        QCOMPARE(d.nomeAgente, QString("Laura Fabbri"));
        QCOMPARE(d.cap, QString("47121"));
        QCOMPARE(d.indirizzo, QString("Piazza Aurelio Saffi 12"));
        QCOMPARE(d.noteConsegna, QString("Dal retro"));
        QCOMPARE(d.telefonoAgente, QString("348 220 9185"));
        QCOMPARE(d.telefonoCliente, QString("0543 21000"));
        QCOMPARE(d.noteDestinazione, QString("Chiuso il lunedì"));
        QCOMPARE(d.prelievi, QString("2 fusti"));
        QCOMPARE(d.consegnato, true);
        QCOMPARE(d.ddt, QString(" DDT 12 / 3 "));  // the record keeps the number as received
        // All five blanks go, the inner ones as well as the outer: " DDT 12 / 3 " becomes
        // "DDT12/3". A plain trim would leave "DDT 12 / 3".
        QCOMPARE(d.ddtOnTheWire(), QString("DDT12/3"));
        QCOMPARE(d.colli, qint64(2));
        QCOMPARE(d.peso, 7.0);
        QCOMPARE(d.codPaga, qint64(2));
        // The courier's note has no key in the stop, and the picture path below is local too: both
        // stay unset until the app fills them in.
        QCOMPARE(d.noteCorriere, QString());
        QVERIFY(!d.fileFirma);
        QCOMPARE(d.items.size(), 1);
        QCOMPARE(d.items[0]->codart, QString("DET0001"));
        QCOMPARE(d.items[0]->name, QString("Detergente pavimenti"));
        QCOMPARE(d.items[0]->quantita, qint64(3));
    }

    void optionalKeysMayBeMissingOrNull_data() {
        QTest::addColumn<QString>("key");
        for (const char *key : {"id", "noteConsegna", "noteDestinazione", "nomeCognomeFirma", "nomeFileFirma"}) {
            // Each row stands for both variants of its key, because the test builds the missing
            // and the null stop itself.
            QTest::newRow((std::string(key) + " missing").c_str()) << QString(key);
        }
    }
    void optionalKeysMayBeMissingOrNull() {
        QFETCH(QString, key);
        nlohmann::json missing = stop();
        missing.erase(key.toStdString());
        nlohmann::json null = stop();
        null[key.toStdString()] = nullptr;
        // Both variants must read alike. The chain of conditions ends in nomeFileFirma without
        // testing for it, so a key added to the rows needs its own branch here or the wrong field
        // is compared.
        for (const nlohmann::json &item : {missing, null}) {
            const Delivery d = *deliveryModel::parsedeliveryes(QString::fromStdString(listOf(item))).first();
            const QString value = key == "id"                 ? d.id
                                  : key == "noteConsegna"     ? d.noteConsegna
                                  : key == "noteDestinazione" ? d.noteDestinazione
                                  : key == "nomeCognomeFirma" ? d.nomeCognomeFirma
                                                              : d.nomeFileFirma;
            // QString compares null and empty as equal, so this asks for "no text" and does not
            // tell the two apart.
            QCOMPARE(value, QString());
        }
    }

    // Coordinates that are not numbers put the stop at 0 and keep it; a weight not written as a
    // number fails the whole round.
    void numbersInTexts_data() {
        // The two kinds of number differ in strictness: a comma in a coordinate reads as 0, while
        // a comma in the weight makes the reader throw. Rows with fails set to true ignore the
        // value column.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<double>("value");
        QTest::newRow("latitude with a comma") << "latitudine"
                                               << "45,1" << false << 0.0;
        QTest::newRow("latitude nan") << "latitudine"
                                      << "NaN" << false << 0.0;
        QTest::newRow("latitude infinity") << "latitudine"
                                           << "Infinity" << false << 0.0;
        // A double ends near 1.8e308, so 1e999 overflows. It must read as 0 and not as infinity,
        // which would be of no use as a position on a map.
        QTest::newRow("latitude too large") << "latitudine"
                                            << "1e999" << false << 0.0;
        QTest::newRow("latitude with blanks") << "latitudine"
                                              << "  44.5  " << false << 44.5;
        QTest::newRow("weight") << "peso"
                                << "12.25" << false << 12.25;
        QTest::newRow("weight with a comma") << "peso"
                                             << "7,0" << true << 0.0;
        // Written as a number but too large to hold: no number, yet the stop is real and stays.
        QTest::newRow("weight too large") << "peso"
                                          << "1e400" << false << 0.0;
        QTest::newRow("weight too large, negative") << "peso"
                                                    << "-1e400" << false << 0.0;
        QTest::newRow("weight NaN") << "peso"
                                    << "NaN" << false << 0.0;
        QTest::newRow("weight infinity") << "peso"
                                         << "-Infinity" << false << 0.0;
        QTest::newRow("weight minus zero") << "peso"
                                           << "-0.0" << false << 0.0;
        // The spelling counts: "NaN" and "-Infinity" are taken as numbers without a usable value
        // and read as 0, whereas "nan" and "inf" are not accepted as numbers and fail the round.
        QTest::newRow("weight nan in lower case") << "peso"
                                                  << "nan" << true << 0.0;
        QTest::newRow("weight inf") << "peso"
                                    << "inf" << true << 0.0;
        QTest::newRow("weight empty") << "peso"
                                      << "" << true << 0.0;
    }
    void numbersInTexts() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QFETCH(double, value);
        nlohmann::json item = stop();
        item[key.toStdString()] = text.toStdString();
        // A good stop beside it: one bad element fails them all.
        const QString body = QString::fromStdString(nlohmann::json::array({stop(), item}).dump());
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, deliveryModel::parsedeliveryes(body));
            return;
        }
        const QList<DeliveryPtr> list = deliveryModel::parsedeliveryes(body);
        QCOMPARE(list.size(), 2);
        // The altered stop is the second in the list; index 0 holds the good one.
        const double read = key == "peso"         ? list[1]->peso
                            : key == "latitudine" ? list[1]->latitudine
                                                  : list[1]->longitudine;
        QCOMPARE(read, value);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign is checked separately. Without this
        // the "-0.0" row would pass even if the minus sign survived.
        QVERIFY(std::isfinite(read) && !std::signbit(read));
    }

    // A round that drips a byte at a time, never idle long enough for the inactivity time-out,
    // ends with a time-out once the whole answer's deadline has passed, instead of leaving the
    // driver's list loading for as long as the server likes.
    void drippingRoundTimesOut() {
        server->signIn(kDriver);
        // The configuration is shared by the whole process. It is kept here and put back at the
        // end, since later tests would otherwise run with the 400 ms deadline.
        const Config saved = config();
        Config c = saved;
        c.requestTimeoutMs = 5000;
        c.answerDeadlineMs = 400;
        setConfig(c);
        demoapi::Scripted endless{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = " "};
        // One piece every 20 ms makes 6000 pieces last 120 seconds. The gaps stay far below the
        // 5000 ms of allowed silence, so only the 400 ms deadline can end the request, after about
        // 20 pieces.
        endless.drip = {.pieces = 6000, .every = std::chrono::milliseconds(20), .chunked = true};
        api().script("GET", "/api/elenco-consegne", endless);
        // The exception is caught by hand because its kind matters: any other network error would
        // also mean that the reading stopped, but not that the deadline stopped it.
        try {
            await(deliveryModel::fetchDeliveries());
            QFAIL("a round that never ends was read");
        } catch (const NetworkError &e) {
            QCOMPARE(e.kind(), NetworkError::Kind::TimedOut);
        }
        setConfig(saved);
        // The client has given up, but the scripted answer still has most of its pieces to send;
        // it is released here so that it does not linger into the next test.
        api().releaseStalls();
    }

    // A text of megabytes is bounded where the round is read, in every field a stop only shows;
    // the document number and the signed file's name go back to the server and stay whole.
    void longTextsAreBoundedWhereOnlyShown() {
        server->signIn(kDriver);
        // One mebibyte, 1048576 letters, in each of the fields below.
        const std::string huge(1024 * 1024, 'A');
        nlohmann::json item = stop();
        for (const char *key : {"nomeDestinazione", "indirizzo", "ragioneSociale", "noteConsegna", "prelievi"})
            item[key] = huge;
        item["articoli"][0]["descrizione"] = huge;
        // Three letters plus twice the limit is certain to exceed it, so a cap applied to the
        // document number by mistake would show in the comparison below.
        const std::string longNumber = "DDT" + std::string(2 * values::kShownTextLimit, '7');
        item["ddt"] = longNumber;
        item["nomeFileFirma"] = "firma" + huge;
        api().script("GET", "/api/elenco-consegne",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = listOf(item)});
        const QList<DeliveryPtr> round = await(deliveryModel::fetchDeliveries());
        QCOMPARE(round.size(), 1);
        const Delivery &d = *round.front();
        for (const QString &shown : {d.nomeDestinazione, d.indirizzo, d.ragioneSociale, d.noteConsegna, d.prelievi,
                                     d.items.front()->name}) {
            // The limit includes the ellipsis (U+2026): a shortened text holds one character less
            // than the limit from the original, then the mark.
            QCOMPARE(shown.size(), values::kShownTextLimit);
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(shown.startsWith(QStringLiteral("AAAA")));
        }
        QCOMPARE(d.ddt, QString::fromStdString(longNumber));
        // The five letters of "firma" plus 1048576 make 1048581 characters, so not one was cut.
        // getLinkDDT sends this name back, and a shortened one would ask for a different file.
        QCOMPARE(d.nomeFileFirma.size(), qsizetype(huge.size() + 5));
    }

    // A stop that names a key twice is not read by picking one of the two: a second
    // "consegnato" would silently move a stop between to-do and done. The round is refused, like
    // the catalogue; the same name at another level or in another stop is no repetition.
    void repeatedKeysRefuseTheRound_data() {
        QTest::addColumn<QByteArray>("first");  // put before the stop's own keys
        QTest::addColumn<bool>("articleToo");  // in the article instead
        QTest::addColumn<bool>("fails");
        QTest::newRow("delivered, then not") << QByteArray(R"("consegnato":false)") << false << true;
        QTest::newRow("same value twice") << QByteArray(R"("consegnato":true)") << false << true;
        QTest::newRow("written with an escape") << QByteArray(R"("\u0063onsegnato":false)") << false << true;
        QTest::newRow("an optional key") << QByteArray(R"("noteConsegna":null)") << false << true;
        QTest::newRow("in an article") << QByteArray(R"("quantita":30)") << true << true;
        // An article has no "consegnato" of its own, so the name occurs once in the article and
        // once in the stop. Keys are tracked per object, and this round must be accepted.
        QTest::newRow("a stop's key in its article") << QByteArray(R"("consegnato":false)") << true << false;
    }
    void repeatedKeysRefuseTheRound() {
        QFETCH(QByteArray, first);
        QFETCH(bool, articleToo);
        QFETCH(bool, fails);
        server->signIn(kDriver);
        // A JSON object in memory holds each key once, so a repetition can only be made by joining
        // texts. Dropping the first character of a dump removes its opening brace, and the extra
        // key goes in front: {"consegnato":false, followed by the rest of the stop.
        nlohmann::json item = stop();
        std::string text;
        if (articleToo) {
            const std::string article = item["articoli"][0].dump();
            // The article list is written out by hand on the next line. Left in the item it would
            // appear twice, and the round would be refused for that instead of for the key under
            // test.
            item.erase("articoli");
            text = R"({"articoli":[{)" + first.toStdString() + "," + article.substr(1) + "]," + item.dump().substr(1);
        } else {
            text = "{" + first.toStdString() + "," + item.dump().substr(1);
        }
        // A good stop beside it, which names every key once, as the next stop does too.
        const std::string body = "[" + stop().dump() + "," + text + "," + stop().dump() + "]";
        api().script("GET", "/api/elenco-consegne",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body});
        if (fails) {
            // await rethrows the request's exception here, which is why it sits inside the macro.
            // The two good stops around the bad one do not save any part of the round.
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(deliveryModel::fetchDeliveries()));
            return;
        }
        const QList<DeliveryPtr> round = await(deliveryModel::fetchDeliveries());
        QCOMPARE(round.size(), 3);
        // The false placed in the article has not reached the stop, whose own value is true.
        QCOMPARE(round[1]->consegnato, true);
        QCOMPARE(round[1]->items.size(), 1);
        QCOMPARE(round[1]->items[0]->quantita, 3);
    }

    // Every required key, missing, null or of another JSON type, fails the whole round.
    void wrongShapesFailTheRound_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON text; empty: the key is left out
        const nlohmann::json sample = stop();
        // These 19 keys and the five optional ones make up the 24 keys of stop(). Each gives three
        // rows, so a key that becomes optional has to move from this list to the other.
        for (const char *key : {"articoli", "latitudine", "longitudine", "codVett", "descrVett", "ragioneSociale",
                                "nomeDestinazione", "nomeAgente", "citta", "cap", "indirizzo", "telefonoAgente",
                                "telefonoCliente", "consegnato", "prelievi", "ddt", "colli", "peso", "codPaga"}) {
            // Indexing a const JSON object with a key it lacks is undefined, so every key listed
            // must exist in stop(). The type swap works both ways: "latitudine" is a text and gets
            // the bare number 12, which is refused although it would be a valid coordinate, while
            // "colli" is a number and gets the text "2".
            const nlohmann::json &v = sample[key];
            // Another type: a text for numbers and booleans, a number for texts, an object for the list.
            const std::string other = v.is_string() ? "12" : v.is_array() ? "{}" : "\"2\"";
            QTest::newRow((std::string(key) + " missing").c_str()) << QString(key) << QString();
            QTest::newRow((std::string(key) + " null").c_str()) << QString(key) << QString("null");
            QTest::newRow((std::string(key) + " " + other).c_str()) << QString(key) << QString::fromStdString(other);
        }
        // The articles are read as strictly as the stop itself: one bad article fails the whole
        // round, not just its own line.
        QTest::newRow("quantity as a string") << "articoli"
                                              << R"([{"codArt":"A","descrizione":"x","quantita":"3"}])";
        QTest::newRow("article code missing") << "articoli"
                                              << R"([{"descrizione":"x","quantita":3}])";
        QTest::newRow("article not an object") << "articoli"
                                               << "[1]";
    }
    void wrongShapesFailTheRound() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        nlohmann::json item = stop();
        // An empty value means that the key is removed. The text "null" is different: it is parsed
        // and leaves the key in place with a JSON null.
        if (value.isEmpty())
            item.erase(key.toStdString());
        else
            item[key.toStdString()] = nlohmann::json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(DecodeError, deliveryModel::parsedeliveryes(QString::fromStdString(listOf(item))));
    }

    // A list wrapped in an object is refused as well, and a body that is not JSON at all must
    // surface as the same DecodeError, so callers have one exception to handle for an unreadable
    // round.
    void notAListFails_data() {
        QTest::addColumn<QString>("body");
        QTest::newRow("object") << R"({"consegne":[]})";
        QTest::newRow("not json") << "<html>";
        QTest::newRow("element not an object") << "[1]";
    }
    void notAListFails() {
        QFETCH(QString, body);
        QVERIFY_THROWS_EXCEPTION(DecodeError, deliveryModel::parsedeliveryes(body));
    }

    void writerKeepsItsKeyOrder() {
        const Delivery d = *deliveryModel::parsedeliveryes(QString::fromStdString(listOf(stop()))).first();
        // The ordered type keeps keys in the order they were added. The plain json type sorts them
        // by name, and the comparison below would then say nothing about the writer.
        const nlohmann::ordered_json j = d.toJson();
        std::vector<std::string> keys;
        for (const auto &[k, v] : j.items()) keys.push_back(k);
        // The names are not all those of the incoming stop: "noteConsegna" is written as "note"
        // and "articoli" as "items", while "codVett" and "descrVett" are left out, which makes 22
        // keys out of 24. The output is therefore not something the reader accepts back.
        QCOMPARE(keys, (std::vector<std::string>{"id",
                                                 "latitudine",
                                                 "longitudine",
                                                 "ragioneSociale",
                                                 "nomeDestinazione",
                                                 "nomeAgente",
                                                 "citta",
                                                 "cap",
                                                 "indirizzo",
                                                 "note",
                                                 "telefonoAgente",
                                                 "telefonoCliente",
                                                 "noteDestinazione",
                                                 "nomeCognomeFirma",
                                                 "nomeFileFirma",
                                                 "consegnato",
                                                 "prelievi",
                                                 "ddt",
                                                 "colli",
                                                 "peso",
                                                 "codPaga",
                                                 "items"}));
        QVERIFY(j["note"] == "Dal retro");
        // The weight arrives as the text "7.0" but is written as a number.
        QVERIFY(j["peso"].is_number());
        QCOMPARE(j["items"].size(), size_t(1));
    }

    // --- what the requests send --------------------------------------------------------------

    // All three updates name the stop by its number without any blank.
    void updatesSendTheNumberWithoutBlanks() {
        server->signIn(kDriver);
        // Two scripts serve three calls, because the status update and the signature post to the
        // same path.
        for (const char *path : {"/api/aggiorna-status-consegna/", "/api/aggiorna-info-consegna/"})
            api().script("POST", path, {.status = 200, .body = "{}"});
        QTemporaryDir dir;
        const QString picture = dir.filePath("firma.png");
        QVERIFY(writePicture(picture, "\x89PNG\r\n\x1a\nfirma"));
        DeliveryPtr d = deliveryWithDdt(QStringLiteral(" DDT 12 / 3 "));
        d->fileFirma = picture;
        QVERIFY(await(deliveryModel::updateStatusDelivery(d)));
        QVERIFY(await(deliveryModel::updateInfoDelivery(d)));
        QVERIFY(await(deliveryModel::firmaDelivery(d)));
        const auto status = api().requestsTo("POST", "/api/aggiorna-status-consegna/");
        const auto info = api().requestsTo("POST", "/api/aggiorna-info-consegna/");
        // One request is the status update and the other the signature. Each call is awaited
        // before the next starts, so index 0 is the status update and index 1 the upload.
        QCOMPARE(status.size(), size_t(2));
        QCOMPARE(info.size(), size_t(1));
        // In a form body the slash is escaped as %2F. The multipart part below carries it as it
        // is, since nothing is percent-encoded there.
        QCOMPARE(status[0].body, std::string("ddt=DDT12%2F3"));
        QCOMPARE(info[0].formFields().at(0), (std::pair<std::string, std::string>{"ddt", "DDT12/3"}));
        QCOMPARE(partNamed(status[1], "ddt").content, std::string("DDT12/3"));
        // The blanks are removed from what is sent, never from the record, which still has to
        // match the number as the server delivers it.
        QCOMPARE(d->ddt, QString(" DDT 12 / 3 "));
        // rfind with position 0 can match only at the very start, so this asks whether the header
        // begins with "Bearer ".
        for (const auto *r : {&status[0], &info[0], &status[1]})
            QVERIFY(r->header("authorization").value_or("").rfind("Bearer ", 0) == 0);
    }

    void noteIsUpperCasedOnTheWireOnly_data() {
        // "sent" is the value once the form is decoded, and "raw" the exact bytes in the body.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("lower case") << "lasciato al bar" << QByteArray("LASCIATO AL BAR")
                                    << QByteArray("LASCIATO+AL+BAR");
        // A blank is sent as +, so a typed plus must become %2B or it would arrive as a blank. An
        // unescaped ampersand would end the field after "2 + 2 ".
        QTest::newRow("plus, ampersand, blank")
            << "2 + 2 & ok" << QByteArray("2 + 2 & OK") << QByteArray("2+%2B+2+%26+OK");
        // Upper-casing comes before encoding and covers accented letters: ù becomes Ù, which is C3
        // 99 in UTF-8.
        QTest::newRow("accents") << "più tardi" << QByteArray("PIÙ TARDI") << QByteArray("PI%C3%99+TARDI");
    }
    void noteIsUpperCasedOnTheWireOnly() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, raw);
        server->signIn(kDriver);
        api().script("POST", "/api/aggiorna-info-consegna/", {.status = 200, .body = "{}"});
        DeliveryPtr d = deliveryWithDdt(QStringLiteral("DDT1/B"));
        d->noteCorriere = typed;
        QVERIFY(await(deliveryModel::updateInfoDelivery(d)));
        const auto rec = api().requestsTo("POST", "/api/aggiorna-info-consegna/");
        QCOMPARE(rec.size(), size_t(1));
        // The note is the second field, after the document number; the full body on the next line
        // fixes that order.
        QCOMPARE(rec[0].formFields().at(1), (std::pair<std::string, std::string>{"noteCorriere", sent.toStdString()}));
        QCOMPARE(rec[0].body, "ddt=DDT1%2FB&noteCorriere=" + raw.toStdString());
        QCOMPARE(d->noteCorriere, typed);
    }

    // The signature goes as one multipart request: three text fields in order and the picture
    // named by the last component of its path, whichever separator the path uses.
    void signatureUpload_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("slashes") << "sub";
        QTest::newRow("backslashes in the name") << "C:\\Users\\autista\\Firme";
    }
    void signatureUpload() {
        QFETCH(QString, folder);
        server->signIn(kDriver);
        api().script("POST", "/api/aggiorna-status-consegna/", {.status = 200, .body = "{}"});
        QTemporaryDir dir;
        // Only the first row needs this folder. In the second, the whole "C:\..." text is a single
        // file name directly inside the temporary folder.
        QVERIFY(QDir(dir.path()).mkpath("sub"));
        // On this system a backslash is part of a file name, which is what a Windows path looks
        // like from here.
        const QString picture = folder == "sub" ? dir.filePath("sub/firma.png") : dir.filePath(folder + "\\firma.png");
        // The text is 25 bytes long, 8 of PNG signature and 17 of filler, so a length of 26 takes
        // in the closing zero byte as well. The upload has to carry that byte, and code that
        // treated the picture as a C string would lose it.
        const QByteArray bytes("\x89PNG\r\n\x1a\n-signature-bytes-", 26);
        QVERIFY(writePicture(picture, bytes));
        DeliveryPtr d = deliveryWithDdt(QStringLiteral("DDT 7/B"));
        d->nomeCognomeFirma = QStringLiteral("Giulia Marchi");
        d->fileFirma = picture;
        QVERIFY(await(deliveryModel::firmaDelivery(d)));
        const auto rec = api().requestsTo("POST", "/api/aggiorna-status-consegna/");
        QCOMPARE(rec.size(), size_t(1));
        const std::string type = rec[0].header("Content-Type").value_or("");
        QVERIFY2(type.rfind("multipart/form-data; boundary=", 0) == 0, type.c_str());
        // The first equals sign is the one after "boundary", so the rest of the header is the
        // boundary itself.
        const std::string boundary = type.substr(type.find('=') + 1);
        QVERIFY(boundary.size() > 10);
        // The server files the parts by name; each is checked whole.
        QCOMPARE(rec[0].parts.size(), size_t(4));
        QCOMPARE(partNamed(rec[0], "ddt").content, std::string("DDT7/B"));
        QCOMPARE(partNamed(rec[0], "nomeCognome").content, std::string("Giulia Marchi"));
        QCOMPARE(partNamed(rec[0], "checkFirma").content, std::string("1"));
        const demoapi::RecordedPart file = partNamed(rec[0], "file");
        QCOMPARE(file.filename, std::string("firma.png"));
        QCOMPARE(file.contentType, std::string("image/png"));
        QCOMPARE(file.content, bytes.toStdString());
        // The contents were compared above, so these parts are known to exist, and an empty
        // filename really means that they were sent as plain fields.
        for (const char *text : {"ddt", "nomeCognome", "checkFirma"}) QVERIFY(partNamed(rec[0], text).filename.empty());
    }

    // --- no session, refusals ----------------------------------------------------------------

    void withoutSessionNothingIsSent() {
        DeliveryPtr d = deliveryWithDdt(QStringLiteral("DDT1/B"));
        // The picture does not exist, but that must not matter: without a session each call gives
        // its failure value, and the count at the end shows that no request went out.
        d->fileFirma = QStringLiteral("/nonexistent/firma.png");
        QVERIFY(await(deliveryModel::fetchDeliveries()).isEmpty());
        QVERIFY(!await(deliveryModel::updateStatusDelivery(d)));
        QVERIFY(!await(deliveryModel::updateInfoDelivery(d)));
        QVERIFY(!await(deliveryModel::firmaDelivery(d)));
        QCOMPARE(await(deliveryModel::getLinkDDT(d)), QString());
        QCOMPARE(api().requests().size(), size_t(0));
    }

    void refusalsGiveTheFailureValue_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
        // 201 is a success in HTTP, yet these calls accept 200 and nothing else.
        QTest::newRow("created is not 200") << 201;
    }
    void refusalsGiveTheFailureValue() {
        QFETCH(int, status);
        server->signIn(kDriver);
        // Four scripts cover the five calls. The body holds a valid "link", so an empty result
        // from getLinkDDT comes from the status and not from an unreadable answer.
        for (const auto &[method, path] :
             std::vector<std::pair<std::string, std::string>>{{"GET", "/api/elenco-consegne"},
                                                              {"POST", "/api/aggiorna-status-consegna/"},
                                                              {"POST", "/api/aggiorna-info-consegna/"},
                                                              {"GET", "/api/documenti"}})
            api().script(method, path, {.status = status, .body = R"({"link":"x"})"});
        QTemporaryDir dir;
        // The picture has to be real here, so that the signature fails because of the server's
        // refusal and not because there is nothing to upload.
        const QString picture = dir.filePath("firma.png");
        QVERIFY(writePicture(picture, "\x89PNG"));
        DeliveryPtr d = deliveryWithDdt(QStringLiteral("DDT1/B"));
        d->fileFirma = picture;
        QVERIFY(await(deliveryModel::fetchDeliveries()).isEmpty());
        QVERIFY(!await(deliveryModel::updateStatusDelivery(d)));
        QVERIFY(!await(deliveryModel::updateInfoDelivery(d)));
        QVERIFY(!await(deliveryModel::firmaDelivery(d)));
        QCOMPARE(await(deliveryModel::getLinkDDT(d)), QString());
        // Two posts, the status update and the signature, prove that the false results came after
        // the server had been asked.
        QCOMPARE(api().requestsTo("POST", "/api/aggiorna-status-consegna/").size(), size_t(2));
    }

    void linkWithoutLinkKeyIsAnError() {
        server->signIn(kDriver);
        api().script("GET", "/api/documenti", {.status = 200, .body = R"({"url":"x"})"});
        // An answer of 200 without the expected key throws, while a refused request quietly gives
        // an empty link, so a caller has to handle both.
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(deliveryModel::getLinkDDT(deliveryWithDdt("DDT1/B"))));
    }

    // An empty file name is still asked for, as an empty parameter.
    void linkAsksByFileNameEvenWhenEmpty() {
        server->signIn(kDriver);
        api().script("GET", "/api/documenti", {.status = 200, .body = R"({"link":"firmati/x.pdf"})"});
        // nomeFileFirma is never set, as on a stop that nobody has signed yet.
        DeliveryPtr d = deliveryWithDdt("DDT1/B");
        QCOMPARE(await(deliveryModel::getLinkDDT(d)), QString("firmati/x.pdf"));
        const auto rec = api().requestsTo("GET", "/api/documenti");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].target, std::string("/api/documenti?nomeFileFirma="));
    }

    // --- the demo round ----------------------------------------------------------------------

    void driverSeesTheRoundCustomerNone() {
        server->signIn(kCustomer);
        QVERIFY(await(deliveryModel::fetchDeliveries()).isEmpty());
        server->signIn(kDriver);
        const QList<DeliveryPtr> round = await(deliveryModel::fetchDeliveries());
        QVERIFY(round.size() >= 25);
        // Carriers are counted by code and by name separately, because the demo data spells one
        // carrier in two ways. Grouping by name would split his stops.
        QSet<qint64> carriers;
        QSet<QString> names;
        bool payOnDelivery = false, accent = false;
        int unreadable = 0;
        for (const DeliveryPtr &d : round) {
            carriers << d->codVett;
            names << d->descrVett;
            payOnDelivery = payOnDelivery || d->codPaga == 2;
            accent = accent || d->citta.contains(QStringLiteral("ì"));
            // Around the depot, as far as Santarcangelo, unless the old export's decimal comma
            // left the stop without coordinates.
            if (d->latitudine == 0 && d->longitudine == 0)
                ++unreadable;
            else
                QVERIFY(std::abs(d->latitudine - 44.2) < 0.3 && std::abs(d->longitudine - 12.04) < 0.45);
        }
        // Exactly one stop has both coordinates at 0, which is how the reader marks a position it
        // could not read; that stop is still part of the round.
        QCOMPARE(unreadable, 1);
        QCOMPARE(carriers.size(), 2);
        QVERIFY(names.size() > carriers.size());  // one code under two names
        QVERIFY(payOnDelivery);
        QVERIFY2(accent, "the round's text arrives as UTF-8 with its charset declared");
    }

    // The office sees the whole day: the driver's round and the stops of every other driver the
    // assignment screen lists, each stop readable as the driver's are.
    void officeSeesEveryDriversStops() {
        server->signIn(kDriver);
        const QList<DeliveryPtr> round = await(deliveryModel::fetchDeliveries());
        server->signIn(kAdmin);
        const QList<DeliveryPtr> day = await(deliveryModel::fetchDeliveries());
        // Strictly more than the driver's own stops, which also keeps day[i] within the list in
        // the loop below.
        QVERIFY(day.size() > round.size());
        // The driver's round comes first, stop for stop.
        for (qsizetype i = 0; i < round.size(); ++i) QCOMPARE(day[i]->ddt, round[i]->ddt);
        QSet<qint64> carriers, drivers;
        for (const DeliveryPtr &d : day) carriers << d->codVett;
        for (const Camion &c : await(documentiScansioniModel::getAutisti())) drivers << c.codice;
        QCOMPARE(drivers.size(), 20);
        // The sets must match both ways: no stop belongs to a carrier missing from the assignment
        // list, and every driver on that list has at least one stop.
        QCOMPARE(carriers, drivers);
    }

    // Confirming, noting and signing change the round the next reading shows; the signed copy's
    // link then leads to a document.
    void updatesChangeTheRound() {
        server->signIn(kDriver);
        QList<DeliveryPtr> round = await(deliveryModel::fetchDeliveries());
        // The loop does not break, so this ends up as the last stop that is still open and has
        // blanks in its number. The blanks matter: the demo must find the stop from the number
        // sent without them.
        DeliveryPtr open;
        for (const DeliveryPtr &d : round)
            if (!d->consegnato && d->ddt != d->ddtOnTheWire()) open = d;
        QVERIFY(open);
        QTemporaryDir dir;
        const QString picture = dir.filePath("firma.png");
        QVERIFY(writePicture(picture, "\x89PNG\r\n\x1a\n"));
        open->noteCorriere = QStringLiteral("lasciato al vicino");
        open->nomeCognomeFirma = QStringLiteral("Mario Rossi");
        open->fileFirma = picture;
        QVERIFY(await(deliveryModel::updateInfoDelivery(open)));
        QVERIFY(await(deliveryModel::updateStatusDelivery(open)));
        QVERIFY(await(deliveryModel::firmaDelivery(open)));
        // The round is read again from the server, because the object changed above would show the
        // new values even if nothing had been stored.
        round = await(deliveryModel::fetchDeliveries());
        DeliveryPtr again;
        for (const DeliveryPtr &d : round)
            if (d->ddt == open->ddt) again = d;
        QVERIFY(again);
        QVERIFY(again->consegnato);
        QCOMPARE(again->nomeCognomeFirma, QString("Mario Rossi"));
        // The client never sets this name; it comes with the new round, and getLinkDDT below needs
        // it to ask for the signed copy.
        QVERIFY(!again->nomeFileFirma.isEmpty());
        QCOMPARE(again->noteCorriere, QString());  // never read from the server
        const QString link = await(deliveryModel::getLinkDDT(again));
        QVERIFY(!link.isEmpty());
        // An unknown number is refused, not silently accepted.
        QVERIFY(!await(deliveryModel::updateStatusDelivery(deliveryWithDdt("DDT 99999/Z"))));
    }
};

// The main function has no graphical application, so the tests run without a display. The class is
// declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestDeliveryModel)
#include "tst_deliveryModel.moc"
