#include "demoapi/DemoApi.h"

#include "SampleData.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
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

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool sameText(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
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
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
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
std::string dump(const json &value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void reply(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(dump(body), "application/json");
}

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
    std::uint64_t stallGeneration = 0;
    bool stopping = false;
    bool serving = false;

    std::mutex lifecycle;  // start/stop
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    std::atomic<int> port{-1};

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
        const std::string signingInput =
            base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(dump(payload));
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
        const auto it = std::find_if(accounts.begin(), accounts.end(),
                                     [&](const Account &a) { return sameText(a.email, email); });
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
            return reply(res, 200, {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)},
                                    {"refresh", issue(account->email, "refresh", now() + kRefreshLifetimeSeconds)},
                                    {"code", "200"}});
        case AccountState::Disabled:
            return reply(res, 403, {{"code", "403"}});
        case AccountState::Unverified:
            // Only an access token: enough to ask for the confirmation e-mail again.
            return reply(res, 403, {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)},
                                    {"code", "405"}});
        case AccountState::Activating:
            return reply(res, 403, {{"code", "407"}});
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
        reply(res, 200, {{"access", issue(account->email, "access", now() + options.accessLifetimeSeconds)},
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
        // Raw UTF-8 without a declared charset, as the production server sends it.
        res.status = 200;
        res.set_content(dump(answer), "application/json");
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
        };
        const std::string_view method = call.request.method == "HEAD" ? std::string_view("GET") : call.request.method;
        for (const auto &r : routes)
            if (r.method == method && r.path == call.request.path)
                return (this->*r.handler)(call, res);
        reply(res, 404, {{"detail", "Not found"}});
    }

    void answer(const Scripted &scripted, httplib::Response &res)
    {
        {
            std::unique_lock lock(m);
            if (scripted.stall) {
                const auto generation = stallGeneration;
                cv.wait(lock, [&] { return stopping || stallGeneration != generation; });
                lock.unlock();
                return reply(res, 503, {{"detail", "Servizio non disponibile"}});
            }
            if (scripted.delay.count() > 0)
                cv.wait_for(lock, scripted.delay, [&] { return stopping; });
        }
        res.status = scripted.status;
        for (const auto &[name, value] : scripted.headers)
            res.set_header(name, value);
        res.body = scripted.body;
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest r;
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

        std::optional<Scripted> scripted;
        {
            std::lock_guard lock(m);
            records.push_back(r);
            if (const auto it = scripts.find({r.method, r.path}); it != scripts.end())
                scripted = it->second;
        }
        if (scripted)
            return answer(*scripted, res);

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
    }
};

DemoApi::DemoApi(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

DemoApi::~DemoApi() { stop(); }

int DemoApi::start(const std::string &host, int port)
{
    std::lock_guard life(d->lifecycle);
    if (d->server)
        return d->port;
    auto server = std::make_unique<httplib::SSLServer>(d->options.certFile.c_str(), d->options.keyFile.c_str());
    if (!server->is_valid())
        return -1;
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->set_keep_alive_max_count(100);
    server->set_payload_max_length(16 * 1024 * 1024);
    // httplib's default adds SO_REUSEPORT, which would let a second server share a busy port and
    // split the traffic; a taken port must fail the start instead.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    const auto handler = [impl = d.get()](const httplib::Request &req, httplib::Response &res) {
        impl->handle(req, res);
    };
    server->Get(".*", handler).Post(".*", handler).Put(".*", handler);
    server->Patch(".*", handler).Delete(".*", handler).Options(".*", handler);
    if (d->options.logRequests) {
        server->set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.target.c_str(), res.status);
        });
    }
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
        // The workers inherit this mask: a client that hangs up mid-answer must cost an EPIPE,
        // not a SIGPIPE that kills the whole test process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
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
    return d->port;
}

void DemoApi::stop()
{
    std::lock_guard life(d->lifecycle);
    {
        std::lock_guard lock(d->m);
        d->stopping = true;  // stalled handlers must return or the worker pool never joins
    }
    d->cv.notify_all();
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
    d->server.reset();
    d->port = -1;
}

void DemoApi::wait()
{
    std::unique_lock lock(d->m);
    d->cv.wait(lock, [&] { return !d->serving; });
}

int DemoApi::port() const { return d->port; }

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
}

void DemoApi::clearScripts()
{
    std::lock_guard lock(d->m);
    d->scripts.clear();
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
}

std::string bundledCertFile() { return DEMOAPI_CERT_DIR "/server.pem"; }
std::string bundledKeyFile() { return DEMOAPI_CERT_DIR "/server.key"; }
std::string bundledCaFile() { return DEMOAPI_CERT_DIR "/test-ca.pem"; }

}  // namespace demoapi
