// The customer record: the own record, the registry, and the stored choice.
#include "Models/anagraModel.h"
#include "Models/userModel.h"
#include "testsupport.h"

#include <QDateTime>

using testsupport::await;

namespace {

// One customer as the server writes it, with null in several optional places. The failure rows
// edit this text by search and replace, so spelling and spacing matter: if a piece such as
// "codpaga":3, were written differently, the replacement would find nothing and the row would test
// a valid record.
const char *kRecord = R"({"conto":1001,"descrizione":"Bar Centrale Srl","email":null,"indirizzo":"Via Emilia 12",
 "citta":"Forlì","cap":"47121","piva":"01234567890","telefono":"0543 123456","codpaga":3,"descpaga":null,
 "tipobf":1,"nome_agente":"Marco Bianchi","email_agente":"m.bianchi@fieldora.demo","nome_destinazione":"Magazzino",
 "indirizzo_destinazione":null,"destinazioni":[{"coddest":7,"nomedest":"Sede","inddest":null,"locdest":"Cesena",
 "capdest":"47521","telefono":null,"email":"sede@example.it"}]})";

}  // namespace

// The tests cover three ways into the record: fetched from the demo server or from an answer
// scripted on it, parsed directly from bytes or text, and read back from the store. init() resets
// the server before each test and each row, and the tests that expect exactly one recorded request
// count on that.
class TestAnagraModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    demoapi::DemoApi &api() { return server->api(); }

    void signInAs(const std::string &email) { server->signIn(email); }

