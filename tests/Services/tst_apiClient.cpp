// The request conventions, seen from the server's side: what goes on the wire for each header
// set and body kind, and how answers are decoded or refused.
#include "Services/apiClient.h"
#include "testcerts.h"
#include "testsupport.h"

#include <QTemporaryDir>

using testsupport::await;

namespace {
// Size of one piece of the oversized answer further down. Dividing the client's body limit by it
// turns the limit into a number of pieces.
constexpr std::size_t kMiB = 1024 * 1024;
}  // namespace

// Most tests script an answer on the shared demo server, send one request through api::send, then
// check either what the server recorded or what the client made of the answer. The configuration
// is shared by the whole process and init() does not restore it, so a test that changes it keeps a
// copy and puts it back itself. Server and client meet over a real socket, so what is compared is
// what went over the wire.
class TestApiClient : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;

    // Throws when the request was recorded twice as well as when it never arrived, so a silent
    // resend fails the test instead of passing on its first copy. It throws rather than using
    // QCOMPARE because that macro leaves the function with a bare return, which a function
    // returning a value cannot have. The path is given without its query.
    demoapi::RecordedRequest only(const std::string &method, const std::string &path) {
        const auto got = server->api().requestsTo(method, path);
        if (got.size() != 1) throw std::runtime_error("expected exactly one request to " + path);
        return got.front();
    }

