#include "demoapi/DemoApi.h"

#include "Catalogue.h"
#include "Deliveries.h"
#include "Service.h"
#include "Documents.h"
#include "Files.h"
#include "Photos.h"
#include "SampleData.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>

namespace demoapi {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

constexpr std::int64_t kRefreshLifetimeSeconds = 7 * 24 * 3600;
// httplib's idle keep-alive wait ignores stop(), so this bounds how long stop() can take while a
// client holds an idle connection.
constexpr time_t kKeepAliveSeconds = 1;
// Stalled routes occupy a worker each; leave room for the client's parallel connections.
constexpr std::size_t kWorkerThreads = 24;
// A client fetches pictures over a handful of connections per host; slowed ones hold a worker each.
constexpr std::size_t kPictureThreads = 12;

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    return lower(a) == lower(b);
}

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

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
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

constexpr std::string_view kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(std::string_view in)
{
    std::string out;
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

std::optional<std::string> unbase64url(std::string_view in)
{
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
    if ((acc & ((1u << bits) - 1)) != 0)  // only the canonical spelling of the bytes is valid
        return std::nullopt;
    return out;
}

std::string urlDecode(std::string_view s)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];  // a stray '%' stays as sent rather than failing the whole form
        }
    }
    return out;
}

Fields parseForm(std::string_view text)
{
    Fields fields;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty())
            continue;
        const auto eq = pair.find('=');
        fields.emplace_back(urlDecode(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string{} : urlDecode(pair.substr(eq + 1)));
    }
    return fields;
}

