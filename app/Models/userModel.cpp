/*
 * Turns account JSON into tokens and users and runs the session: signing in, refreshing the access
 * token, fetching and changing the profile, registering and signing out. The session lives in the
 * store, as token text under one key and a short user form under another, so these coroutines
 * share it through the store and not through variables. Calls that need a current session go
 * through refreshToken, which reads the stored token, returns it while it is still valid and
 * otherwise trades the refresh token for a new one. An empty access token is how "no session"
 * travels between them. Answers are parsed on a worker, and text that cannot be decoded surfaces
 * as an exception, not as an empty result.
 */
#include "Models/userModel.h"

#include "Models/anagraModel.h"
#include "Models/jsonread.h"
#include "Platform/store.h"
#include "Services/apiClient.h"

using namespace jsonread;

// The three fields are optional, so an object without them still gives a Token; callers tell a
// missing session by testing access or refresh for emptiness.
Token Token::fromJson(const nlohmann::json &j) {
    requireObject(j, "token");
    Token t;
    t.access = optionalString(j, "access");
    t.refresh = optionalString(j, "refresh");
    t.code = optionalString(j, "code");
    return t;
}

// Leaves out code. login and refreshToken store the server's own text instead of this form; logout
// uses it to write a token with nothing in it.
nlohmann::ordered_json Token::toJson() const {
    nlohmann::ordered_json j;
    j["access"] = ss(access);
    j["refresh"] = ss(refresh);
    return j;
}

// Only username and the six flags are required. Fields that are not read here, such as id or the
// stripe ones, keep the defaults of User. The same reader serves the server's profile and the
// stored short form, so a newly required key must also be written by toJsonShared.
User User::fromJson(const nlohmann::json &j) {
    requireObject(j, "utente");
    User u;
    u.conto = optionalString(j, "conto");
    u.username = requiredString(j, "username");
    u.first_name = optionalString(j, "first_name");
    u.last_name = optionalString(j, "last_name");
    u.address = optionalString(j, "address");
    u.city = optionalString(j, "city");
    u.email = optionalString(j, "email");
    u.piva = optionalString(j, "piva");
    u.telephone = optionalString(j, "telephone");
    // Not kept, but a profile carrying them in another type is not one this client understands.
    optionalString(j, "ragsoc");
    optionalString(j, "zip_code");
    u.is_active = requiredBool(j, "is_active");
    u.is_superuser = requiredBool(j, "is_superuser");
    u.is_service_user = requiredBool(j, "is_service_user");
    u.is_warehouse = requiredBool(j, "is_warehouse");
    u.is_salesagent = requiredBool(j, "is_salesagent");
    u.is_verified = requiredBool(j, "is_verified");
    return u;
}

// Not the stored form: it has no is_service_user or is_warehouse, which fromJson requires.
nlohmann::ordered_json User::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id;
    j["conto"] = ss(conto);
    j["username"] = ss(username);
    j["account_type"] = ss(account_type);
    j["image_url"] = ss(image_url);
    j["first_name"] = ss(first_name);
    j["last_name"] = ss(last_name);
    j["address"] = ss(address);
    j["city"] = ss(city);
    j["email"] = ss(email);
    j["telephone"] = ss(telephone);
    j["stripe_enable"] = stripe_enable;
    j["stripe_account"] = ss(stripe_account);
    j["stripe_location"] = ss(stripe_location);
    j["is_active"] = is_active;
    j["is_verified"] = is_verified;
    j["is_superuser"] = is_superuser;
    j["is_salesagent"] = is_salesagent;
    j["stripe_status"] = stripe_status;
    j["enable_print_bills"] = enable_print_bills;
    j["enable_print_orders"] = enable_print_orders;
    return j;
}

// The form saveUserPrefs stores. It has to carry every key fromJson requires: username and the six
// flags. Names, address, email and telephone are not in it, so a user read back from the store has
// them empty.
nlohmann::ordered_json User::toJsonShared() const {
    nlohmann::ordered_json j;
    j["username"] = ss(username);
    j["conto"] = ss(conto);
    j["is_superuser"] = is_superuser;
    j["is_active"] = is_active;
    j["is_warehouse"] = is_warehouse;
    j["is_salesagent"] = is_salesagent;
    j["is_verified"] = is_verified;
    j["is_service_user"] = is_service_user;
    return j;
}

namespace userModel {

// Keeps ASCII letters and digits only, dropping blanks, accented letters and punctuation: "De
// Luca" becomes "DeLuca", and "José-2" becomes "Jos2".
QString cleanName(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out.append(c);
    }
    return out;
}

