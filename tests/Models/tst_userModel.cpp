// Session and profile requests against the demo API: what is sent, what is stored, and what the
// caller gets back for every outcome.
#include "Models/anagraModel.h"
#include "Models/userModel.h"
#include "testsupport.h"

#include <QDateTime>

using testsupport::await;

namespace {

// The customer account that most cases use. Together with the password below it must match the
// demo server's data, or the sign-in cases fail.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
const QString kCustomerPassword = QStringLiteral("Cliente#2026");

// The stored form of a session with only the two tokens. The ordered type writes "access" before
// "refresh".
std::string sessionJson(const std::string &access, const std::string &refresh) {
    return nlohmann::ordered_json{{"access", access}, {"refresh", refresh}}.dump();
}

// Whole seconds since 1970, the unit in which the demo server is asked to set an expiry.
std::int64_t nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Puts the decoded form fields on one line for comparison. Values are not encoded again, so a
// value containing "&" or "=" would make the text ambiguous.
QString fieldsText(const demoapi::RecordedRequest &r) {
    QStringList out;
    for (const auto &[k, v] : r.formFields()) out << QString::fromStdString(k + "=" + v);
    return out.join('&');
}

// Global because a Qt message handler is a plain function and cannot carry captured state.
QStringList capturedLog;
// Keeps each message and prints nothing, so output is missing from the console while it is
// installed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg) { capturedLog << msg; }

}  // namespace

// One demo server serves all cases and is reset before each. Sessions are mostly put straight into
// its memory store, which leaves the record of requests empty until the code under test sends
// something.
class TestUserModel : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;

    demoapi::DemoApi &api() { return server->api(); }
    // Writes the session without signing in, so a case can combine tokens that a login would not
    // give, such as an expired access token with a usable refresh token.
    void storeSession(const std::string &access, const std::string &refresh) {
        server->memory().put(StoreKey::Token, QString::fromStdString(sessionJson(access, refresh)));
    }
    // Both tokens are issued by the demo server, which accepts them, and ten minutes of validity
    // means no refresh is needed during a case.
    void storeValidSession(const QString &email = kCustomer) {
        storeSession(api().issueAccessToken(email.toStdString(), nowSeconds() + 600),
                     api().issueRefreshToken(email.toStdString()));
    }

