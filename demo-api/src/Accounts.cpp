/*
 * Keeps the demo server's user accounts in memory and answers the requests that log in, refresh
 * tokens, and read, change, create or delete an account. A login checks the password and state,
 * then hands out signed JWTs; later requests bring one back, and it is verified and turned into an
 * account again through its e-mail claim. Nothing about an issued token is stored except the ids
 * of spent refresh tokens, when single use is on. The handlers share one vector of accounts and
 * work on pointers into it, so a pointer must not be kept across a registration, a deletion or a
 * reset.
 */
#include "Accounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace demoapi {

using nlohmann::json;

std::vector<Account> sampleAccounts()
{
    std::vector<Account> accounts;
    // The returned reference points into the vector and the next add may reallocate it, so each
    // account has to be completed before another is added.
    auto add = [&](std::string user, std::string password, std::string first, std::string last,
                   AccountState state) -> Account & {
        Account a;
        // Ids follow the order of adding from 1, so the seven samples get 1 to 7 and reset() can
        // continue from 8.
        a.id = static_cast<int>(accounts.size()) + 1;
        a.email = user + "@fieldora.demo";
        a.username = a.email;  // accounts sign up with their e-mail address as user name
        a.password = std::move(password);
        a.firstName = std::move(first);
        a.lastName = std::move(last);
        a.state = state;
        return accounts.emplace_back(std::move(a));
    };
    auto where = [](Account &a, std::string address, std::string city, std::string zip, std::string telephone,
                    std::string piva, std::string ragsoc) {
        a.address = std::move(address);
        a.city = std::move(city);
        a.zipCode = std::move(zip);
        a.telephone = std::move(telephone);
        a.piva = std::move(piva);
        a.ragsoc = std::move(ragsoc);
    };

    // The customer's business must match registry entry 1001 so the app can show both.
    Account &cliente = add("cliente", "Cliente#2026", "Giulia", "Rinaldi", AccountState::Active);
    where(cliente, "Piazza Aurelio Saffi 12", "Forlì", "47121", "0543 27 81 45", "03921470406", "Bar Centrale Srl");
    cliente.conto = "1001";

    Account &admin = add("admin", "Admin#2026", "Alessandro", "Ferri", AccountState::Active);
    where(admin, "Via Ravegnana 210", "Forlì", "47122", "0543 79 40 11", "04187250402", "Fieldora Distribuzione Srl");
    admin.superuser = true;

    // The staff accounts deliberately differ in how they say "no customer account".
    Account &autista = add("autista", "Autista#2026", "Davide", "Zoli", AccountState::Active);
    where(autista, "Via Emilia per Cesena 45", "Forlimpopoli", "47034", "347 512 8830", "", "");
    // An empty string here is sent as "", while an account whose conto is left unset, such as
    // tecnico, is sent as null. Clients have to cope with both.
    autista.conto = "";
    autista.warehouse = true;

    Account &tecnico = add("tecnico", "Tecnico#2026", "Matteo", "Casadei", AccountState::Active);
    where(tecnico, "Viale dell'Appennino 88", "Forlì", "47121", "338 904 1172", "", "");
    tecnico.serviceUser = true;

    Account &off = add("disabilitato", "Disabilitato#2026", "Franco", "Montanari", AccountState::Disabled);
    where(off, "Via Giuseppe Mazzini 31", "Cesena", "47521", "0547 61 22 09", "02774310400", "Trattoria Da Franco Snc");
    off.conto = "1002";

    Account &unverified = add("nonattivo", "Nonattivo#2026", "Chiara", "Bassi", AccountState::Unverified);
    where(unverified, "Viale Vespucci 5", "Rimini", "47921", "0541 38 57 60", "04410890401",
          "Piadineria Bassi di Bassi Chiara");

    Account &activating = add("inattivazione", "Inattivazione#2026", "Luca", "Pracucci", AccountState::Activating);
    where(activating, "Via di Roma 66", "Ravenna", "48121", "0544 21 93 37", "02635080394", "Hotel Mosaico Srl");
    return accounts;
}