private slots:
    void initTestCase() { server = std::make_unique<testsupport::DemoServer>(); }
    void init() { server->reset(); }
    // Destroys the server through the pointer's own reset(), unlike the call in init(), which is
    // the server's method.
    void cleanupTestCase() { server.reset(); }

    // The customer's own record is asked for without a query; the registry uses the same path with
    // type=all. One fetch must make exactly one request.
    void ownRecord() {
        signInAs("cliente@fieldora.demo");
        const Anagra a = await(anagraModel::fetchAnagra());
        QCOMPARE(a.conto, 1001);
        QVERIFY(!a.ragSoc.isEmpty());
        const auto rec = api().requestsTo("GET", "/app/anagrafica");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].target, std::string("/app/anagrafica"));
        // The client sends this odd text as the value of its content type, and it is compared
        // literally, quotes and semicolon included. A missing header becomes an empty string and
        // fails the comparison.
        QCOMPARE(rec[0].header("content-type").value_or(""),
                 std::string("'Accept': 'application/json; charset=UTF-8';"));
    }

    // Reads a record in the server's own field names: null texts become empty strings, and the
    // accent survives because the answer declares UTF-8.
    void ownRecordServerForm() {
        signInAs("cliente@fieldora.demo");
        // The own record comes as a list holding one object, hence the brackets around it.
        api().script("GET", "/app/anagrafica",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                      .body = std::string("[") + kRecord + "]"});
        const Anagra a = await(anagraModel::fetchAnagra());
        QCOMPARE(a.citta, QString::fromUtf8("Forlì"));
        QCOMPARE(a.email, QString());
        QCOMPARE(a.descPaga, QString());
        QCOMPARE(a.nomeDestinazione, QString("Magazzino"));
        QCOMPARE(a.destinazioni.size(), 1);
        // The server's names for a destination are not those of the stored form: coddest here is
        // codice_destinazione there, and nomedest is descrizione.
        QCOMPARE(a.destinazioni[0].codiceDestinazione, 7);
        QCOMPARE(a.destinazioni[0].descrizione, QString("Sede"));
        QCOMPARE(a.destinazioni[0].indirizzo, QString());
        QCOMPARE(a.destinazioni[0].citta, QString("Cesena"));
        // The server's destination carries no account number, which reads as 0 and not as an
        // error.
        QCOMPARE(a.destinazioni[0].contoDestinazione, 0);
    }

    // Without a declared charset the text is read as Latin-1. The two UTF-8 bytes of the accented
    // letter, C3 AC, become two characters, so the expected city has six characters and not five.
    void ownRecordIsReadAsLatin1WithoutCharset() {
        signInAs("cliente@fieldora.demo");
        api().script("GET", "/app/anagrafica",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = std::string("[") + kRecord + "]"});
        QCOMPARE(await(anagraModel::fetchAnagra()).citta, QString::fromLatin1(QByteArray("Forlì")));
    }

    // The status decides first. An answer of 403 or 500 gives the empty record without its body
    // being parsed, which is why a body of "oops" is no error there. With 200, a body of the wrong
    // shape must throw.
    void ownRecordFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("error");
        QTest::newRow("refused") << 403 << QByteArray("[]") << false;
        QTest::newRow("server error") << 500 << QByteArray("oops") << false;
        QTest::newRow("empty list") << 200 << QByteArray("[]") << true;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << true;
        QTest::newRow("object, not list") << 200 << QByteArray(kRecord) << true;
        QTest::newRow("first element not object") << 200 << QByteArray("[1]") << true;
        QTest::newRow("conto as text")
            << 200 << QByteArray("[" + QByteArray(kRecord).replace("\"conto\":1001", "\"conto\":\"1001\"") + "]")
            << true;
        QTest::newRow("codpaga missing") << 200
                                         << QByteArray("[" + QByteArray(kRecord).replace("\"codpaga\":3,", "") + "]")
                                         << true;
        // The agent's name may not be null, although the email and the payment description in the
        // same record may.
        QTest::newRow("agent null") << 200
                                    << QByteArray("[" + QByteArray(kRecord).replace("\"Marco Bianchi\"", "null") + "]")
                                    << true;
        // Two replacements wrap the list in an object, one at its opening and one at its closing
        // bracket. The text stays valid JSON, so the refusal is about the type and not the syntax.
        QTest::newRow("destinations not a list")
            << 200
            << QByteArray("[" +
                          QByteArray(kRecord)
                              .replace("\"destinazioni\":[", "\"destinazioni\":{\"x\":[")
                              .replace("}]}", "}]}}") +
                          "]")
            << true;
    }
    void ownRecordFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, error);
        signInAs("cliente@fieldora.demo");
        api().script("GET", "/app/anagrafica", {.status = status, .body = body.toStdString()});
        if (error) {
            // Passes only for DecodeError or a type derived from it; another exception, or none,
            // fails the test.
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(anagraModel::fetchAnagra()));
        } else {
            QCOMPARE(await(anagraModel::fetchAnagra()), Anagra{});
        }
    }

    void registry() {
        signInAs("admin@fieldora.demo");
        const QList<Anagra> all = await(anagraModel::fetchAnagraAll());
        QVERIFY(all.size() >= 100);
        const auto rec = api().requestsTo("GET", "/app/anagrafica");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].target, std::string("/app/anagrafica?type=all"));
        QCOMPARE(rec[0].header("content-type").value_or(""),
                 std::string("'Accept': 'application/json; charset=UTF-8';"));
        // The registry declares no charset; accented names must still come through intact.
        bool accented = false;
        // Looks for the accented letters as single characters, U+00E8 and U+00EC. Read as Latin-1,
        // each would be two other characters and neither would be found.
        for (const Anagra &a : all)
            accented = accented || a.ragSoc.contains(QChar(0xE8)) || a.citta.contains(QChar(0xEC));
        QVERIFY(accented);
    }

    void registryFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("error");
        QTest::newRow("server error") << 500 << QByteArray("[]") << false;
        // The second element has an account number and nothing else. The good record before it is
        // not handed over either: the caller gets the whole list or an error.
        QTest::newRow("bad element fails the whole list")
            << 200 << QByteArray("[" + QByteArray(kRecord) + ",{\"conto\":2}]") << true;
        // The byte E8 is an accented letter in Latin-1, but in UTF-8 it opens a three-byte
        // sequence, and a quote follows it here. The answer is refused, not patched with a
        // replacement character.
        QTest::newRow("malformed utf-8") << 200 << QByteArray("[{\"descrizione\":\"Caff\xe8\"}]") << true;
        QTest::newRow("truncated") << 200 << QByteArray("[" + QByteArray(kRecord)) << true;
        // A hundred thousand open brackets must end in a DecodeError and not exhaust the stack of
        // a parser that recurses.
        QTest::newRow("deeply nested") << 200 << QByteArray(100000, '[') << true;
    }
    void registryFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, error);
        signInAs("admin@fieldora.demo");
        api().script("GET", "/app/anagrafica", {.status = status, .body = body.toStdString()});
        if (error) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(anagraModel::fetchAnagraAll()));
        } else {
            QVERIFY(await(anagraModel::fetchAnagraAll()).isEmpty());
        }
    }

    // The registry's reader on the answer's bytes: what it accepts as the server may write it,
    // and what it refuses.
    void registryReader_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("records");  // -1: refused
        QTest::addColumn<QString>("firstName");
        // The record is const and replace() edits in place, so the rows work on copies of it.
        const QByteArray record(kRecord);
        QTest::newRow("one record") << "[" + record + "]" << 1 << QString("Bar Centrale Srl");
        QTest::newRow("empty list") << QByteArray("[]") << 0 << QString();
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[" + record + "]" << 1 << QString("Bar Centrale Srl");
        // The doubled backslash leaves the escape in the JSON text, so it is the parser that turns
        // it into the letter.
        QTest::newRow("escaped accent")
            << "[" + QByteArray(record).replace("Bar Centrale Srl", "Caff\\u00e8 Centrale") + "]" << 1
            << QString::fromUtf8("Caffè Centrale");
        // Cuts the record just before the key, keeping the comma, then writes the key again with
        // null and closes both the object and the list. Null counts as no destinations.
        QTest::newRow("destinations null")
            << "[" + QByteArray(record).left(record.indexOf("\"destinazioni\"")) + "\"destinazioni\":null}]" << 1
            << QString("Bar Centrale Srl");
        QTest::newRow("destination not an object")
            << "[" + QByteArray(record).left(record.indexOf("\"destinazioni\"")) + "\"destinazioni\":[1]}]" << -1 << QString();
        // This number is 2 to the power 63, one more than a signed 64-bit integer can hold. It
        // must be refused and not wrap to a negative account.
        QTest::newRow("account above 64 bits")
            << "[" + QByteArray(record).replace("\"conto\":1001", "\"conto\":9223372036854775808") + "]" << -1 << QString();
        // Equal to 1001 in value, but JSON text with a decimal point parses as a floating-point
        // number, and an account must be an integer.
        QTest::newRow("account as a decimal")
            << "[" + QByteArray(record).replace("\"conto\":1001", "\"conto\":1001.0") + "]" << -1 << QString();
        QTest::newRow("name not text")
            << "[" + QByteArray(record).replace("\"Bar Centrale Srl\"", "7") + "]" << -1 << QString();
        QTest::newRow("object, not list") << record << -1 << QString();
        QTest::newRow("two texts") << QByteArray("[] []") << -1 << QString();
        // The bytes ED A0 80 would encode U+D800, half of a surrogate pair, which UTF-8 does not
        // allow on its own.
        QTest::newRow("lone surrogate in UTF-8") << QByteArray("[{\"descrizione\":\"\xED\xA0\x80\"}]") << -1 << QString();
    }
    // Calls the parser directly, without a request, so only the reading of the bytes is tested.
    void registryReader() {
        QFETCH(QByteArray, body);
        QFETCH(int, records);
        QFETCH(QString, firstName);
        if (records < 0) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, anagraModel::parseAnagraAll(body));
            return;
        }
        const QList<Anagra> all = anagraModel::parseAnagraAll(body);
        QCOMPARE(all.size(), records);
        if (records > 0) {
            QCOMPARE(all.front().ragSoc, firstName);
            QCOMPARE(all.front().conto, 1001);
        }
    }

    // A record that repeats a key is refused alike as the own record and as a registry entry:
    // an account number picked from two is no customer's.
    void repeatedKeyReadsAlike() {
        const QByteArray body = R"([{"conto":1,"conto":2,"descrizione":"a","codpaga":0,"tipobf":0,)"
                                R"("nome_agente":"","email_agente":""}])";
        QVERIFY_THROWS_EXCEPTION(DecodeError, anagraModel::parseAnagraAll(body));
        QVERIFY_THROWS_EXCEPTION(DecodeError, anagraModel::parseAnagra(QString::fromUtf8(body)));
        // An empty list is an error for the own record, which needs a first element. The
        // registry's reader takes the same text as zero customers.
        QVERIFY_THROWS_EXCEPTION(DecodeError, anagraModel::parseAnagra("[]"));
    }

    void registryIsForAdministratorsOnly() {
        signInAs("cliente@fieldora.demo");
        // The caller gets an empty list here and no exception.
        QVERIFY(await(anagraModel::fetchAnagraAll()).isEmpty());
    }

    // Goes from the server's form through the store and back. The reader of the stored form is a
    // different one, with the stored field names.
    void storedRoundTrip() {
        const Anagra fromServer = Anagra::fromJson(nlohmann::json::parse(kRecord));
        QVERIFY(await(anagraModel::saveAnagraPrefs(fromServer)));
        const QString stored = server->memory().peek(StoreKey::Anagra).value_or("");
        // The null email was already turned into an empty string on reading, so the store holds ""
        // and never null for it.
        QVERIFY(stored.startsWith(R"({"conto":1001,"descrizione":"Bar Centrale Srl","email":"","indirizzo":)"));
        QVERIFY(stored.contains(
            R"("destinazioni":[{"codice_destinazione":7,"conto_destinazione":0,"descrizione":"Sede",)"));
        const Anagra back = await(anagraModel::fetchAnagraFromPref());
        Anagra expected = fromServer;
        // The comparison covers the whole record, so the one field that is not stored has to be
        // cleared in the expected copy first.
        expected.nomeDestinazione.clear();  // not part of the stored form
        QCOMPARE(back, expected);
    }

    // Compares the written text and not the parsed values, so a renamed, added or reordered key
    // fails here even if the record would still read back.
    void storedKeyOrder() {
        QCOMPARE(
            QString::fromStdString(Anagra{}.toJson().dump()),
            QString(
                R"({"conto":0,"descrizione":"","email":"","indirizzo":"","citta":"","cap":"","telefono":"",)"
                R"("codpaga":0,"piva":"","descpaga":"","tipobf":0,"nome_agente":"","email_agente":"","destinazioni":[]})"));
        Destination d;
        d.note = "citofono 2";
        QCOMPARE(
            QString::fromStdString(d.toJson().dump()),
            QString(R"({"codice_destinazione":0,"conto_destinazione":0,"descrizione":"","indirizzo":"","citta":"",)"
                    R"("cap":"","telefono":"","email":"","note":"citofono 2"})"));
        // The note is written but not read back.
        QCOMPARE(Destination::fromJsonShared(nlohmann::json::parse(d.toJson().dump())).note, QString());
    }

    // Damaged stored text must raise an error and not pass for an empty record, which is the
    // answer only when nothing is stored.
    void storedFormIsStrict_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("email missing")
            << R"({"conto":1,"descrizione":"x","telefono":"","codpaga":0,"descpaga":"","tipobf":0,"nome_agente":"","email_agente":"","destinazioni":[]})";
        QTest::newRow("destinations missing")
            << R"({"conto":1,"descrizione":"x","email":"","telefono":"","codpaga":0,"descpaga":"","tipobf":0,"nome_agente":"","email_agente":""})";
        QTest::newRow("destination without code")
            << R"({"conto":1,"descrizione":"x","email":"","telefono":"","codpaga":0,"descpaga":"","tipobf":0,"nome_agente":"","email_agente":"","destinazioni":[{"conto_destinazione":0,"descrizione":"","indirizzo":"","citta":"","cap":"","telefono":"","email":""}]})";
        QTest::newRow("not json") << "anagra";
    }
    void storedFormIsStrict() {
        QFETCH(QString, stored);
        // Puts the text into the store directly, since saveAnagraPrefs() takes a record and could
        // not write these forms.
        server->memory().put(StoreKey::Anagra, stored);
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(anagraModel::fetchAnagraFromPref()));
    }

    // Both a key that was never written and one holding an empty text give the empty record.
    void nothingStoredIsTheEmptyRecord() {
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
        server->memory().put(StoreKey::Anagra, QString());
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
    }
};

// Creates a QCoreApplication, so these tests run without a display. A test that needs a window or
// a QGuiApplication would not work under this macro.
QTEST_GUILESS_MAIN(TestAnagraModel)
#include "tst_anagraModel.moc"