private slots:
    // Qt Test calls this once, before the first test, and init() before each test function and
    // each of its data rows. The reset between rows matters because rows reuse paths such as
    // /probe, while only() accepts a single recorded request.
    void initTestCase() { server = std::make_unique<testsupport::DemoServer>(); }
    void init() { server->reset(); }
    void cleanupTestCase() { server.reset(); }

    void formEncoding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("space as plus") << "Bar Centrale" << QByteArray("Bar+Centrale");
        // A literal plus must become %2B, since a bare plus already stands for a space: "c+d" goes
        // out as "c%2Bd".
        QTest::newRow("reserved") << "a&b=c+d/e?" << QByteArray("a%26b%3Dc%2Bd%2Fe%3F");
        QTest::newRow("unreserved kept") << "A-z_0.9*" << QByteArray("A-z_0.9*");
        // Each UTF-8 byte is escaped on its own: "à" is the two bytes C3 A0, so one character
        // becomes six.
        QTest::newRow("accents as utf-8") << QString::fromUtf8("città") << QByteArray("citt%C3%A0");
        // With the row that keeps "*", this pins the form rules rather than plain URL escaping:
        // QUrl::toPercentEncoding does the opposite by default, keeping "~" and escaping "*".
        QTest::newRow("tilde escaped") << "~" << QByteArray("%7E");
    }
    void formEncoding() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(api::formEncode(value), encoded);
    }

    void pathsAndQueriesGoOutAsListed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("params");  // name=value pairs; a name repeated is a list
        QTest::addColumn<QString>("target");
        QTest::newRow("no trailing slash") << "app/articoli" << QStringList{} << "/app/articoli";
        QTest::newRow("trailing slash") << "app/ordini/" << QStringList{} << "/app/ordini/";
        // The list is flat, names and values alternating: these four strings are two parameters.
        QTest::newRow("query with space and number")
            << "app/anagrafica" << QStringList{"conto", "1001", "q", "bar centrale"}
            << "/app/anagrafica?conto=1001&q=bar+centrale";
        QTest::newRow("list repeated") << "service/elenco-chiamate-chiuse/"
                                       << QStringList{"years", "2024", "years", "2025"}
                                       << "/service/elenco-chiamate-chiuse/?years=2024&years=2025";
    }
    void pathsAndQueriesGoOutAsListed() {
        QFETCH(QString, path);
        QFETCH(QStringList, params);
        QFETCH(QString, target);
        api::Query query;
        // Takes the strings two at a time. A name equal to the one just before it adds a value to
        // that entry, so "years", "2024", "years", "2025" becomes one parameter with two values,
        // and send must write the name once for each. The isEmpty() test has to come first,
        // because last() may not be called on an empty list.
        for (int i = 0; i + 1 < params.size(); i += 2) {
            if (!query.isEmpty() && query.last().name == params[i])
                query.last().values << params[i + 1];
            else
                query.append({params[i], {params[i + 1]}});
        }
        // Paths are handed to send without a leading slash, which it adds itself. The answer is
        // scripted for the bare path, while the recorded target compared below also holds the
        // query.
        server->api().script("GET", "/" + path.toStdString(), {.status = 200, .body = "[]"});
        const api::Response r =
            await(api::send({.method = "GET", .path = path, .query = query, .headers = api::Headers::E}));
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromStdString(only("GET", "/" + path.toStdString()).target), target);
    }

    void headerSets_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<QByteArray>("authorization");  // empty: must be absent
        QTest::addColumn<QByteArray>("contentType");  // empty: must be absent
        // The set travels as an int and is cast back in the test. D is not among the rows: its
        // content type depends on a boundary, so the multipart test covers it.
        QTest::newRow("A") << int(api::Headers::A) << QByteArray("Bearer tok.en.x") << QByteArray();
        QTest::newRow("B") << int(api::Headers::B) << QByteArray("Bearer tok.en.x") << QByteArray("application/json");
        QTest::newRow("C") << int(api::Headers::C) << QByteArray("Bearer tok.en.x")
                           << QByteArray("'Accept': 'application/json; charset=UTF-8';");
        // The test passes the same access token for each row, so E and F show that the header set
        // decides whether Authorization goes out, not the presence of a token.
        QTest::newRow("E") << int(api::Headers::E) << QByteArray() << QByteArray();
        QTest::newRow("F") << int(api::Headers::F) << QByteArray() << QByteArray("application/json");
    }
    void headerSets() {
        QFETCH(int, set);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, contentType);
        server->api().script("GET", "/probe", {.status = 200, .body = "{}"});
        await(api::send({.method = "GET", .path = "probe", .headers = api::Headers(set), .accessToken = "tok.en.x"}));
        const auto rec = only("GET", "/probe");
        const auto auth = rec.header("authorization");
        const auto ct = rec.header("content-type");
        // A header that was not sent is turned into an empty array, which is how the rows write
        // "must be absent".
        QCOMPARE(auth ? QByteArray::fromStdString(*auth) : QByteArray(), authorization);
        QCOMPARE(ct ? QByteArray::fromStdString(*ct) : QByteArray(), contentType);
        // Header names go out in lower case.
        for (const auto &[name, value] : rec.headers) {
            // The exact lower-case spellings are skipped, so whatever still matches without regard
            // to case, such as "Authorization", was sent with capitals and fails. Only these two
            // names are checked.
            if (name == "authorization" || name == "content-type") continue;
            QVERIFY2(QString::fromStdString(name).compare("authorization", Qt::CaseInsensitive) != 0, name.c_str());
            QVERIFY2(QString::fromStdString(name).compare("content-type", Qt::CaseInsensitive) != 0, name.c_str());
        }
    }

    // Set E brings no content type of its own, so the one seen here comes from the body kind.
    // Fields keep the order in which they were listed, and their values follow the same encoding
    // as formEncode: "ò" becomes %C3%B2 and "x y&z" becomes x+y%26z.
    void formBodyIsUtf8WithItsMediaType() {
        server->api().script("POST", "/users/register/", {.status = 201, .body = "{}"});
        await(api::send(
            {.method = "POST",
             .path = "users/register/",
             .headers = api::Headers::E,
             .body = api::Fields{{"first_name", QString::fromUtf8("Niccolò")}, {"tempo", "12"}, {"b", "x y&z"}}}));
        const auto rec = only("POST", "/users/register/");
        QCOMPARE(QByteArray::fromStdString(rec.header("content-type").value_or("")),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(QByteArray::fromStdString(rec.body), QByteArray("first_name=Niccol%C3%B2&tempo=12&b=x+y%26z"));
    }

    // Set B alone sends plain "application/json", as the header test shows. With a JSON body the
    // value gains the charset, so the body has a say in the final header. The body itself must
    // arrive unescaped, as UTF-8.
    void jsonBodyCarriesCharset() {
        server->api().script("POST", "/app/ordini/", {.status = 201, .body = R"({"order":"7"})"});
        await(api::send({.method = "POST",
                         .path = "app/ordini/",
                         .headers = api::Headers::B,
                         .accessToken = "t",
                         .body = api::JsonBody{QByteArray(R"({"note":"caffè"})")}}));
        const auto rec = only("POST", "/app/ordini/");
        QCOMPARE(QByteArray::fromStdString(rec.header("content-type").value_or("")),
                 QByteArray("application/json; charset=utf-8"));
        QCOMPARE(QString::fromStdString(rec.body), QString::fromUtf8(R"({"note":"caffè"})"));
    }

    void multipartCarriesBoundaryAndParts() {
        QTemporaryDir dir;
        const QString file = dir.filePath("firma.png");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first byte, 0x89, is not valid UTF-8 on its own, so the content check at the end
        // would catch a file that was passed through a text conversion.
        f.write("\x89PNG fake");
        // Closing flushes the buffered bytes to disk. Without it the upload could read an empty
        // file.
        f.close();
        server->api().script("POST", "/service/firma-service/", {.status = 200, .body = "{}"});
        await(api::send({.method = "POST",
                         .path = "service/firma-service/",
                         .headers = api::Headers::D,
                         .accessToken = "t",
                         .body = api::Multipart{{{"codchia", "42"}}, {{"firma", file, "image/png"}}}}));
        const auto rec = only("POST", "/service/firma-service/");
        const QByteArray ct = QByteArray::fromStdString(rec.header("content-type").value_or(""));
        // The boundary is chosen by the client, so only the text before it can be compared.
        QVERIFY2(ct.startsWith("multipart/form-data; boundary="), ct.constData());
        QCOMPARE(QByteArray::fromStdString(rec.header("authorization").value_or("")), QByteArray("Bearer t"));
        // A failed QCOMPARE returns from the test, so this check also keeps the indexing below
        // within range. Plain fields come before files.
        QCOMPARE(rec.parts.size(), size_t(2));
        QCOMPARE(rec.parts[0].name, std::string("codchia"));
        QCOMPARE(rec.parts[0].content, std::string("42"));
        QCOMPARE(rec.parts[1].name, std::string("firma"));
        // Only the file's own name leaves the machine, never its folder.
        QCOMPARE(rec.parts[1].filename, std::string("firma.png"));
        QCOMPARE(rec.parts[1].contentType, std::string("image/png"));
        QCOMPARE(rec.parts[1].content, std::string("\x89PNG fake"));
    }

    void textDecoding_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("asText");
        QTest::addColumn<bool>("utf8Valid");
        const QByteArray utf8 = QString::fromUtf8("Caffè").toUtf8();
        // Without a declared charset text() reads Latin-1, so the two bytes C3 A8 of "è" come out
        // as two characters. utf8() ignores the declaration and still gives "Caffè".
        QTest::newRow("no charset, utf-8 bytes")
            << QByteArray("application/json") << utf8 << QString::fromLatin1(utf8) << true;
        QTest::newRow("declared utf-8") << QByteArray("application/json; charset=utf-8") << utf8
                                        << QString::fromUtf8("Caffè") << true;
        // The parameter name and the charset are matched without regard to case, and the quotes
        // are taken off.
        QTest::newRow("declared quoted UTF-8")
            << QByteArray("text/plain; Charset=\"UTF-8\"") << utf8 << QString::fromUtf8("Caffè") << true;
        // The single byte E8 is "è" in Latin-1. In UTF-8 it opens a three-byte sequence that never
        // continues, so text() succeeds here while utf8() must throw.
        QTest::newRow("latin-1 bytes") << QByteArray("application/json; charset=iso-8859-1") << QByteArray("Caff\xe8")
                                       << QString::fromUtf8("Caffè") << false;
    }
    void textDecoding() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, asText);
        QFETCH(bool, utf8Valid);
        server->api().script(
            "GET", "/probe",
            {.status = 200, .headers = {{"Content-Type", contentType.toStdString()}}, .body = body.toStdString()});
        const api::Response r = await(api::send({.method = "GET", .path = "probe"}));
        QCOMPARE(r.text(), asText);
        if (utf8Valid) {
            QCOMPARE(r.utf8(), QString::fromUtf8("Caffè"));
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodeError, r.utf8());
        }
    }

    // FF and FE cannot occur in UTF-8. Once the answer declares that charset, text() has to throw
    // too, rather than put replacement characters into the data or fall back to Latin-1.
    void declaredUtf8WithBadBytesIsAnError() {
        server->api().script(
            "GET", "/probe",
            {.status = 200, .headers = {{"Content-Type", "application/json; charset=utf-8"}}, .body = "\"\xff\xfe\""});
        const api::Response r = await(api::send({.method = "GET", .path = "probe"}));
        QVERIFY_THROWS_EXCEPTION(DecodeError, r.text());
    }

    // One leading byte-order mark is dropped, as the readers of raw bytes drop it; anything after
    // it is text, so a second mark is left for the JSON reader to refuse.
    void byteOrderMarks_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray bom("\xEF\xBB\xBF");
        QTest::newRow("one mark") << bom + "[1]" << QString("[1]");
        // EF BB BF is U+FEFF in UTF-8. The first mark goes and the second stays as an ordinary
        // character in front of "kn".
        QTest::newRow("two marks") << bom + bom + "kn" << QString(QChar(0xFEFF)) + "kn";
        QTest::newRow("mark alone") << bom << QString();
        QTest::newRow("mark inside") << "[\"" + bom + "\"]" << "[\"" + QString(QChar(0xFEFF)) + "\"]";
    }
    void byteOrderMarks() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server->api().script("GET", "/probe",
                             {.status = 200,
                              .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                              .body = body.toStdString()});
        const api::Response r = await(api::send({.method = "GET", .path = "probe"}));
        // With UTF-8 declared both readers take the same route, so they must treat the mark alike.
        QCOMPARE(r.utf8(), expected);
        QCOMPARE(r.text(), expected);
    }

    void anyStatusIsAnAnswer_data() {
        QTest::addColumn<int>("status");
        for (int s : {200, 201, 400, 401, 403, 404, 405, 407, 409, 500, 503})
            QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    // An HTTP error status does not throw: send returns it with the body intact, so a caller can
    // still read the error code in it. Exceptions are left for answers that could not be had or
    // decoded.
    void anyStatusIsAnAnswer() {
        QFETCH(int, status);
        server->api().script("POST", "/probe", {.status = status, .body = R"({"code":"x"})"});
        const api::Response r = await(api::send({.method = "POST", .path = "probe", .body = api::Fields{{"a", "b"}}}));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, QByteArray(R"({"code":"x"})"));
    }

    void transportFailuresAreErrors() {
        Config c = config();
        const Config saved = c;
        // Nothing listens on port 1.
        c.apiHost = "127.0.0.1:1";
        setConfig(c);
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(api::send({.method = "GET", .path = "app/version"})));
        setConfig(saved);
    }

    // A server whose identity cannot be verified is a failure of its own kind, told apart from a
    // dead connection, and the request never reaches it.
    void refusedCertificateIsItsOwnFailure_data() {
        QTest::addColumn<QString>("certificate");  // "": the demo's own, with its CA not trusted
        QTest::newRow("CA not trusted") << "";
        QTest::newRow("CA file unreadable") << "CA file unreadable";
        QTest::newRow("self-signed") << "self-signed";
        QTest::newRow("another host") << "another host";
        QTest::newRow("expired") << "expired";
        QTest::newRow("not yet valid") << "not yet valid";
    }
    void refusedCertificateIsItsOwnFailure() {
        QFETCH(QString, certificate);
        const Config saved = config();
        Config c = saved;
        QTemporaryDir dir;
        std::unique_ptr<demoapi::DemoApi> other;
        // The first two cases keep the demo server and change only what the client trusts. The
        // others keep the trusted CA and send the request to a second server that presents the
        // certificate named by the row, so those row values are also keys for testcerts::named.
        if (certificate.isEmpty()) {
            c.extraCaFile.clear();
        } else if (certificate == QLatin1String("CA file unreadable")) {
            // Nothing was written to the temporary folder, so this file does not exist. An
            // unreadable CA file must end in the same Tls failure, not in a request sent without
            // the check.
            c.extraCaFile = dir.filePath(QStringLiteral("missing.pem"));
        } else {
            other = testcerts::serverWith(testcerts::named(certificate), dir.path());
            // This may return early because the changed configuration has not been set yet.
            QVERIFY(other);
            c.apiHost = QStringLiteral("127.0.0.1:%1").arg(other->port());
        }
        setConfig(c);
        // Stays empty if the request unexpectedly succeeds, which separates "no failure at all"
        // from "a failure of the wrong kind" in the checks below.
        std::optional<NetworkError::Kind> kind;
        try {
            await(api::send({.method = "POST", .path = "users/login/", .body = api::Fields{{"email", "x"}}}));
        } catch (const NetworkError &e) {
            kind = e.kind();
        }
        // Restored before the first check, since a failing check returns from the test and would
        // leave the altered configuration to the tests that follow.
        setConfig(saved);
        QVERIFY(kind);
        QCOMPARE(int(*kind), int(NetworkError::Kind::Tls));
        // The connection is refused during the handshake, so neither server may have recorded a
        // request: the login form was never sent.
        QVERIFY(server->api().requests().empty());
        if (other) QVERIFY(other->requests().empty());
        // The same request to the trusted server goes through.
        QCOMPARE(await(api::send({.method = "GET", .path = "app/version"})).status, 200);
    }

    void untrustedCertificateIsRefused() {
        Config c = config();
        const Config saved = c;
        c.extraCaFile.clear();
        setConfig(c);
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(api::send({.method = "GET", .path = "app/version"})));
        setConfig(saved);
        // The same request succeeds as soon as the CA is back, so the trusted certificates follow
        // the current configuration and are not fixed by the first request.
        QCOMPARE(await(api::send({.method = "GET", .path = "app/version"})).status, 200);
    }

    void silentServerTimesOut() {
        Config c = config();
        const Config saved = c;
        c.requestTimeoutMs = 300;
        setConfig(c);
        // The server takes the request and then stays silent, so only the 300 ms inactivity
        // time-out can end the wait.
        server->api().script("GET", "/app/version", {.stall = true});
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(api::send({.method = "GET", .path = "app/version"})));
        setConfig(saved);
        server->api().releaseStalls();
    }

    // A body is read as it arrives, and the limit holds there: a length announced above it fails
    // before the body is read, and a body without a length is cut where it passes the limit. The
    // stream holds after its first pieces, so a client that waited for the rest would meet only
    // the inactivity time-out, never the answer's size.
    void answersAboveTheLimitEndTheTransfer_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<quint64>("holdAfter");
        // One piece is enough here: the announced length is already 44 MiB above the limit, so the
        // client must give up on the header alone.
        QTest::newRow("announced above the limit") << false << quint64(1);
        // Without a length the client can only count. The stream holds 4 MiB past the limit, so
        // enough has been sent to cross it, yet the answer never finishes.
        QTest::newRow("growing past the limit") << true << quint64(api::kMaxBodyBytes / kMiB + 4);
    }
    void answersAboveTheLimitEndTheTransfer() {
        QFETCH(bool, chunked);
        QFETCH(quint64, holdAfter);
        const Config saved = config();
        Config c = saved;
        // Long enough not to interfere with a correct run. A client that waited through the hold
        // would get a NetworkError after five seconds, which the second catch reports as a
        // failure.
        c.requestTimeoutMs = 5000;
        setConfig(c);
        demoapi::Scripted big{.status = 200, .body = std::string(kMiB, ' ')};
        big.drip = {.pieces = api::kMaxBodyBytes / kMiB + 44, .holdAfter = holdAfter, .chunked = chunked};
        server->api().script("GET", "/api/elenco-consegne", big);
        try {
            await(api::send({.method = "GET", .path = "api/elenco-consegne"}));
            QFAIL("an answer above the limit was read");
        } catch (const DecodeError &e) {
            // The text is compared because other decoding problems raise DecodeError too. Only
            // this message shows that the size was the reason.
            QCOMPARE(QString::fromUtf8(e.what()), QString("risposta troppo grande"));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        setConfig(saved);
        server->api().releaseStalls();
    }

    // Pieces arriving over time make one body, announced or not; the deadline, generous, does
    // not touch an answer that ends.
    void drippedBodyArrivesWhole_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced") << false;
        QTest::newRow("chunked") << true;
    }
    void drippedBodyArrivesWhole() {
        QFETCH(bool, chunked);
        demoapi::Scripted slow{.status = 200, .headers = {{"Content-Type", "application/octet-stream"}},
                               .body = "0123456789abcdef"};
        // Forty pieces 5 ms apart take about 200 ms, and sixteen bytes each make a body of 640
        // bytes.
        slow.drip = {.pieces = 40, .every = std::chrono::milliseconds(5), .chunked = chunked};
        server->api().script("GET", "/probe", slow);
        const api::Response r = await(api::send({.method = "GET", .path = "probe"}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, QByteArray("0123456789abcdef").repeated(40));
    }

    // A body that never ends, a byte at a time well within the inactivity time-out, fails when
    // the whole answer's deadline has passed, as a time-out does. The stream would go on for
    // minutes: only the deadline can end it here.
    void bodyThatNeverEndsMeetsTheDeadline_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced") << false;
        QTest::newRow("chunked") << true;
    }
    void bodyThatNeverEndsMeetsTheDeadline() {
        QFETCH(bool, chunked);
        const Config saved = config();
        Config c = saved;
        // The two limits are set far apart on purpose: a byte every 20 ms keeps restarting the
        // 5000 ms inactivity wait, so a failure after about 300 ms can only come from the
        // deadline.
        c.requestTimeoutMs = 5000;
        c.answerDeadlineMs = 300;
        setConfig(c);
        demoapi::Scripted endless{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = " "};
        // 6000 pieces at 20 ms each would last about two minutes.
        endless.drip = {.pieces = 6000, .every = std::chrono::milliseconds(20), .chunked = chunked};
        server->api().script("GET", "/api/elenco-consegne", endless);
        try {
            await(api::send({.method = "GET", .path = "api/elenco-consegne"}));
            QFAIL("a body that never ends came back as an answer");
        } catch (const NetworkError &e) {
            // The deadline reports the same kind as a time-out, so callers need no separate case
            // for it.
            QCOMPARE(e.kind(), NetworkError::Kind::TimedOut);
        }
        setConfig(saved);
        server->api().releaseStalls();
    }

    // Both the result and an exception thrown inside the function must come back through the
    // await, the exception with its type kept. The second lambda spells out its int return because
    // a body that only throws would be deduced as void.
    void workerErrorsReachTheCaller() {
        QCOMPARE(await(api::onWorker([] { return 6 * 7; })), 42);
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(api::onWorker([]() -> int { throw DecodeError("x"); })));
    }
};

// Supplies main() with a QCoreApplication and no GUI, so the tests run without a display. The moc
// file has to be included below it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiClient.moc"
