// The session (tokens and the local store) and the signed-in user's profile and account requests.
#pragma once

#include "core_export.h"
#include "Services/apiClient.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

struct CORE_EXPORT Token {
    QString access;
    QString refresh;
    QString code;  // sign-in outcome, "200", "401", ...

    static Token fromJson(const nlohmann::json &j);
    nlohmann::ordered_json toJson() const;  // "access" and "refresh" only
    bool operator==(const Token &) const = default;
};

struct CORE_EXPORT User {
    std::int64_t id = 0;
    QString conto;
    QString username;
    QString password;
    QString image_url;
    QString account_type;
    QString first_name;
    QString last_name;
    QString address;
    QString city;
    QString email;
    QString piva;
    QString telephone;
    QString businessName;
    QString stripe_account;
    QString stripe_location;
    bool is_active = false;
    bool is_superuser = false;
    bool is_service_user = false;
    bool is_warehouse = false;
    bool is_salesagent = false;
    bool stripe_enable = false;
    bool stripe_status = false;
    bool is_verified = false;
    bool enable_print_orders = false;
    bool enable_print_bills = false;

    static User fromJson(const nlohmann::json &j);
    nlohmann::ordered_json toJson() const;  // full form
    nlohmann::ordered_json toJsonShared() const;  // the stored short form
    bool operator==(const User &) const = default;
};

namespace userModel {

// Keeps only ASCII letters and digits: names and VAT numbers go to the server in this form.
CORE_EXPORT QString cleanName(const QString &s);

// True when the access token has expired now. Throws DecodeError for a token that is not a
// well-formed JWT or whose payload is not a JSON object, or whose "exp" is not an integer.
CORE_EXPORT bool isAccessTokenExpired(const QString &access, const QDateTime &now = QDateTime::currentDateTimeUtc());

CORE_EXPORT Token parseToken(const QString &text);
CORE_EXPORT User parseUser(const QString &text);

CORE_EXPORT QCoro::Task<Token> login(QString email, QString password);
CORE_EXPORT QCoro::Task<Token> refreshToken();
// Sends request (built without the session) with the current session: nullopt without one, when
// nothing is sent, else the answer's status.
CORE_EXPORT QCoro::Task<std::optional<int>> sendWithSession(api::Request request);
CORE_EXPORT QCoro::Task<Token> fetchTokenFromPref();
CORE_EXPORT QCoro::Task<bool> saveTokenStorage(QString text);
CORE_EXPORT QCoro::Task<bool> logout();

// Told when a session ends on this computer (every sign-out and an account deletion go through
// logout), so that what the previous user left in memory (the cart) goes with it.
class CORE_EXPORT SessionEvents : public QObject {
    Q_OBJECT
public:
    static SessionEvents &instance();

signals:
    void signedOut();
};
CORE_EXPORT QCoro::Task<bool> deleteUserData();

// Clears the session and the stored profile and customer in the order every drawer's "Logout"
// needs; the caller then replaces the screen stack with the login screen when this returns true.
CORE_EXPORT QCoro::Task<bool> signOut();
// A sign-in that could not be finished (its profile or its customer record could not be read)
// leaves nothing behind: no session, no profile, no customer record, so neither a retry nor the
// next start finds half of it.
CORE_EXPORT QCoro::Task<void> abandonSignIn();

CORE_EXPORT QCoro::Task<User> fetchUserdata();
CORE_EXPORT QCoro::Task<bool> updateUserdata(User user);
// 0 registered, 1 already registered (400), 2 any other answer.
CORE_EXPORT QCoro::Task<int> registerUser(User user);
CORE_EXPORT QCoro::Task<bool> resetPassswordUser(QString email);
CORE_EXPORT QCoro::Task<bool> sendEmailActivation(QString accessToken);
CORE_EXPORT QCoro::Task<User> fetchUserFromPref();
// The stored profile (saveUserPrefs' short form) as fetchUserFromPref reads it; an empty text is
// no profile.
CORE_EXPORT User parseStoredUser(const QString &stored);
CORE_EXPORT QCoro::Task<bool> saveUserPrefs(User user);

}  // namespace userModel
