// What a user waits for when a screen asks the server for something: 50 authenticated requests
// one after the other through the client's request layer, against the demo API on loopback over
// HTTPS. "reused" keeps the connection between requests as the client does; "fresh" drops it
// before each, so every request pays for a new TCP and TLS handshake.
#include "Models/userModel.h"
#include "Platform/store.h"
#include "Services/apiClient.h"
#include "config.h"

#include <demoapi/DemoApi.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kRequests = 50;

struct Server {
    std::unique_ptr<demoapi::DemoApi> api;
    QString access;
};

Server &server() {
    static Server s = [] {
        Server made;
        demoapi::Options o;
        o.certFile = demoapi::bundledCertFile();
        o.keyFile = demoapi::bundledKeyFile();
        o.servePictures = false;
        o.tcpNoDelay = qEnvironmentVariableIsEmpty("FIELDORA_BENCH_DELAYED_ACK");
        made.api = std::make_unique<demoapi::DemoApi>(o);
        const int port = made.api->start();
        Config c;
        c.apiHost = QStringLiteral("127.0.0.1:%1").arg(port);
        c.extraCaFile = QString::fromStdString(demoapi::bundledCaFile());
        setConfig(c);
        setStore(std::make_unique<InMemoryStore>());
        made.access = QString::fromStdString(
            made.api->issueAccessToken("cliente@fieldora.demo", QDateTime::currentSecsSinceEpoch() + 3600));
        return made;
    }();
    return s;
}

// One request as a screen sends it (categories, header set A), awaited on the event loop.
int requestOnce(const QString &access) {
    std::optional<int> status;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<void> {
        auto request = api::Request{.method = "GET",
                                    .path = QStringLiteral("app/categorie"),
                                    .headers = api::Headers::A,
                                    .accessToken = access};
        const api::Response r = co_await api::send(std::move(request));
        status = r.status;
        loop.quit();
    };
    auto task = run();
    if (!status) loop.exec();
    return *status;
}

void BM_SequentialRequests(benchmark::State &state) {
    const bool reuse = state.range(0) != 0;
    const QString access = server().access;
    requestOnce(access);  // the first TLS handshake is not what is measured
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            if (!reuse) api::networkManager().clearConnectionCache();
            if (requestOnce(access) != 200) state.SkipWithError("the demo API refused a request");
        }
    }
    state.SetLabel(reuse ? "connection reused" : "fresh connection each");
}
BENCHMARK(BM_SequentialRequests)->ArgName("reuse")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server().api->stop();
    return 0;
}