std::optional<std::string> field(const Fields &fields, std::string_view name)
{
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

// Stored user input may hold invalid UTF-8; replacing it keeps serialisation from throwing.
std::string dump(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void reply(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(dump(body), "application/json");
}

std::optional<std::int64_t> integer(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// pattern: '9' stands for any digit, everything else for itself.
bool shaped(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

bool isAmount(std::string_view text)
{
    const auto dot = text.find('.');
    return dot != std::string_view::npos && dot > 0 && text.size() - dot == 3 &&
           integer(text.substr(0, dot)).value_or(-1) >= 0 && shaped(text.substr(dot), ".99");
}

// The query has exactly these parameters, each once, in any order.
bool queryIs(const Fields &query, std::vector<std::string_view> names)
{
    std::vector<std::string_view> keys;
    for (const auto &[key, value] : query)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    std::sort(names.begin(), names.end());
    return keys == names;
}

// One tint and one strong colour per category, so a client's picture grid shows which is which.
constexpr std::array<std::pair<Rgb, Rgb>, 16> kPictureColours{{
    {{225, 240, 252}, {21, 101, 192}},
    {{255, 236, 214}, {230, 81, 0}},
    {{224, 247, 240}, {0, 137, 123}},
    {{250, 245, 235}, {141, 110, 99}},
    {{237, 247, 225}, {85, 139, 47}},
    {{226, 245, 250}, {0, 131, 143}},
    {{240, 240, 240}, {97, 97, 97}},
    {{232, 234, 246}, {40, 53, 147}},
    {{252, 228, 236}, {194, 24, 91}},
    {{255, 249, 219}, {249, 168, 37}},
    {{239, 228, 220}, {93, 64, 55}},
    {{227, 242, 253}, {2, 119, 189}},
    {{243, 229, 245}, {123, 31, 162}},
    {{255, 235, 238}, {198, 40, 40}},
    {{232, 245, 233}, {46, 125, 50}},
    {{255, 243, 224}, {239, 108, 0}},
}};

bool isMultipart(const RecordedRequest &r)
{
    const auto type = r.header("Content-Type");
    return type && lower(*type).rfind("multipart/form-data", 0) == 0;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string &name) const
{
    for (const auto &[key, value] : headers)
        if (sameText(key, name))
            return value;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> RecordedRequest::formFields() const
{
    return isMultipart(*this) ? Fields{} : parseForm(body);
}

std::string RecordedRequest::rawQuery() const
{
    const auto q = target.find('?');
    return q == std::string::npos ? std::string{} : target.substr(q + 1);
}

struct DemoApi::Impl {
    Options options;
    std::string secret = randomBytes(32);

    mutable std::mutex m;  // everything below up to the server members
    std::condition_variable cv;
    std::vector<Account> accounts = sampleAccounts();
    int nextId = static_cast<int>(accounts.size()) + 1;
    std::set<std::string> usedRefreshIds;
    std::vector<RecordedRequest> records;
    std::map<std::pair<std::string, std::string>, Scripted> scripts;
    // Requests of each scripted route let through so far (Scripted::passFirst).
    std::map<std::pair<std::string, std::string>, int> passedThrough;
    std::uint64_t stallGeneration = 0;
    bool stopping = false;
    bool serving = false;
    OrderBook orders = sampleOrders();
    std::vector<json> round = sampleRound();
    // The signature pictures uploaded for the round, by the stop's document number on the wire,
    // served back under /api/firme/ so they can be looked at.
    std::map<std::string, std::string> signatures;
    // Documents assigned to a driver by their QR code, in arrival order.
    std::vector<json> assignments;
    // The technicians' calls; the first ones make the open list, the rest the closed history.
    std::vector<json> serviceCalls = sampleServiceCalls();
    // Service call pictures by their "urlallegati" entry, served under /media/.
    std::map<std::string, std::string> servicePictures = sampleServicePictures();
    std::set<long long> signedCalls;
    std::vector<long long> signedOrder;  // newest first
    int nextOrder = kFirstNewOrder;
    std::chrono::milliseconds pictureDelay{0};
    // The large category's answers, made once (Options::largeCategoryArticles).
    std::string largeArticles;
    std::string largeMostSold;

    std::mutex lifecycle;  // start/stop
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    std::atomic<int> port{-1};
    std::unique_ptr<httplib::Server> pictures;
    std::thread pictureThread;
    std::atomic<int> picturePort{-1};

    struct Call {
        const RecordedRequest &request;
        Fields fields;  // form body, or the non-file fields of a multipart body
        Fields query;
    };
    using Handler = void (Impl::*)(const Call &, httplib::Response &);

    std::string mac(std::string_view signingInput) const
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char *>(signingInput.data()), signingInput.size(), out, &length);
        return std::string(reinterpret_cast<const char *>(out), length);
    }

    std::string sign(const json &payload) const
    {
        const std::string signingInput = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(dump(payload));
        return signingInput + "." + base64url(mac(signingInput));
    }

    std::string issue(const std::string &email, const char *type, std::optional<std::int64_t> exp) const
    {
        json payload = {{"token_type", type}, {"iat", now()}, {"jti", hex(randomBytes(16))}, {"email", email}};
        if (exp)
            payload["exp"] = *exp;
        return sign(payload);
    }

    // The payload of a token this instance signed, of the given type and not expired.
    std::optional<json> verify(std::string_view token, std::string_view type) const
    {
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
        if (signature.size() != expected.size() ||
            CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
            return std::nullopt;
        const json head = json::parse(*header, nullptr, false);
        json claims = json::parse(*payload, nullptr, false);
        if (!head.is_object() || head.value("alg", "") != "HS256" || !claims.is_object())
            return std::nullopt;
        const auto tokenType = claims.find("token_type");
        const auto email = claims.find("email");
        if (tokenType == claims.end() || *tokenType != type || email == claims.end() || !email->is_string())
            return std::nullopt;
        if (const auto exp = claims.find("exp"); exp != claims.end())
            if (!exp->is_number() || exp->get<double>() <= static_cast<double>(now()))
                return std::nullopt;
        return claims;
    }

    Account *findByEmail(std::string_view email)
    {
        const auto it =
            std::find_if(accounts.begin(), accounts.end(), [&](const Account &a) { return sameText(a.email, email); });
        return it == accounts.end() ? nullptr : &*it;
    }

    // Caller holds m. Inactive accounts pass: the 405 login hands them a token for a reason.
    Account *bearer(const Call &call)
    {
        const auto authorization = call.request.header("authorization");
        constexpr std::string_view prefix = "Bearer ";
        if (!authorization || authorization->rfind(prefix, 0) != 0)
            return nullptr;
        const auto claims = verify(std::string_view(*authorization).substr(prefix.size()), "access");
        return claims ? findByEmail(claims->at("email").get<std::string>()) : nullptr;
    }

    static void unauthorized(httplib::Response &res) { reply(res, 401, {{"detail", "Token non valido"}}); }

    void login(const Call &call, httplib::Response &res)
    {
        const auto email = field(call.fields, "email");
        const auto password = field(call.fields, "password");
        if (!email || !password)
            return reply(res, 400, {{"code", "400"}, {"detail", "Email e password obbligatorie"}});
        const Account *account = findByEmail(*email);
        if (!account || account->password != *password)
            return reply(res, 401, {{"code", "401"}});
        switch (account->state) {
        case AccountState::Active:
            return reply(res, 200,
                         {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)},
                          {"refresh", issue(account->email, "refresh", now() + kRefreshLifetimeSeconds)},
                          {"code", "200"}});
        case AccountState::Disabled: return reply(res, 403, {{"code", "403"}});
        case AccountState::Unverified:
            // Only an access token: enough to ask for the confirmation e-mail again.
            return reply(
                res, 403,
                {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)}, {"code", "405"}});
        case AccountState::Activating: return reply(res, 403, {{"code", "407"}});
        }
    }

    void refresh(const Call &call, httplib::Response &res)
    {
        const auto token = field(call.fields, "refresh");
        const auto claims = token ? verify(*token, "refresh") : std::nullopt;
        const Account *account = claims ? findByEmail(claims->at("email").get<std::string>()) : nullptr;
        const std::string jti = claims ? claims->value("jti", "") : "";
        // A rotated refresh token is spent, as with a blacklisting token server.
        if (!account || (options.singleUseRefreshTokens && !usedRefreshIds.insert(jti).second))
            return reply(res, 401, {{"detail", "Token non valido"}, {"code", "token_not_valid"}});
        reply(res, 200,
              {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)},
               {"refresh", issue(account->email, "refresh", now() + kRefreshLifetimeSeconds)}});
    }

    void getUserData(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        account ? reply(res, 200, userJson(*account)) : unauthorized(res);
    }

    void updateUserData(const Call &call, httplib::Response &res)
    {
        Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        const auto first = field(call.fields, "first_name");
        const auto last = field(call.fields, "last_name");
        const auto telephone = field(call.fields, "telephone");
        if (!first && !last && !telephone && !field(call.fields, "email"))
            return reply(res, 400, {{"error", "Nessun dato da aggiornare"}});
        // The e-mail is the login name; changing it takes a separate, confirmed procedure.
        account->firstName = first.value_or(account->firstName);
        account->lastName = last.value_or(account->lastName);
        account->telephone = telephone.value_or(account->telephone);
        reply(res, 200, {{"status", "ok"}});
    }

    void registerUser(const Call &call, httplib::Response &res)
    {
        const auto text = [&](std::string_view name) { return field(call.fields, name).value_or(""); };
        const std::string username = text("username"), password = text("password"), email = text("email");
        if (username.empty() || password.empty() || email.empty())
            return reply(res, 400, {{"error", "Username, password ed e-mail sono obbligatori"}});
        if (email.find('@') == std::string::npos)
            return reply(res, 400, {{"error", "Indirizzo e-mail non valido"}});
        const bool known = std::any_of(accounts.begin(), accounts.end(), [&](const Account &a) {
            return sameText(a.username, username) || sameText(a.email, email);
        });
        if (known)
            return reply(res, 400, {{"error", "Utente già registrato"}});
        Account a;
        a.id = nextId++;
        a.username = username;
        a.email = email;
        a.password = password;
        a.firstName = text("first_name");
        a.lastName = text("last_name");
        a.ragsoc = text("business_name");
        a.piva = text("vat_code");
        a.state = AccountState::Activating;  // the distributor enables new accounts by hand
        accounts.push_back(std::move(a));
        reply(res, 201, {{"status", "created"}});
    }

    void resetPassword(const Call &call, httplib::Response &res)
    {
        const auto email = field(call.fields, "email");
        if (!email || email->empty())
            return reply(res, 400, {{"error", "E-mail obbligatoria"}});
        findByEmail(*email) ? reply(res, 200, {{"status", "sent"}})
                            : reply(res, 404, {{"error", "Nessun utente con questa e-mail"}});
    }

    void resendVerification(const Call &call, httplib::Response &res)
    {
        bearer(call) ? reply(res, 200, {{"status", "sent"}}) : unauthorized(res);
    }

    void deleteUserData(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        accounts.erase(accounts.begin() + (account - accounts.data()));
        reply(res, 200, {{"status", "deleted"}});
    }

    void registry(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        const json &all = sampleRegistry();
        json answer = json::array();
        auto byConto = [&](std::string_view text) {
            std::int64_t conto = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), conto);
            if (error != std::errc() || end != text.data() + text.size())
                return;
            for (const json &customer : all)
                if (customer["conto"] == conto)
                    answer.push_back(customer);
        };
        if (field(call.query, "type") == "all") {
            if (!account->superuser)
                return reply(res, 403, {{"detail", "Permesso negato"}});
            answer = all;
        } else if (const auto conto = field(call.query, "conto")) {
            byConto(*conto);
        } else if (account->conto && !account->conto->empty()) {
            byConto(*account->conto);
        }
        // The whole registry comes as raw UTF-8 without a declared charset (the client decodes
        // it as UTF-8 itself); a single customer's record names its charset, since the client
        // reads that one by the declared charset.
        res.status = 200;
        const bool whole = field(call.query, "type") == "all";
        res.set_content(dump(answer), whole ? "application/json" : "application/json; charset=utf-8");
    }

    // Raw UTF-8 without a declared charset, as the production server sends most answers.
    static void replyRaw(httplib::Response &res, const json &body)
    {
        res.status = 200;
        res.set_content(dump(body), "application/json");
    }

    static void badQuery(httplib::Response &res) { reply(res, 400, {{"error", "Parametri non validi"}}); }

    // What a customer has bought: the regular articles and whatever its orders hold.
    std::set<std::string> bought(std::int64_t conto) const
    {
        std::set<std::string> codes;
        for (const Article *a : regularArticles(conto))
            codes.insert(a->codart);
        if (const auto it = orders.find(conto); it != orders.end())
            for (const json &order : it->second)
                for (const json &line : order["righe"])
                    codes.insert(line["codart"].get<std::string>());
        return codes;
    }

    void articles(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const Catalogue &c = catalogue();
        const auto value = [&](std::string_view name) { return field(call.query, name).value_or(""); };
        json answer = json::array();
        if (queryIs(call.query, {"restaurant_pk"}) && value("restaurant_pk").empty()) {
            for (const Article &a : c.articles)
                answer.push_back(a.entry);
        } else if (queryIs(call.query, {"categoria"}) && value("categoria") == kLargeCategoryCode &&
                   !largeArticles.empty()) {
            res.status = 200;
            return res.set_content(largeArticles, "application/json");
        } else if (queryIs(call.query, {"categoria"})) {
            for (const Article &a : c.articles)
                if (c.categories[static_cast<std::size_t>(a.category)].code == value("categoria"))
                    answer.push_back(a.entry);
        } else if (queryIs(call.query, {"top_sold"}) && value("top_sold") == "top_sold" && !largeMostSold.empty()) {
            res.status = 200;
            return res.set_content(largeMostSold, "application/json");
        } else if (queryIs(call.query, {"top_sold"}) && value("top_sold") == "top_sold") {
            for (const auto i : c.bestSellers)
                answer.push_back(c.articles[i].entry);
        } else if (queryIs(call.query, {"promo"}) && value("promo") == "promo") {
            for (const auto i : c.promoted)
                answer.push_back(c.articles[i].entry);
        } else if (queryIs(call.query, {"conto", "type"}) && value("type") == "ricorrenti") {
            const auto conto = integer(value("conto"));
            if (!conto)
                return badQuery(res);
            for (const Article *a : regularArticles(*conto))
                answer.push_back(a->entry);
        } else if (queryIs(call.query, {"conto", "documenti"}) && value("documenti") == "documenti") {
            const auto conto = integer(value("conto"));
            if (!conto)
                return badQuery(res);
            const auto codes = bought(*conto);
            for (const Article &a : c.articles)
                if (a.hasDocuments() && codes.count(a.codart))
                    answer.push_back(a.entry);
        } else if (queryIs(call.query, {"barcode"})) {
            if (const Article *a = findBarcode(value("barcode")))
                answer.push_back(a->entry);
        } else {
            return badQuery(res);
        }
        replyRaw(res, answer);
    }

    void categories(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        json answer = json::array();
        for (const Category &category : catalogue().categories)
            answer.push_back(category.entry);
        if (options.largeCategoryArticles > 0)
            answer.push_back(largeCategory(options.largeCategoryArticles).entry);
        res.status = 200;
        res.set_content(dump(answer), "application/json; charset=utf-8");
    }

    void orderHistory(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const auto conto = integer(field(call.query, "conto").value_or(""));
        if (!conto)
            return badQuery(res);
        const auto it = orders.find(*conto);
        replyRaw(res, it == orders.end() ? json::array() : json(it->second));
    }

    void placeOrder(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const json body = json::parse(call.request.body, nullptr, false);
        if (!body.is_object())
            return reply(res, 400, {{"error", "Il corpo della richiesta non è un oggetto JSON"}});
        const auto invalid = [&](const std::string &key) {
            reply(res, 400, {{"error", "Campo mancante o non valido: " + key}});
        };
        const auto has = [&](const json &object, const char *key, bool (json::*test)() const noexcept) {
            const auto it = object.find(key);
            return it != object.end() && ((*it).*test)();
        };
        for (const char *key : {"total", "note", "payment_type", "ragsoc", "datacons"})
            if (!has(body, key, &json::is_string))
                return invalid(key);
        for (const char *key : {"destinazione", "codpaga", "tipobf", "conto"})
            if (!has(body, key, &json::is_number_integer))
                return invalid(key);
        if (!isAmount(body["total"].get<std::string>()))
            return invalid("total");
        if (!shaped(body["datacons"].get<std::string>(), "9999-99-99 99:99:99.999"))
            return invalid("datacons");
        if (!has(body, "product_list", &json::is_array))
            return invalid("product_list");
        const json &products = body["product_list"];
        if (products.empty())
            return reply(res, 400, {{"error", "L'ordine non contiene articoli"}});
        json lines = json::array();
        for (const json &product : products) {
            if (!product.is_object() || !has(product, "codart", &json::is_string) ||
                product["codart"].get<std::string>().empty() || !has(product, "descrizione", &json::is_string))
                return invalid("product_list");
            if (!has(product, "prezzo", &json::is_number) || product["prezzo"].get<double>() < 0)
                return invalid("product_list.prezzo");
            if (!has(product, "quantita", &json::is_number_integer) || product["quantita"].get<std::int64_t>() <= 0)
                return invalid("product_list.quantita");
            lines.push_back({{"codart", product["codart"]},
                             {"descrizione", product["descrizione"]},
                             {"quantita", std::to_string(product["quantita"].get<std::int64_t>()) + ".0"},
                             {"listino", money(std::llround(product["prezzo"].get<double>() * 100))}});
        }
        const std::int64_t today = now() / 86400;
        const std::string date = isoDate(today);
        const std::int64_t conto = body["conto"].get<std::int64_t>();
        const std::int64_t destination = body["destinazione"].get<std::int64_t>();
        const int number = nextOrder++;
        json order = {{"annoord", std::stoi(date.substr(0, 4))},
                      {"serieord", "A"},
                      {"numord", number},
                      {"dataord", date},
                      {"datacons", body["datacons"].get<std::string>().substr(0, 10)},
                      {"totdoc", body["total"]},
                      {"conto", conto},
                      {"evaso", "Da evadere"},
                      // 0 is the customer's registered address, not a destination of its own.
                      {"codice_destinazione", destination == 0 ? json(nullptr) : json(destination)},
                      {"righe", std::move(lines)}};
        auto &history = orders[conto];
        history.insert(history.begin(), std::move(order));
        reply(res, 201, {{"order", std::to_string(number)}});
    }

    void download(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const auto tipo = field(call.query, "tipo");
        const auto file = field(call.query, "file");
        if (!tipo || !file || file->empty())
            return badQuery(res);
        const auto kind = documentKind(*tipo);
        const Article *article = kind ? findDocument(*kind, *file) : nullptr;
        if (!article)
            return reply(res, 404, {{"detail", "Documento non trovato"}});
        const std::string pdf = pdfDocument(
            documentTitle(*kind),
            {article->name, "Codice articolo: " + article->codart, "Codice a barre (EAN-13): " + article->barcode,
             "Categoria: " + catalogue().categories[static_cast<std::size_t>(article->category)].name,
             "Documento: " + *file, "", "Documento dimostrativo del server di prova Fieldora."});
        res.status = 200;
        res.set_header("Content-Disposition", "attachment; filename=\"" + *file + "\"");
        res.set_content(pdf, "application/pdf");
    }

    // The photo of a product picture name: made once and kept in the process's photo cache.
    // The large category's articles share a few dozen photos between them.
    std::optional<std::string> productPhoto(const std::string &name) const
    {
        constexpr int kLargePhotos = 48;
        int colour = 0;
        std::string seed = name;
        if (const auto category = pictureCategory(name)) {
            colour = *category;
        } else if (const auto index = largeCategoryPicture(name, options.largeCategoryArticles)) {
            colour = *index % kLargePhotos;
            seed = std::string(kLargeCategoryCode) + "-photo-" + std::to_string(colour);
        } else {
            return std::nullopt;
        }
        return photoCache().get(seed, [&] {
            const auto &[paper, ink] = kPictureColours[static_cast<std::size_t>(colour) % kPictureColours.size()];
            return jpegPhoto(seed, paper, ink);
        });
    }

    // Runs without m: making a picture takes a while and touches no shared state.
    void picture(const std::string &path, httplib::Response &res)
    {
        std::string bytes;
        const char *type = "image/png";
        if (path.rfind("/tiles/", 0) == 0) {
            int z = -1, x = -1, y = -1;
            char tail[8] = {};
            const bool parsed = std::sscanf(path.c_str(), "/tiles/%d/%d/%d.%4s", &z, &x, &y, tail) == 4 &&
                                std::string(tail) == "png" && z >= 0 && z <= 19 && x >= 0 && y >= 0 &&
                                x < (1 << z) && y < (1 << z);
            if (!parsed) {
                res.status = 404;
                res.set_content("Not found", "text/plain");
                return;
            }
            bytes = pngMapTile(z, x, y);
        } else if (path == "/logoFD.png") {
            bytes = pngSquare(300, {158, 158, 158}, {117, 117, 117}, Pattern::Plain);
        } else {
            // The grid's "/ipad/" address and the detail's serve the same photo, as the
            // distributor's server does.
            const bool ipad = path.rfind("/ipad/", 0) == 0;
            const std::string name = path.substr(ipad ? 6 : 1);
            // A category's picture (the large category's own among them), or an article's photo.
            std::optional<int> category;
            if (name.rfind("cat_", 0) == 0)
                category = options.largeCategoryArticles > 0 && name == largeCategory(0).image ? std::optional<int>(0)
                                                                                              : pictureCategory(name);
            if (category) {
                const auto &[paper, ink] =
                    kPictureColours[static_cast<std::size_t>(*category) % kPictureColours.size()];
                bytes = pngSquare(ipad ? 200 : 400, paper, ink, static_cast<Pattern>(1 + *category % 4));
            } else if (auto photo = productPhoto(name)) {
                bytes = std::move(*photo);
                type = "image/jpeg";
            } else {
                res.status = 404;
                res.set_content("Not found", "text/plain");
                return;
            }
        }
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(m);
            delay = pictureDelay;
        }
        res.status = 200;
        if (delay.count() <= 0)
            return res.set_content(bytes, type);
        auto body = std::make_shared<const std::string>(std::move(bytes));
        const std::size_t piece = std::max<std::size_t>(1, (body->size() + 7) / 8);
        res.set_content_provider(
            body->size(), type,
            [this, body, piece, delay](std::size_t offset, std::size_t left, httplib::DataSink &sink) {
                if (offset > 0) {
                    std::unique_lock lock(m);
                    if (cv.wait_for(lock, delay, [&] { return stopping; }))
                        return false;  // drops the connection, so stop() need not sit out the pauses
                }
                return sink.write(body->data() + offset, std::min(piece, left));
            });
    }

    // The back office's lists per customer: exactly one numeric "conto".
    void customerList(const Call &call, httplib::Response &res, const std::map<std::int64_t, std::vector<json>> &lists)
    {
        if (!bearer(call))
            return unauthorized(res);
        const auto conto =
            queryIs(call.query, {"conto"}) ? integer(field(call.query, "conto").value_or("")) : std::nullopt;
        if (!conto)
            return badQuery(res);
        const auto it = lists.find(*conto);
        replyRaw(res, it == lists.end() ? json::array() : json(it->second));
    }

    void deliveryNotes(const Call &call, httplib::Response &res)
    {
        customerList(call, res, sampleDocuments().deliveryNotes);
    }
    void invoices(const Call &call, httplib::Response &res) { customerList(call, res, sampleDocuments().invoices); }
    void loans(const Call &call, httplib::Response &res) { customerList(call, res, sampleDocuments().loans); }

    // --- the driver's round ----------------------------------------------------------------------

    json *stopByWireDdt(const std::string &wire)
    {
        for (json &stop : round)
            if (wireDdt(stop["ddt"].get<std::string>()) == wire)
                return &stop;
        return nullptr;
    }

    // The stop a form or multipart update names in "ddt"; null when none.
    json *stopNamedIn(const Call &call)
    {
        const auto ddt = field(call.fields, "ddt");
        return ddt ? stopByWireDdt(*ddt) : nullptr;
    }

    const json *stopBySignature(const std::string &fileName) const
    {
        for (const json &stop : round)
            if (stop.value("nomeFileFirma", json()).is_string() && stop["nomeFileFirma"] == fileName)
                return &stop;
        return nullptr;
    }

    // Drivers (and the office) see the round; a customer sees none.
    void deliveryRound(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        const json answer = account->warehouse || account->superuser ? json(round) : json::array();
        res.status = 200;
        res.set_content(dump(answer), "application/json; charset=utf-8");
    }

    // The plain confirmation, or (multipart with "checkFirma" = "1") the signature with it.
    void deliveryDone(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        json *stop = stopNamedIn(call);
        if (!stop)
            return reply(res, 404, {{"detail", "Consegna non trovata"}});
        if (field(call.fields, "checkFirma") == std::optional<std::string>("1")) {
            const auto file =
                std::find_if(call.request.parts.begin(), call.request.parts.end(),
                             [](const RecordedPart &p) { return p.name == "file" && !p.filename.empty(); });
            if (file == call.request.parts.end() || file->content.empty())
                return reply(res, 400, {{"detail", "Firma mancante"}});
            (*stop)["nomeCognomeFirma"] = field(call.fields, "nomeCognome").value_or("");
            (*stop)["nomeFileFirma"] = roundSignatureName(wireDdt((*stop)["ddt"].get<std::string>()));
            signatures[wireDdt((*stop)["ddt"].get<std::string>())] = file->content;
        }
        (*stop)["consegnato"] = true;
        reply(res, 200, {{"detail", "Consegna aggiornata"}});
    }

    // Open to anyone on the warehouse network, as the office's own endpoint is: no token.
    void drivers(const Call &, httplib::Response &res) { reply(res, 200, sampleDrivers()); }

    // Every field must be there; the driver must be one of the list and the numbers integers.
    void assignTruck(const Call &call, httplib::Response &res)
    {
        json assignment = json::object();
        for (const char *name : {"tipo", "anno", "serie", "numdoc", "autista", "ngiro", "datcons"}) {
            const auto value = field(call.fields, name);
            if (!value)
                return reply(res, 400, {{"detail", std::string("Campo mancante: ") + name}});
            assignment[name] = *value;
        }
        bool known = false;
        for (const json &d : sampleDrivers())
            known = known || std::to_string(d["codice"].get<long long>()) == assignment["autista"].get<std::string>();
        if (!known)
            return reply(res, 404, {{"detail", "Autista sconosciuto"}});
        assignments.push_back(std::move(assignment));
        reply(res, 200, {{"detail", "Documento assegnato"}});
    }

    // --- technical service -------------------------------------------------------------------

    static bool technician(const Account *a) { return a && (a->serviceUser || a->superuser); }

    void replyJson(httplib::Response &res, int status, const json &body)
    {
        res.status = status;
        res.set_content(dump(body), "application/json; charset=utf-8");
    }

    json *serviceCall(const std::string &codchia)
    {
        for (json &c : serviceCalls)
            if (std::to_string(c["codchia"].get<long long>()) == codchia)
                return &c;
        return nullptr;
    }

    void openServiceCalls(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        json answer = json::array();
        if (technician(account))
            for (std::size_t i = 0; i < serviceCalls.size() && i < 8; ++i)
                if (!signedCalls.count(serviceCalls[i]["codchia"].get<long long>()))
                    answer.push_back(serviceCalls[i]);
        replyJson(res, 200, answer);
    }

    void closedServiceCalls(const Call &call, httplib::Response &res)
    {
        const Account *account = bearer(call);
        if (!account)
            return unauthorized(res);
        std::vector<int> years;
        for (const auto &[name, value] : call.query)
            if (name == "years")
                years.push_back(std::atoi(value.c_str()));
        json answer = json::array();
        const auto wanted = [&](const json &c) {
            const int year = closingYear(c);
            return years.empty() || std::find(years.begin(), years.end(), year) != years.end();
        };
        // The calls signed today first, then the history.
        if (technician(account)) {
            for (const long long codchia : signedOrder)
                if (const json *c = serviceCall(std::to_string(codchia)); c && wanted(*c))
                    answer.push_back(*c);
            for (std::size_t i = 8; i < serviceCalls.size(); ++i)
                if (wanted(serviceCalls[i]))
                    answer.push_back(serviceCalls[i]);
        }
        replyJson(res, 200, answer);
    }

    void serviceArticleList(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        replyJson(res, 200, serviceArticles(field(call.query, "tipo").value_or("")));
    }

    void serviceAttachments(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const json *found = serviceCall(field(call.query, "codchia").value_or(""));
        json answer = json::array();
        if (found)
            for (const json &path : (*found)["urlallegati"])
                answer.push_back({{"allegati", path}});
        replyJson(res, 200, answer);
    }

    void serviceSelectionList(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const std::string &path = call.request.path;
        replyJson(res, 200, serviceSelection(path.substr(path.rfind('/') + 1)));
    }

    // The report as the client sends it: the call is updated from it, key by key.
    void saveServiceCall(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const json body = json::parse(call.request.body, nullptr, false);
        if (!body.is_object() || !body.contains("codchia") || !body["codchia"].is_number_integer())
            return replyJson(res, 400, {{"detail", "Chiamata non valida"}});
        json *found = serviceCall(std::to_string(body["codchia"].get<long long>()));
        if (!found)
            return replyJson(res, 404, {{"detail", "Chiamata non trovata"}});
        for (const auto &[key, value] : body.items()) {
            if (key == "multitec")
                (*found)["multi_tecnico"] = value;
            else if (key != "codchia" && key != "datachia_apertura")
                (*found)[key] = value;
        }
        if (found->contains("articoli"))
            for (json &a : (*found)["articoli"])
                if (a["prezzo"].is_number())
                    a["prezzo"] = dump(a["prezzo"]);
        replyJson(res, call.request.method == "PUT" ? 200 : 201, {{"detail", "Chiamata salvata"}});
    }

    void serviceStatus(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        json *found = serviceCall(field(call.fields, "codchia").value_or(""));
        const auto status = field(call.fields, "status");
        if (!found || !status)
            return replyJson(res, 404, {{"detail", "Chiamata non trovata"}});
        (*found)["status"] = *status;
        replyJson(res, 200, {{"detail", "Stato aggiornato"}});
    }

    void serviceSignature(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const std::string codchia = field(call.fields, "codchia").value_or("");
        json *found = serviceCall(codchia);
        const auto file = std::find_if(call.request.parts.begin(), call.request.parts.end(),
                                       [](const RecordedPart &p) { return p.name == "file" && !p.content.empty(); });
        if (!found || file == call.request.parts.end())
            return replyJson(res, 400, {{"detail", "Firma mancante"}});
        (*found)["nome_cognome"] = field(call.fields, "nomeCognome").value_or("");
        (*found)["firma"] = "firme/service-" + codchia + ".png";
        // Signed is done: the call leaves the open list for the closed ones, closed now.
        (*found)["status"] = "C";
        (*found)["datachia_chiusura"] = localTimestamp();
        const long long code = (*found)["codchia"].get<long long>();
        if (signedCalls.insert(code).second)
            signedOrder.insert(signedOrder.begin(), code);
        signatures["service-" + codchia] = file->content;
        replyJson(res, 200, {{"detail", "Firma salvata"}});
    }

    void servicePhotos(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const std::string codchia = field(call.fields, "codchia").value_or("");
        json *found = serviceCall(codchia);
        if (!found)
            return replyJson(res, 404, {{"detail", "Chiamata non trovata"}});
        for (const RecordedPart &p : call.request.parts)
            if (p.name == "file") {
                const std::string entry =
                    "service/" + codchia + "/foto_" + std::to_string((*found)["urlallegati"].size() + 1) + ".jpg";
                (*found)["urlallegati"].push_back(entry);
                servicePictures[entry] = p.content;
            }
        replyJson(res, 201, {{"detail", "Foto caricate"}});
    }

    // Kept with the stop under a key of its own: the office reads it, the round's readers skip it.
    void deliveryNote(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        json *stop = stopNamedIn(call);
        if (!stop)
            return reply(res, 404, {{"detail", "Consegna non trovata"}});
        (*stop)["noteCorriere"] = field(call.fields, "noteCorriere").value_or("");
        reply(res, 200, {{"detail", "Nota aggiornata"}});
    }

    void signedNoteLink(const Call &call, httplib::Response &res)
    {
        if (!bearer(call))
            return unauthorized(res);
        const auto name = queryIs(call.query, {"nomeFileFirma"}) ? field(call.query, "nomeFileFirma") : std::nullopt;
        if (!name)
            return badQuery(res);
        if (!findSignedNote(*name) && !stopBySignature(*name))
            return reply(res, 404, {{"detail", "Documento firmato non trovato"}});
        reply(res, 200, {{"link", signedLink(*name)}});
    }

    static std::vector<std::string> noteLines(const json &note)
    {
        const std::string signer =
            note.value("nomeCognome", json()).is_string() ? note["nomeCognome"].get<std::string>() : std::string();
        const bool delivered = note["datacons"].get<std::string>().rfind("2000-", 0) != 0;
        return {
            "Documento n. " + std::to_string(note["numdoc"].get<std::int64_t>()) + "/" +
                note["seriedoc"].get<std::string>() + " del " + note["datadoc"].get<std::string>().substr(0, 10),
            "Cliente: " + std::to_string(note["conto"].get<std::int64_t>()),
            "Totale documento: EUR " + note["importo"].get<std::string>(),
            delivered ? "Consegnato il " + note["datacons"].get<std::string>().substr(0, 10) : "Non ancora consegnato",
            signer.empty() ? "" : "Firmato da: " + signer};
    }

    static void replyPdf(httplib::Response &res, const std::string &fileName, const std::string &pdf)
    {
        res.status = 200;
        res.set_header("Content-Disposition", "inline; filename=\"" + fileName + "\"");
        res.set_content(pdf, "application/pdf");
    }

    // Document links are opened outside the client, so they carry no token.
    void signedNote(const std::string &link, httplib::Response &res)
    {
        const json *note = findSignedLink(link);
        if (!note) {
            const auto fileName = signedFileOf(link);
            const json *stop = fileName ? stopBySignature(*fileName) : nullptr;
            if (!stop)
                return reply(res, 404, {{"detail", "Documento non trovato"}});
            auto lines = roundDocumentLines(*stop);
            const std::string wire = wireDdt((*stop)["ddt"].get<std::string>());
            if (signatures.count(wire))
                lines.push_back("Firma del cliente: /api/firme/" + wire);
            return replyPdf(res, *fileName, pdfDocument("Documento di trasporto - copia firmata", lines));
        }
        auto lines = noteLines(*note);
        lines.push_back("Copia firmata: " + (*note)["nomefilefirma"].get<std::string>());
        replyPdf(res, (*note)["nomefilefirma"].get<std::string>(),
                 pdfDocument("Documento di trasporto - copia firmata", lines));
    }

    void unsignedNote(const std::string &keydoc, httplib::Response &res)
    {
        const json *note = findDeliveryNote(keydoc);
        if (!note)
            return reply(res, 404, {{"detail", "Documento non trovato"}});
        replyPdf(res, keydoc + ".pdf", pdfDocument("Documento di trasporto", noteLines(*note)));
    }

    // "<first>/<last>/<conto>", days as yyyy-MM-dd.
    void periodNotes(const std::string &rest, httplib::Response &res)
    {
        const auto slash1 = rest.find('/');
        const auto slash2 = slash1 == std::string::npos ? slash1 : rest.find('/', slash1 + 1);
        if (slash2 == std::string::npos)
            return badQuery(res);
        const std::string from = rest.substr(0, slash1), to = rest.substr(slash1 + 1, slash2 - slash1 - 1);
        const auto conto = integer(rest.substr(slash2 + 1));
        if (!shaped(from, "9999-99-99") || !shaped(to, "9999-99-99") || !conto)
            return badQuery(res);
        std::vector<std::string> lines;
        if (const auto it = sampleDocuments().deliveryNotes.find(*conto); it != sampleDocuments().deliveryNotes.end())
            for (const json &note : it->second) {
                const std::string date = note["datadoc"].get<std::string>().substr(0, 10);
                if (date >= from && date <= to)
                    lines.push_back(date + "  n. " + std::to_string(note["numdoc"].get<std::int64_t>()) + "/" +
                                    note["seriedoc"].get<std::string>() + "  EUR " +
                                    note["importo"].get<std::string>());
            }
        if (lines.empty())
            lines.push_back("Nessun documento nel periodo.");
        lines.insert(lines.begin(), {"Cliente: " + std::to_string(*conto), "Periodo: " + from + " - " + to, ""});
        replyPdf(res, "DDT_" + from + "_" + to + ".pdf", pdfDocument("Documenti di trasporto del periodo", lines));
    }

    // Routes whose path ends in a document name; the longest prefix wins.
    bool documentRoute(std::string_view method, const std::string &path, httplib::Response &res)
    {
        if (method != "GET")
            return false;
        const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
            if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
                return path.substr(prefix.size());
            return std::nullopt;
        };
        if (const auto rest = after("/api/documenti/get/"))
            return signedNote(*rest, res), true;
        if (const auto rest = after("/api/firme/")) {
            const auto found = signatures.find(*rest);
            if (found == signatures.end())
                return reply(res, 404, {{"detail", "Firma non trovata"}}), true;
            res.status = 200;
            res.set_content(found->second, "image/png");
            return true;
        }
        // Service call pictures, without a session: the image cache loads them as the app does.
        if (const auto rest = after("/media/")) {
            const auto found = servicePictures.find(*rest);
            if (found == servicePictures.end())
                return reply(res, 404, {{"detail", "Immagine non trovata"}}), true;
            res.status = 200;
            const bool png = found->second.rfind("\x89PNG", 0) == 0;
            res.set_content(found->second, png ? "image/png" : "image/jpeg");
            return true;
        }
        if (const auto rest = after("/app/ddt/get/periodo/"))
            return periodNotes(*rest, res), true;
        if (const auto rest = after("/app/ddt/get/"))
            return unsignedNote(*rest, res), true;
        return false;
    }

    void version(const Call &, httplib::Response &res) { reply(res, 200, options.appVersion); }

    void route(const Call &call, httplib::Response &res)
    {
        static constexpr struct {
            std::string_view method, path;
            Handler handler;
        } routes[] = {
            {"POST", "/users/login/", &Impl::login},
            {"POST", "/users/token/refresh/", &Impl::refresh},
            {"GET", "/users/get-user-data/", &Impl::getUserData},
            {"POST", "/users/update-user-data/", &Impl::updateUserData},
            {"POST", "/users/register/", &Impl::registerUser},
            {"POST", "/users/reset-password/", &Impl::resetPassword},
            {"POST", "/users/resend-email-verification/", &Impl::resendVerification},
            {"POST", "/users/delete-user-data/", &Impl::deleteUserData},
            {"GET", "/app/anagrafica", &Impl::registry},
            {"GET", "/app/version", &Impl::version},
            {"GET", "/app/articoli", &Impl::articles},
            {"GET", "/app/categorie", &Impl::categories},
            {"GET", "/app/ordini", &Impl::orderHistory},
            {"POST", "/app/ordini/", &Impl::placeOrder},
            {"GET", "/app/download/", &Impl::download},
            {"GET", "/app/ddt", &Impl::deliveryNotes},
            {"GET", "/app/fatture", &Impl::invoices},
            {"GET", "/app/comodati", &Impl::loans},
            {"GET", "/api/documenti", &Impl::signedNoteLink},
            {"GET", "/api/elenco-consegne", &Impl::deliveryRound},
            {"POST", "/api/aggiorna-status-consegna/", &Impl::deliveryDone},
            {"POST", "/api/aggiorna-info-consegna/", &Impl::deliveryNote},
            {"GET", "/api/elenco-autisti/", &Impl::drivers},
            {"GET", "/service/elenco-chiamate-aperte", &Impl::openServiceCalls},
            {"GET", "/service/elenco-chiamate-chiuse/", &Impl::closedServiceCalls},
            {"GET", "/service/elenco-articoli", &Impl::serviceArticleList},
            {"GET", "/service/allegati-service", &Impl::serviceAttachments},
            {"GET", "/service/elenco-cucina", &Impl::serviceSelectionList},
            {"GET", "/service/elenco-ambienti", &Impl::serviceSelectionList},
            {"GET", "/service/elenco-lavanderia", &Impl::serviceSelectionList},
            {"GET", "/service/elenco-lavorazioni", &Impl::serviceSelectionList},
            {"GET", "/service/elenco-macchine", &Impl::serviceSelectionList},
            {"GET", "/service/elenco-zone", &Impl::serviceSelectionList},
            {"POST", "/service/salva-service/", &Impl::saveServiceCall},
            {"PUT", "/service/salva-service/", &Impl::saveServiceCall},
            {"POST", "/service/aggiorna-status/", &Impl::serviceStatus},
            {"POST", "/service/firma-service/", &Impl::serviceSignature},
            {"POST", "/service/allegati-service/", &Impl::servicePhotos},
            {"POST", "/api/aggiorna-truck-no-auth/", &Impl::assignTruck},
        };
        const std::string_view method = call.request.method == "HEAD" ? std::string_view("GET") : call.request.method;
        for (const auto &r : routes)
            if (r.method == method && r.path == call.request.path)
                return (this->*r.handler)(call, res);
        if (documentRoute(method, call.request.path, res))
            return;
        reply(res, 404, {{"detail", "Not found"}});
    }

    // generation: the release count when the request was recorded, so a release that follows
    // the record ends its stall even before this handler has started waiting.
    void answer(const Scripted &scripted, std::uint64_t generation, httplib::Response &res)
    {
        {
            std::unique_lock lock(m);
            if (scripted.stall || scripted.hold) {
                cv.wait(lock, [&] { return stopping || stallGeneration != generation; });
                if (scripted.stall) {
                    lock.unlock();
                    return reply(res, 503, {{"detail", "Servizio non disponibile"}});
                }
            }
            if (scripted.delay.count() > 0)
                cv.wait_for(lock, scripted.delay, [&] { return stopping; });
        }
        res.status = scripted.status;
        for (const auto &[name, value] : scripted.headers)
            res.set_header(name, value);
        res.body = scripted.body;
    }

    // Every answer leaves as it is. The client offers brotli, and the library compresses a body
    // it holds at brotli's slowest level: 10 to 13 s for a large catalogue, to save a transfer
    // that costs milliseconds on loopback. A body handed over with its length is sent as it is,
    // with its Content-Length.
    static void leaveUncompressed(httplib::Response &res)
    {
        if (res.body.empty())
            return;
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        res.set_content_provider(body->size(), type,
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                     return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                                 });
    }

    void configure(httplib::Server &server, std::size_t workers) const
    {
        server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
        server.set_keep_alive_timeout(kKeepAliveSeconds);
        server.set_keep_alive_max_count(100);
        server.set_payload_max_length(16 * 1024 * 1024);
        // Without it the last segment of every answer waits for the client's delayed
        // acknowledgement, about 40 ms a request, which hides what connection reuse gains.
        server.set_tcp_nodelay(options.tcpNoDelay);
        // httplib's default adds SO_REUSEPORT, which would let a second server share a busy port
        // and split the traffic; a taken port must fail the start instead.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        if (options.logRequests) {
            server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
                std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.target.c_str(), res.status);
            });
        }
    }

    // The workers inherit the calling thread's mask: a client that hangs up mid-answer must cost
    // an EPIPE, not a SIGPIPE that kills the whole test process.
    static void blockPipeSignal()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    }

    // Caller holds lifecycle.
    void shutdown()
    {
        {
            std::lock_guard lock(m);
            stopping = true;  // stalled and slowed handlers must return or the worker pools never join
        }
        cv.notify_all();
        if (server)
            server->stop();
        if (pictures)
            pictures->stop();
        if (thread.joinable())
            thread.join();
        if (pictureThread.joinable())
            pictureThread.join();
        server.reset();
        pictures.reset();
        port = -1;
        picturePort = -1;
    }

    // Files the request with the others; the scripted answer for its route, if there is one, and
    // the release count at its arrival.
    std::optional<Scripted> record(const httplib::Request &req, RecordedRequest &r, std::uint64_t &generation)
    {
        r.method = req.method;
        r.target = req.target;
        r.path = req.path;
        r.body = req.body;
        for (const auto &[name, value] : req.headers) {
            // httplib files the peer's addresses among the headers; no client sent them.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                r.headers.emplace_back(name, value);
        }
        for (const auto &[name, part] : req.files)
            r.parts.push_back({part.name, part.filename, part.content_type, part.content});

        std::lock_guard lock(m);
        records.push_back(r);
        generation = stallGeneration;
        if (const auto it = scripts.find({r.method, r.path}); it != scripts.end()) {
            if (int &passed = passedThrough[it->first]; passed < it->second.passFirst) {
                ++passed;
                return std::nullopt;
            }
            return it->second;
        }
        return std::nullopt;
    }

    void handlePicture(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest r;
        std::uint64_t generation = 0;
        if (const auto scripted = record(req, r, generation))
            return answer(*scripted, generation, res);
        try {
            picture(r.path, res);
        } catch (const std::exception &) {
            res.status = 500;
            res.set_content("Internal error", "text/plain");
        }
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest r;
        std::uint64_t generation = 0;
        const auto scripted = record(req, r, generation);
        if (scripted && !scripted->applied)
            return answer(*scripted, generation, res);

        Call call{r, {}, parseForm(r.rawQuery())};
        if (isMultipart(r)) {
            for (const auto &part : r.parts)
                if (part.filename.empty())
                    call.fields.emplace_back(part.name, part.content);
        } else {
            call.fields = parseForm(r.body);
        }
        try {
            std::lock_guard lock(m);
            route(call, res);
        } catch (const std::exception &) {
            reply(res, 500, {{"detail", "Errore interno"}});
        }
        if (scripted) {
            // What the handler stored stays; the client gets the scripted answer instead.
            res.headers.clear();
            res.body.clear();
            answer(*scripted, generation, res);
        }
    }
};