// The password is left out on purpose of the answer's fields. The single state becomes two flags:
// Active gives active and verified, Unverified gives neither, and Disabled and Activating both
// give verified but not active, so those two look the same here.
json userJson(const Account &a)
{
    return {{"id", a.id},
            {"username", a.username},
            {"email", a.email},
            {"first_name", a.firstName},
            {"last_name", a.lastName},
            {"address", a.address},
            {"city", a.city},
            {"zip_code", a.zipCode},
            {"telephone", a.telephone},
            {"piva", a.piva},
            {"ragsoc", a.ragsoc},
            {"conto", a.conto ? json(*a.conto) : json(nullptr)},
            {"is_active", a.state == AccountState::Active},
            {"is_superuser", a.superuser},
            {"is_service_user", a.serviceUser},
            {"is_warehouse", a.warehouse},
            {"is_salesagent", a.salesAgent},
            {"is_verified", a.state != AccountState::Unverified}};
}

namespace {

// Throws when the generator fails, because the zero-filled buffer would otherwise pass for a
// random key or token id.
std::string randomBytes(std::size_t n)
{
    std::string bytes(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("no randomness available");
    return bytes;
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so a byte of 0x80 or more cannot give a negative index. 0xAF becomes "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

constexpr std::string_view kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Collects bits in acc and emits a character for every six, without "=" padding, as JWTs require.
// The byte "M" (77) gives index 77 >> 2 = 19, "T", and its last two bits, shifted up by four, give
// 16, "Q": the result is "TQ".
std::string base64url(std::string_view in)
{
    std::string out;
    // Old bits run off the top as acc shifts. That is harmless, since the type is unsigned and
    // only the lowest few bits are still needed.
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : in) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kB64[(acc >> bits) & 63];
        }
    }
    if (bits > 0)
        out += kB64[(acc << (6 - bits)) & 63];
    return out;
}

// Reverses base64url and returns nullopt for any character outside the alphabet, padding included.
// Empty input is valid and gives an empty string.
std::optional<std::string> unbase64url(std::string_view in)
{
    // A single character left over after groups of four holds six bits, too few for a byte, so no
    // encoder produces that length.
    if (in.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        const auto pos = kB64.find(c);
        if (pos == std::string_view::npos)
            return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // The two or four bits left over must be zero. "TQ" decodes to "M", but "TR" would give the
    // same byte with a leftover 1 and is refused.
    if ((acc & ((1u << bits) - 1)) != 0)  // only the canonical spelling of the bytes is valid
        return std::nullopt;
    return out;
}

}  // namespace

Account *Call::bearer() const
{
    return session.bearer(request);
}

// The key is drawn anew for each Session, so tokens do not survive a restart of the server.
Session::Session(const Options &options) : options_(options), secret_(randomBytes(32)) {}

// The key is kept, so a token issued before a reset still verifies afterwards and works if its
// e-mail is among the sample accounts. Clearing the spent ids makes used refresh tokens usable
// again.
void Session::reset()
{
    accounts_ = sampleAccounts();
    nextId_ = static_cast<int>(accounts_.size()) + 1;
    usedRefreshIds_.clear();
}

// Returns the 32 raw bytes of the HMAC, not text. They may include zeros, hence the explicit
// length when building the string.
std::string Session::mac(std::string_view signingInput) const
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char *>(signingInput.data()), signingInput.size(), out, &length);
    return std::string(reinterpret_cast<const char *>(out), length);
}

// The signature covers the encoded text rather than the JSON, so verify() can recompute it from
// the token as received, without depending on key order or spacing.
std::string Session::sign(const json &payload) const
{
    const std::string signingInput = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(dump(payload));
    return signingInput + "." + base64url(mac(signingInput));
}

std::string Session::issue(const std::string &email, const char *type, std::optional<std::int64_t> exp) const
{
    // The random jti makes two tokens issued in the same second differ, and is the id refresh()
    // records when tokens are single use.
    json payload = {{"token_type", type}, {"iat", now()}, {"jti", hex(randomBytes(16))}, {"email", email}};
    if (exp)
        payload["exp"] = *exp;
    return sign(payload);
}