// Reads the expiry from the middle one of the token's three dot-separated parts. An empty access
// token splits into a single part, so it throws instead of counting as expired; callers check for
// a session first.
bool isAccessTokenExpired(const QString &access, const QDateTime &now) {
    const QStringList parts = access.split(QLatin1Char('.'));
    if (parts.size() != 3) throw DecodeError("token di accesso malformato");
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    // The second test catches text too short to hold a byte: a lone character carries 6 bits and
    // decodes to nothing without being an invalid character.
    if (!decoded || (!parts[1].isEmpty() && decoded.decoded.isEmpty())) {
        throw DecodeError("token di accesso malformato");
    }
    const QString payloadText = api::decodeUtf8Strict(decoded.decoded);
    const nlohmann::json payload = parse(payloadText);
    requireObject(payload, "token di accesso");
    const auto it = payload.find("exp");
    if (it == payload.end() || it->is_null()) return false;  // no expiry claim: never expires
    // A number written with a fraction or an exponent, such as 1700000000.0, is parsed as floating
    // point and refused here.
    if (!it->is_number_integer()) throw DecodeError("token di accesso: \"exp\" non intero");
    // Seconds far outside the millisecond range: before it the token has long expired, after it
    // it never will; either way the multiplication below must not overflow.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX / 1000)) return false;
    // An unsigned value that gets this far is at most INT64_MAX / 1000, so the conversion cannot
    // wrap to a negative number and pass for a long expired token.
    const std::int64_t exp = it->get<std::int64_t>();
    if (exp > INT64_MAX / 1000) return false;
    if (exp < INT64_MIN / 1000) return true;
    // exp is in seconds and the clock in milliseconds: 1700000000 becomes 1700000000000, and the
    // token counts as expired from 1700000000001 on. At the exact millisecond it is still valid.
    return now.toMSecsSinceEpoch() > exp * 1000;
}

Token parseToken(const QString &text) { return Token::fromJson(parse(text)); }

User parseUser(const QString &text) { return User::fromJson(parse(text)); }

namespace {

// Empty when refreshToken finds no session or the server refuses to renew it; each caller decides
// whether to go on without one.
QCoro::Task<QString> validAccess() {
    const Token t = co_await refreshToken();
    co_return t.access;
}

}  // namespace

