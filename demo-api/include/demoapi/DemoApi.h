// The distributor API simulator: a real HTTPS server on loopback with believable sample data.
// The demo run and every data-layer test talk to it; tests also read what it received and can
// script its answers per route.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace demoapi {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One request exactly as it arrived.
struct RecordedRequest {
    std::string method;
    std::string target;  // path with the raw query, as on the request line
    std::string path;  // decoded path without the query
    HeaderList headers;  // names and values as received, in arrival order
    std::string body;  // raw body bytes
    std::vector<RecordedPart> parts;  // multipart parts, when the body is multipart

    // First header with this name (case-insensitive); nullopt when absent.
    std::optional<std::string> header(const std::string &name) const;
    // Form fields of an application/x-www-form-urlencoded body, in order (decoded).
    std::vector<std::pair<std::string, std::string>> formFields() const;
    // Raw query part of the target (without "?"), empty when none.
    std::string rawQuery() const;
};

// A scripted answer for one route, replacing the built-in behaviour.
struct Scripted {
    int status = 200;
    HeaderList headers;  // e.g. {"Content-Type", "application/json"}
    std::string body;
    bool stall = false;  // hold the connection without answering until released, then a 503
    std::chrono::milliseconds delay{0};  // answer after this delay
    // Hold the connection until released, then give this answer: the test, not a clock, decides
    // when it arrives.
    bool hold = false;
    // The route's own handler runs first and what it changes stays changed; then this answer
    // (with its stall, hold or delay) is given in place of the handler's. A server that stored
    // the data and whose answer went wrong or never arrived.
    bool applied = false;
    // The route's first requests after the script is set, this many, get the route's own answer;
    // the script applies from the next one on. A client that sends two writes to one path (a
    // stop's confirmation, then its signature) meets the fault on the second.
    int passFirst = 0;
    // The body leaves as a stream instead of at once: `body` is one piece, sent `pieces` times
    // with `every` before each piece but the first, announced with the whole length or, when
    // `chunked`, with none. After `holdAfter` pieces (0: never) the stream waits until released;
    // a client that hangs up ends it. A server that answers at the pace it likes, one that
    // announces more than it sends, and a body far larger than the test needs to hold. The
    // library may compress a chunked stream of a textual type; use another type to measure.
    struct Drip {
        std::uint64_t pieces = 0;  // 0: the body leaves at once
        std::chrono::milliseconds every{0};
        std::uint64_t holdAfter = 0;
        bool chunked = false;
    };
    Drip drip;
};

struct Options {
    std::string certFile;  // PEM server certificate
    std::string keyFile;  // PEM server key
    std::int64_t accessLifetimeSeconds = 300;
    std::string appVersion = "3.1.1";
    bool logRequests = false;  // "METHOD target status" per request on stderr
    // Off by default: the client lets concurrent requests refresh on their own, so a refresh
    // token stays usable until it expires, as the distributor's server does.
    bool singleUseRefreshTokens = false;
    // A second, plain-HTTP server for product pictures, as the distributor keeps them apart.
    bool servePictures = true;
    // Answers leave at once instead of waiting for a delayed acknowledgement (off only to measure).
    bool tcpNoDelay = true;
    int picturePort = 0;  // 0 picks a free one
    // A category of this many generated articles, each with its photo ("Magazzino completo",
    // code MAG), beside the sample ones: the catalogue at a large distributor's scale, for
    // measuring the client. Its photos repeat a few dozen pictures under their own names, so
    // the server's work does not crowd the client on a shared machine. 0: the sample data only.
    int largeCategoryArticles = 0;
    // The best sellers become this many of the large category's articles (0: the sample's).
    int largeMostSold = 0;
};

class DemoApi {
public:
    explicit DemoApi(Options options);
    ~DemoApi();
    DemoApi(const DemoApi &) = delete;
    DemoApi &operator=(const DemoApi &) = delete;

    // Binds to host on port (0 picks a free one), serves on a background thread and returns the
    // port once the server accepts connections; -1 when it cannot bind.
    int start(const std::string &host = "127.0.0.1", int port = 0);
    // Stops serving and releases every stalled request. Safe to call twice.
    void stop();
    // Blocks until the server stops (for the stand-alone program).
    void wait();
    int port() const;
    // Port of the pictures server; -1 when it is not serving.
    int imagePort() const;

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &method, const std::string &path) const;
    void clearRequests();

    // method is "GET", "POST", "PUT"; path as on the wire, e.g. "/users/login/".
    void script(const std::string &method, const std::string &path, Scripted answer);
    void clearScripts();
    // Ends every stall and hold of a request that has arrived so far (a request is in
    // requests() once it has arrived): stalls get a 503, holds their scripted answer.
    void releaseStalls();

    // Tokens as the server would issue them: exp is seconds since the epoch; nullopt leaves the
    // "exp" claim out.
    std::string issueAccessToken(const std::string &email, std::optional<std::int64_t> exp) const;
    std::string issueRefreshToken(const std::string &email) const;

    // Pictures then arrive in eight pieces with this pause before each but the first, so a client
    // can show progress; zero sends them whole again.
    void slowPictures(std::chrono::milliseconds perChunk);

    // Resets accounts, orders and records to the sample data (drops registrations, deletions and
    // placed orders; order numbers start over).
    void resetData();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The day the sample data is dated from, in days since 1970-01-01: the server's local date when
// its data was first made (a DemoApi pins it when it is made). Every date of the data counts back
// from it: the round and the open calls of today, the documents and orders of the last months,
// the closed calls of this year and the four before it. A process keeps its day while it runs.
std::int64_t sampleToday();

// Paths of the TEST-ONLY certificates that ship with the demo server (compiled in).
std::string bundledCertFile();
std::string bundledKeyFile();
std::string bundledCaFile();

}  // namespace demoapi
