// Product photos at a large distributor's scale, scrolled through as a user does: the product grid
// of a 20,000-article category, and the customer home with a most-sold strip of 200 articles,
// every article with its own 1600 x 1200 JPEG address. Each run is a fresh process (this program
// started again with --child) against the demo API over HTTPS on loopback (pictures over plain
// HTTP, as the distributor serves them), which this parent process runs, so the child's memory is
// the client's own. The child scrolls from one end to the other and back in steps, with the event
// loop running between them, then waits at each end for the pictures on screen. Figures:
//   peak RSS        the child's high-water mark (VmHWM) at the end;
//   longest stall   the longest time the UI thread's event loop did not turn while scrolling (the
//                   lateness of a 1 ms timer);
//   byte to paint   p95 of the time from a picture's last byte (its reply finished) to the end of
//                   the first paint of its tile with it, for the pictures whose tile is in sight
//                   when they arrive.
// FIELDORA_BENCH_TRACE=1 prints every stall over 20 ms with the scroll step it fell in;
// FIELDORA_BENCH_RUNS=N runs N times each; "catalogue" or "home" as argument runs that one only.
#include "Models/anagraModel.h"
#include "Models/productModel.h"
#include "Platform/imageCache.h"
#include "Platform/store.h"
#include "Services/apiClient.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "config.h"
#include "main.h"

#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 3;
constexpr int kArticles = 20000;
constexpr int kMostSold = 200;
// Steps from one end to the other, and the time the event loop runs between two of them.
constexpr int kGridSteps = 240;
constexpr int kStripSteps = 60;
constexpr int kDwellMs = 40;

qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Notes the end of every paint, so a picture's latency includes the painting of its tile.
class App : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(QObject *)> painted;
    bool notify(QObject *receiver, QEvent *event) override {
        const bool paint = event->type() == QEvent::Paint;
        const bool done = QApplication::notify(receiver, event);
        if (paint && painted) painted(receiver);
        return done;
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// One run in this process; prints "<peak RSS MB> <longest stall ms> <p95 byte to paint ms>
// <pictures painted> <picture requests>".
int child(int argc, char **argv, const QString &which, const QStringList &server) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    // Qt loads its TLS backend once and warns from inside that loading; done here, before the
    // measurement.
    QSslSocket::supportsSsl();
    QStandardPaths::setTestModeEnabled(true);
    installLookAndLanguage();
    Config c;
    c.apiHost = QStringLiteral("127.0.0.1:%1").arg(server.value(0));
    c.siteHost = c.apiHost;
    c.imageHost = QStringLiteral("127.0.0.1:%1").arg(server.value(1));
    c.extraCaFile = QString::fromStdString(demoapi::bundledCaFile());
    if (qEnvironmentVariableIsSet("FIELDORA_PICTURE_DISK_MB")) c.pictureDiskMb = qEnvironmentVariableIntValue("FIELDORA_PICTURE_DISK_MB");
    setConfig(c);
    auto store = std::make_unique<InMemoryStore>();
    store->put(StoreKey::Token,
               QStringLiteral(R"({"access":"%1","refresh":"%2"})").arg(server.value(2), server.value(3)));
    setStore(std::move(store));
    Anagra customer;
    customer.conto = 1001;
    customer.ragSoc = QStringLiteral("Bar Centrale Srl");
    testsupport::await(anagraModel::saveAnagraPrefs(customer));
    // A first run on this machine: nothing on disk from an earlier one.
    imageCache::clear();

    QElapsedTimer clock;
    clock.start();
    // The last byte of each picture, from the loader's own network manager.
    QHash<QUrl, qint64> lastByte;
    int requests = 0;
    const auto managers = ImageLoader::instance().findChildren<QNetworkAccessManager *>();
    for (QNetworkAccessManager *nam : managers)
        QObject::connect(nam, &QNetworkAccessManager::finished, &app, [&](QNetworkReply *reply) {
            ++requests;
            if (reply->error() == QNetworkReply::NoError) lastByte.insert(reply->url(), clock.nsecsElapsed());
        });
    // Pictures decoded while their tile is in sight, waiting for its paint.
    QHash<QUrl, qint64> arrived;
    std::vector<double> latencies;
    std::function<bool(const QUrl &)> inSight;

    QWidget window;
    window.resize(1200, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    const bool grid = which == QLatin1String("catalogue");
    const AppContext context{std::make_shared<Order>()};
    QAbstractScrollArea *area = nullptr;
    QListView *list = nullptr;
    // Which picture a row of the grid shows, to know whether its tile is on screen.
    QHash<QUrl, int> rowOf;
    bool ready = false;
    if (grid) {
        Category category;
        category.id = QStringLiteral("MAG");
        category.name = QStringLiteral("Magazzino completo");
        auto *screen = new ProductBuyList(context, category);
        layout->addWidget(screen);
        list = screen->grid();
        area = list;
        QObject::connect(screen, &ProductBuyList::loaded, &app, [&, screen] {
            for (int r = 0; r < screen->model()->rowCount(); ++r)
                rowOf.insert(QUrl(screen->model()->productAt(r)->pictureUrlIpad()), r);
            ready = screen->model()->rowCount() == kArticles;
        });
    } else {
        auto *home = new ClientHomeScreenWindows(context);
        layout->addWidget(home);
        QObject::connect(home, &ClientHomeScreenWindows::mostSoldSettled, &app, [&, home] {
            auto *strip = home->findChild<QScrollArea *>(QStringLiteral("mostSoldStrip"));
            area = strip;
            ready = strip && strip->widget() && strip->widget()->findChildren<NetworkImage *>().size() == kMostSold;
        });
    }
    if (grid) {
        inSight = [&](const QUrl &url) {
            return list->visualRect(list->model()->index(rowOf.value(url, -1), 0)).intersects(list->viewport()->rect());
        };
    } else {
        inSight = [&](const QUrl &url) {
            const auto images = area->findChildren<NetworkImage *>();
            return std::any_of(images.begin(), images.end(),
                               [&](NetworkImage *i) { return i->url() == url && !i->visibleRegion().isEmpty(); });
        };
    }
    QObject::connect(&ImageLoader::instance(), &ImageLoader::finished, &app, [&](const QUrl &url, bool ok) {
        const qint64 last = lastByte.take(url);
        if (ok && last > 0 && area && inSight(url)) arrived.insert(url, last);
    });
    app.painted = [&](QObject *receiver) {
        if (arrived.isEmpty() || !area) return;
        const qint64 now = clock.nsecsElapsed();
        if (list && receiver == list->viewport()) {
            for (auto it = arrived.begin(); it != arrived.end();) {
                if (inSight(it.key())) {
                    latencies.push_back(double(now - *it) / 1e6);
                    it = arrived.erase(it);
                } else {
                    ++it;
                }
            }
        } else if (auto *image = qobject_cast<NetworkImage *>(receiver)) {
            if (image->state() != ImageLoader::State::Ready) return;
            if (const auto it = arrived.find(image->url()); it != arrived.end()) {
                latencies.push_back(double(now - *it) / 1e6);
                arrived.erase(it);
            }
        }
    };

    if (!QTest::qWaitFor([&] { return ready; }, 60000) || !area) {
        std::fprintf(stderr, "%s: the list did not arrive\n", qPrintable(which));
        return 1;
    }
    QScrollBar *bar = grid ? area->verticalScrollBar() : area->horizontalScrollBar();
    // The strip's range grows while its tiles are laid out.
    QTest::qWait(200);
    const int steps = grid ? kGridSteps : kStripSteps;

    qint64 previousTick = clock.nsecsElapsed();
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    int step = 0;
    const bool trace = qEnvironmentVariableIsSet("FIELDORA_BENCH_TRACE");
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (trace && now - previousTick > 20000000)
            std::fprintf(stderr, "gap %.1f ms at step %d\n", double(now - previousTick) / 1e6, step);
        longestStall = std::max(longestStall, now - previousTick);
        previousTick = now;
    });
    ticker.start();
    // At each end, until no transfer is under way (or ten seconds), and the last ones painted.
    const auto settle = [&] {
        (void)QTest::qWaitFor([] { return api::workUnderWay() == 0; }, 10000);
        QTest::qWait(100);
    };
    settle();
    if (trace) std::fprintf(stderr, "%d fetched before the first step\n", requests);
    for (const int direction : {+1, -1}) {
        const int range = bar->maximum();
        for (int i = 1; i <= steps; ++i) {
            step = direction * i;
            bar->setValue(direction > 0 ? range * i / steps : range - range * i / steps);
            QTest::qWait(kDwellMs);
        }
        settle();
    }
    ticker.stop();
    std::printf("%.1f %.1f %.1f %zu %d\n", double(peakRssKb()) / 1024, double(longestStall) / 1e6,
                percentile(latencies, 0.95), latencies.size(), requests);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int parent(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    demoapi::Options options;
    options.certFile = demoapi::bundledCertFile();
    options.keyFile = demoapi::bundledKeyFile();
    options.largeCategoryArticles = kArticles;
    options.largeMostSold = kMostSold;
    demoapi::DemoApi api(options);
    const int port = api.start();
    if (port < 0) {
        std::fprintf(stderr, "the demo API did not start\n");
        return 1;
    }
    const QString access = QString::fromStdString(
        api.issueAccessToken("cliente@fieldora.demo", QDateTime::currentSecsSinceEpoch() + 3600));
    const QString refresh = QString::fromStdString(api.issueRefreshToken("cliente@fieldora.demo"));
    int failures = 0;
    QStringList screens{QStringLiteral("catalogue"), QStringLiteral("home")};
    // One of them only, when named.
    if (argc == 2 && screens.contains(QString::fromLatin1(argv[1]))) screens = {QString::fromLatin1(argv[1])};
    const int runs = qEnvironmentVariableIntValue("FIELDORA_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("FIELDORA_BENCH_RUNS") : kRuns;
    std::printf("Photos (1600 x 1200 JPEG) scrolled through in a fresh process, %d runs each (median, worst)\n",
                runs);
    for (const QString &which : std::as_const(screens)) {
        std::vector<double> rss, stalls, toPaint;
        double painted = 0, requests = 0;
        for (int i = 0; i < runs; ++i) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), which, QString::number(port), QString::number(api.imagePort()),
                       access, refresh});
            if (!run.waitForFinished(300000) || run.exitCode() != 0) {
                ++failures;
                continue;
            }
            const QList<QByteArray> parts = run.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 5) {
                ++failures;
                continue;
            }
            rss.push_back(parts[0].toDouble());
            stalls.push_back(parts[1].toDouble());
            toPaint.push_back(parts[2].toDouble());
            painted = parts[3].toDouble();
            requests = parts[4].toDouble();
        }
        if (rss.empty()) continue;
        std::printf("%-9s peak RSS %6.1f MB (worst %6.1f), longest stall %5.1f ms (worst %5.1f), "
                    "byte to paint p95 %5.1f ms (worst %5.1f); %.0f pictures painted from %.0f fetched\n",
                    qPrintable(which), median(rss), *std::max_element(rss.begin(), rss.end()), median(stalls),
                    *std::max_element(stalls.begin(), stalls.end()), median(toPaint),
                    *std::max_element(toPaint.begin(), toPaint.end()), painted, requests);
    }
    api.stop();
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 7 && qstrcmp(argv[1], "--child") == 0) {
        QStringList server;
        for (int i = 3; i < 7; ++i) server << QString::fromLatin1(argv[i]);
        return child(argc, argv, QString::fromLatin1(argv[2]), server);
    }
    return parent(argc, argv);
}