DemoApi::DemoApi(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    if (const int articles = d->options.largeCategoryArticles; articles > 0) {
        std::vector<json> entries = largeCategoryArticles(articles);
        d->largeArticles = dump(json(entries));
        if (d->options.largeMostSold > 0) {
            entries.resize(std::min<std::size_t>(entries.size(), static_cast<std::size_t>(d->options.largeMostSold)));
            d->largeMostSold = dump(json(entries));
        }
    }
}

DemoApi::~DemoApi()
{
    stop();
}

int DemoApi::start(const std::string &host, int port)
{
    std::lock_guard life(d->lifecycle);
    if (d->server)
        return d->port;
    auto server = std::make_unique<httplib::SSLServer>(d->options.certFile.c_str(), d->options.keyFile.c_str());
    if (!server->is_valid())
        return -1;
    d->configure(*server, kWorkerThreads);
    const auto handler = [impl = d.get()](const httplib::Request &req, httplib::Response &res) {
        impl->handle(req, res);
        Impl::leaveUncompressed(res);
    };
    server->Get(".*", handler).Post(".*", handler).Put(".*", handler);
    server->Patch(".*", handler).Delete(".*", handler).Options(".*", handler);
    const int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        return -1;

    {
        std::lock_guard lock(d->m);
        d->stopping = false;
        d->serving = true;
    }
    d->server = std::move(server);
    d->thread = std::thread([impl = d.get()] {
        Impl::blockPipeSignal();
        impl->server->listen_after_bind();
        {
            std::lock_guard lock(impl->m);
            impl->serving = false;
        }
        impl->cv.notify_all();
    });
    for (int i = 0; i < 5000 && !d->server->is_running(); ++i) {
        {
            std::lock_guard lock(d->m);
            if (!d->serving)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    d->port = d->server->is_running() ? bound : -1;
    if (d->port < 0 || !d->options.servePictures)
        return d->port;

    // Bound only once the main server runs: httplib closes a bound socket only when stopping a
    // running server, so a failed start must not leave a bound, idle one behind.
    auto pictures = std::make_unique<httplib::Server>();
    d->configure(*pictures, kPictureThreads);
    pictures->Get(
        ".*", [impl = d.get()](const httplib::Request &req, httplib::Response &res) {
            impl->handlePicture(req, res);
            Impl::leaveUncompressed(res);
        });
    const int wanted = d->options.picturePort;
    const int picturesBound =
        wanted == 0 ? pictures->bind_to_any_port(host) : (pictures->bind_to_port(host, wanted) ? wanted : -1);
    if (picturesBound <= 0) {
        d->shutdown();
        return -1;
    }
    d->pictures = std::move(pictures);
    d->pictureThread = std::thread([impl = d.get()] {
        Impl::blockPipeSignal();
        impl->pictures->listen_after_bind();
    });
    for (int i = 0; i < 5000 && !d->pictures->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!d->pictures->is_running()) {
        d->shutdown();
        return -1;
    }
    d->picturePort = picturesBound;
    return d->port;
}

void DemoApi::stop()
{
    std::lock_guard life(d->lifecycle);
    d->shutdown();
}

void DemoApi::wait()
{
    std::unique_lock lock(d->m);
    d->cv.wait(lock, [&] { return !d->serving; });
}

int DemoApi::port() const
{
    return d->port;
}

int DemoApi::imagePort() const
{
    return d->picturePort;
}

void DemoApi::slowPictures(std::chrono::milliseconds perChunk)
{
    std::lock_guard lock(d->m);
    d->pictureDelay = perChunk;
}

std::vector<RecordedRequest> DemoApi::requests() const
{
    std::lock_guard lock(d->m);
    return d->records;
}

std::vector<RecordedRequest> DemoApi::requestsTo(const std::string &method, const std::string &path) const
{
    std::lock_guard lock(d->m);
    std::vector<RecordedRequest> matching;
    std::copy_if(d->records.begin(), d->records.end(), std::back_inserter(matching),
                 [&](const RecordedRequest &r) { return r.method == method && r.path == path; });
    return matching;
}

void DemoApi::clearRequests()
{
    std::lock_guard lock(d->m);
    d->records.clear();
}

void DemoApi::script(const std::string &method, const std::string &path, Scripted answer)
{
    std::lock_guard lock(d->m);
    d->scripts[{method, path}] = std::move(answer);
    d->passedThrough.erase({method, path});
}

void DemoApi::clearScripts()
{
    std::lock_guard lock(d->m);
    d->scripts.clear();
    d->passedThrough.clear();
}

void DemoApi::releaseStalls()
{
    {
        std::lock_guard lock(d->m);
        ++d->stallGeneration;
    }
    d->cv.notify_all();
}

std::string DemoApi::issueAccessToken(const std::string &email, std::optional<std::int64_t> exp) const
{
    return d->issue(email, "access", exp);
}

std::string DemoApi::issueRefreshToken(const std::string &email) const
{
    return d->issue(email, "refresh", now() + kRefreshLifetimeSeconds);
}

void DemoApi::resetData()
{
    std::lock_guard lock(d->m);
    d->accounts = sampleAccounts();
    d->nextId = static_cast<int>(d->accounts.size()) + 1;
    d->usedRefreshIds.clear();
    d->records.clear();
    d->orders = sampleOrders();
    d->round = sampleRound();
    d->signatures.clear();
    d->assignments.clear();
    d->serviceCalls = sampleServiceCalls();
    d->servicePictures = sampleServicePictures();
    d->signedCalls.clear();
    d->signedOrder.clear();
    d->nextOrder = kFirstNewOrder;
}

std::string bundledCertFile()
{
    return DEMOAPI_CERT_DIR "/server.pem";
}
std::string bundledKeyFile()
{
    return DEMOAPI_CERT_DIR "/server.key";
}
std::string bundledCaFile()
{
    return DEMOAPI_CERT_DIR "/test-ca.pem";
}

}  // namespace demoapi
