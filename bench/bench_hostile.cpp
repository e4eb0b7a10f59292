// What a person meets when the server sends one absurd text: a catalogue whose first article is
// named with 50 MB of text, and a round whose first stop has a 50 MB street. Per opening, in a
// fresh process (this program started again with --child), offscreen:
//   longest stall  the longest time the UI thread's event loop did not turn, from the moment the
//                  screen starts being built until its rows are painted, then while the pointer
//                  hovers the first row and the list is painted again, three times;
//   peak memory    the process's peak resident size at the end.
// Targets: the longest stall under 50 ms, the peak under 300 MB; the program fails when a
// median is over either.
#include "Models/anagraModel.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "Platform/store.h"
#include "Services/outbox.h"
#include "config.h"
#include "main.h"

#include "answers.h"
#include "roundData.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
// FIELDORA_BENCH_TEXT_BYTES sets another size (the same run at 1 KB gives the baseline).
const qint64 kHugeBytes = qEnvironmentVariableIsSet("FIELDORA_BENCH_TEXT_BYTES")
                              ? qEnvironmentVariableIntValue("FIELDORA_BENCH_TEXT_BYTES")
                              : 50LL * 1024 * 1024;
constexpr double kStallTargetMs = 50;
constexpr double kMemoryTargetMb = 300;

