// Accounts and the customers registry the demo server starts from.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace demoapi {

// What a correct password leads to; mirrors the distributor's login codes.
enum class AccountState {
    Active,      // 200
    Disabled,    // 403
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
// The customers registry ("anagrafica"): the same array on every call and every platform.
const nlohmann::json &sampleRegistry();

}  // namespace demoapi
