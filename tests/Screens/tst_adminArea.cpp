// The administrator's area against the demo API: the home tiles and their version check, the
// drawer, and the customer registry with its filter and the choice the customer area then reads.
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/2_Admin/AdminNavDrawer.h"
#include "Screens/2_Admin/AnagraListScreen.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Order/SelectOrderScreen.h"
#include "Screens/homeScreens.h"
#include "Services/versionAppServiceWindows.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

// The account whose session init() stores; the long-registry cases also use it to fetch a sample
// customer, so the sample is what this user would really be sent.
const QString kAdmin = QStringLiteral("admin@fieldora.demo");

// The ways of choosing a row that perform() can carry out. selection() takes one from each data
// row, so a new gesture needs a case there and a row here.
enum class Gesture { LongPress, DoubleClick, Enter };

}  // namespace

// QTest stores data columns as QVariant, so the enum needs a metatype. The macro specialises a
// template at global scope, which is why it stands after the unnamed namespace and not inside it.
Q_DECLARE_METATYPE(Gesture)

class TestAdminArea : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Lets a case move time with advance() instead of sleeping, so a long press can be measured to
    // the millisecond.
    testsupport::TestClock clock;
    // Owned by the fixture; set once in initTestCase() and shared by the cases that follow.
    testsupport::DemoServer *server = nullptr;
    // Owned by the fixture and replaced in init(), so a pointer into the window must not be kept
    // from one case to the next.
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }

    // Searches the window afresh at each call, so it can be polled with QTRY_VERIFY and gives null
    // again once the dialog is gone.
    UpdateDialog *visibleUpdateDialog() {
        return visibleOverlay<UpdateDialog>(window(), QStringLiteral("UpdateDialog"));
    }

    // Returns the screen after its first load has ended, or null after ten seconds. The end may be
    // a failure too: registryFailureShowsErrore() gets its screen from here and then reads the
    // message.
    AnagraListScreen *showRegistry() {
        auto *screen = win->show(new AnagraListScreen);
        // Attached after show(), so it relies on loaded() coming later from the event loop. A case
        // that must see everything from the beginning creates the screen, attaches its spies and
        // shows it afterwards.
        QSignalSpy loaded(screen, &AnagraListScreen::loaded);
        if (!loaded.wait(10000)) return nullptr;
        return screen;
    }

    // Finds the button by its visible text and gives null while no alert is up, so a test can poll
    // it to wait for the alert and its button together.
    QPushButton *okButton() {
        CustomAlertDialog *alert = visibleAlert(window());
        if (!alert) return nullptr;
        for (QPushButton *b : alert->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("ok")) return b;
        return nullptr;
    }

    // A customer stored as the choice, or the alert that confirms one.
    bool somethingChosen() { return visibleAlert(window()) || server->memory().peek(StoreKey::Anagra); }

    // Carries out one gesture on a row of the model as it is filtered at that moment. Mouse events
    // go to the viewport, where an item view receives them, while the key goes to the list itself.
    void perform(AnagraListScreen *screen, int row, Gesture gesture) {
        QListView *list = screen->list();
        const QModelIndex index = screen->model()->index(row, 0);
        // A row scrolled out of sight has a rectangle outside the viewport, and a click at its
        // centre would miss it; the scrolling therefore comes before the rectangle is read.
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        switch (gesture) {
        case Gesture::LongPress:
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            // Held a millisecond short of the long press, the row is not chosen yet.
            clock.advance(AnagraListScreen::kLongPressMs - 1);
            QVERIFY(!somethingChosen());
            // Completes the press: kLongPressMs - 1 and this 1 make exactly kLongPressMs. The
            // button is let go only afterwards, so the release cannot cut the press short.
            clock.advance(1);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
            break;
        case Gesture::DoubleClick: QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at); break;
        case Gesture::Enter:
            list->setFocus();
            // A key carries no position, so the row has to be the current one, in a list that has
            // the focus, before Return is sent.
            list->setCurrentIndex(index);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
    }

