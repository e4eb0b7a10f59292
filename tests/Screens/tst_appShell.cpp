// The application shell against the demo API: which first screen the start-up chooses, signing
// out from every home, the information screen, the version gate and the screen stack.
#include <QLabel>
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Models/anagraModel.h"
#include "Models/deliveryModel.h"
#include "Models/userModel.h"
#include "Models/deliveryModel.h"
#include "Services/outbox.h"
#include "Platform/imageCache.h"
#include "Screens/1_Login/LoginScreenWindows.h"
#include "Screens/GlobalScreen/InfoAppScreen.h"
#include "Screens/homeScreens.h"
#include "Services/versionAppServiceWindows.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>
#include "GlobalWidgets/appbars.h"
#include <QDirIterator>
#include <QSignalSpy>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include <sys/mount.h>
#include <unistd.h>

using namespace screentesting;
using testsupport::await;

namespace {

const QString kCustomer = QStringLiteral("cliente@fieldora.demo");

// Class names of the screens in the order they came on top.
class TopRecorder {
public:
    // The connection uses guard_ as its context object, so it ends with the recorder and the
    // captured pointer to it cannot outlive it. Only changes after construction are heard: a test
    // that expects "LoadingPage" first has to create the recorder before it calls start().
    explicit TopRecorder(Navigator *nav) {
        QObject::connect(nav, &Navigator::topChanged, &guard_,
                         [this](QWidget *w) { seen << QString::fromLatin1(w->metaObject()->className()); });
    }
    QStringList seen;

private:
    // Declared after the list on purpose of order: members are destroyed last to first, so the
    // connection is cut before the list it writes to goes away.
    QObject guard_;
};

// Goes the way a person does, through the screen's menu button, and then checks that the drawer
// really opened. It returns void because QVERIFY leaves a function with a plain return; a failed
// check therefore ends this helper, not the test that called it.
void openDrawerOf(QWidget *home) {
    auto *menu = home->findChild<QToolButton *>(QStringLiteral("menu"));
    QVERIFY(menu);
    click(menu);
    auto *screen = qobject_cast<AppScreen *>(home);
    QVERIFY(screen && screen->drawer());
    QVERIFY(screen->drawer()->isOpen());
}

}  // namespace

// The server belongs to the suite and lasts for all cases, while init() gives each case a fresh
// window. A case sets up what the start depends on first (the stored session, scripted answers, a
// recorder), then calls start() or shows a screen, since either may send requests at once.
class TestAppShell : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    testsupport::DemoServer *server = nullptr;
    // Borrowed from the fixture. A test that closes the window and goes on has to assign this
    // again from openWindow(), as the damaged store test does twice.
    AppWindow *win = nullptr;
    FakeLocation *location = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }

    // Searches the window anew at each call, so a test can ask again after a click to see whether
    // the dialog has gone or is still the same one.
    UpdateDialog *visibleUpdateDialog() {
        return visibleOverlay<UpdateDialog>(window(), QStringLiteral("UpdateDialog"));
    }
    // An absent dialog gives an empty text. A dialog that knows no version still has the title
    // "Nuova versione disponibile " with its final blank, so comparing titles tells "no dialog"
    // from "dialog without a version".
    static QString titleOf(const UpdateDialog *d) {
        const auto *t = d ? d->findChild<QLabel *>(QStringLiteral("title")) : nullptr;
        return t ? t->text() : QString();
    }

    // Showing the home is what sends the version request, so an answer for /app/version has to be
    // scripted before this call. Returns null when the gate has no answer within ten seconds;
    // callers check that before they touch the home.
    ClientHomeScreenWindows *customerHomeWithAnsweredGate() {
        auto *home = win->show(new ClientHomeScreenWindows(win->context()));
        if (!QTest::qWaitFor([home] { return home->gate()->answered(); }, 10000)) return nullptr;
        return home;
    }

