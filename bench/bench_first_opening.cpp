// What a user meets the first time a large list opens: a fresh process, the screen built and
// shown, its request answered by the demo API over HTTPS on loopback with a large answer, the
// answer parsed and the first rows painted. Two figures per opening:
//   answer to rows  from the answer's last byte (the reply finished) to the first paint of the
//                   list with rows in it, the paint included;
//   longest stall   the longest time the UI thread's event loop did not turn, from the moment
//                   the screen starts being built until every row is in the list;
//   whole list      from the answer's last byte until the list model holds every record (the
//                   first rows show while the rest is still being read).
// Each opening runs in a process of its own (this program started again with --child), so
// nothing is warm: no parser buffers, no fonts, no allocator pools. Runs offscreen.
#include "Models/anagraModel.h"
#include "Screens/2_Admin/AnagraListScreen.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Services/apiClient.h"
#include "main.h"

#include "testsupport.h"
#include "answers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;
constexpr int kArticles = 20000;
constexpr int kCustomers = 10000;

// Notes the first paint of the list's viewport with rows in it, then lets the paint finish.
class PaintWatch : public QObject {
public:
    PaintWatch(QListView *list, std::function<void()> painted) : list_(list), painted_(std::move(painted)) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!seen_ && event->type() == QEvent::Paint && list_->model() && list_->model()->rowCount() > 0) {
            seen_ = true;
            // After this event: the time then includes the painting itself.
            QTimer::singleShot(0, this, painted_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *list_;
    std::function<void()> painted_;
    bool seen_ = false;
};

// One opening in this process; prints
// "<answer to rows ms> <longest stall ms> <answer bytes> <answer to whole list ms>".
int child(int argc, char **argv, const QString &which) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    installLookAndLanguage();
    testsupport::DemoServer server;

    const bool catalogue = which == QLatin1String("catalogue");
    const QByteArray body = catalogue ? benchdata::catalogue(kArticles) : benchdata::registry(kCustomers);
    const QString path = catalogue ? QStringLiteral("/app/articoli") : QStringLiteral("/app/anagrafica");
    if (catalogue) {
        server.signIn("cliente@fieldora.demo");
        Anagra customer;
        customer.conto = 1001;
        customer.ragSoc = QStringLiteral("Bar Centrale Srl");
        testsupport::await(anagraModel::saveAnagraPrefs(customer));
    } else {
        server.signIn("admin@fieldora.demo");
    }
    server.api().script("GET", path.toStdString(),
                        {.status = 200,
                         .headers = {{"Content-Type", "application/json"}},
                         .body = body.toStdString()});

    QElapsedTimer clock;
    qint64 lastByte = -1;
    qint64 rows = -1;
    qint64 whole = -1;
    const int records = catalogue ? kArticles : kCustomers;
    qint64 previousTick = 0;
    qint64 longestStall = 0;
    QObject::connect(&api::networkManager(), &QNetworkAccessManager::finished, &app, [&](QNetworkReply *reply) {
        if (reply->url().path() == path) lastByte = clock.nsecsElapsed();
    });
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
    std::unique_ptr<PaintWatch> watch;
    const auto finishIfDone = [&] {
        if (rows < 0 || whole < 0) return;
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - previousTick);
        app.quit();
    };
    const auto painted = [&] {
        rows = clock.nsecsElapsed();
        finishIfDone();
    };
    window.show();
    QTimer::singleShot(20, &app, [&] {
        clock.start();
        previousTick = 0;
        ticker.start();
        QListView *list = nullptr;
        if (catalogue) {
            auto *screen = new AllArticoScreen(AppContext{std::make_shared<Order>()});
            layout->addWidget(screen);
            list = screen->list();
        } else {
            auto *screen = new AnagraListScreen();
            layout->addWidget(screen);
            list = screen->list();
        }
        watch = std::make_unique<PaintWatch>(list, painted);
        const auto grew = [&, list] {
            if (whole < 0 && list->model()->rowCount() == records) {
                whole = clock.nsecsElapsed();
                // After the rows' own repaint has had its turn.
                QTimer::singleShot(0, &app, finishIfDone);
            }
        };
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &app, grew);
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, &app, grew);
    });
    QTimer::singleShot(60000, &app, [&] { app.exit(1); });
    if (app.exec() != 0 || lastByte < 0 || rows < 0 || whole < 0) {
        std::fprintf(stderr, "%s: no rows within a minute\n", qPrintable(which));
        return 1;
    }
    std::printf("%.1f %.1f %lld %.1f\n", double(rows - lastByte) / 1e6, double(longestStall) / 1e6,
                static_cast<long long>(body.size()), double(whole - lastByte) / 1e6);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int parent(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::printf("First opening in a fresh process, %d runs each (median, worst)\n", kRuns);
    int failures = 0;
    for (const QString &which : {QStringLiteral("catalogue"), QStringLiteral("registry")}) {
        std::vector<double> toRows, stalls, toWhole;
        double megabytes = 0;
        for (int i = 0; i < kRuns; ++i) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
            if (!run.waitForFinished(120000) || run.exitCode() != 0) {
                ++failures;
                continue;
            }
            const QList<QByteArray> parts = run.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 4) {
                ++failures;
                continue;
            }
            toRows.push_back(parts[0].toDouble());
            stalls.push_back(parts[1].toDouble());
            megabytes = parts[2].toDouble() / 1e6;
            toWhole.push_back(parts[3].toDouble());
        }
        if (toRows.empty()) continue;
        std::printf("%-9s %6d records, %4.1f MB: answer to rows %6.1f ms (worst %6.1f), longest stall %5.1f ms "
                    "(worst %5.1f), whole list %6.1f ms (worst %6.1f)\n",
                    qPrintable(which), which == QLatin1String("catalogue") ? kArticles : kCustomers, megabytes,
                    median(toRows), *std::max_element(toRows.begin(), toRows.end()), median(stalls),
                    *std::max_element(stalls.begin(), stalls.end()), median(toWhole),
                    *std::max_element(toWhole.begin(), toWhole.end()));
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv, QString::fromLatin1(argv[2]));
    return parent(argc, argv);
}