// Returns the claims only if the shape, signature, algorithm, type and expiry all hold. The
// signature is checked before the JSON is parsed, so later steps see only text signed with this
// session's key. Callers may read "email" as a string without checking again.
std::optional<json> Session::verify(std::string_view token, std::string_view type) const
{
    // Fewer than two dots fails below. With more than two, the extra ones land in the payload
    // part, where unbase64url() refuses them.
    const auto dot1 = token.find('.');
    const auto dot2 = token.rfind('.');
    if (dot1 == std::string_view::npos || dot1 == dot2)
        return std::nullopt;
    const auto header = unbase64url(token.substr(0, dot1));
    const auto payload = unbase64url(token.substr(dot1 + 1, dot2 - dot1 - 1));
    if (!header || !payload)
        return std::nullopt;
    // Compared as text, so any altered character fails, even one in the unused low bits.
    const std::string_view signature = token.substr(dot2 + 1);
    const std::string expected = base64url(mac(token.substr(0, dot2)));
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. It takes the same time wherever they differ, unlike ==.
    if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value, which the is_object() tests
    // below reject.
    const json head = json::parse(*header, nullptr, false);
    json claims = json::parse(*payload, nullptr, false);
    if (!head.is_object() || head.value("alg", "") != "HS256" || !claims.is_object())
        return std::nullopt;
    const auto tokenType = claims.find("token_type");
    const auto email = claims.find("email");
    // The type check stops a long-lived refresh token from being used as an access token, and the
    // reverse.
    if (tokenType == claims.end() || *tokenType != type || email == claims.end() || !email->is_string())
        return std::nullopt;
    // A token without exp does not expire. One whose exp equals the current second is already
    // expired.
    if (const auto exp = claims.find("exp"); exp != claims.end())
        if (!exp->is_number() || exp->get<double>() <= static_cast<double>(now()))
            return std::nullopt;
    return claims;
}

// Returns a pointer into accounts_, or null when there is no match; adding or erasing an account
// may invalidate it.
Account *Session::findByEmail(std::string_view email)
{
    const auto it =
        std::find_if(accounts_.begin(), accounts_.end(), [&](const Account &a) { return sameText(a.email, email); });
    return it == accounts_.end() ? nullptr : &*it;
}