private slots:
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // The fake location is in place, with everything granted, before the window opens, so the
    // location steps of a driver's start meet it and not the computer's own.
    void init() {
        fx.startCase();
        location = &installFakeLocation();
        location->grantAll();
        win = &fx.openWindow();
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // --- the check for unnamed controls ------------------------------------------------------

    // What the screens' name check reports, on one control in a window of its own: what a reader
    // would say nothing for is reported, what it names (or never reaches) is not.
    void windowFitsTheScreen_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("window");
        QTest::newRow("full HD") << QSize(1920, 1040) << QSize(1200, 800);
        QTest::newRow("exactly the designed size") << QSize(1200, 800) << QSize(1200, 800);
        // Each side is limited on its own: of 1366 x 728 the width keeps the designed 1200, and
        // the height drops from 800 to 728.
        QTest::newRow("1366 x 768 laptop") << QSize(1366, 728) << QSize(1200, 728);
        QTest::newRow("full HD at 150 %") << QSize(1280, 690) << QSize(1200, 690);
        QTest::newRow("800 x 600") << QSize(800, 570) << QSize(800, 570);
        // A default QSize is -1 x -1. Taking the smaller side here would give a negative window,
        // so an invalid size has to lead to the designed one.
        QTest::newRow("no screen known") << QSize() << QSize(1200, 800);
    }
    void windowFitsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, window);
        QCOMPARE(fittedWindowSize(available), window);
    }

    // The window as the host creates it (at 10,10, 1280 x 720), fitted to the screen's free
    // area: wholly on it, and where the host put it when it fits there.
    void windowPlacedOnTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        // The host's 1280 x 720 is not merely cut down: the width shrinks to 1200 and the height
        // grows to 800, because both fit from 10,10.
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << QRect(10, 10, 1200, 800);
        QTest::newRow("800 x 600, no window manager") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("800 x 600, panel at the top") << QRect(0, 30, 800, 570) << QRect(0, 30, 800, 570);
        // The free area runs from x 48 to 1280. The host's x of 10 lies under the panel, so the
        // window moves to 48, where its 1200 end at 1248.
        QTest::newRow("1200 x 800, panel on the left") << QRect(48, 0, 1232, 800) << QRect(48, 0, 1200, 800);
        // At the full free height of 728 a top of 10 would push the bottom edge off the screen, so
        // y becomes 0. The width ends at 1210 of 1366, so x stays at 10.
        QTest::newRow("1366 x 768 laptop") << QRect(0, 0, 1366, 728) << QRect(10, 0, 1200, 728);
        QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << QRect(1920, 0, 1024, 768);
    }
    void windowPlacedOnTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QWidget window;
        // The widget is never shown, so no window manager can move it and geometry() gives back
        // exactly what was set.
        window.setGeometry(10, 10, 1280, 720);
        fitWindowTo(&window, available);
        QCOMPARE(window.geometry(), placed);
        // Also holds the rows to the rule: an expected rectangle that stuck out of its free area
        // would pass the comparison above and fail here.
        QVERIFY(available.contains(window.geometry()));
    }

    // The first column is a key that the test turns into a control; the second says whether the
    // check must report it. A tooltip or a placeholder alone does not count as a name, while a
    // visible text does.
    void unnamedControlsReportsWhatAReaderCannotName_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("reported");
        QTest::newRow("icon button with a tooltip only") << "tooltip" << true;
        QTest::newRow("icon button with a name") << "named" << false;
        QTest::newRow("button with a text and a tooltip") << "text" << false;
        QTest::newRow("hidden icon button") << "hidden" << false;
        QTest::newRow("field with a placeholder only") << "placeholder" << true;
        QTest::newRow("named field") << "named field" << false;
        QTest::newRow("list without a name") << "list" << true;
        QTest::newRow("plain label") << "label" << false;
    }
    void unnamedControlsReportsWhatAReaderCannotName() {
        QFETCH(QString, control);
        QFETCH(bool, reported);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // "placeholder" and "named field" share the line edit branch, and every key not caught by
        // the first three branches builds the icon button. A new row therefore needs its own
        // branch unless it is a variation of that button.
        if (control == "list") {
            layout->addWidget(new QListView);
        } else if (control == "label") {
            layout->addWidget(new QLabel(QStringLiteral("Consegne")));
        } else if (control.endsWith("field") || control == "placeholder") {
            auto *field = new QLineEdit;
            field->setPlaceholderText(QStringLiteral("Ricerca"));
            if (control == "named field") field->setAccessibleName(QStringLiteral("Ricerca"));
            layout->addWidget(field);
        } else {
            auto *button = new QToolButton;
            button->setIcon(refreshIcon());
            button->setToolTip(QStringLiteral("Aggiorna"));
            if (control == "named") button->setAccessibleName(QStringLiteral("Aggiorna"));
            if (control == "text") button->setText(QStringLiteral("Aggiorna"));
            // Hidden explicitly before the window is shown: showing a parent does not bring back a
            // child that was hidden by a call of its own.
            if (control == "hidden") button->hide();
            layout->addWidget(button);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList unnamed = unnamedControls(&window);
        // One control per window, so an empty list means "not reported". The comparison does not
        // depend on how the check words its entries.
        QCOMPARE(unnamed.isEmpty(), !reported);
    }

    // --- start-up ----------------------------------------------------------------------------

    void startWithoutSessionShowsLoginAndSendsNothing_data() {
        // Tells a key that was never written from one that holds an empty text. Both give an empty
        // string in the second column, but only the latter is put into the store.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << false << QString();
        QTest::newRow("empty text") << true << QString();
        QTest::newRow("signed out") << true << R"({"access": "", "refresh": ""})";
    }
    void startWithoutSessionShowsLoginAndSendsNothing() {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        if (present) server->memory().put(StoreKey::Token, stored);
        TopRecorder tops(win->nav());
        await(win->app()->start());
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        QCOMPARE(win->nav()->depth(), 1);
        // The whole sequence is compared, not just the last screen, so a home that came up for a
        // moment before the sign-in screen would fail the test.
        QCOMPARE(tops.seen, (QStringList{"LoadingPage", "LoginScreenWindows"}));
        // A request the start had sent would be on record once nothing is under way.
        server->quiesce();
        QCOMPARE(api().requests().size(), size_t(0));
    }

    // An outbox store that cannot be read is said once, in words, with where it is kept; the
    // next start says nothing more.
    void aDamagedStoreIsToldOnce() {
        // init() has already opened a window with an outbox of its own. It is closed before the
        // file is overwritten, and the next opening is the one that meets the damaged file.
        fx.closeWindow();
        const QString file = QDir(defaultOutboxFolder()).filePath(QStringLiteral("outbox.sqlite"));
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // An SQLite file starts with a fixed header text, so 8192 times "Z" cannot be taken for a
        // database.
        QVERIFY(garbage.write(QByteArray(8192, 'Z')) == 8192);
        garbage.close();
        win = &fx.openWindow();
        await(win->app()->start());
        const QString kept = win->context().outbox->setAsideFolder();
        QVERIFY(!kept.isEmpty());
        // Setting the damaged file aside is not enough: a usable store has to be open in its
        // place, so new work can be kept at once.
        QVERIFY(win->context().outbox->isOpen());
        CustomAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = visibleAlert(window())));
        const QString text = alertText(window());
        QVERIFY2(text.startsWith(QStringLiteral(
                     "L'archivio degli invii su questo computer era danneggiato e non si è potuto leggere")),
                 qPrintable(text));
        // The folder is shown with the separators of the platform, so the expected path needs the
        // same conversion before it is compared.
        QVERIFY2(text.endsWith(QDir::toNativeSeparators(kept)), qPrintable(text));
        QFile keptFile(QDir(kept).filePath(QStringLiteral("outbox.sqlite")));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        // The set-aside file is the damaged one, byte for byte: it was moved or copied, not
        // repaired or emptied.
        QCOMPARE(keptFile.readAll(), QByteArray(8192, 'Z'));
        click(alert->findChild<QPushButton *>());
        QTRY_VERIFY(!visibleAlert(window()));

        // The second opening finds the store created by the first, so there is nothing to set
        // aside and nothing to tell.
        fx.closeWindow();
        win = &fx.openWindow();
        await(win->app()->start());
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        // Lets anything the start has posted run first; without it an alert still waiting in the
        // event queue would go unnoticed by the next check.
        QCoreApplication::processEvents();
        QVERIFY(!visibleAlert(window()));
        QVERIFY(win->context().outbox->setAsideFolder().isEmpty());
        // The kept folder would otherwise remain on disk after the test.
        QVERIFY(QDir(kept).removeRecursively());
    }

    // A full disk and no server: the work was neither kept nor sent, and the person reads why,
    // once for what one action made.
    void aFullDiskWithoutAServerIsSaid() {
        if (::geteuid() != 0) QSKIP("mounting a small file system needs root");
        // The folder has to be free before a file system is mounted over it: an outbox opened
        // earlier would keep writing to the files underneath and never meet the full disk.
        fx.closeWindow();
        const QString disk = defaultOutboxFolder();
        // A mount point must exist, and this case may be the first to need the folder.
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs can be mounted here");
        // A failed QVERIFY returns from the middle of the test, so the unmounting sits in a
        // destructor that runs on every way out once the mount has succeeded. MNT_DETACH takes the
        // mount out of the tree even while the window still has files open on it.
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(disk)};
        fx.storeSession(QStringLiteral("autista@fieldora.demo"));
        win = &fx.openWindow();
        // The store must open while there is still room. Filling the disk earlier would test a
        // store that cannot be created instead of one that cannot take another entry.
        QVERIFY(win->context().outbox->isOpen());
        win->show(new LoginScreenWindows(win->context()));
        {
            QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'f');
            // QFile buffers its writes, so write() alone may succeed with no room left; it is
            // flush() that meets the full disk. The loop ends at the first failure of either, and
            // the file stays there to keep the space taken.
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        Config offline = config();
        // Port 1 of the local machine stands for a server that cannot be reached. With the disk
        // full as well, both ways of saving the work are closed, which is the case OutboxFullError
        // reports.
        offline.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(offline);
        Delivery stop;
        stop.ddt = QStringLiteral("DDT3124/B");
        stop.nomeDestinazione = QStringLiteral("Bar Centrale");
        stop.noteCorriere = QStringLiteral("retro");
        const OutboxWork status = deliveryModel::statusWork(stop);
        const OutboxWork note = deliveryModel::noteWork(stop);
        Outbox &box = *win->context().outbox;
        // Made by one action, as a signature's confirmation and upload are: both on their way at once.
        auto both = [&]() -> QCoro::Task<int> {
            // A QCoro task starts running when it is called, so both submissions are under way
            // before the first co_await. Awaiting each call directly would run them one after the
            // other and lose the overlap this test is about.
            QCoro::Task<Outbox::Result> sends[] = {box.submit(status), box.submit(note)};
            int failed = 0;
            for (auto &send : sends) {
                // Caught inside the loop, so the failure of the first submission does not keep the
                // second from being awaited and counted.
                try {
                    co_await send;
                } catch (const OutboxFullError &) {
                    ++failed;
                }
            }
            co_return failed;
        };
        QCOMPARE(await(both()), 2);
        CustomAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = visibleAlert(window())));
        // Two failures, one alert: the second has to join the message of the first instead of
        // opening a dialog on top of it.
        QCOMPARE(window()->findChildren<CustomAlertDialog *>().size(), 1);
        const QString text = alertText(window());
        // Both, in the order their sends failed.
        const QString both1 = status.what + QStringLiteral(", ") + note.what;
        const QString both2 = note.what + QStringLiteral(", ") + status.what;
        const QString tail = QStringLiteral(") non è stato salvato su questo computer e non è stato inviato");
        QVERIFY2(text.startsWith(QStringLiteral("Disco pieno: il lavoro (") + both1 + tail) ||
                     text.startsWith(QStringLiteral("Disco pieno: il lavoro (") + both2 + tail),
                 qPrintable(text));
        // Work that could not be written must not be counted as waiting either, since nothing on
        // disk would bring it back after a restart.
        QCOMPARE(box.pendingCount(), 0);
        // Closed here, before the end of the function runs the unmounting, so the outbox gives up
        // its files first.
        fx.closeWindow();
    }

    void startWithMalformedAccessTokenLogsAndShowsLogin() {
        // Only the access token is malformed; the refresh token is one the server issued. The
        // sign-in screen therefore comes from the token that cannot be read, not from a refused
        // session.
        const nlohmann::ordered_json session{{"access", "non-un-jwt"},
                                             {"refresh", api().issueRefreshToken(kCustomer.toStdString())}};
        server->memory().put(StoreKey::Token, QString::fromStdString(session.dump()));
        QStringList log;
        {
            // The lines are copied while the capture is still in force, and the inner block ends
            // it before the checks, so their own output is not captured.
            LogCapture capture;
            await(win->app()->start());
            log = LogCapture::lines();
        }
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        QCOMPARE(win->nav()->depth(), 1);
        const bool logged =
            std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("ERRORE "); });
        QVERIFY2(logged, qPrintable(log.join('\n')));
    }

    // Each role's account and the home screen it lands on.
    static void rolesAndHomes() {
        // Shared as the data of both the start-up test and the sign-out test, so a role added here
        // is covered by both.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("home");
        QTest::newRow("customer") << kCustomer << "ClientHomeScreenWindows";
        QTest::newRow("administrator") << "admin@fieldora.demo"
                                       << "AdminHomeScreen";
        QTest::newRow("driver") << "autista@fieldora.demo"
                                << "WarehouseHomeScreen";
        QTest::newRow("technician") << "tecnico@fieldora.demo"
                                    << "ServiceHomeScreen";
    }

    void startWithSessionOpensTheHomeOfTheRole_data() { rolesAndHomes(); }
    void startWithSessionOpensTheHomeOfTheRole() {
        QFETCH(QString, email);
        QFETCH(QString, home);
        storeValidSession(*server, email);
        TopRecorder tops(win->nav());
        await(win->app()->start());
        QCOMPARE(win->topName(), home);
        QCOMPARE(win->nav()->depth(), 1);
        // Only the first screen is compared, because the number of changes after it differs: the
        // driver's home comes on top twice.
        QCOMPARE(tops.seen.first(), QString("LoadingPage"));
        // The post-sign-in steps store the profile; a customer's record is fetched as well.
        QCOMPARE(await(userModel::fetchUserFromPref()).username, email);
        if (email == kCustomer) {
            QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, qint64(1001));
        } else {
            // The store is asked directly, because reading through the model could not tell a
            // missing record from an empty one.
            QVERIFY(!server->memory().peek(StoreKey::Anagra));
        }
        // The driver's and the technician's drawers read the profile themselves when they open
        // (for their "Home" entry); the driver's home opens twice: at start and again after the
        // location steps.
        const size_t drawerReads = home == QLatin1String("WarehouseHomeScreen") ? 2
                                   : home == QLatin1String("ServiceHomeScreen") ? 1
                                                                                : 0;
        QTRY_COMPARE(api().requestsTo("GET", "/users/get-user-data/").size(), size_t(2) + drawerReads);
    }

    // Another customer's session ended without "Logout" and its refresh is now refused: the start
    // shows the sign-in screen, and a sign-in whose own record cannot be read opens no customer
    // screen and sends nothing that carries the other account; the retry that reads it does.
    void anotherAccountsLeftoversNeverReachTheNextCustomer() {
        const std::string other = "altro.cliente@example.it";
        const nlohmann::ordered_json session{
            {"access", api().issueAccessToken(other, QDateTime::currentSecsSinceEpoch() - 3600)},
            {"refresh", api().issueRefreshToken(other)}};
        server->memory().put(StoreKey::Token, QString::fromStdString(session.dump()));
        QVERIFY(await(userModel::saveUserPrefs(User{.conto = QStringLiteral("99999"),
                                                    .username = QString::fromStdString(other)})));
        Anagra left;
        // The same unusual number is in the stored profile and in the stored customer record, so a
        // request that took it from either place is recognised by the text 99999.
        left.conto = 99999;
        left.ragSoc = QStringLiteral("Altro Cliente Srl");
        left.codPaga = 77;
        left.tipoBF = 3;
        fx.storeCustomer(left);
        api().script("POST", "/users/token/refresh/",
                     {.status = 401, .headers = {{"Content-Type", "application/json"}}, .body = R"({"detail":"x"})"});
        TopRecorder tops(win->nav());
        await(win->app()->start());
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        auto *login = qobject_cast<LoginScreenWindows *>(win->top());
        QVERIFY(login);

        // An empty list is a successful answer without a customer in it. The sign-in itself works
        // and only the record is missing, which is the moment when the leftover record could be
        // taken for the new customer's.
        api().script("GET", "/app/anagrafica",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "[]"});
        typeInto(login->emailField(), kCustomer);
        typeInto(login->passwordField(), QStringLiteral("Cliente#2026"));
        click(login->signInButton());
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), QStringLiteral("Impossibile leggere i dati del cliente. Riprova."),
                                  10000);
        server->quiesce();
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        QCOMPARE(tops.seen, (QStringList{"LoadingPage", "LoginScreenWindows"}));
        // Lists the requests that have 99999 in the target, the body or a header value. It returns
        // their method and target instead of a yes or no, so a failure shows which request carried
        // the number.
        auto carrying = [&] {
            QStringList out;
            for (const auto &r : api().requests()) {
                bool found = r.target.find("99999") != std::string::npos || r.body.find("99999") != std::string::npos;
                for (const auto &[name, value] : r.headers) found = found || value.find("99999") != std::string::npos;
                if (found) out << QString::fromStdString(r.method + " " + r.target);
            }
            return out;
        };
        QVERIFY2(carrying().isEmpty(), qPrintable(carrying().join(", ")));

        click(visibleAlert(window())->findChild<QPushButton *>());
        QTRY_VERIFY(!visibleAlert(window()));
        // Brings back the demo's own answers. The second click uses the address and password still
        // in the fields, so the retry needs no typing.
        api().clearScripts();
        click(login->signInButton());
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        server->quiesce();
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, qint64(1001));
        // The recorded requests were not cleared in between, so this covers both sign-ins and all
        // that the home screen sent after the second.
        QVERIFY2(carrying().isEmpty(), qPrintable(carrying().join(", ")));
    }

    // A driver's session whose profile cannot be read at start: the sign-in screen shows, and the
    // driver's waiting work is nobody's to send until the driver signs in again; a technician
    // signing in on this computer never sends it with the technician's session.
    void aStoredAccountsWorkWaitsThroughAnotherSignIn() {
        const QString driver = QStringLiteral("autista@fieldora.demo");
        const std::string statusPath = "/api/aggiorna-status-consegna/";
        storeValidSession(*server, driver);
        QVERIFY(await(userModel::saveUserPrefs(
            User{.username = driver, .email = driver, .is_active = true, .is_warehouse = true, .is_verified = true})));
        Outbox &box = *win->context().outbox;
        // Work is kept under the account set at the time it is submitted. Naming the driver first
        // makes the queued entry the driver's, and emptying the account further down puts the
        // outbox back to nobody signed in before the start.
        box.setAccount(driver);
        // A 503 is a passing failure: submit() ends as Queued and the work stays in the outbox,
        // which gives the rest of the test something that could be sent by mistake.
        api().script("POST", statusPath, demoapi::Scripted{503, {{"Content-Type", "application/json"}}, "{}"});
        Delivery stop;
        stop.ddt = QStringLiteral("DDT3124/B");
        stop.nomeDestinazione = QStringLiteral("Bar Centrale");
        QCOMPARE(await(box.submit(deliveryModel::statusWork(stop))).outcome, Outbox::Outcome::Queued);
        box.setAccount(QString());
        api().script("GET", "/users/get-user-data/",
                     {.status = 200, .headers = {{"Content-Type", "text/html"}}, .body = "<html>manutenzione</html>"});

        // The start tries the driver's work with the driver's session (the server still down for
        // it), then, the profile unreadable, shows the sign-in screen.
        await(win->app()->start());
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        server->quiesce();
        // The start takes up the stored account to try its work. Once the profile proves
        // unreadable it has to let go of it, or the work could still leave behind the sign-in
        // screen.
        QCOMPARE(box.account(), QString());
        // Counted rather than written as a fixed number: it includes the submission above and
        // whatever the start tried. Taken after quiesce(), so no earlier attempt can arrive later
        // and look like the technician's.
        const size_t tried = api().requestsTo("POST", statusPath).size();
        // From here the server would accept the driver's work, so its staying away is due to the
        // account and not to a server that is down.
        api().clearScripts();
        auto *login = qobject_cast<LoginScreenWindows *>(win->top());
        QVERIFY(login);
        typeInto(login->emailField(), QStringLiteral("tecnico@fieldora.demo"));
        typeInto(login->passwordField(), QStringLiteral("Tecnico#2026"));
        click(login->signInButton());
        QTRY_TOP_IS(*win, "ServiceHomeScreen");
        QCOMPARE(box.account(), QStringLiteral("tecnico@fieldora.demo"));
        // Asks for a sending round at once, so the comparison below does not pass merely because
        // no retry was due yet.
        box.sendNow();
        server->quiesce();
        QCOMPARE(api().requestsTo("POST", statusPath).size(), tried);
    }

    void superuserWhoIsAlsoDriverEndsOnTheWarehouseHome() {
        api().script("GET", "/users/get-user-data/",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = R"({"username": "admin@fieldora.demo", "email": "admin@fieldora.demo", "conto": null,
                                  "is_active": true, "is_superuser": true, "is_service_user": false,
                                  "is_warehouse": true, "is_salesagent": false, "is_verified": true})"});
        storeValidSession(*server, QStringLiteral("admin@fieldora.demo"));
        TopRecorder tops(win->nav());
        await(win->app()->start());
        // With both flags set the two homes open one after the other, and the warehouse one comes
        // last. The depth of 1 below shows that it replaces the administrator's home instead of
        // lying on top of it.
        QCOMPARE(tops.seen, (QStringList{"LoadingPage", "AdminHomeScreen", "WarehouseHomeScreen"}));
        QCOMPARE(win->topName(), QString("WarehouseHomeScreen"));
        QCOMPARE(win->nav()->depth(), 1);
    }

    // --- sign-out ----------------------------------------------------------------------------

    void signOutFromEveryHome_data() { rolesAndHomes(); }
    void signOutFromEveryHome() {
        QFETCH(QString, email);
        QFETCH(QString, home);
        storeValidSession(*server, email);
        await(win->app()->start());
        QCOMPARE(win->topName(), home);
        // Shows that there was a profile to erase; without this the empty records at the end would
        // prove nothing.
        QVERIFY(server->memory().peek(StoreKey::User));

        openDrawerOf(win->top());
        click(qobject_cast<AppScreen *>(win->top())->drawer()->entry(QStringLiteral("Logout")));
        QTRY_TOP_IS(*win, "LoginScreenWindows");
        QCOMPARE(win->nav()->depth(), 1);
        QVERIFY(!win->nav()->canPop());
        // The back shortcut, sent to the navigator itself: no key may lead back to a home of the
        // session that has ended.
        QTest::keyClick(win->nav(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));

        // Signing out leaves the key in place with an empty text, one of the forms the start-up
        // test accepts as "no session". A removed key would be an empty optional and fail here.
        QCOMPARE(server->memory().peek(StoreKey::Token), std::optional<QString>(QString()));
        QCOMPARE(await(userModel::fetchUserFromPref()), User{});
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
    }

    // The next person to sign in on this computer finds no lines and no note of the previous one.
    void signOutEmptiesTheCart() {
        storeValidSession(*server, kCustomer);
        await(win->app()->start());
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        // The reference is taken before signing out and read again afterwards, so the
        // application's own cart has to be emptied in place, not only replaced by another one.
        Order &cart = win->app()->cart();
        auto line = std::make_shared<Product>();
        line->codart = QStringLiteral("DET0001");
        line->price = 3.9;
        line->quantita = 4;
        cart.addProductQuantity(line);
        cart.note = QStringLiteral("Consegnare dal retro");
        // Lines are counted, not pieces: four of one article make one line.
        QCOMPARE(cart.lineCount(), 1);

        openDrawerOf(win->top());
        click(qobject_cast<AppScreen *>(win->top())->drawer()->entry(QStringLiteral("Logout")));
        QTRY_TOP_IS(*win, "LoginScreenWindows");
        QCOMPARE(cart.lineCount(), 0);
        // The tolerance of QCOMPARE for doubles is relative and shrinks to nothing at zero, so the
        // total has to be exactly 0.0; a tiny remainder from subtracting prices would fail.
        QCOMPARE(cart.total, 0.0);
        QCOMPARE(cart.note, QString());
    }

    // --- dialogs -----------------------------------------------------------------------------

    // An alert shows all of its text, however long: every line inside the label, the label
    // inside the card, the card inside the window.
    void alertShowsItsWholeText_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << "Errore credenziali, riprova.";
        QTest::newRow("two lines") << "Impossibile contattare il server. Controlla la connessione e riprova.";
        QTest::newRow("explicit breaks") << "Stiamo attivando il tuo account.\nAttendi un momento..";
        QTest::newRow("long") << QString(
                                     "Risposta del server non leggibile: controllare in \"Ordini\" se l'ordine è stato "
                                     "registrato. ")
                                     .repeated(4);
    }
    void alertShowsItsWholeText() {
        QFETCH(QString, message);
        win->show(new LoginScreenWindows(win->context()));
        CustomAlertDialog::show(win->top(), message, true);
        CustomAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = visibleAlert(window())));
        // The label's size is final only after the pending layout work has run; measuring earlier
        // would compare the height of an unfinished dialog.
        QApplication::processEvents();
        auto *label = alert->findChild<QLabel *>(QStringLiteral("message"));
        QVERIFY(label);
        QCOMPARE(label->text(), message);
        // The height the wrapped text needs at the width the label really has.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        const QString clipped = clippedTextOf(label);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        QVERIFY(alert->card()->rect().contains(label->geometry()));
        // The card's position is relative to its parent, so it is translated to window coordinates
        // before the two rectangles are compared.
        QVERIFY(window()->rect().contains(QRect(alert->card()->mapTo(window(), QPoint(0, 0)), alert->card()->size())));
        // Caps the width, so a long message has to wrap and grow downwards; without it one very
        // wide line could meet the checks above.
        QVERIFY(label->width() <= 520);
    }

    // An alert takes the keyboard on its "ok" at once: Enter (or Space) closes it.
    void alertAnswersTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void alertAnswersTheKeyboard() {
        QFETCH(int, key);
        auto *login = win->show(new LoginScreenWindows(win->context()));
        bool answered = false;
        bool closedWithOk = false;
        // The lambda captures by reference, and the coroutine goes on using those captures after
        // it is suspended. Both the lambda and its task are kept in local variables for that
        // reason; calling a temporary lambda would leave the coroutine with a dead closure.
        auto ask = [&]() -> QCoro::Task<void> {
            closedWithOk =
                co_await CustomAlertDialog::show(login, QStringLiteral("Errore credenziali, riprova."), false);
            answered = true;
        };
        auto running = ask();
        CustomAlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = visibleAlert(window())));
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        // Nothing gives the alert the focus here: finding it inside the dialog is already half of
        // what is tested. The key then goes to whatever holds the focus.
        QVERIFY(focused && alert->isAncestorOf(focused));
        QCOMPARE(focused->text(), QStringLiteral("ok"));
        QTest::keyClick(focused, Qt::Key(key));
        // Retried because the waiting coroutine may resume a little after the key press has been
        // handled.
        QTRY_VERIFY(answered);
        QVERIFY(closedWithOk);
        QVERIFY(!visibleAlert(window()));
    }

    // While a layer is open (loader, alert, drawer) the keyboard stays in it: Tab cycles inside,
    // Space and Enter never reach the screen behind, nor does its back shortcut.
    void layersHoldTheKeyboard_data() {
        QTest::addColumn<QString>("layer");
        QTest::newRow("loader") << "loader";
        QTest::newRow("alert") << "alert";
        QTest::newRow("drawer") << "drawer";
    }
    void layersHoldTheKeyboard() {
        QFETCH(QString, layer);
        QWidget *below = nullptr;
        QPushButton *target = nullptr;  // a button of the screen behind the layer
        if (layer == "drawer") {
            auto *home = win->show(new ClientHomeScreenWindows(win->context()));
            below = home;
            // Takes the first usable button of the home itself. The drawer's entries are also
            // children of the home, and one of them would lie inside the layer instead of behind
            // it.
            for (QPushButton *b : home->findChildren<QPushButton *>()) {
                if (b->isVisible() && b->isEnabled() && !home->drawer()->isAncestorOf(b)) {
                    target = b;
                    break;
                }
            }
        } else {
            below = win->show(new InfoAppScreen);
            target = below->findChild<QPushButton *>(QStringLiteral("clearCache"));
        }
        QVERIFY(target);
        int presses = 0;
        connect(target, &QPushButton::clicked, this, [&presses] { ++presses; });
        // The button holds the focus before the layer opens, so the layer has to take it away;
        // otherwise keys could miss the button simply because it was never focused.
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QPushButton *clearCache = target;

        QWidget *open = nullptr;
        if (layer == "loader") {
            open = CustomLoader::open(below, QStringLiteral("Attendere..."), false);
        } else if (layer == "alert") {
            CustomAlertDialog::show(below, QStringLiteral("Aggiornamento effettuato"), false);
            QTRY_VERIFY((open = visibleAlert(window())));
        } else {
            openDrawerOf(below);
            open = qobject_cast<AppScreen *>(below)->drawer();
        }
        QVERIFY(open && open->isVisible());
        QCOMPARE(modalLayer::top(window()), open);
        const int depth = win->nav()->depth();
        // Twelve steps in the rhythm forward, forward, back. That moves four places forward in
        // all, which sends the focus round the ends of a short layer and also tries both
        // directions.
        for (int i = 0; i < 12; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && (focus == open || open->isAncestorOf(focus)),
                     qPrintable(QStringLiteral("focus escaped to %1").arg(focus ? focus->objectName() : "nothing")));
            QTest::keyClick(focus, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        }
        // Keys sent straight to the screen behind are dropped and bring the focus back in.
        QTest::keyClick(clearCache, Qt::Key_Space);
        // Each is sent directly to the button, past the focus, so the count of 0 shows that keys
        // are stopped for the screen behind and not just steered elsewhere.
        QTest::keyClick(clearCache, Qt::Key_Return);
        QCOMPARE(presses, 0);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == open || open->isAncestorOf(focus)));
        // Its screen's back shortcut does not go off under the layer either.
        QTest::keyClick(focus, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(win->nav()->depth(), depth);
        // A screen that takes the focus while the layer is open does not keep it.
        clearCache->setFocus();
        focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == open || open->isAncestorOf(focus)));

        // Once the layer is gone the screen takes the keyboard again.
        QPointer<QWidget> layerGone(open);
        if (layer == "loader")
            static_cast<CustomLoader *>(open)->finish();
        else if (layer == "alert")
            static_cast<CustomAlertDialog *>(open)->finish(true);
        else
            QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY(!layerGone || !layerGone->isVisible());
        // Being out of sight is not enough: the layer also has to be off the list of open layers,
        // or the focus would still be pulled back from the screen. The cast gives both sides the
        // same type for the macro.
        QTRY_COMPARE(modalLayer::top(window()), static_cast<QWidget *>(nullptr));
        clearCache->setFocus();
        QVERIFY(clearCache->hasFocus());
    }

    // --- information screen ------------------------------------------------------------------

    void infoScreenShowsUnknownThenTheVersionBlock() {
        QWidget *home = win->show(new AdminHomeScreen(win->context()));
        openDrawerOf(home);
        click(qobject_cast<AppScreen *>(home)->drawer()->entry(QStringLiteral("Info APP")));
        QCOMPARE(win->topName(), QString("InfoAppScreen"));
        QCOMPARE(win->nav()->depth(), 2);
        auto *info = qobject_cast<InfoAppScreen *>(win->top());
        // Read straight after the click with no waiting in between, as the values are filled in
        // later. Any step that ran the event loop before this could let the real values replace
        // "Unknown".
        for (const char *title : {"App name", "App version", "Build number"})
            QCOMPARE(info->value(title), QString("Unknown"));
        // Only the first value is waited for. The other two are compared at once, so all three
        // have to be filled in together.
        QTRY_COMPARE(info->value("App name"), QString("fieldora"));
        QCOMPARE(info->value("App version"), QString("3.1.1"));
        QCOMPARE(info->value("Build number"), QString("21"));

        // Its back button returns to the home it was opened from.
        click(info->findChild<QToolButton *>(QStringLiteral("back")));
        QTRY_TOP_IS(*win, "AdminHomeScreen");
    }

    void clearingTheCacheEmptiesTheImageFolder() {
        const QString dir = imageCache::directory();
        // The folder inside the cache directory makes sure that clearing goes below the first
        // level.
        QVERIFY(QDir().mkpath(dir + "/sub"));
        for (const QString &name : {QStringLiteral("/a.jpg"), QStringLiteral("/b.png"), QStringLiteral("/sub/c.jpg")}) {
            QFile f(dir + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        auto *info = win->show(new InfoAppScreen);
        click(info->findChild<QPushButton *>(QStringLiteral("clearCache")));
        // Looks through all levels and at hidden files too, but lists files only, so empty folders
        // left behind do not count. It is used again at the end to see that a new file has
        // appeared.
        auto filesIn = [&dir] {
            QStringList files;
            QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) files << it.next();
            return files;
        };
        // Checked without waiting: the files have to be gone when the click returns.
        QVERIFY2(filesIn().isEmpty(), qPrintable(filesIn().join(", ")));
        QVERIFY(!QFile::exists(dir + "/sub/c.jpg"));

        // Pictures are cached on disk again afterwards, for the rest of the run.
        const QUrl picture(QStringLiteral("http://127.0.0.1:%1/logoFD.png?after-clear=%2")
                               .arg(server->api().imagePort())
                               .arg(QDateTime::currentMSecsSinceEpoch()));
        // Created before the request, so an answer cannot come unnoticed. Other pictures may
        // finish meanwhile, which is why the wait looks at the address in the last signal.
        QSignalSpy done(&ImageLoader::instance(), &ImageLoader::finished);
        // The time in milliseconds in the address makes it one that was not asked for before, so
        // it has to be loaded and cannot come from memory.
        QCOMPARE(ImageLoader::instance().request(picture), ImageLoader::State::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty() && done.last().at(0).toUrl() == picture, 10000);
        QCOMPARE(done.last().at(1).toBool(), true);
        // Waited for separately, since the picture can be reported as finished before its file is
        // on disk.
        QTRY_VERIFY2_WITH_TIMEOUT(!filesIn().isEmpty(), "nothing cached after clearing", 5000);
    }

    // --- version gate ------------------------------------------------------------------------

    void versionGate_data() {
        QTest::addColumn<int>("status");  // 0: the demo's own answer
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("allows");
        QTest::addColumn<QString>("title");
        // The gate asks for the same text, not for a newer version: a trailing blank, a longer
        // number that begins alike and even an older version all close it. The bodies are JSON, so
        // the inner quotes make a text, while a bare 311 is a number and leaves the title without
        // a version.
        QTest::newRow("same version") << 0 << "" << true << "";
        QTest::newRow("trailing blank") << 200 << "\"3.1.1 \"" << false << "Nuova versione disponibile 3.1.1 ";
        QTest::newRow("longer version") << 200 << "\"3.1.10\"" << false << "Nuova versione disponibile 3.1.10";
        QTest::newRow("older version") << 200 << "\"3.1.0\"" << false << "Nuova versione disponibile 3.1.0";
        QTest::newRow("server error") << 500 << "{}" << false << "Nuova versione disponibile ";
        QTest::newRow("not a text") << 200 << "311" << false << "Nuova versione disponibile ";
    }
    void versionGate() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, allows);
        QFETCH(QString, title);
        // Status 0 scripts nothing and lets the demo's own answer through, which is the only row
        // where the gate opens.
        if (status) api().script("GET", "/app/version", {.status = status, .body = body.toStdString()});
        ClientHomeScreenWindows *home = customerHomeWithAnsweredGate();
        QVERIFY(home);
        QCOMPARE(home->gate()->allows(), allows);
        QCOMPARE(titleOf(visibleUpdateDialog()), title);
        const auto rec = api().requestsTo("GET", "/app/version");
        QCOMPARE(rec.size(), size_t(1));
        // The version is asked for without a session, so the request must not carry a token.
        QVERIFY(!rec[0].header("authorization"));
        if (!allows) {
            // A closed gate does not hold the person in the dialog: a click beside it takes it
            // away.
            clickOutside(visibleUpdateDialog());
            QTRY_VERIFY(!visibleUpdateDialog());
        }
    }

    void versionGateBeforeTheAnswer() {
        // The answer never comes, which keeps the gate in its first state. It has to be closed
        // from the beginning, with the dialog already showing and no version in its title, rather
        // than open until told otherwise.
        api().script("GET", "/app/version", {.stall = true});
        auto *home = win->show(new ClientHomeScreenWindows(win->context()));
        QTRY_COMPARE(api().requestsTo("GET", "/app/version").size(), size_t(1));
        QVERIFY(!home->gate()->answered());
        QVERIFY(!home->gate()->allows());
        QCOMPARE(titleOf(visibleUpdateDialog()), QString("Nuova versione disponibile "));
    }

    void updateButtonOpensTheInstallerLink_data() {
        QTest::addColumn<bool>("canLaunch");
        QTest::newRow("opener can launch") << true;
        QTest::newRow("opener cannot launch") << false;
    }
    void updateButtonOpensTheInstallerLink() {
        QFETCH(bool, canLaunch);
        // Replaces the opener before the click, so no browser starts. It records the addresses it
        // is given, or refuses them when told that it cannot launch.
        RecordingUrlOpener &opener = installUrlOpener(canLaunch);
        api().script("GET", "/app/version", {.status = 200, .body = "\"9.9.9\""});
        ClientHomeScreenWindows *home = customerHomeWithAnsweredGate();
        QVERIFY(home);
        QVERIFY(!home->gate()->allows());
        UpdateDialog *dialog = visibleUpdateDialog();
        QVERIFY(dialog);
        click(dialog->findChild<QPushButton *>(QStringLiteral("update")));
        const QString link = QStringLiteral("https://127.0.0.1:%1/media/app/Fieldora.exe").arg(server->port());
        if (canLaunch) {
            QCOMPARE(opener.launched, QList<QUrl>{QUrl(link)});
            QCOMPARE(dialog->lastError(), QString());
        } else {
            QVERIFY(opener.launched.isEmpty());
            QCOMPARE(dialog->lastError(), "Could not launch " + link);
            QTest::qWait(0);  // whatever the click posted has run
            // The very same dialog is still there, so the failure is kept in it and the person can
            // press again.
            QCOMPARE(visibleUpdateDialog(), dialog);
        }
    }

    // --- screen stack ------------------------------------------------------------------------

    void pushResumesWithThePopValue() {
        Navigator *nav = win->nav();
        auto *root = win->show(new QWidget);
        auto *screen = new QWidget;
        QVariant got;
        bool resumed = false;
        // The task runs up to its co_await as soon as it is called. That is why the new screen can
        // be checked on the very next lines, with the flag still false.
        auto pusher = [&]() -> QCoro::Task<void> {
            got = co_await nav->push(screen);
            resumed = true;
        };
        // Kept in a variable until the end, as the coroutine writes to locals of this test when it
        // resumes.
        auto task = pusher();
        QCOMPARE(nav->top(), screen);
        QCOMPARE(nav->depth(), 2);
        QVERIFY(!root->isVisible());
        QVERIFY(!resumed);
        nav->pop(QStringLiteral("scelto"));
        QTRY_VERIFY(resumed);
        QCOMPARE(got, QVariant(QStringLiteral("scelto")));
        QCOMPARE(nav->top(), root);
        QVERIFY(root->isVisible());
        // The last screen is never popped.
        nav->pop();
        QCOMPARE(nav->top(), root);
    }

    void pushAndRemoveAllLeavesOneScreen() {
        Navigator *nav = win->nav();
        win->show(new QWidget);
        // A guarded pointer, so the last check can see that the navigator deleted a screen nobody
        // waited on, and did not just take it off the stack.
        QPointer<QWidget> middle = new QWidget;
        nav->open(middle);
        // Starts with a valid value, so the invalid one at the end must have come from the
        // navigator and cannot be the variable's initial state.
        QVariant got(42);
        bool resumed = false;
        auto pusher = [&]() -> QCoro::Task<void> {
            got = co_await nav->push(new QWidget);
            resumed = true;
        };
        auto task = pusher();
        // The first screen, the one in the middle and the one being waited on.
        QCOMPARE(nav->depth(), 3);
        auto *only = new QWidget;
        nav->pushAndRemoveAll(only, Transition::BTT);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->top(), only);
        QVERIFY(!nav->canPop());
        // Whoever waited on a removed screen resumes without a value.
        QTRY_VERIFY(resumed);
        QVERIFY(!got.isValid());
        // Waited for because the deletion may be left to the event loop.
        QTRY_VERIFY(!middle);
    }

    // --- connectivity banner -------------------------------------------------------------

    void connectivityBanner() {
        testsupport::TestClock clock;
        // Installed before the first change of state, so the banner's delay runs on this clock and
        // advance() moves it without real waiting.
        clock.install();
        Connectivity &net = connectivity();
        net.setOnline(true);
        auto *banner = win->app()->findChild<QWidget *>(QStringLiteral("connectivityBanner"));
        auto *text = win->app()->findChild<QLabel *>(QStringLiteral("bannerText"));
        QVERIFY(banner && text);
        QVERIFY(!banner->isVisible());
        // Coming back online without having been offline shows nothing.
        net.setOnline(false);
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(text->text().endsWith(QStringLiteral("Retrying")));
        net.setOnline(true);
        QVERIFY(text->text().endsWith(QStringLiteral("Back Online")));
        QVERIFY(banner->isVisible());
        // The notice of the return goes away by itself, two seconds later.
        clock.advance(OrderApp::kBackOnlineMs - 1);
        QVERIFY(banner->isVisible());
        clock.advance(1);
        QVERIFY(!banner->isVisible());
        // Already online, so this is not a return and must not bring the notice back.
        net.setOnline(true);
        clock.advance(OrderApp::kBackOnlineMs);
        QVERIFY(!banner->isVisible());

        // Lost again within the two seconds of "Back Online": "Retrying" stays until it is back.
        net.setOnline(false);
        net.setOnline(true);
        // A quarter of the delay is 500 ms, so the first return would hide the banner 1500 ms
        // later. Advancing by twice the delay, 4000 ms, goes well past that: a countdown not
        // cancelled by the new loss would hide "Retrying" while still offline.
        clock.advance(OrderApp::kBackOnlineMs / 4);
        net.setOnline(false);
        clock.advance(2 * OrderApp::kBackOnlineMs);
        QVERIFY(banner->isVisible());
        QVERIFY(text->text().endsWith(QStringLiteral("Retrying")));
        net.setOnline(true);
        clock.advance(OrderApp::kBackOnlineMs);
        QVERIFY(!banner->isVisible());
    }

    // A client that starts without a connection says so at once.
    void connectivityBannerAtStart() {
        // Set before the new window is opened, so no change of state follows that could trigger
        // the banner. The window has to ask for the current state itself.
        connectivity().setOnline(false);
        win = &fx.openWindow();
        auto *banner = win->app()->findChild<QWidget *>(QStringLiteral("connectivityBanner"));
        auto *text = win->app()->findChild<QLabel *>(QStringLiteral("bannerText"));
        QVERIFY(banner && text);
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(text->text().endsWith(QStringLiteral("Retrying")));
        // Visible inside the window, not squeezed to nothing.
        QVERIFY(banner->width() > 60);
        QVERIFY(win->app()->rect().contains(banner->geometry()));
        connectivity().setOnline(true);
        // No test clock here: the two seconds really pass, and 4000 ms leaves room for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 4000);
    }
};

// Supplies main() with an application object and runs every private slot that is a test. The moc
// output is included after it because the class is declared in a source file, where its Q_OBJECT
// code has to be compiled in the same unit.
QTEST_MAIN(TestAppShell)
#include "tst_appShell.moc"