// 50 MB of words, as a pasted document would be, not one repeated letter a shaper skips fast.
std::string hugeText() {
    static const std::string words[] = {"Detergente ", "sgrassatore ", "professionale ", "al limone, ",
                                        "flacone ", "da 750 ml ", "– uso quotidiano ", "su acciaio. "};
    std::string text;
    text.reserve(std::size_t(kHugeBytes) + 32);
    for (std::size_t i = 0; text.size() < std::size_t(kHugeBytes); ++i) text += words[i % std::size(words)];
    return text;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const char *pathOf(const QString &which) {
    return which == QLatin1String("catalogue") ? "/app/articoli" : "/api/elenco-consegne";
}
const char *accountOf(const QString &which) {
    return which == QLatin1String("catalogue") ? "cliente@fieldora.demo" : "autista@fieldora.demo";
}

// The demo API with the hostile answer scripted; prints its port and a session of the account,
// then serves until its input closes.
int serve(int argc, char **argv, const QString &which) {
    QCoreApplication app(argc, argv);
    demoapi::Options options;
    options.certFile = demoapi::bundledCertFile();
    options.keyFile = demoapi::bundledKeyFile();
    options.servePictures = false;
    demoapi::DemoApi api(options);
    const int port = api.start();
    if (port < 0) return 1;
    {
        nlohmann::ordered_json list;
        if (which == QLatin1String("catalogue")) {
            list = nlohmann::ordered_json::parse(benchdata::catalogue(200).toStdString());
            list[0]["descrizione"] = hugeText();
        } else {
            list = nlohmann::ordered_json::parse(benchdata::round(30).toStdString());
            list[0]["indirizzo"] = hugeText();
        }
        api.script("GET", pathOf(which), {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = list.dump()});
    }
    const nlohmann::ordered_json session{
        {"access", api.issueAccessToken(accountOf(which), QDateTime::currentSecsSinceEpoch() + 3600)},
        {"refresh", api.issueRefreshToken(accountOf(which))}};
    std::printf("%d\n%s\n", port, session.dump().c_str());
    std::fflush(stdout);
    char ignored[64];
    while (std::fread(ignored, 1, sizeof ignored, stdin) > 0) {
    }
    api.stop();
    return 0;
}

int child(int argc, char **argv, const QString &which) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    installLookAndLanguage();
    QTemporaryDir outboxFolder;
    const bool catalogue = which == QLatin1String("catalogue");

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), which});
    if (!server.waitForStarted()) return 1;
    QByteArray told;
    while (told.count('\n') < 2 && server.waitForReadyRead(60000)) told += server.readAllStandardOutput();
    const QList<QByteArray> lines = told.split('\n');
    if (lines.size() < 2) return 1;
    Config c;
    c.apiHost = QStringLiteral("127.0.0.1:%1").arg(QString::fromLatin1(lines[0]));
    c.siteHost = c.apiHost;
    c.imageHost = QStringLiteral("127.0.0.1:1");
    c.extraCaFile = QString::fromStdString(demoapi::bundledCaFile());
    setConfig(c);
    auto memory = std::make_unique<InMemoryStore>();
    memory->put(StoreKey::Token, QString::fromUtf8(lines[1]));
    setStore(std::move(memory));
    if (catalogue) {
        Anagra customer;
        customer.conto = 1001;
        customer.ragSoc = QStringLiteral("Bar Centrale Srl");
        testsupport::await(anagraModel::saveAnagraPrefs(customer));
    }

    QElapsedTimer clock;
    qint64 previousTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - previousTick);
        previousTick = now;
    });

    QWidget window;
    window.resize(1200, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    auto outbox = std::make_shared<Outbox>(outboxFolder.path());
    outbox->setAccount(QStringLiteral("autista@fieldora.demo"));
    const AppContext context{std::make_shared<Order>(), outbox};
    QListView *list = nullptr;
    bool done = false;
    QTimer::singleShot(20, &app, [&] {
        clock.start();
        previousTick = 0;
        ticker.start();
        if (catalogue) {
            auto *screen = new AllArticoScreen(context);
            layout->addWidget(screen);
            list = screen->list();
        } else {
            auto *screen = new DeliveryList(context);
            layout->addWidget(screen);
            list = screen->list();
        }
    });
    // Rows in the list: hover the first, paint, three times, each in a turn of its own.
    int hovers = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!list || !list->model() || list->model()->rowCount() == 0 || done) return;
        const QRect first = list->visualRect(list->model()->index(0, 0));
        if (!first.isValid()) return;
        QTest::mouseMove(list->viewport(), first.center() + QPoint(hovers * 7, 0));
        list->viewport()->repaint();
        if (++hovers == 3) {
            done = true;
            const qint64 now = clock.nsecsElapsed();
            longestStall = std::max(longestStall, now - previousTick);
            app.quit();
        }
    });
    poll.start();
    QTimer::singleShot(120000, &app, [&] { app.exit(1); });
    const int status = app.exec();
    server.closeWriteChannel();
    server.waitForFinished();
    if (status != 0 || !done) {
        std::fprintf(stderr, "%s: no rows within two minutes\n", qPrintable(which));
        return 1;
    }
    std::printf("%.1f %.1f\n", double(longestStall) / 1e6, peakMegabytes());
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int parent(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::printf("One 50 MB text in an answer, fresh process, %d runs each (median, worst); targets: stall < %.0f ms, "
                "peak < %.0f MB\n",
                kRuns, kStallTargetMs, kMemoryTargetMb);
    int failures = 0;
    for (const QString &which : {QStringLiteral("catalogue"), QStringLiteral("round")}) {
        std::vector<double> stalls, peaks;
        for (int i = 0; i < kRuns; ++i) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
            if (!run.waitForFinished(180000) || run.exitCode() != 0) {
                ++failures;
                continue;
            }
            const QList<QByteArray> parts = run.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 2) {
                ++failures;
                continue;
            }
            stalls.push_back(parts[0].toDouble());
            peaks.push_back(parts[1].toDouble());
        }
        if (stalls.empty()) continue;
        const bool within = median(stalls) < kStallTargetMs && median(peaks) < kMemoryTargetMb;
        if (!within) ++failures;
        std::printf("%-9s longest stall %6.1f ms (worst %6.1f), peak memory %6.1f MB (worst %6.1f): %s\n",
                    qPrintable(which), median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(peaks),
                    *std::max_element(peaks.begin(), peaks.end()), within ? "within target" : "OVER TARGET");
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv, QString::fromLatin1(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--serve") == 0) return serve(argc, argv, QString::fromLatin1(argv[2]));
    return parent(argc, argv);
}
