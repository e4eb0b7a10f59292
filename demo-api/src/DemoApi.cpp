#include "demoapi/DemoApi.h"

#include "Accounts.h"
#include "Catalogue.h"
#include "Deliveries.h"
#include "Documents.h"
#include "Http.h"
#include "SampleData.h"
#include "Service.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>

// The server itself: it records and scripts requests, routes each to the handler of its area
// (beside that area's data), and starts and stops the two listeners.
namespace demoapi {

using nlohmann::json;

namespace {

// httplib's idle keep-alive wait ignores stop(), so this bounds how long stop() can take while a
// client holds an idle connection.
constexpr time_t kKeepAliveSeconds = 1;
// Stalled routes occupy a worker each; leave room for the client's parallel connections.
constexpr std::size_t kWorkerThreads = 24;
// A client fetches pictures over a handful of connections per host; slowed ones hold a worker each.
constexpr std::size_t kPictureThreads = 12;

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

    mutable std::mutex m;  // everything below up to the server members
    std::condition_variable cv;
    std::vector<RecordedRequest> records;
    std::map<std::pair<std::string, std::string>, Scripted> scripts;
    // Requests of each scripted route let through so far (Scripted::passFirst).
    std::map<std::pair<std::string, std::string>, int> passedThrough;
    std::uint64_t stallGeneration = 0;
    bool stopping = false;
    bool serving = false;
    std::chrono::milliseconds pictureDelay{0};

    // The areas, each with its data and its routes.
    Session session{options};
    Customers customers;
    Shop shop{options, customers};
    // The signatures uploaded for stops and calls, served back under /api/firme/.
    SignatureStore signatures;
    Round round{signatures};
    ServiceDesk service{signatures};
    Archive archive{round};

    std::mutex lifecycle;  // start/stop
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    std::atomic<int> port{-1};
    std::unique_ptr<httplib::Server> pictures;
    std::thread pictureThread;
    std::atomic<int> picturePort{-1};

    void resetData()
    {
        session.reset();
        records.clear();
        customers.reset();
        round.reset();
        signatures.clear();
        service.reset();
    }

    using Handler = void (*)(Impl &, const Call &, httplib::Response &);
    struct Route {
        std::string_view method, path;
        Handler handler;
    };
    // A route whose path ends in a document or picture name: the handler gets what follows the
    // prefix. GET (and HEAD) only.
    using NameHandler = void (*)(const Impl &, const std::string &, httplib::Response &);
    struct NameRoute {
        std::string_view prefix;
        NameHandler handler;
    };
    static const Route kRoutes[];
    static const NameRoute kNameRoutes[];

    // The handler of one area's route, called on that area.
    template <auto Area, auto Method>
    static void to(Impl &d, const Call &call, httplib::Response &res)
    {
        ((d.*Area).*Method)(call, res);
    }
    template <auto Area, auto Method>
    static void toName(const Impl &d, const std::string &name, httplib::Response &res)
    {
        ((d.*Area).*Method)(name, res);
    }
    static void version(Impl &d, const Call &, httplib::Response &res) { reply(res, 200, d.options.appVersion); }
    static void signature(const Impl &d, const std::string &name, httplib::Response &res)
    {
        signaturePicture(d.signatures, name, res);
    }

    // Caller holds m.
    void route(const Call &call, httplib::Response &res);

    // Runs without m: making a picture takes a while and touches no shared state.
    void picture(const std::string &path, httplib::Response &res)
    {
        auto found = demoapi::picture(path, options.largeCategoryArticles);
        if (!found) {
            res.status = 404;
            res.set_content("Not found", "text/plain");
            return;
        }
        std::chrono::milliseconds delay;
        {
            std::lock_guard lock(m);
            delay = pictureDelay;
        }
        res.status = 200;
        const char *type = found->type;
        if (delay.count() <= 0)
            return res.set_content(found->bytes, type);
        auto body = std::make_shared<const std::string>(std::move(found->bytes));
        const std::size_t piece = std::max<std::size_t>(1, (body->size() + 7) / 8);
        res.set_content_provider(
            body->size(), type,
            [this, body, piece, delay](std::size_t offset, std::size_t left, httplib::DataSink &sink) {
                if (offset > 0) {
                    std::unique_lock lock(m);
                    if (pauseFor(lock, delay))
                        return false;  // drops the connection, so stop() need not sit out the pauses
                }
                return sink.write(body->data() + offset, std::min(piece, left));
            });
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
                pauseFor(lock, scripted.delay);
        }
        res.status = scripted.status;
        for (const auto &[name, value] : scripted.headers)
            res.set_header(name, value);
        if (scripted.drip.pieces == 0) {
            res.body = scripted.body;
            return;
        }
        drip(scripted, generation, res);
    }