private slots:
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // The order matters: the clock is in place before a window exists, and the session is stored
    // before the window opens, so the screens of the case work as the administrator from their
    // first request.
    void init() {
        clock.install();
        fx.startCase();
        storeValidSession(*server, kAdmin);
        win = &fx.openWindow();
    }
    // The reverse of init(): the case ends while the test clock is still installed, and real time
    // returns after that.
    void cleanup() {
        fx.endCase();
        clock.uninstall();
    }
    void cleanupTestCase() { fx.endSuite(); }

    // --- home tiles and the version check ------------------------------------------------------

    // The four tiles lie inside the window and clear of each other: in one row where they fit,
    // in two rows where the window (or the drawer pushing the home aside) leaves too little.
    void homeFitsTheWindow_data() {
        // The rows come from a helper shared with other screen tests; it supplies the "size" and
        // "drawerOpen" columns fetched below.
        windowAndDrawerRows();
    }
    void homeFitsTheWindow() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        // Set before the screen is shown, so its first layout is already made for the size under
        // test.
        window()->setFixedSize(size);
        auto *home = win->show(new AdminHomeScreen(win->context()));
        if (drawerOpen) home->adminDrawer()->openDrawer();
        // Layout requests are posted events; the geometry read next would be out of date if they
        // were still waiting.
        QCoreApplication::processEvents();
        const QStringList faults = misplacedWidgets(home);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Tiles could keep clear of each other simply by shrinking, so a least width of 110 is
        // required as well.
        for (QPushButton *tile : {home->customersTile(), home->accountTile(), home->warehouseTile(), home->serviceTile()})
            QVERIFY(tile->width() >= 110);
    }

    // Every control of the administrator's screens, content loaded, has a name a screen reader
    // can say.
    void everyControlIsNamed_data() {
        // The value selects what the test opens: "AnagraListScreen" and "drawer" are compared by
        // name, and anything else leaves the plain home on screen.
        QTest::addColumn<QString>("screen");
        QTest::newRow("home") << "AdminHomeScreen";
        QTest::newRow("drawer") << "drawer";
        QTest::newRow("registry") << "AnagraListScreen";
    }
    void everyControlIsNamed() {
        QFETCH(QString, screen);
        if (screen == "AnagraListScreen") {
            QVERIFY(showRegistry());
        } else {
            auto *home = win->show(new AdminHomeScreen(win->context()));
            // Waits for the version check, so whatever its answer puts on screen is there when the
            // controls are examined.
            QTRY_VERIFY(home->gate()->answered());
            if (screen == "drawer") {
                click(home->findChild<QToolButton *>(QStringLiteral("menu")));
                QVERIFY(home->adminDrawer()->isOpen());
            }
        }
        // Lets the requests under way end, and then the events they posted run, so the check sees
        // the loaded content and not a half-filled screen.
        server->quiesce();
        QCoreApplication::processEvents();
        // The whole window is searched, not just the screen, so layers laid over the screen are
        // examined too.
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
    }

    void tiles_data() {
        // The object name by which the test finds the button to click.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("published");  // "": the installed version; "stall": never answers
        QTest::addColumn<QString>("expectedTop");
        QTest::addColumn<QString>("dialogTitle");  // empty: no update dialog
        QTest::newRow("customers, same version") << "customersTile"
                                                 << ""
                                                 << "ClientHomeScreenWindows"
                                                 << "";
        QTest::newRow("customers, newer version") << "customersTile"
                                                  << "3.1.2"
                                                  << "AdminHomeScreen"
                                                  << "Nuova versione disponibile 3.1.2";
        // With no answer there is no version to append, so the expected title ends in the blank
        // that would come before it.
        QTest::newRow("customers, version unknown") << "customersTile"
                                                    << "stall"
                                                    << "AdminHomeScreen"
                                                    << "Nuova versione disponibile ";
        // This tile and the service tile open their screens even when a newer version is
        // published; the check holds back the customer area.
        QTest::newRow("warehouse, newer version") << "warehouseTile"
                                                  << "3.1.2"
                                                  << "WarehouseHomeScreen"
                                                  << "";
        QTest::newRow("service, newer version") << "serviceTile"
                                                << "3.1.2"
                                                << "ServiceHomeScreen"
                                                << "";
    }
    void tiles() {
        QFETCH(QString, tile);
        QFETCH(QString, published);
        QFETCH(QString, expectedTop);
        QFETCH(QString, dialogTitle);
        // The home starts its version check by itself, so the scripted answer has to be in place
        // before the home is created. An empty "published" scripts nothing and leaves the demo's
        // own answer.
        if (published == QStringLiteral("stall"))
            api().script("GET", "/app/version", {.stall = true});
        else if (!published.isEmpty())
            api().script("GET", "/app/version", {.status = 200, .body = "\"" + published.toStdString() + "\""});

        auto *home = win->show(new AdminHomeScreen(win->context()));
        // A stalled request never gets its answer, so waiting for it would time out; in that row
        // the tile is clicked while the version is still unknown.
        if (published != QStringLiteral("stall")) QTRY_VERIFY(home->gate()->answered());
        QVERIFY(home->accountTile()->isEnabled());

        click(home->findChild<QPushButton *>(tile));
        if (dialogTitle.isEmpty()) {
            QTRY_TOP_IS(*win, expectedTop);
            // The home and the screen just opened: the tile puts its screen on top of the home and
            // does not replace it.
            QCOMPARE(win->nav()->depth(), 2);
            QVERIFY(!visibleUpdateDialog());
        } else {
            QTRY_VERIFY(visibleUpdateDialog());
            QCOMPARE(visibleUpdateDialog()->findChild<QLabel *>(QStringLiteral("title"))->text(), dialogTitle);
            // The refusal leaves the home where it was, alone on the stack.
            QCOMPARE(win->topName(), expectedTop);
            QCOMPARE(win->nav()->depth(), 1);
        }
    }

    void tilesFollowTheWindowSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        // Both rows have the same height, so the width alone accounts for the change from 230 to
        // 150.
        QTest::newRow("wide") << QSize(1200, 800) << 230;
        QTest::newRow("narrow") << QSize(600, 800) << 150;
    }
    void tilesFollowTheWindowSize() {
        QFETCH(QSize, size);
        QFETCH(int, side);
        window()->setFixedSize(size);
        auto *home = win->show(new AdminHomeScreen(win->context()));
        // The tiles get their size when the layout runs after show(), hence the polling. Comparing
        // with QSize(side, side) also requires them to be square.
        QTRY_COMPARE(home->customersTile()->size(), QSize(side, side));
        QCOMPARE(home->serviceTile()->size(), QSize(side, side));
    }

    // --- drawer --------------------------------------------------------------------------------

    void drawerEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expectedTop");
        // The home is already on top when this entry is clicked, so the depth is what shows that
        // it did something: 3 before the click, 1 after it.
        QTest::newRow("home") << "Home"
                              << "AdminHomeScreen";
        // The newer version the server publishes here does not stop the drawer's entry.
        QTest::newRow("customers without version check") << "Clienti"
                                                         << "ClientHomeScreenWindows";
        QTest::newRow("warehouse") << "Logistica"
                                   << "WarehouseHomeScreen";
        QTest::newRow("service") << "Service"
                                 << "ServiceHomeScreen";
    }
    void drawerEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, expectedTop);
        api().script("GET", "/app/version", {.status = 200, .body = "\"3.1.2\""});
        auto *home = win->show(new AdminHomeScreen(win->context()));
        QTRY_VERIFY(home->gate()->answered());
        // Builds a stack of home, warehouse, home. Ending at depth 1 then proves that the entry
        // cleared the screens beneath, which a stack of one screen could not show.
        win->nav()->open(new WarehouseHomeScreen(win->context()), Transition::Plain);
        // The variable is pointed at the second home on the way, because the menu and the drawer
        // used below must be those of the screen on top.
        win->nav()->open(home = new AdminHomeScreen(win->context()), Transition::Plain);
        QTRY_COMPARE(win->nav()->depth(), 3);

        click(home->findChild<QToolButton *>(QStringLiteral("menu")));
        QVERIFY(home->adminDrawer()->isOpen());
        click(home->adminDrawer()->entry(entry));

        QTRY_TOP_IS(*win, expectedTop);
        QCOMPARE(win->nav()->depth(), 1);
        QVERIFY(!visibleUpdateDialog());
    }

    // --- registry ------------------------------------------------------------------------------

    void registryFilter() {
        // Works out the expected rows separately from a copy of the full list and compares them
        // with what the model shows, so it holds for whatever customers the demo server provides.
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        // Taken before anything is typed, while the model still shows every customer; the later
        // comparisons rest on it.
        const QList<Anagra> all = screen->model()->customers();
        QVERIFY(all.size() > 2);
        QCOMPARE(screen->model()->rowCount(), all.size());
        QCOMPARE(screen->model()->index(0, 0).data(AnagraListModel::RagSocRole).toString(), all.first().ragSoc);

        // Typed in capitals and compared in lower case below, so the test also requires the filter
        // to ignore case.
        typeInto(screen->searchField(), QStringLiteral("CENTRALE"));
        QStringList shown;
        for (int r = 0; r < screen->model()->rowCount(); ++r)
            shown << screen->model()->index(r, 0).data(AnagraListModel::RagSocRole).toString();
        QStringList expected;
        // The rule being checked: the text may occur anywhere in the business name or in the
        // destination name. The lists are compared as sequences, so the filter must also keep the
        // registry's order.
        for (const Anagra &a : all)
            if (a.ragSoc.toLower().contains(QStringLiteral("centrale")) ||
                a.nomeDestinazione.toLower().contains(QStringLiteral("centrale")))
                expected << a.ragSoc;
        QCOMPARE(shown, expected);
        QVERIFY(shown.contains(QStringLiteral("Bar Centrale Srl")));
        // Guards the sample data: without a customer that matches through its destination alone, a
        // filter that ignored destinations would pass the comparison above.
        const bool byDestinationOnly = std::any_of(all.begin(), all.end(), [&](const Anagra &a) {
            return !a.ragSoc.toLower().contains(QStringLiteral("centrale")) &&
                   a.nomeDestinazione.toLower().contains(QStringLiteral("centrale"));
        });
        QVERIFY(byDestinationOnly);
        QVERIFY(shown.size() < all.size());

        // A filter that matches nobody empties the list; clearing it brings every customer back.
        typeInto(screen->searchField(), QStringLiteral("zzzqqq"));
        QCOMPARE(screen->model()->rowCount(), 0);
        screen->searchField()->edit()->clear();
        QCOMPARE(screen->model()->rowCount(), all.size());
    }

    void selection_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("destinationOnly");  // pick a row listed only for its destination
        QTest::addColumn<Gesture>("gesture");
        // The first line of the alert, written out for each row because its capital differs:
        // "Cliente" without a filter, "cliente" with one.
        QTest::addColumn<QString>("opening");
        QTest::newRow("no filter, long press") << "" << false << Gesture::LongPress << "Cliente impostato\n";
        QTest::newRow("no filter, double click") << "" << false << Gesture::DoubleClick << "Cliente impostato\n";
        QTest::newRow("filter, business name, long press")
            << "CENTRALE" << false << Gesture::LongPress << "cliente impostato\n";
        QTest::newRow("filter, destination name, long press")
            << "CENTRALE" << true << Gesture::LongPress << "cliente impostato\n";
        QTest::newRow("filter, destination name, Enter")
            << "CENTRALE" << true << Gesture::Enter << "cliente impostato\n";
    }
    void selection() {
        QFETCH(QString, filter);
        QFETCH(bool, destinationOnly);
        QFETCH(Gesture, gesture);
        QFETCH(QString, opening);
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        if (!filter.isEmpty()) typeInto(screen->searchField(), filter);

        int row = screen->model()->rowCount() > 3 ? 3 : 0;
        if (filter.isEmpty()) row = 1;  // not the first, so a wrong row would show
        // Under the filter, a row whose business name lacks the text can be listed only for its
        // destination. The -1 ends the loop at the first hit and makes the check below fail if
        // there is none.
        if (destinationOnly) {
            row = -1;
            for (int r = 0; r < screen->model()->rowCount() && row < 0; ++r)
                if (!screen->model()->customerAt(r).ragSoc.toLower().contains(filter.toLower())) row = r;
        } else if (!filter.isEmpty()) {
            row = -1;
            for (int r = 0; r < screen->model()->rowCount() && row < 0; ++r)
                if (screen->model()->customerAt(r).ragSoc == QStringLiteral("Bar Centrale Srl")) row = r;
        }
        QVERIFY(row >= 0);
        // A copy taken before the gesture, so the alert and the stored choice are compared with
        // the customer that stood in this row.
        const Anagra chosen = screen->model()->customerAt(row);

        // A plain click selects nothing, however long after it; nor does a press that moves away
        // before its time.
        QWidget *viewport = screen->list()->viewport();
        const QPoint at = screen->list()->visualRect(screen->model()->index(row, 0)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        // One millisecond past the long press: a timer started by the press and not stopped by the
        // release would have gone off by now.
        clock.advance(AnagraListScreen::kLongPressMs + 1);
        QVERIFY(!somethingChosen());
        // One pixel beyond the distance at which Qt takes a movement for a drag. The move is
        // sideways, so the pointer stays on the same row and it is the movement itself that must
        // call off the press.
        const QPoint away = at + QPoint(QApplication::startDragDistance() + 1, 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseMove(viewport, away);
        clock.advance(AnagraListScreen::kLongPressMs + 1);
        QVERIFY(!somethingChosen());
        // Ends the abandoned press, so that perform() starts with the button up.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);

        perform(screen, row, gesture);
        QTRY_VERIFY_WITH_TIMEOUT(visibleAlert(window()), 5000);
        // For "Bar Centrale Srl" chosen under a filter the whole text is "cliente impostato", a
        // line break and "BAR CENTRALE SRL".
        QCOMPARE(alertText(window()), opening + chosen.ragSoc.toUpper());
        // Read back from storage, not from the screen: the choice must already be saved when the
        // alert announces it.
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, chosen.conto);

        // Only "ok" closes the alert.
        clickOutside(visibleAlert(window()));
        QVERIFY(visibleAlert(window()));
        // Attached before the click so the signal cannot be missed; it must come exactly once, and
        // the alert must be gone by then.
        QSignalSpy confirmed(screen, &AnagraListScreen::selectionConfirmed);
        click(okButton());
        QTRY_COMPARE(confirmed.size(), 1);
        QVERIFY(!visibleAlert(window()));
    }

    // The customer area opened after the choice works on the chosen customer's account.
    void customerScreenReadsTheChoice() {
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        int row = -1;
        // 1001 is the account of the demo's own customer user. Choosing another makes the cart
        // checks below fail if the customer area falls back on that one.
        for (int r = 0; r < screen->model()->rowCount() && row < 0; ++r)
            if (screen->model()->customerAt(r).conto != 1001) row = r;
        QVERIFY(row >= 0);
        const Anagra chosen = screen->model()->customerAt(row);
        perform(screen, row, Gesture::DoubleClick);
        QTRY_VERIFY_WITH_TIMEOUT(okButton(), 5000);
        click(okButton());

        // A new customer home is opened as a user would reach it; no customer is handed over, so
        // the area has to find the choice in what the registry stored.
        auto *home = win->show(new ClientHomeScreenWindows(win->context()));
        QTRY_VERIFY(home->gate()->answered());
        click(home->newOrderTile());
        QTRY_VERIFY(qobject_cast<SelectOrderScreen *>(win->top()));
        click(qobject_cast<SelectOrderScreen *>(win->top())->catalogueTile());
        QTRY_VERIFY(qobject_cast<AllArticoScreen *>(win->top()));
        // Both values reach the cart on the way through the order choice to the catalogue; the
        // test sets neither itself.
        QCOMPARE(win->app()->cart().conto, chosen.conto);
        QCOMPARE(win->app()->cart().tipobf, chosen.tipoBF);
    }

    void registryFailureShowsErrore() {
        LogCapture log;
        // The status is a success and the body is valid JSON, but the customer has nothing except
        // its "conto". What fails is therefore the reading of the customer, not the request.
        api().script("GET", "/app/anagrafica", {.status = 200, .body = "[{\"conto\": 1}]"});
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        QCOMPARE(screen->messageLabel()->text(), QStringLiteral("errore"));
        QVERIFY(screen->messageLabel()->isVisible());
        QVERIFY(std::any_of(log.lines().begin(), log.lines().end(),
                            [](const QString &l) { return l.startsWith(QStringLiteral("ERRORE ")); }));
    }

    // A refresh asks again and keeps the rows on screen while the answer is on its way.
    void refreshKeepsRowsWhileLoading() {
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        const int rows = screen->model()->rowCount();
        // Forgets the requests of the first load, so the first one recorded from here on is the
        // refresh.
        api().clearRequests();
        api().script("GET", "/app/anagrafica", {.stall = true});
        click(screen->refreshButton());
        // Once the request is on record, and its answer stalled, the screen is surely in the
        // middle of the refresh when the rows are counted.
        QTRY_VERIFY(!api().requests().empty());
        QVERIFY(screen->list()->isVisible());
        QCOMPARE(screen->model()->rowCount(), rows);
    }

    // --- a large registry ---------------------------------------------------------------------

    // A long registry shows its first rows while the rest is still being read, then grows by
    // insertion; a customer that cannot be read after the first rows takes them away again.
    // Both orders of the two threads: the reading still going when the screen awaits it, and the
    // reading already over (a window thread busy elsewhere); the first rows come first either way.
    void firstRowsBeforeTheWholeRegistry_data() {
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("badEntry");  // -1: none
        QTest::addColumn<bool>("readBeforeAwaited");
        // The model's changes in order, each with the row count it leaves. A registry of 2000 is
        // first reset to 100 rows; the rest is then inserted, which makes 2000, hence "insert
        // 2000" although 1900 rows are added.
        QTest::addColumn<QStringList>("changes");
        for (const bool before : {false, true}) {
            const char *order = before ? ", read before awaited" : "";
            QTest::addRow("long registry%s", order) << 2000 << -1 << before << QStringList{"reset 100", "insert 2000"};
            // Entry 1500 lies beyond the first 100, so those rows are shown before the reading
            // fails, and "reset 0" then takes them away.
            QTest::addRow("unreadable customer after the first rows%s", order)
                << 2000 << 1500 << before << QStringList{"reset 100", "reset 0"};
            // 60 customers fit in the first 100 rows, so one reset shows them all and no insertion
            // follows.
            QTest::addRow("short registry%s", order) << 60 << -1 << before << QStringList{"reset 60"};
        }
    }
    void firstRowsBeforeTheWholeRegistry() {
        QFETCH(int, customers);
        QFETCH(int, badEntry);
        QFETCH(bool, readBeforeAwaited);
        QFETCH(QStringList, changes);
        // Chosen before the screen exists, since the reading it governs begins when the screen is
        // shown.
        api::workerTesting::setFinishBeforeAwait(readBeforeAwaited);
        // A customer from the demo's real answer serves as the pattern, so the copies have the
        // fields the reader expects and an unreadable entry is one the test made so.
        const nlohmann::json demo = server->answerTo(kAdmin.toStdString(), QStringLiteral("app/anagrafica"),
                                                     {{QStringLiteral("type"), {QStringLiteral("all")}}});
        QVERIFY2(demo.is_array() && !demo.empty(), demo.dump().substr(0, 300).c_str());
        const std::string body =
            testsupport::repeated(demo.front(), customers, [badEntry](nlohmann::json &item, int i) {
                item["conto"] = 200000 + i;
                // Text where a number belongs. Entry 1500 would otherwise be 201500.
                if (i == badEntry) item["conto"] = "duecentomila";
            });
        api().script("GET", "/app/anagrafica", {.status = 200, .body = body});
        auto *screen = new AnagraListScreen;
        // The recorder and the spy are attached before the screen is shown; the first reset would
        // be lost if they came later.
        ModelChanges seen(screen->model());
        QSignalSpy loaded(screen, &AnagraListScreen::loaded);
        win->show(screen);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QCOMPARE(seen.log(), changes);
        const bool failed = badEntry >= 0;
        QCOMPARE(screen->model()->rowCount(), failed ? 0 : customers);
        QCOMPARE(screen->messageLabel()->isVisible(), failed);
        QCOMPARE(screen->list()->isVisible(), !failed);
    }

    // "Aggiorna" pressed the moment a long registry has appeared, with its reading over before the
    // screen awaited it: the first rows of that reading must not come back over the whole list
    // while the refresh is under way.
    void refreshAsTheListAppearsKeepsTheWholeList() {
        // More than the 100 first rows, so this reading has both steps: the early reset and the
        // insertion that completes the list.
        constexpr int kCustomers = 300;
        const nlohmann::json demo = server->answerTo(kAdmin.toStdString(), QStringLiteral("app/anagrafica"),
                                                     {{QStringLiteral("type"), {QStringLiteral("all")}}});
        QVERIFY2(demo.is_array() && !demo.empty(), demo.dump().substr(0, 300).c_str());
        const std::string body = testsupport::repeated(demo.front(), kCustomers,
                                                       [](nlohmann::json &item, int i) { item["conto"] = 200000 + i; });
        api().script("GET", "/app/anagrafica", {.status = 200, .body = body});
        api::workerTesting::setFinishBeforeAwait(true);
        auto *screen = new AnagraListScreen;
        ModelChanges seen(screen->model());
        // loaded() may be emitted again; counting lets just the first one press the button, so the
        // refresh cannot set off another.
        int pressed = 0;
        // Runs inside the emission of loaded(), the earliest moment a user could press. Steps of
        // the first reading still queued would be handled after the refresh has begun, which is
        // the order under test.
        connect(screen, &AnagraListScreen::loaded, screen, [&] {
            if (pressed++) return;
            api().script("GET", "/app/anagrafica", {.stall = true});
            QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        });
        win->show(screen);
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("GET", "/app/anagrafica").size(), size_t(2), 20000);
        // Everything the first answer posted has been handled once the stalled request is on the
        // wire and the queue has been emptied behind it.
        QCoreApplication::processEvents();
        QCOMPARE(screen->model()->rowCount(), kCustomers);
        // First rows that came late would add a second "reset 100" to this list, even if the row
        // count were put right again afterwards.
        QCOMPARE(seen.log(), (QStringList{"reset 100", "insert 300"}));
        QVERIFY(screen->list()->isVisible());
    }

    // Business and destination names longer than a row stay inside it, at either window width.
    void registryRowsStayInTheirCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 wide") << QSize(1200, 800);
        QTest::newRow("800 wide") << QSize(800, 600);
    }
    void registryRowsStayInTheirCells() {
        QFETCH(QSize, size);
        window()->setFixedSize(size);
        const nlohmann::json demo = server->answerTo(kAdmin.toStdString(), QStringLiteral("app/anagrafica"),
                                                     {{QStringLiteral("type"), {QStringLiteral("all")}}});
        QVERIFY2(demo.is_array() && !demo.empty(), demo.dump().substr(0, 300).c_str());
        const std::string body = testsupport::repeated(demo.front(), 30, [](nlohmann::json &item, int i) {
            item["conto"] = 200000 + i;
            // Odd rows have a long name with blanks, which could wrap; even rows have one unbroken
            // word, which offers no place to do so. Both must stay within the row.
            item["descrizione"] = i % 2
                                      ? "Ristorante Pizzeria Trattoria Al Vecchio Mulino sul Fiume di Sopra S.n.c. di "
                                        "Rossi Mario, Bianchi Luigi e Verdi Giuseppe"
                                      : "Albergoristorantebarpasticceriagelateriaconlaboratorioartigianale";
            item["nome_destinazione"] =
                "Magazzino centrale di ricevimento merci, rampa di carico numero 3, "
                "ingresso dal cortile interno sul retro";
        });
        api().script("GET", "/app/anagrafica", {.status = 200, .body = body});
        AnagraListScreen *screen = showRegistry();
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 30);
        QStringList faults = paintedOutsideVisibleCells(screen->list());
        // The check looks at the cells in view, so it is repeated at the end of the list, where
        // other rows have been painted.
        screen->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(screen->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // 10,000 customers are read on a worker, not on the window's thread: held there, the reading
    // leaves the list empty; let go, the list fills.
    void largeRegistryIsReadOnAWorker() {
        constexpr int kCustomers = 10000;
        const nlohmann::json demo = server->answerTo(kAdmin.toStdString(), QStringLiteral("app/anagrafica"),
                                                     {{QStringLiteral("type"), {QStringLiteral("all")}}});
        QVERIFY2(demo.is_array() && !demo.empty(), demo.dump().substr(0, 300).c_str());
        const std::string body = testsupport::repeated(demo.front(), kCustomers, [](nlohmann::json &item, int i) {
            item["conto"] = 200000 + i;
            item["ragsoc"] = "Cliente di prova " + std::to_string(i);
        });
        api().script("GET", "/app/anagrafica", {.status = 200, .body = body});
        // Set before the screen is shown, so the reading stops on the worker before it can deliver
        // a row.
        api::workerTesting::setHeld(true);
        auto *screen = win->show(new AnagraListScreen);
        removeModelTesters(screen);
        // A count above zero shows that the reading has reached the worker. The window's thread is
        // still running its event loop meanwhile, or this polling could not succeed.
        QTRY_VERIFY_WITH_TIMEOUT(api::workerTesting::held() > 0, 10000);
        QCOMPARE(screen->model()->rowCount(), 0);
        // Lets the worker go on; the wait that follows would time out without it.
        api::workerTesting::setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(screen->model()->rowCount(), kCustomers, 30000);
    }

};

// Provides main() with the QApplication that widgets need. The .moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAdminArea)
#include "tst_adminArea.moc"
