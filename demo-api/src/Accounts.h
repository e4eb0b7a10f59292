// The accounts the demo server knows, the tokens it signs for them, and the "users/" routes:
// sign-in, refresh, profile, registration and the account's own requests.
#pragma once

#include "Http.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace demoapi {

// What a correct password leads to; mirrors the distributor's login codes.
enum class AccountState {
    Active,  // 200
    Disabled,  // 403
    Unverified,  // 405: e-mail address not confirmed yet
    Activating,  // 407: confirmed, waiting for the distributor to enable it
};

struct Account {
    int id = 0;
    std::string username;
    std::string email;
    std::string password;
    std::string firstName;
    std::string lastName;
    std::string address;
    std::string city;
    std::string zipCode;
    std::string telephone;
    std::string piva;
    std::string ragsoc;
    std::optional<std::string> conto;  // null and "" both mean "no customer account"
    AccountState state = AccountState::Active;
    bool superuser = false;
    bool serviceUser = false;
    bool warehouse = false;
    bool salesAgent = false;
};

std::vector<Account> sampleAccounts();
// The user object as "get-user-data" answers it.
nlohmann::json userJson(const Account &account);

inline constexpr std::int64_t kRefreshLifetimeSeconds = 7 * 24 * 3600;

class Session {
public:
    // options is read at every sign-in and refresh, so it may be set after construction.
    explicit Session(const Options &options);

    // Back to the sample accounts; every refresh token counts as unused again.
    void reset();

    // A token of this type ("access", "refresh") signed with this server's key.
    std::string issue(const std::string &email, const char *type, std::optional<std::int64_t> exp) const;
    // The account whose valid access token the request carries; inactive accounts pass, since the
    // 405 login hands them a token for a reason.
    Account *bearer(const RecordedRequest &request);

    void login(const Call &call, httplib::Response &res);
    void refresh(const Call &call, httplib::Response &res);
    void profile(const Call &call, httplib::Response &res);
    void updateProfile(const Call &call, httplib::Response &res);
    void registerUser(const Call &call, httplib::Response &res);
    void resetPassword(const Call &call, httplib::Response &res);
    void resendVerification(const Call &call, httplib::Response &res);
    void deleteAccount(const Call &call, httplib::Response &res);

private:
    std::string mac(std::string_view signingInput) const;
    std::string sign(const nlohmann::json &payload) const;
    // The payload of a token this instance signed, of the given type and not expired.
    std::optional<nlohmann::json> verify(std::string_view token, std::string_view type) const;
    Account *findByEmail(std::string_view email);
    nlohmann::json tokenPair(const Account &account) const;

    const Options &options_;
    std::string secret_;
    std::vector<Account> accounts_ = sampleAccounts();
    int nextId_ = static_cast<int>(accounts_.size()) + 1;
    std::set<std::string> usedRefreshIds_;
};

}  // namespace demoapi