    // Waits d, or less when the server stops; true when it stops. In short relative sleeps, not
    // a wait until a time on the steady clock: under faketime that clock is moved years ahead of
    // the one the kernel waits on, and such a wait would never end.
    bool pauseFor(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds d)
    {
        constexpr std::chrono::milliseconds step{2};
        for (auto left = d; left.count() > 0 && !stopping; left -= step) {
            lock.unlock();
            std::this_thread::sleep_for(std::min(step, left));
            lock.lock();
        }
        return stopping;
    }

    // Scripted::drip. The pieces are counted, not the bytes: a client's offset says only how
    // much the library has taken, and every piece is the same text.
    void drip(const Scripted &scripted, std::uint64_t generation, httplib::Response &res)
    {
        auto piece = std::make_shared<const std::string>(scripted.body);
        auto sent = std::make_shared<std::uint64_t>(0);
        const Scripted::Drip plan = scripted.drip;
        std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        if (type.empty())
            type = "application/octet-stream";
        // false ends the answer: the server stopped, or the test released the stream's hold.
        const auto next = [this, piece, sent, plan, generation](httplib::DataSink &sink) {
            if (*sent > 0) {
                std::unique_lock lock(m);
                if (plan.holdAfter > 0 && *sent == plan.holdAfter) {
                    cv.wait(lock, [&] { return stopping || stallGeneration != generation; });
                    return false;
                }
                if (plan.every.count() > 0 && pauseFor(lock, plan.every))
                    return false;
            }
            if (!sink.write(piece->data(), piece->size()))
                return false;
            ++*sent;
            return true;
        };
        if (plan.chunked) {
            res.set_chunked_content_provider(type, [next, sent, plan](std::size_t, httplib::DataSink &sink) {
                if (*sent == plan.pieces) {
                    sink.done();
                    return true;
                }
                return next(sink);
            });
            return;
        }
        res.set_content_provider(static_cast<std::size_t>(piece->size() * plan.pieces), type,
                                 [next](std::size_t, std::size_t, httplib::DataSink &sink) { return next(sink); });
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

        Call call{r, {}, parseForm(r.rawQuery()), session};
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

const DemoApi::Impl::Route DemoApi::Impl::kRoutes[] = {
    {"POST", "/users/login/", &to<&Impl::session, &Session::login>},
    {"POST", "/users/token/refresh/", &to<&Impl::session, &Session::refresh>},
    {"GET", "/users/get-user-data/", &to<&Impl::session, &Session::profile>},
    {"POST", "/users/update-user-data/", &to<&Impl::session, &Session::updateProfile>},
    {"POST", "/users/register/", &to<&Impl::session, &Session::registerUser>},
    {"POST", "/users/reset-password/", &to<&Impl::session, &Session::resetPassword>},
    {"POST", "/users/resend-email-verification/", &to<&Impl::session, &Session::resendVerification>},
    {"POST", "/users/delete-user-data/", &to<&Impl::session, &Session::deleteAccount>},
    {"GET", "/app/anagrafica", &to<&Impl::customers, &Customers::registry>},
    {"GET", "/app/version", &version},
    {"GET", "/app/articoli", &to<&Impl::shop, &Shop::articles>},
    {"GET", "/app/categorie", &to<&Impl::shop, &Shop::categories>},
    {"GET", "/app/ordini", &to<&Impl::customers, &Customers::orderHistory>},
    {"POST", "/app/ordini/", &to<&Impl::customers, &Customers::placeOrder>},
    {"GET", "/app/download/", &to<&Impl::shop, &Shop::download>},
    {"GET", "/app/ddt", &to<&Impl::archive, &Archive::deliveryNotes>},
    {"GET", "/app/fatture", &to<&Impl::archive, &Archive::invoices>},
    {"GET", "/app/comodati", &to<&Impl::archive, &Archive::loans>},
    {"GET", "/api/documenti", &to<&Impl::archive, &Archive::signedNoteLink>},
    {"GET", "/api/elenco-consegne", &to<&Impl::round, &Round::stops>},
    {"POST", "/api/aggiorna-status-consegna/", &to<&Impl::round, &Round::delivered>},
    {"POST", "/api/aggiorna-info-consegna/", &to<&Impl::round, &Round::note>},
    {"GET", "/api/elenco-autisti/", &to<&Impl::round, &Round::drivers>},
    {"POST", "/api/aggiorna-truck-no-auth/", &to<&Impl::round, &Round::assign>},
    {"GET", "/service/elenco-chiamate-aperte", &to<&Impl::service, &ServiceDesk::openCalls>},
    {"GET", "/service/elenco-chiamate-chiuse/", &to<&Impl::service, &ServiceDesk::closedCalls>},
    {"GET", "/service/elenco-articoli", &to<&Impl::service, &ServiceDesk::articles>},
    {"GET", "/service/allegati-service", &to<&Impl::service, &ServiceDesk::attachments>},
    {"GET", "/service/elenco-cucina", &to<&Impl::service, &ServiceDesk::selection>},
    {"GET", "/service/elenco-ambienti", &to<&Impl::service, &ServiceDesk::selection>},
    {"GET", "/service/elenco-lavanderia", &to<&Impl::service, &ServiceDesk::selection>},
    {"GET", "/service/elenco-lavorazioni", &to<&Impl::service, &ServiceDesk::selection>},
    {"GET", "/service/elenco-macchine", &to<&Impl::service, &ServiceDesk::selection>},
    {"GET", "/service/elenco-zone", &to<&Impl::service, &ServiceDesk::selection>},
    {"POST", "/service/salva-service/", &to<&Impl::service, &ServiceDesk::save>},
    {"PUT", "/service/salva-service/", &to<&Impl::service, &ServiceDesk::save>},
    {"POST", "/service/aggiorna-status/", &to<&Impl::service, &ServiceDesk::status>},
    {"POST", "/service/firma-service/", &to<&Impl::service, &ServiceDesk::signature>},
    {"POST", "/service/allegati-service/", &to<&Impl::service, &ServiceDesk::photos>},
};

// The longest prefix first.
const DemoApi::Impl::NameRoute DemoApi::Impl::kNameRoutes[] = {
    {"/api/documenti/get/", &toName<&Impl::archive, &Archive::signedNote>},
    {"/api/firme/", &signature},
    {"/media/", &toName<&Impl::service, &ServiceDesk::picture>},
    {"/app/ddt/get/periodo/", &toName<&Impl::archive, &Archive::periodNotes>},
    {"/app/ddt/get/", &toName<&Impl::archive, &Archive::unsignedNote>},
};

void DemoApi::Impl::route(const Call &call, httplib::Response &res)
{
    const std::string_view method = call.request.method == "HEAD" ? std::string_view("GET") : call.request.method;
    const std::string &path = call.request.path;
    for (const Route &r : kRoutes)
        if (r.method == method && r.path == path)
            return r.handler(*this, call, res);
    if (method == "GET")
        for (const NameRoute &r : kNameRoutes)
            if (path.size() > r.prefix.size() && path.compare(0, r.prefix.size(), r.prefix) == 0)
                return r.handler(*this, path.substr(r.prefix.size()), res);
    reply(res, 404, {{"detail", "Not found"}});
}

DemoApi::DemoApi(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    // The data's day is the day the server starts on.
    sampleToday();
    d->shop.prepare();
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
    return d->session.issue(email, "access", exp);
}

std::string DemoApi::issueRefreshToken(const std::string &email) const
{
    return d->session.issue(email, "refresh", now() + kRefreshLifetimeSeconds);
}

void DemoApi::resetData()
{
    std::lock_guard lock(d->m);
    d->resetData();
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