private slots:
    void initTestCase() { server = std::make_unique<testsupport::DemoServer>(); }
    // Runs before every data row too, so an account deleted or changed by one case is back for the
    // next.
    void init() { server->reset(); }
    void cleanupTestCase() { server.reset(); }

    // --- sign-in -------------------------------------------------------------------------

    void loginOutcomes_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        // Whether the session is stored is listed apart from whether an access token is returned,
        // because the account that is not activated has one without the other.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("hasAccess");
        QTest::newRow("customer") << kCustomer << kCustomerPassword << "200" << true << true;
        QTest::newRow("administrator") << "admin@fieldora.demo"
                                       << "Admin#2026"
                                       << "200" << true << true;
        QTest::newRow("driver") << "autista@fieldora.demo"
                                << "Autista#2026"
                                << "200" << true << true;
        QTest::newRow("technician") << "tecnico@fieldora.demo"
                                    << "Tecnico#2026"
                                    << "200" << true << true;
        QTest::newRow("wrong password") << kCustomer << "sbagliata"
                                        << "401" << false << false;
        QTest::newRow("unknown account") << "nessuno@fieldora.demo"
                                         << "x"
                                         << "401" << false << false;
        QTest::newRow("disabled") << "disabilitato@fieldora.demo"
                                  << "Disabilitato#2026"
                                  << "403" << false << false;
        // The caller gets an access token, but it is not stored: it serves only to ask for the
        // activation mail, and the app must not start up signed in. activationUsesTheSignInToken
        // uses it that way.
        QTest::newRow("not activated") << "nonattivo@fieldora.demo"
                                       << "Nonattivo#2026"
                                       << "405" << false << true;
        // Here the code alone tells the caller what happened; unlike the row above there is no
        // token to go on with.
        QTest::newRow("activation running") << "inattivazione@fieldora.demo"
                                            << "Inattivazione#2026"
                                            << "407" << false << false;
    }
    void loginOutcomes() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(bool, stored);
        QFETCH(bool, hasAccess);
        // A refused sign-in is an ordinary result, with the reason in code, and not an exception.
        const Token t = await(userModel::login(email, password));
        QCOMPARE(t.code, code);
        QCOMPARE(!t.access.isEmpty(), hasAccess);
        const auto rec = api().requestsTo("POST", "/users/login/");
        QCOMPARE(rec.size(), size_t(1));
        // header() gives an empty optional for a header that was not sent, which is a different
        // thing from one sent with an empty value.
        QVERIFY(!rec[0].header("authorization"));
        QCOMPARE(QString::fromStdString(rec[0].header("content-type").value_or("")),
                 QString("application/x-www-form-urlencoded; charset=utf-8"));
        // The fields are compared after decoding and in order, so the "@" and "#" in the values
        // must have been encoded properly to arrive intact.
        QCOMPARE(rec[0].formFields(), (std::vector<std::pair<std::string, std::string>>{
                                          {"email", email.toStdString()}, {"password", password.toStdString()}}));
        // peek looks at the store directly, so the check does not depend on the code that reads
        // sessions.
        const auto kept = server->memory().peek(StoreKey::Token);
        QCOMPARE(kept.has_value(), stored);
        if (stored) {
            // The stored text has to give back the same pair that the caller received; otherwise
            // the next start would use other tokens than this run.
            const auto parsed = userModel::parseToken(*kept);
            QCOMPARE(parsed.access, t.access);
            QCOMPARE(parsed.refresh, t.refresh);
        }
    }

    void loginBodiesTheClientCannotRead_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The code has to be text. A number fails the reading, even though the status already says
        // that the sign-in was refused.
        QTest::newRow("code as number") << 401 << QByteArray(R"({"code": 401})");
        // An answer from a gateway in between is reported as unreadable and not mistaken for a
        // wrong password.
        QTest::newRow("not json") << 502 << QByteArray("<html>Bad gateway</html>");
        // The access token is complete in what arrived, but a body that is cut off must not be
        // used in part.
        QTest::newRow("truncated") << 200 << QByteArray("{\"access\": \"a.b.c\", \"refr");
        // Valid JSON, but the answer has to be an object.
        QTest::newRow("array") << 200 << QByteArray("[]");
    }
    void loginBodiesTheClientCannotRead() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Headers are not set in the script, so it is the body and not its declared type that
        // decides.
        api().script("POST", "/users/login/", {.status = status, .body = body.toStdString()});
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(userModel::login(kCustomer, kCustomerPassword)));
    }

    void loginErrorBodyGivesNoOutcome() {
        // The body is a readable object without any of the expected keys. That gives an empty
        // Token and no exception, in contrast to the bodies of the case above.
        api().script("POST", "/users/login/", {.status = 500, .body = R"({"detail": "errore interno"})"});
        const Token t = await(userModel::login(kCustomer, kCustomerPassword));
        QCOMPARE(t, Token{});
        // An answer without tokens must leave the store untouched; an empty session is not written
        // either.
        QVERIFY(!server->memory().peek(StoreKey::Token));
    }

    void loginStoresTheBodyAsReceived() {
        // The keys are in an unusual order and one is unknown. Comparing the whole text then shows
        // that the body is stored as it came and not rebuilt from the parsed token, which would
        // lose "extra".
        const std::string body = R"({"refresh": "r1", "access": "a.b.c", "code": "200", "extra": 1})";
        api().script("POST", "/users/login/", {.status = 200, .body = body});
        await(userModel::login(kCustomer, kCustomerPassword));
        QCOMPARE(server->memory().peek(StoreKey::Token).value_or(""), QString::fromStdString(body));
    }

    // --- expiry of the access token ------------------------------------------------------

    void expiryTest_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<int>("expected");  // 0 valid, 1 expired, -1 error
        // Builds a token of three parts in which only the payload varies. Base64url without
        // padding is the encoding that JWTs use; the other two parts are fixed, so these rows test
        // the expiry and not the signature.
        auto jwt = [](const QByteArray &payload) {
            const auto opts = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
            return QString::fromLatin1(QByteArray("eyJhbGciOiJIUzI1NiJ9.") + payload.toBase64(opts) + ".c2ln");
        };
        // The payload counts seconds while the rows give the present in milliseconds, hence the
        // factor 1000 in each of them.
        const qint64 exp = 1800000000LL;
        QTest::newRow("one second before") << jwt(R"({"exp":1800000000})") << (exp - 1) * 1000 << 0;
        // The exact instant still counts as valid. Expired means strictly later: 1800000000000 ms
        // is valid and 1800000000001 ms is not.
        QTest::newRow("at the instant") << jwt(R"({"exp":1800000000})") << exp * 1000 << 0;
        QTest::newRow("a millisecond after") << jwt(R"({"exp":1800000000})") << exp * 1000 + 1 << 1;
        // Without a usable "exp" there is nothing to compare, so the token counts as valid at any
        // time.
        QTest::newRow("no exp never expires") << jwt(R"({"user":"x"})") << exp * 1000 << 0;
        QTest::newRow("null exp never expires") << jwt(R"({"exp":null})") << exp * 1000 << 0;
        // Far outside the millisecond range: long expired, or never; no arithmetic overflow.
        QTest::newRow("exp most negative") << jwt(R"({"exp":-9223372036854775808})") << exp * 1000 << 1;
        // Times 1000 this is -9223372036854775000, which just fits into 64 signed bits. One
        // further down it would no longer fit, so the row sits at the edge of the range.
        QTest::newRow("exp large negative") << jwt(R"({"exp":-9223372036854775})") << exp * 1000 << 1;
        // Multiplying this by 1000 would overflow. A wrapped result could make a token that runs
        // practically forever look expired.
        QTest::newRow("exp largest signed") << jwt(R"({"exp":9223372036854775807})") << exp * 1000 << 0;
        // Larger than any signed 64-bit number. Forced into one it would become -1, which lies in
        // 1969, and the token would seem expired.
        QTest::newRow("exp beyond signed") << jwt(R"({"exp":18446744073709551615})") << exp * 1000 << 0;
        // The type must be a whole number: neither digits in quotes nor a fraction is converted,
        // and both are errors, not "no expiry".
        QTest::newRow("exp as text") << jwt(R"({"exp":"1800000000"})") << exp * 1000 << -1;
        QTest::newRow("exp fractional") << jwt(R"({"exp":1800000000.5})") << exp * 1000 << -1;
        // Decodes to valid JSON, but claims can only be looked up in an object.
        QTest::newRow("payload array") << jwt("[1]") << exp * 1000 << -1;
        QTest::newRow("payload not json") << jwt("exp") << exp * 1000 << -1;
        // The byte 0xFF cannot occur in UTF-8, so the payload must be refused as a DecodeError
        // like any other unreadable token.
        QTest::newRow("payload not utf-8") << jwt("{\"exp\":\xff}") << exp * 1000 << -1;
        // A token has exactly three parts; one fewer or one more is an error before the payload is
        // looked at.
        QTest::newRow("two parts") << "abc.def" << exp * 1000 << -1;
        QTest::newRow("four parts") << "a.b.c.d" << exp * 1000 << -1;
        // An empty token is an error here and not "expired". A caller that may have no session has
        // to check for that first, as refreshToken does in noSessionMeansNoTraffic.
        QTest::newRow("empty") << "" << exp * 1000 << -1;
        // "@" does not belong to the base64url alphabet. Skipping such characters would leave an
        // empty payload, so the text has to be refused.
        QTest::newRow("bad base64") << "a.@@@.c" << exp * 1000 << -1;
    }
    void expiryTest() {
        QFETCH(QString, token);
        QFETCH(qint64, nowMs);
        QFETCH(int, expected);
        // The present is passed in, so the rows next to the expiry do not depend on the clock or
        // the speed of the run.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, userModel::isAccessTokenExpired(token, now));
        } else {
            QCOMPARE(userModel::isAccessTokenExpired(token, now), expected == 1);
        }
    }

    // --- refresh -------------------------------------------------------------------------

    void noSessionMeansNoTraffic_data() {
        // A key that was never stored and a key that holds an empty text are different states of
        // the store, and both must count as no session.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::newRow("missing") << false << QString();
        QTest::newRow("empty text") << true << QString();
        // The same two empty tokens that logout leaves behind.
        QTest::newRow("after logout") << true << R"({"access": "", "refresh": ""})";
        QTest::newRow("valid access, no refresh") << true << QString();  // filled in below
    }
    void noSessionMeansNoTraffic() {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        // This row needs a token that is valid right now, so its text is built here. It shows that
        // an access token alone is not a session: without a refresh token it is ignored, even with
        // ten minutes left.
        if (QByteArray(QTest::currentDataTag()) == "valid access, no refresh") {
            stored = QString::fromStdString(
                sessionJson(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() + 600), ""));
        }
        if (present) server->memory().put(StoreKey::Token, stored);
        // No session is a normal result, an empty Token; only a stored text that cannot be read is
        // an error.
        QCOMPARE(await(userModel::refreshToken()), Token{});
        // Every authenticated request gives its failure value without a request.
        QCOMPARE(await(userModel::fetchUserdata()), User{});
        QCOMPARE(await(anagraModel::fetchAnagra()), Anagra{});
        QVERIFY(await(anagraModel::fetchAnagraAll()).isEmpty());
        // Checked after all four calls, so neither the refresh nor a profile or customer request
        // has gone out.
        QCOMPARE(api().requests().size(), size_t(0));
    }

    void validAccessIsUsedAsStored() {
        // Ten minutes of validity, which no run outlives; where exactly a token expires is
        // expiryTest's subject, with the instant given.
        const std::string access = api().issueAccessToken(kCustomer.toStdString(), nowSeconds() + 600);
        // The refresh token is a dummy. It only has to be non-empty for the session to count.
        storeSession(access, "r");
        const Token t = await(userModel::refreshToken());
        QCOMPARE(t.access.toStdString(), access);
        QCOMPARE(t.refresh, QString("r"));
        // As long as the access token is valid, refreshToken answers from the store without asking
        // the server.
        QCOMPARE(api().requests().size(), size_t(0));
    }

    void expiredAccessIsRefreshed() {
        const std::string refresh = api().issueRefreshToken(kCustomer.toStdString());
        // Five seconds in the past, so the token is expired by any reading of the clock during the
        // test.
        storeSession(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 5), refresh);
        const Token t = await(userModel::refreshToken());
        QVERIFY(!t.access.isEmpty());
        // Called without an instant, the check uses the present time. The token just received must
        // be usable at once.
        QVERIFY(!userModel::isAccessTokenExpired(t.access));
        const auto rec = api().requestsTo("POST", "/users/token/refresh/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(fieldsText(rec[0]), QString::fromStdString("refresh=" + refresh));
        // The expired access token is not sent along; the refresh token in the form is the only
        // proof.
        QVERIFY(!rec[0].header("authorization"));
        // The refreshed pair replaces the stored one, and is then used without a new refresh.
        QTRY_COMPARE(userModel::parseToken(server->memory().peek(StoreKey::Token).value_or("{}")).access, t.access);
        // The profile request goes through the stored session. The count below staying at 1 shows
        // that it found the new access token there and did not refresh a second time.
        QCOMPARE(await(userModel::fetchUserdata()).username, kCustomer);
        QCOMPARE(api().requestsTo("POST", "/users/token/refresh/").size(), size_t(1));
    }

    void refusedRefreshKeepsTheSession() {
        const std::string stored =
            sessionJson(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 5), "revoked");
        // The expired access token forces a refresh, and the refresh token is a text that the demo
        // server did not issue, so it is refused.
        server->memory().put(StoreKey::Token, QString::fromStdString(stored));
        QCOMPARE(await(userModel::refreshToken()), Token{});
        // A refusal gives an empty Token but leaves the stored text exactly as it was. The user is
        // not signed out because a single refresh failed.
        QCOMPARE(server->memory().peek(StoreKey::Token).value_or(""), QString::fromStdString(stored));
        // The refusal is not remembered either: the second call asks the server again, which makes
        // two requests.
        QCOMPARE(await(userModel::refreshToken()), Token{});
        QCOMPARE(api().requestsTo("POST", "/users/token/refresh/").size(), size_t(2));
    }

    void refreshWithoutRefreshKeyEndsTheSession() {
        storeSession(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 5), "r");
        // Already expired when it is issued, so the next refreshToken cannot use it and has to
        // look for a refresh token.
        const std::string fresh = api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 1);
        // The answer has no "refresh" key. It replaces the stored session as a whole, and the old
        // refresh token "r" is not carried over.
        api().script("POST", "/users/token/refresh/", {.status = 200, .body = R"({"access": ")" + fresh + R"("})"});
        const Token t = await(userModel::refreshToken());
        // The new access token is handed out as received, although its expiry has passed.
        QCOMPARE(t.access.toStdString(), fresh);
        // Waits for the store by polling, because the new session may be written after the token
        // has already been returned. Going on too early would read the old session.
        QTRY_VERIFY(server->memory().peek(StoreKey::Token).value_or("").contains(QString::fromStdString(fresh)));
        // The stored session now has no refresh token and so counts as none. The result is empty
        // and the number of refresh requests stays at 1.
        QCOMPARE(await(userModel::refreshToken()), Token{});
        QCOMPARE(api().requestsTo("POST", "/users/token/refresh/").size(), size_t(1));
    }

    void unreadableSessionIsAnError_data() {
        QTest::addColumn<QString>("stored");
        // Text that is not JSON must be reported and not treated like an empty store.
        QTest::newRow("not json") << "token=abc";
        // The JSON is fine but the access token has two parts, so the error comes only when its
        // expiry is checked.
        QTest::newRow("malformed access") << R"({"access": "abc.def", "refresh": "r"})";
        // A token has to be text; the number is not converted.
        QTest::newRow("access as number") << R"({"access": 5, "refresh": "r"})";
    }
    void unreadableSessionIsAnError() {
        QFETCH(QString, stored);
        server->memory().put(StoreKey::Token, stored);
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(userModel::refreshToken()));
        // The error passes through the authenticated requests as well, so a caller has to expect a
        // DecodeError there even before anything is sent.
        QVERIFY_THROWS_EXCEPTION(DecodeError, await(userModel::fetchUserdata()));
        QCOMPARE(api().requests().size(), size_t(0));
    }

    void refreshTransportFailureIsAnError() {
        // The token has to be expired; with a valid one refreshToken would answer from the store
        // and not touch the network.
        storeSession(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 5), "r");
        Config c = config();
        // The configuration is global to the program, so the original is kept and put back at the
        // end of the case.
        const Config saved = c;
        // A port on the local machine where no server is expected, so the connection is refused at
        // once and no outside network is needed.
        c.apiHost = "127.0.0.1:1";
        setConfig(c);
        // A server that cannot be reached is an exception, unlike a refusal by the server, which
        // gives an empty Token. The caller can thus tell being offline from a session that is no
        // longer accepted.
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(userModel::refreshToken()));
        setConfig(saved);
    }

    // --- sign-out and account deletion ---------------------------------------------------

    void logoutAndSignOut() {
        storeValidSession();
        // A stored user as well, so that signOut further down has something to clear.
        server->memory().put(StoreKey::User, R"({"username":"x"})");
        QVERIFY(await(userModel::logout()));
        // logout keeps the key and writes two empty tokens; the text is compared exactly,
        // including the order of the keys.
        QCOMPARE(server->memory().peek(StoreKey::Token).value_or(""), QString(R"({"access":"","refresh":""})"));

        // logout has emptied the session, so a full one is stored again before signOut is tried.
        storeValidSession();
        QVERIFY(await(userModel::signOut()));
        // signOut leaves an empty text under the key, which differs from logout's JSON and from a
        // missing key. noSessionMeansNoTraffic covers all of these forms.
        QCOMPARE(server->memory().peek(StoreKey::Token), std::optional<QString>(QString()));
        // signOut also clears the stored profile and customer data, so the next user of the device
        // does not see them. logout is only checked for the tokens.
        QCOMPARE(await(userModel::fetchUserFromPref()), User{});
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
        QCOMPARE(await(userModel::refreshToken()), Token{});
        // Both ways of signing out work on the store alone, so they succeed without a connection.
        QCOMPARE(api().requests().size(), size_t(0));
    }

    void deleteUsesTheStoredAccessAsItIs() {
        const std::string access = api().issueAccessToken(kCustomer.toStdString(), nowSeconds() + 600);
        storeSession(access, "r");
        QVERIFY(await(userModel::deleteUserData()));
        const auto rec = api().requestsTo("POST", "/users/delete-user-data/");
        QCOMPARE(rec.size(), size_t(1));
        // The header holds exactly the stored access token.
        QCOMPARE(rec[0].header("authorization").value_or(""), "Bearer " + access);
        QVERIFY(rec[0].body.empty());
        // Deletion does not go through refreshToken. This token is valid; the case below shows the
        // same from the other side, where a missing session does not stop the request.
        QCOMPARE(api().requestsTo("POST", "/users/token/refresh/").size(), size_t(0));
        // The account is really gone on the server: the right password now gets the same answer as
        // an unknown address.
        QCOMPARE(await(userModel::login(kCustomer, kCustomerPassword)).code, QString("401"));
    }

    void deleteWithoutSessionIsRefused() {
        // The request is sent even without a session, and it is the server's refusal that makes
        // the result false.
        QVERIFY(!await(userModel::deleteUserData()));
        const auto rec = api().requestsTo("POST", "/users/delete-user-data/");
        QCOMPARE(rec.size(), size_t(1));
        // "Bearer " with nothing after it; HTTP drops the trailing blank of a header value.
        QCOMPARE(rec[0].header("authorization").value_or("<none>"), std::string("Bearer"));
    }

    // --- profile -------------------------------------------------------------------------

    void profileOfEachRole_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<bool>("warehouse");
        QTest::addColumn<bool>("service");
        QTest::newRow("customer") << kCustomer << false << false << false;
        QTest::newRow("administrator") << "admin@fieldora.demo" << true << false << false;
        QTest::newRow("driver") << "autista@fieldora.demo" << false << true << false;
        QTest::newRow("technician") << "tecnico@fieldora.demo" << false << false << true;
    }
    void profileOfEachRole() {
        QFETCH(QString, email);
        QFETCH(bool, superuser);
        QFETCH(bool, warehouse);
        QFETCH(bool, service);
        // The server finds the profile by the account in the token, so the stored session alone
        // decides whose data comes back.
        storeValidSession(email);
        const User u = await(userModel::fetchUserdata());
        QCOMPARE(u.username, email);
        QCOMPARE(u.is_superuser, superuser);
        QCOMPARE(u.is_warehouse, warehouse);
        QCOMPARE(u.is_service_user, service);
        QVERIFY(u.is_active);
        // The id stays at its default for every role, so it cannot be used to tell users apart.
        QCOMPARE(u.id, 0);
        const auto rec = api().requestsTo("GET", "/users/get-user-data/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].target, std::string("/users/get-user-data/"));
        QCOMPARE(rec[0].header("content-type").value_or(""), std::string("application/json"));
        // Only the start is compared, because the token is issued anew for each row.
        QVERIFY(rec[0].header("authorization").value_or("").starts_with("Bearer ey"));
    }

    void profileRefusedGivesEmptyUser() {
        storeValidSession();
        // The body lacks the required username, yet no DecodeError follows: on another status the
        // body is not read and the result is an empty User.
        api().script("GET", "/users/get-user-data/", {.status = 500, .body = "{}"});
        QCOMPARE(await(userModel::fetchUserdata()), User{});
    }

    void profileReader_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("conto");
        // The six flags that a readable profile needs, shared by the rows so that each one varies
        // a single thing. "is_verified" is true so that the test can see the flags being read and
        // not left at their defaults.
        const QByteArray flags =
            R"("is_active":true,"is_superuser":false,"is_service_user":false,"is_warehouse":false,"is_salesagent":false,"is_verified":true)";
        // For the optional texts, null and a missing key both give an empty string.
        QTest::newRow("conto null") << QByteArray(R"({"username":"u","conto":null,)" + flags + "}") << true << "";
        QTest::newRow("conto missing, names null")
            << QByteArray(R"({"username":"u","first_name":null,)" + flags + "}") << true << "";
        QTest::newRow("conto text") << QByteArray(R"({"username":"u","conto":"1001",)" + flags + "}") << true << "1001";
        QTest::newRow("zip and ragsoc null")
            << QByteArray(R"({"username":"u","zip_code":null,"ragsoc":null,)" + flags + "}") << true << "";
        // Digits without quotes fail the reading, even in an optional field: null may stand in for
        // a text, a number may not.
        QTest::newRow("conto number") << QByteArray(R"({"username":"u","conto":123,)" + flags + "}") << false << "";
        QTest::newRow("zip number") << QByteArray(R"({"username":"u","zip_code":47121,)" + flags + "}") << false << "";
        // The username is the one text that has to be there; neither a missing key nor null is
        // replaced by an empty name.
        QTest::newRow("username missing") << QByteArray("{" + flags + "}") << false << "";
        QTest::newRow("username null") << QByteArray(R"({"username":null,)" + flags + "}") << false << "";
        // replace changes the array it is called on, so it works on a copy of flags. The row puts
        // "true" in quotes, which is not accepted as a flag.
        QTest::newRow("flag as text") << QByteArray(R"({"username":"u",)" +
                                                    QByteArray(flags).replace("\"is_verified\":true",
                                                                              "\"is_verified\":\"true\"") +
                                                    "}")
                                      << false << "";
        // A missing flag is an error and does not count as false, so a role is not lost silently
        // when the answer changes.
        QTest::newRow("flag missing") << QByteArray(R"({"username":"u",)" +
                                                    QByteArray(flags).replace(",\"is_salesagent\":false", "") + "}")
                                      << false << "";
        QTest::newRow("not an object") << QByteArray(R"(["u"])") << false << "";
    }
    void profileReader() {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QFETCH(QString, conto);
        storeValidSession();
        // Scripted for each row with status 200, so the difference between a User and a
        // DecodeError comes from the body alone.
        api().script("GET", "/users/get-user-data/", {.status = 200, .body = body.toStdString()});
        if (readable) {
            const User u = await(userModel::fetchUserdata());
            QCOMPARE(u.username, QString("u"));
            QCOMPARE(u.conto, conto);
            QVERIFY(u.is_verified);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodeError, await(userModel::fetchUserdata()));
        }
    }

    void storedShortForm() {
        User u;
        u.username = kCustomer;
        u.conto = "1001";
        // The names are filled in to show that they are dropped: the stored form has only the
        // username, the customer number and the flags.
        u.first_name = "Anna";
        u.last_name = "Rossi";
        u.is_active = u.is_verified = u.is_warehouse = true;
        // The profile is written from the object given; no session is needed for it.
        QVERIFY(await(userModel::saveUserPrefs(u)));
        QCOMPARE(server->memory().peek(StoreKey::User).value_or(""),
                 QString(R"({"username":"cliente@fieldora.demo","conto":"1001","is_superuser":false,"is_active":true,)"
                         R"("is_warehouse":true,"is_salesagent":false,"is_verified":true,"is_service_user":false})"));
        // Read back through the normal path, so a key written under one name and read under
        // another would show up here.
        const User back = await(userModel::fetchUserFromPref());
        // What should survive is the original without the names, which are not in the stored form.
        User expected = u;
        expected.first_name.clear();
        expected.last_name.clear();
        QCOMPARE(back, expected);
    }

    void fullFormKeyOrder() {
        // A default-constructed user makes each key appear with its empty value, so the text below
        // fixes the key names, their order and the defaults in one go.
        const std::string dumped = User{}.toJson().dump();
        QCOMPARE(
            QString::fromStdString(dumped),
            QString(
                R"({"id":0,"conto":"","username":"","account_type":"","image_url":"","first_name":"","last_name":"",)"
                R"("address":"","city":"","email":"","telephone":"","stripe_enable":false,"stripe_account":"",)"
                R"("stripe_location":"","is_active":false,"is_verified":false,"is_superuser":false,)"
                R"("is_salesagent":false,"stripe_status":false,"enable_print_bills":false,"enable_print_orders":false})"));
    }

    // --- account requests ----------------------------------------------------------------

    void cleanName_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("space") << "Anna Maria"
                               << "AnnaMaria";
        QTest::newRow("family name") << "De Luca"
                                     << "DeLuca";
        // The accented letter is dropped along with the apostrophe and not turned into a plain
        // "o", so the name becomes shorter: five characters in, three out.
        QTest::newRow("accent and apostrophe") << QString::fromUtf8("D'Alò") << "DAl";
        // The digits and the country prefix stay; only the blank goes.
        QTest::newRow("vat with prefix") << "IT 01234567890"
                                         << "IT01234567890";
        // Blanks, dots, "&" and the accented letter all go, while upper and lower case are kept as
        // they are.
        QTest::newRow("business name") << QString::fromUtf8("Caffè & Co. S.r.l.") << "CaffCoSrl";
    }
    void cleanName() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(userModel::cleanName(in), out);
    }

    void updateSendsCleanedNamesOnly() {
        storeValidSession();
        User u;
        u.first_name = "Anna Maria";
        u.last_name = "De Luca";
        // The address contains "+" and dots, which cleaning would remove. It has to arrive
        // unchanged, or mail would go elsewhere.
        u.email = "anna.deluca+ordini@example.it";
        u.telephone = "+39 0543 123456";
        // Set so that the comparison below can show it is not sent: the form carries four fields
        // and the address is not among them.
        u.address = "Via Roma 1";
        QVERIFY(await(userModel::updateUserdata(u)));
        const auto rec = api().requestsTo("POST", "/users/update-user-data/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].formFields(),
                 (std::vector<std::pair<std::string, std::string>>{{"first_name", "AnnaMaria"},
                                                                   {"last_name", "DeLuca"},
                                                                   {"email", "anna.deluca+ordini@example.it"},
                                                                   {"telephone", "+39 0543 123456"}}));
        QVERIFY(rec[0].header("authorization").value_or("").starts_with("Bearer ey"));
        // Fetched again from the server, so the name without the blank is what is kept and shown
        // from then on.
        QCOMPARE(await(userModel::fetchUserdata()).first_name, QString("AnnaMaria"));
    }

    void updateWithoutSessionIsStillSent() {
        // Like the deletion, the update does not stop when there is no session: it sends the
        // request and reports the refusal as false.
        QVERIFY(!await(userModel::updateUserdata(User{})));
        const auto rec = api().requestsTo("POST", "/users/update-user-data/");
        QCOMPARE(rec.size(), size_t(1));
        // "Bearer " with nothing after it; HTTP drops the trailing blank of a header value.
        QCOMPARE(rec[0].header("authorization").value_or("<none>"), std::string("Bearer"));
    }

    void registration_data() {
        QTest::addColumn<int>("scriptedStatus");  // 0: the demo server decides
        QTest::addColumn<QString>("email");
        // 0 means registered, 1 that the address already has an account, and 2 any other answer.
        QTest::addColumn<int>("outcome");
        QTest::newRow("new account") << 0 << "nuovo.cliente@example.it" << 0;
        QTest::newRow("already registered") << 0 << kCustomer << 1;
        // The usual status for a conflict is not what signals an existing account here, so it
        // falls under the general failure.
        QTest::newRow("conflict is not 'registered'") << 409 << "altro@example.it" << 2;
        QTest::newRow("server error") << 500 << "altro@example.it" << 2;
        // As with the service reports, success is one exact status; 200 is treated as a failure.
        QTest::newRow("200 is not 201") << 200 << "altro@example.it" << 2;
    }
    void registration() {
        QFETCH(int, scriptedStatus);
        QFETCH(QString, email);
        QFETCH(int, outcome);
        // Without a script the demo server answers by itself, which the first two rows need: they
        // depend on whether the account exists.
        if (scriptedStatus) api().script("POST", "/users/register/", {.status = scriptedStatus, .body = "{}"});
        User u;
        u.email = email;
        // Contains "#", which cleanName would remove. The password must be sent as typed, or the
        // user could not sign in with it later.
        u.password = "Segreta#1";
        u.first_name = "Anna Maria";
        u.last_name = "De Luca";
        u.businessName = QString::fromUtf8("Caffè Roma S.r.l.");
        u.piva = "IT 01234567890";
        // The outcome is a number and not an exception, for server errors too.
        QCOMPARE(await(userModel::registerUser(u)), outcome);
        const auto rec = api().requestsTo("POST", "/users/register/");
        QCOMPARE(rec.size(), size_t(1));
        // Registering needs no session, and no token is attached.
        QVERIFY(!rec[0].header("authorization"));
        QCOMPARE(rec[0].formFields(),
                 (std::vector<std::pair<std::string, std::string>>{{"username", email.toStdString()},
                                                                   {"password", "Segreta#1"},
                                                                   {"email", email.toStdString()},
                                                                   {"first_name", "AnnaMaria"},
                                                                   {"last_name", "DeLuca"},
                                                                   {"business_name", "CaffRomaSrl"},
                                                                   {"vat_code", "IT01234567890"},
                                                                   {"app_name", "ORDINI"}}));
    }

    void passwordReset_data() {
        QTest::addColumn<QString>("email");
        // True only if the server accepted the address; the unknown one is refused and gives
        // false.
        QTest::addColumn<bool>("sent");
        QTest::newRow("known") << kCustomer << true;
        QTest::newRow("unknown") << "nessuno@example.it" << false;
    }
    void passwordReset() {
        QFETCH(QString, email);
        QFETCH(bool, sent);
        QCOMPARE(await(userModel::resetPassswordUser(email)), sent);
        const auto rec = api().requestsTo("POST", "/users/reset-password/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(rec[0].formFields(), (std::vector<std::pair<std::string, std::string>>{{"email", email.toStdString()},
                                                                                        {"app_name", "ORDINI"}}));
    }

    void activationUsesTheSignInToken() {
        // This sign-in gives an access token but stores nothing, so the token has to be handed on
        // explicitly from the result.
        const Token t = await(userModel::login("nonattivo@fieldora.demo", "Nonattivo#2026"));
        QCOMPARE(t.code, QString("405"));
        // Removes the sign-in from the record, so that the count of all requests below covers the
        // activation alone.
        api().clearRequests();
        QVERIFY(await(userModel::sendEmailActivation(t.access)));
        // One request in all: the token is used as given, without a refresh or a look at the
        // profile first.
        QCOMPARE(api().requests().size(), size_t(1));
        const auto rec = api().requestsTo("POST", "/users/resend-email-verification/");
        QCOMPARE(rec.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rec[0].header("authorization").value_or("")), "Bearer " + t.access);
        QCOMPARE(rec[0].header("content-type").value_or(""), std::string("application/json"));
        QVERIFY(rec[0].body.empty());
        // A token that the server does not accept gives false; it is sent as it is and not checked
        // for its form beforehand, which would raise an error.
        QVERIFY(!await(userModel::sendEmailActivation("not.a.token")));
    }

    // --- secrets stay out of the log -----------------------------------------------------

    void secretsNeverLogged() {
        capturedLog.clear();
        // The previous handler is kept so that it can be put back. The capture starts before the
        // sign-in, because the password is only used there.
        const auto previous = qInstallMessageHandler(captureLog);
        const Token t = await(userModel::login(kCustomer, kCustomerPassword));
        // An expired access token with the real refresh token from the sign-in makes the next call
        // send that refresh token, so it has a chance to turn up in the log.
        storeSession(api().issueAccessToken(kCustomer.toStdString(), nowSeconds() - 1), t.refresh.toStdString());
        await(userModel::refreshToken());
        await(userModel::fetchUserdata());
        // Forces a reading error, since messages about unreadable answers are a likely place for
        // request details to slip in.
        api().script("GET", "/users/get-user-data/", {.status = 200, .body = "not json"});
        try {
            await(userModel::fetchUserdata());
        } catch (const std::exception &e) {
            // The text of the exception is searched too, because a caller may well log it.
            capturedLog << QString::fromUtf8(e.what());
        }
        // Put back before the checks: a failed QVERIFY leaves the function at once, and its
        // message would otherwise go into capturedLog and not to the console.
        qInstallMessageHandler(previous);
        const QString all = capturedLog.join('\n');
        QVERIFY(!all.contains(kCustomerPassword));
        QVERIFY(!all.contains(t.access));
        QVERIFY(!all.contains(t.refresh));
        // Stands for the whole authorization header. It also covers the access token received in
        // the refresh, which is not in t and so is not searched for by value.
        QVERIFY(!all.contains("Bearer"));
    }
};

// The requests need an event loop but no window system, so the cases run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestUserModel)
#include "tst_userModel.moc"