// Null covers a missing header, another scheme, a bad token and an account deleted since the token
// was issued. The account's state is not looked at, which lets an unverified user ask for the
// confirmation e-mail again.
Account *Session::bearer(const RecordedRequest &request)
{
    const auto authorization = request.header("authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!authorization || authorization->rfind(prefix, 0) != 0)
        return nullptr;
    const auto claims = verify(std::string_view(*authorization).substr(prefix.size()), "access");
    return claims ? findByEmail(claims->at("email").get<std::string>()) : nullptr;
}

json Session::tokenPair(const Account &account) const
{
    return {{"access", issue(account.email, "access", now() + options_.accessLifetimeSeconds)},
            {"refresh", issue(account.email, "refresh", now() + kRefreshLifetimeSeconds)}};
}

// An unknown e-mail and a wrong password get the same 401, and the state is revealed only once the
// password matches. The three refused states share HTTP status 403, so a client must read "code"
// in the body to tell them apart: 403 disabled, 405 unverified, 407 awaiting activation.
void Session::login(const Call &call, httplib::Response &res)
{
    const auto email = field(call.fields, "email");
    const auto password = field(call.fields, "password");
    if (!email || !password)
        return reply(res, 400, {{"code", "400"}, {"detail", "Email e password obbligatorie"}});
    const Account *account = findByEmail(*email);
    if (!account || account->password != *password)
        return reply(res, 401, {{"code", "401"}});
    switch (account->state) {
    case AccountState::Active: {
        json tokens = tokenPair(*account);
        tokens["code"] = "200";
        return reply(res, 200, tokens);
    }
    case AccountState::Disabled: return reply(res, 403, {{"code", "403"}});
    case AccountState::Unverified:
        // Only an access token: enough to ask for the confirmation e-mail again.
        return reply(
            res, 403,
            {{"access", issue(account->email, "access", now() + options_.accessLifetimeSeconds)}, {"code", "405"}});
    case AccountState::Activating: return reply(res, 403, {{"code", "407"}});
    }
}

void Session::refresh(const Call &call, httplib::Response &res)
{
    const auto token = field(call.fields, "refresh");
    const auto claims = token ? verify(*token, "refresh") : std::nullopt;
    const Account *account = claims ? findByEmail(claims->at("email").get<std::string>()) : nullptr;
    // The condition below runs left to right, so an id is recorded only for a valid token of an
    // existing account and only with single use on. The first insert succeeds and the request goes
    // on; a second use of the same id fails to insert and gets the 401.
    const std::string jti = claims ? claims->value("jti", "") : "";
    // A rotated refresh token is spent, as with a blacklisting token server.
    if (!account || (options_.singleUseRefreshTokens && !usedRefreshIds_.insert(jti).second))
        return reply(res, 401, {{"detail", "Token non valido"}, {"code", "token_not_valid"}});
    // The answer carries a new refresh token too, so a client under single use must store it in
    // place of the old one.
    reply(res, 200, tokenPair(*account));
}

void Session::profile(const Call &call, httplib::Response &res)
{
    const Account *account = call.bearer();
    account ? reply(res, 200, userJson(*account)) : unauthorized(res);
}

void Session::updateProfile(const Call &call, httplib::Response &res)
{
    Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    const auto first = field(call.fields, "first_name");
    const auto last = field(call.fields, "last_name");
    const auto telephone = field(call.fields, "telephone");
    // An e-mail counts as data here, so a request with only that field gets a 200 and leaves the
    // account as it was.
    if (!first && !last && !telephone && !field(call.fields, "email"))
        return reply(res, 400, {{"error", "Nessun dato da aggiornare"}});
    // The e-mail is the login name; changing it takes a separate, confirmed procedure.
    account->firstName = first.value_or(account->firstName);
    account->lastName = last.value_or(account->lastName);
    account->telephone = telephone.value_or(account->telephone);
    reply(res, 200, {{"status", "ok"}});
}

void Session::registerUser(const Call &call, httplib::Response &res)
{
    // Missing and empty fields both come out as "", so one empty() test covers the two cases.
    const auto text = [&](std::string_view name) { return field(call.fields, name).value_or(""); };
    const std::string username = text("username"), password = text("password"), email = text("email");
    if (username.empty() || password.empty() || email.empty())
        return reply(res, 400, {{"error", "Username, password ed e-mail sono obbligatori"}});
    if (email.find('@') == std::string::npos)
        return reply(res, 400, {{"error", "Indirizzo e-mail non valido"}});
    // User name and e-mail are each compared with their own kind, and a match on either one
    // refuses the registration.
    const bool known = std::any_of(accounts_.begin(), accounts_.end(), [&](const Account &a) {
        return sameText(a.username, username) || sameText(a.email, email);
    });
    if (known)
        return reply(res, 400, {{"error", "Utente già registrato"}});
    Account a;
    // A counter rather than the vector's size, so ids are not reused after a deletion: if account
    // 8 is deleted, the next one is still 9.
    a.id = nextId_++;
    a.username = username;
    a.email = email;
    a.password = password;
    a.firstName = text("first_name");
    a.lastName = text("last_name");
    a.ragsoc = text("business_name");
    a.piva = text("vat_code");
    a.state = AccountState::Activating;  // the distributor enables new accounts by hand
    // May reallocate the vector, so no Account pointer obtained earlier may be used after this.
    accounts_.push_back(std::move(a));
    reply(res, 201, {{"status", "created"}});
}

// Only the answer is simulated: the password stays as it was and no message goes out.
void Session::resetPassword(const Call &call, httplib::Response &res)
{
    const auto email = field(call.fields, "email");
    if (!email || email->empty())
        return reply(res, 400, {{"error", "E-mail obbligatoria"}});
    findByEmail(*email) ? reply(res, 200, {{"status", "sent"}})
                        : reply(res, 404, {{"error", "Nessun utente con questa e-mail"}});
}

void Session::resendVerification(const Call &call, httplib::Response &res)
{
    call.bearer() ? reply(res, 200, {{"status", "sent"}}) : unauthorized(res);
}

void Session::deleteAccount(const Call &call, httplib::Response &res)
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    // Subtracting data() turns the pointer into an index for erase(). Later accounts move down one
    // place, so the pointer is not used afterwards. The user's tokens need no revoking, since
    // bearer() no longer finds the account.
    accounts_.erase(accounts_.begin() + (account - accounts_.data()));
    reply(res, 200, {{"status", "deleted"}});
}

}  // namespace demoapi
