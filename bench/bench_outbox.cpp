// What the outbox costs a driver. Storing a signature (the row committed with a full sync, the
// 100 KB picture copied) happens while the signature screen shows its loader, so each one is
// timed alone and the slow ones are reported (p50, p95). The round's confirmations kept through a
// dead spot go when the connection returns: 200 of them, from "the server can be reached" until
// none is left, against the demo API over HTTPS on loopback. The outbox lives in a temporary
// folder (TMPDIR), on the disk that folder is on.
#include "Models/deliveryModel.h"
#include "Platform/store.h"
#include "Services/outbox.h"
#include "config.h"

#include <demoapi/DemoApi.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");

// Each confirmation tried in the dead spot logs its refused connection; 200 such lines a run say
// nothing, so they are dropped while the dead spot lasts, and everything else is printed.
bool inDeadSpot = false;
QtMessageHandler defaultHandler = nullptr;
void quietInDeadSpot(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (inDeadSpot && message.startsWith(QLatin1String("ERRORE errore di rete"))) return;
    defaultHandler(type, context, message);
}

struct Server {
    std::unique_ptr<demoapi::DemoApi> api;
    Config online;
    Config offline;
};

Server &server() {
    static Server s = [] {
        Server made;
        demoapi::Options o;
        o.certFile = demoapi::bundledCertFile();
        o.keyFile = demoapi::bundledKeyFile();
        o.servePictures = false;
        made.api = std::make_unique<demoapi::DemoApi>(o);
        const int port = made.api->start();
        made.online.apiHost = QStringLiteral("127.0.0.1:%1").arg(port);
        made.online.extraCaFile = QString::fromStdString(demoapi::bundledCaFile());
        made.online.imageHost = QStringLiteral("127.0.0.1:1");
        // A dead spot: nothing listens there, the connection is refused at once.
        made.offline = made.online;
        made.offline.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(made.offline);
        auto memory = std::make_unique<InMemoryStore>();
        const nlohmann::ordered_json session{
            {"access", made.api->issueAccessToken(kDriver.toStdString(), QDateTime::currentSecsSinceEpoch() + 3600)},
            {"refresh", made.api->issueRefreshToken(kDriver.toStdString())}};
        memory->put(StoreKey::Token, QString::fromStdString(session.dump()));
        setStore(std::move(memory));
        return made;
    }();
    return s;
}

// A stop of the demo round; the round has stops DDT3120/B on, some typed with blanks.
Delivery stop(int i, const QString &picture = {}) {
    Delivery d;
    d.ddt = QStringLiteral("DDT%1/B").arg(3120 + i % 20);
    d.nomeDestinazione = QStringLiteral("Bar Centrale");
    d.nomeCognomeFirma = QStringLiteral("Maria Rossi");
    if (!picture.isEmpty()) d.fileFirma = picture;
    return d;
}

// Runs the event loop until done() holds, looking again whenever the outbox changes.
template <typename Done>
void runUntil(Outbox &box, Done done) {
    if (done()) return;
    QEventLoop loop;
    const auto c = QObject::connect(&box, &Outbox::changed, &loop, [&] {
        if (done()) loop.quit();
    }, Qt::QueuedConnection);
    loop.exec();
    QObject::disconnect(c);
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void BM_EnqueueSignature(benchmark::State &state) {
    server();
    setConfig(server().offline);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("firma.png"));
    {
        QByteArray bytes("\x89PNG\r\n\x1A\n");
        for (int i = 0; bytes.size() < 100 * 1024; ++i) bytes.append(static_cast<char>((i * 131 + i / 7) & 0xFF));
        QFile f(picture);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return state.SkipWithError("no picture");
    }
    Outbox box(dir.filePath(QStringLiteral("outbox")));
    if (!box.isOpen()) return state.SkipWithError("outbox not open");
    box.setAccount(kDriver);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        OutboxWork work = deliveryModel::signatureWork(stop(i++, picture));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(box.enqueue(std::move(work)));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = percentile(ms, 1.0);
}
BENCHMARK(BM_EnqueueSignature)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SendAfterReconnect(benchmark::State &state) {
    const int entries = static_cast<int>(state.range(0));
    server();
    for (auto _ : state) {
        state.PauseTiming();
        setConfig(server().offline);
        auto dir = std::make_unique<QTemporaryDir>();
        auto box = std::make_unique<Outbox>(dir->filePath(QStringLiteral("outbox")));
        box->setAccount(kDriver);
        // Each confirmation tried once in the dead spot, as the screens do, and kept.
        inDeadSpot = true;
        for (int i = 0; i < entries; ++i) box->submit(deliveryModel::statusWork(stop(i)));
        runUntil(*box, [&] { return !box->sending(); });
        inDeadSpot = false;
        if (box->waitingCount() != entries) return state.SkipWithError("not every confirmation was kept");
        state.ResumeTiming();

        setConfig(server().online);
        box->sendNow();
        runUntil(*box, [&] { return !box->sending(); });
        if (box->pendingCount() != 0) return state.SkipWithError("some confirmations were not sent");

        state.PauseTiming();
        box.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_SendAfterReconnect)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    defaultHandler = qInstallMessageHandler(quietInDeadSpot);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server().api->stop();
    return 0;
}
