// Stand-alone demo server: lets the app run against believable data without the real backend.
#include "demoapi/DemoApi.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <pthread.h>

namespace {

// Runs the demo server as one foreground process. Built-in certificate paths come first, an
// installed pair replaces them, and command-line options override both. Signals are blocked before
// the server starts, and the main thread then waits for them in a loop: SIGUSR1 flips the listed
// routes between answering and 503, while SIGINT or SIGTERM ends the loop and stops the server.
// The exit status is 2 for bad arguments, 1 when the server cannot start and 0 after a normal
// stop.
int usage()
{
    std::cerr << "usage: fieldora-demo-api [--host 127.0.0.1] [--port 8443] [--cert F] [--key F]"
                 " [--access-lifetime SECONDS] [--app-version V] [--image-port 8080]"
                 " [--large-category ARTICLES] [--most-sold ARTICLES] [--unreachable METHOD:PATH]...\n"
                 "  --unreachable  answer that route as a gateway whose server is down (503), to show\n"
                 "                 the client keeping field work for later; SIGUSR1 switches it off and on\n";
    return 2;
}

// The whole text must be a number: "80x" stops after two of three characters and is refused. No
// digits or an overflow makes stoll throw, which also counts as a refusal. Note that out is
// already overwritten when the range check fails, so a caller must not use it after false.
bool toNumber(const std::string &text, long long min, long long max, long long &out)
{
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= min && out <= max;
    } catch (const std::exception &) {
        return false;
    }
}

// Installed from its package, the TEST-ONLY certificates sit in share/ beside bin/; run from a
// build tree, they are the checkout's.
std::string installedCertDir()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // Two steps up from the binary, then down: /usr/bin/fieldora-demo-api gives
    // /usr/share/fieldora-demo-api/test-only-certs. An empty result leaves main on the bundled
    // pair.
    const auto dir = self.parent_path().parent_path() / "share" / "fieldora-demo-api" / "test-only-certs";
    return std::filesystem::exists(dir / "server.pem", error) ? dir.string() : std::string();
}

}  // namespace

int main(int argc, char **argv)
{
    demoapi::Options options{demoapi::bundledCertFile(), demoapi::bundledKeyFile()};
    if (const std::string installed = installedCertDir(); !installed.empty()) {
        options.certFile = installed + "/server.pem";
        options.keyFile = installed + "/server.key";
    }
    options.appVersion = DEMOAPI_APP_VERSION;
    options.logRequests = true;
    std::string host = "127.0.0.1";
    long long port = 8443;
    options.picturePort = 8080;

    std::vector<std::pair<std::string, std::string>> unreachable;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument standing alone is a usage error.
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        long long number = 0;
        // A number that toNumber refuses makes its branch false, and the chain falls through to
        // the usage error at the end. An --unreachable value is split at its first colon, so
        // GET:/a:b means method GET and path /a:b.
        if (arg == "--host")
            host = value;
        else if (arg == "--port" && toNumber(value, 0, 65535, port))
            ;
        else if (arg == "--cert")
            options.certFile = value;
        else if (arg == "--key")
            options.keyFile = value;
        else if (arg == "--access-lifetime" && toNumber(value, 1, 365LL * 24 * 3600, number))
            options.accessLifetimeSeconds = number;
        else if (arg == "--image-port" && toNumber(value, 0, 65535, number))
            options.picturePort = static_cast<int>(number);
        else if (arg == "--large-category" && toNumber(value, 0, 1000000, number))
            options.largeCategoryArticles = static_cast<int>(number);
        else if (arg == "--most-sold" && toNumber(value, 0, 1000000, number))
            options.largeMostSold = static_cast<int>(number);
        else if (arg == "--app-version")
            options.appVersion = value;
        else if (arg == "--unreachable" && value.find(':') != std::string::npos)
            unreachable.emplace_back(value.substr(0, value.find(':')), value.substr(value.find(':') + 1));
        else
            return usage();
    }

    // Blocked before any thread starts so that only sigwait() below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer makes the write fail instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    demoapi::DemoApi api(options);
    const int bound = api.start(host, static_cast<int>(port));
    if (bound < 0) {
        std::cerr << "fieldora-demo-api: cannot serve on " << host << ":" << port << " or its pictures on port "
                  << options.picturePort << " (address in use, or unreadable certificate/key)\n";
        return 1;
    }
    std::cout << "fieldora-demo-api listening on https://" << host << ":" << bound
              << " (CA: " << demoapi::bundledCaFile() << ")" << std::endl;
    std::cout << "fieldora-demo-api pictures on http://" << host << ":" << api.imagePort() << std::endl;

    bool down = !unreachable.empty();
    auto apply = [&] {
        // Clearing first keeps repeated switches from stacking scripts, and is all that is needed
        // to bring the routes back.
        api.clearScripts();
        if (!down)
            return;
        for (const auto &[method, path] : unreachable) {
            api.script(method, path, {.status = 503, .body = "Service Unavailable"});
            std::cout << "fieldora-demo-api: " << method << " " << path << " unreachable (503)" << std::endl;
        }
    };
    apply();
    int signal = 0;
    for (;;) {
        // The signal is taken here as an ordinary return, not in a handler, so the code below may
        // lock, allocate and print.
        sigwait(&stopSignals, &signal);
        if (signal != SIGUSR1)
            break;
        // With no routes listed this stays false, so SIGUSR1 never reports an outage.
        down = !down && !unreachable.empty();
        apply();
        if (!down)
            std::cout << "fieldora-demo-api: every route answers again" << std::endl;
    }
    api.stop();
    return 0;
}