// The arguments are taken by value because the coroutine outlives the call expression; a reference
// could dangle once it suspends.
QCoro::Task<Token> login(QString email, QString password) {
    auto request = [&] {
        return api::Request{
            .method = "POST",
            .path = QStringLiteral("users/login/"),
            .headers = api::Headers::E,
            .body = api::Fields{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    const QString text = r.text();
    // Only a 200 replaces the stored session, so a failed sign-in leaves the earlier one in place.
    // The body is parsed whatever the status.
    if (r.status == 200) co_await store().write(StoreKey::Token, text);
    auto job = [text] { return parseToken(text); };
    co_return co_await api::onWorker(std::move(job));
}

// No entry and an empty entry both mean no session and give an empty Token; signOut and
// abandonSignIn leave the empty one.
QCoro::Task<Token> fetchTokenFromPref() {
    const std::optional<QString> stored = co_await store().read(StoreKey::Token);
    if (!stored || stored->isEmpty()) co_return Token{};
    const QString text = *stored;
    // The text is captured by value, so the job owns its own copy on the worker thread.
    auto job = [text] { return parseToken(text); };
    co_return co_await api::onWorker(std::move(job));
}

// Gives a usable token or an empty one. Without a refresh token nothing is sent; with an access
// token still valid the stored pair is returned as it is. The expiry test uses this computer's
// clock.
QCoro::Task<Token> refreshToken() {
    const Token stored = co_await fetchTokenFromPref();
    if (stored.refresh.isEmpty()) co_return Token{};
    if (!isAccessTokenExpired(stored.access)) co_return stored;
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/token/refresh/"),
                            .headers = api::Headers::E,
                            .body = api::Fields{{QStringLiteral("refresh"), stored.refresh}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // The stored token stays as it was, so the next call tries the refresh again.
    if (r.status != 200) co_return Token{};
    // The whole answer becomes the stored session, so the refresh token for the next renewal is
    // the one read from this text.
    const QString text = r.text();
    // Stored without waiting: concurrent refreshes each store their answer, the last one wins.
    store().write(StoreKey::Token, text);
    auto job = [text] { return parseToken(text); };
    co_return co_await api::onWorker(std::move(job));
}

// nullopt means nothing was sent because there is no session; otherwise the result is the HTTP
// status, whatever it is, for the caller to judge.
QCoro::Task<std::optional<int>> sendWithSession(api::Request request) {
    const Token session = co_await refreshToken();
    if (session.access.isEmpty()) co_return std::nullopt;
    request.accessToken = session.access;
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status;
}

// Stores the text unparsed. It must be empty or a token object, since fetchTokenFromPref parses it
// at the next read.
QCoro::Task<bool> saveTokenStorage(QString text) {
    co_await store().write(StoreKey::Token, text);
    co_return true;
}

// The write is awaited before the signal, so a slot that reads the store already finds the emptied
// token.
QCoro::Task<bool> logout() {
    const QString empty = qs(Token{}.toJson().dump());
    co_await store().write(StoreKey::Token, empty);
    emit SessionEvents::instance().signedOut();
    co_return true;
}

// Created on first use and never deleted, so the reference stays valid until the process ends,
// even while other statics are being destroyed.
SessionEvents &SessionEvents::instance() {
    static auto *events = new SessionEvents;
    return *events;
}

// Sends the stored access token without renewing it first. Local data is left alone; signOut
// clears it.
QCoro::Task<bool> deleteUserData() {
    const Token t = co_await fetchTokenFromPref();
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/delete-user-data/"),
                            .headers = api::Headers::A,
                            .accessToken = t.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 200;
}

// Overwrites the customer, the user and the token with empty values. signedOut is emitted inside
// logout, before the customer and the user are cleared.
QCoro::Task<bool> signOut() {
    const bool loggedOut = co_await logout();
    const Anagra noCustomer;
    co_await anagraModel::saveAnagraPrefs(noCustomer);
    const User noUser;
    co_await saveUserPrefs(noUser);
    const QString noToken;
    co_await saveTokenStorage(noToken);
    co_return loggedOut;
}

// Clears the same three entries as signOut but does not emit signedOut.
QCoro::Task<void> abandonSignIn() {
    const Anagra noCustomer;
    co_await anagraModel::saveAnagraPrefs(noCustomer);
    const User noUser;
    co_await saveUserPrefs(noUser);
    const QString noToken;
    co_await saveTokenStorage(noToken);
}

// An empty User stands both for no session and for any status other than 200. The profile is
// returned, not stored; saveUserPrefs does that.
QCoro::Task<User> fetchUserdata() {
    const QString access = co_await validAccess();
    if (access.isEmpty()) co_return User{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("users/get-user-data/"),
                            .headers = api::Headers::B,
                            .accessToken = access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return User{};
    const QString text = r.text();
    auto job = [text] { return parseUser(text); };
    co_return co_await api::onWorker(std::move(job));
}

// The names pass through cleanName; email and telephone go as typed, since cleaning would strip
// characters such as "@", "." and "+".
QCoro::Task<bool> updateUserdata(User user) {
    // Sent even without a session: the server's refusal is the answer.
    const QString access = co_await validAccess();
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/update-user-data/"),
                            .headers = api::Headers::A,
                            .accessToken = access,
                            .body = api::Fields{{QStringLiteral("first_name"), cleanName(user.first_name)},
                                                {QStringLiteral("last_name"), cleanName(user.last_name)},
                                                {QStringLiteral("email"), user.email},
                                                {QStringLiteral("telephone"), user.telephone}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 200;
}

// Returns 0 when the account was created (201), 1 when the server rejected the data (400) and 2
// for any other status. The email doubles as the username.
QCoro::Task<int> registerUser(User user) {
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/register/"),
                            .headers = api::Headers::E,
                            .body = api::Fields{{QStringLiteral("username"), user.email},
                                                {QStringLiteral("password"), user.password},
                                                {QStringLiteral("email"), user.email},
                                                {QStringLiteral("first_name"), cleanName(user.first_name)},
                                                {QStringLiteral("last_name"), cleanName(user.last_name)},
                                                {QStringLiteral("business_name"), cleanName(user.businessName)},
                                                {QStringLiteral("vat_code"), cleanName(user.piva)},
                                                {QStringLiteral("app_name"), QStringLiteral("ORDINI")}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status == 201) co_return 0;
    if (r.status == 400) co_return 1;
    co_return 2;
}

QCoro::Task<bool> resetPassswordUser(QString email) {
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/reset-password/"),
                            .headers = api::Headers::E,
                            .body = api::Fields{{QStringLiteral("email"), email},
                                                {QStringLiteral("app_name"), QStringLiteral("ORDINI")}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 200;
}

// Takes the token from the caller and does not touch the stored session, so it neither needs one
// nor renews the token.
QCoro::Task<bool> sendEmailActivation(QString accessToken) {
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("users/resend-email-verification/"),
                            .headers = api::Headers::B,
                            .accessToken = accessToken};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 200;
}

// Reads what saveUserPrefs wrote, so only the fields of the short form are filled.
QCoro::Task<User> fetchUserFromPref() {
    const std::optional<QString> stored = co_await store().read(StoreKey::User);
    if (!stored) co_return User{};
    co_return parseStoredUser(*stored);
}

User parseStoredUser(const QString &stored) {
    if (stored.isEmpty()) return User{};
    return User::fromJson(parse(stored));
}

QCoro::Task<bool> saveUserPrefs(User user) {
    const QString shortForm = qs(user.toJsonShared().dump());
    co_await store().write(StoreKey::User, shortForm);
    co_return true;
}

}  // namespace userModel
