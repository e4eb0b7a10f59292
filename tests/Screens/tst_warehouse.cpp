// The driver's screens against the demo API: the warehouse home and its drawer, the round with
// its status and carrier filters and counters, and one stop's detail with its confirmation,
// note, calls, signed document and route.
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Platform/routeHandOff.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "Screens/4_Warehouse/DetailDelivery.h"
#include "Platform/signaturePad.h"
#include "GlobalWidgets/Riga.h"
#include "Screens/4_Warehouse/SignatureDelivery.h"
#include "Screens/GlobalScreen/OutboxScreen.h"
#include "testclock.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "Screens/4_Warehouse/WarehouseNavDrawer.h"
#include "constants.h"
#include "main.h"
#include "paintedtext.h"
#include "screenfixture.h"

#include <QCheckBox>
#include <QStackedWidget>
#include <QListView>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QDir>
#include <QFileInfo>

using namespace screentesting;
using testsupport::await;

namespace {

// The account most cases sign in with; openList takes it when no address is given, and the cases
// about administrators pass kAdminEmail instead. The outbox is also asked for it by name in
// signOutWithWorkWaitingAsks, to count work kept after signing out.
const QString kDriver = QStringLiteral("autista@fieldora.demo");
// The path that cases script and count requests on. It is a QString, so each use with the demo API
// converts it with toStdString().
const QString kRoundPath = QStringLiteral("/api/elenco-consegne");
// Sent with scripted answers even when their body is "<html>" or "boom", so the headers give no
// hint of trouble and the reading of the body itself has to find it.
const demoapi::HeaderList kJson{{"Content-Type", "application/json; charset=utf-8"}};

// One stop as the office exports it; cases change what they look at.
nlohmann::json stop(int n, std::int64_t codVett, const std::string &descrVett, bool delivered,
                    const std::string &note = {}) {
    // n runs through id, nomeDestinazione and ddt: stop(3, ...) has id "5403", name "Bar Centrale
    // 3" and ddt " DDT 12 / 3 ". Coordinates and weight are text while colli and codVett are
    // numbers; listStates writes colli as text to make a round unreadable. The blanks around ddt
    // matter: the list and the detail are expected to show them. The extra braces around the
    // article make articoli an array holding one object.
    return {{"articoli", {{{"codArt", "DET0001"}, {"descrizione", "Detergente pavimenti"}, {"quantita", 3}}}},
            {"id", std::to_string(5400 + n)},
            {"latitudine", "45.1"},
            {"longitudine", "12.0408"},
            {"codVett", codVett},
            {"descrVett", descrVett},
            {"ragioneSociale", "Bar Centrale Srl"},
            {"nomeDestinazione", "Bar Centrale " + std::to_string(n)},
            {"nomeAgente", "Laura Fabbri"},
            {"citta", "Forlì"},
            {"cap", "47121"},
            {"indirizzo", "Piazza Aurelio Saffi 12"},
            {"noteConsegna", note},
            {"telefonoAgente", "348 220 9185"},
            {"telefonoCliente", "0543 21000"},
            {"noteDestinazione", ""},
            {"nomeCognomeFirma", nullptr},
            {"nomeFileFirma", nullptr},
            {"consegnato", delivered},
            {"prelievi", "2 fusti"},
            {"ddt", " DDT 12 / " + std::to_string(n) + " "},
            {"colli", 2},
            {"peso", "7"},
            {"codPaga", 5}};
}

// Carrier 7 under two names (the first one counts), carrier 12; stops 1 and 4 delivered.
nlohmann::json twoCarriers() {
    // In numbers: five stops, two done, and 0, 2 and 3 open. Carrier 7 holds 0, 1 and 3 (three
    // stops, one done), carrier 12 holds 2 and 4 (two stops, one done). Many cases expect exactly
    // these totals and names, so a change here means working them out again there.
    return nlohmann::json::array({stop(0, 7, "ZOLI DAVIDE", false), stop(1, 7, "ZOLI DAVIDE", true),
                                  stop(2, 12, "FURGONE 2 - BALDINI", false), stop(3, 7, "Zoli Davide", false),
                                  stop(4, 12, "FURGONE 2 - BALDINI", true)});
}

// Goes through Delivery::fromJson, so a detail opened without asking the server still gets its
// fields the way the application reads them from an answer.
DeliveryPtr deliveryFrom(const nlohmann::json &j) { return std::make_shared<Delivery>(Delivery::fromJson(j)); }

// Reads the model's rows, which are the stops left by the filters, in row order. A comparison with
// its result therefore checks what is listed and in which order; the whole round is in
// model()->round().
QStringList shownDestinations(const DeliveryList *list) {
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row) names << list->model()->deliveryAt(row)->nomeDestinazione;
    return names;
}

// Takes the words from the counter widgets and not from counters(), so a comparison with the
// overload below also covers how the numbers are written.
QStringList counterTexts(const DeliveryList *list) {
    QStringList texts;
    for (const Riga *r : list->counterLines()) texts << r->text();
    return texts;
}

// The expected lines for a round. The remaining count is derived, so a case gives two numbers:
// counterTexts(5, 2) ends with "Consegne riman.: 3".
QStringList counterTexts(int total, int done) {
    return {QStringLiteral("Totale consegne: %1").arg(total), QStringLiteral("Consegne effett.: %1").arg(done),
            QStringLiteral("Consegne riman.: %1").arg(total - done)};
}

// The tick dialog on screen, laid out as the user sees it (its layout settles one turn of the
// event loop after it shows; a click before then would land where the boxes are not yet).
TickDialog *visibleTickDialog(const QWidget *window) {
    // Gives null while no such dialog is visible, which lets the cases poll it inside QTRY_VERIFY.
    auto *dialog = visibleOverlay<TickDialog>(window, "TickDialog");
    // Only posted layout requests are delivered, to whichever object they wait for (null means
    // every receiver). Other queued events stay queued, so finding the dialog does not run
    // unrelated work.
    if (dialog) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return dialog;
}

// The match is on the whole text, case included: "ZOLI DAVIDE" does not find "Zoli Davide".
// Without a match the result is null.
QCheckBox *tickNamed(TickDialog *dialog, const QString &text) {
    for (QCheckBox *box : dialog->ticks())
        if (box->text() == text) return box;
    return nullptr;
}

// A stroke across the pad with the mouse, as a customer signs.
// No connection at all: the API's address refuses at once.
void goOffline() {
    // Works on a copy of the configuration and changes just the address; the demo server and
    // connectivity() are not touched, so what fails is the request itself. Cases that need the
    // server again put fx.suiteConfig() back.
    Config c = config();
    c.apiHost = QStringLiteral("127.0.0.1:1");
    setConfig(c);
}

// Starts a quarter of the way across at half height and ends half a width further on. On a pad 400
// wide the press is at x 100, the ten moves go from 120 to 300 in steps of 20, and the release is
// at 300.
void drawStroke(SignaturePad *pad) {
    const QPoint from(pad->width() / 4, pad->height() / 2);
    QTest::mousePress(pad, Qt::LeftButton, {}, from);
    // Multiplying before dividing keeps the integer steps even on narrow pads. The remainder of i
    // by 3 shifts y by 0, 10 or 20 pixels, so the stroke zigzags instead of being one flat line.
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(pad, from + QPoint(i * pad->width() / 20, (i % 3) * 10));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, from + QPoint(pad->width() / 2, 0));
}

// One pixel darker than mid grey is enough. qGray ignores the alpha channel, so a transparent
// black pixel would count as ink: the check relies on the pad's picture having a light background.
bool hasInk(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills a table, and the slot of the same name without the ending runs once for each row, with
// init and cleanup around each run. One fixture and its demo API serve the whole suite, while each
// case opens its own window; a case usually scripts the server's answers, opens a screen through a
// helper, acts on it and then compares widgets, model and recorded requests.
class TestWarehouse : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // The window of the running case, set from fx.openWindow() and not deleted here. It is null
    // until a case opens a window, and window(), inWindow() and the click helpers use it without a
    // check, so they come after openList, openDetail or openWindow. A second window opened in the
    // same case takes its place.
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return fx.api(); }
    QWidget *window() { return win->window(); }

    // The answer serves repeated requests, so one call covers the opening of the list and its
    // later reloads. Scripting the path again replaces it, and clearScripts() brings back the
    // demo's own answer.
    void scriptRound(const nlohmann::json &round, int status = 200) {
        api().script("GET", kRoundPath.toStdString(), demoapi::Scripted{status, kJson, round.dump()});
    }

    // The round screen of this account, once its first list and the profile have arrived.
    DeliveryList *openList(const QString &email = kDriver) {
        // The session is stored before the window opens and the screen is built, so the first
        // request already goes out for this account.
        fx.storeSession(email);
        win = &fx.openWindow();
        auto *list = new DeliveryList(win->context());
        // The spy is in place before the list is shown, so the first answer cannot slip by unseen.
        // It waits for loaded alone: cases that look at the user's profile wait for that
        // themselves, as carriersForAdministratorsOnly does.
        QSignalSpy loaded(list, &DeliveryList::loaded);
        win->show(list);
        // A late round gives a warning and not a failure because QVERIFY returns without a value
        // and cannot be used in a function that returns a pointer. The case then fails on its own
        // checks, with this line in its output to explain it.
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("the round never arrived");
        return list;
    }

    // A stop's detail on its own, as the list opens it.
    DetailDelivery *openDetail(DeliveryPtr delivery) {
        // Opens a window of its own, so after openList the round's window is no longer the one win
        // points to. The screen gets the same shared Delivery the case holds, which is how a case
        // sees what the screen writes into it, such as noteCorriere.
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        return win->show(new DetailDelivery(win->context(), std::move(delivery)));
    }

    // Waits for the next answer of the list after action.
    template <typename Action>
    bool reloadAfter(DeliveryList *list, Action action) {
        // The spy is made before the action, so answers shown earlier do not count and one that
        // comes during the action does. The first loaded after that ends the wait, so no other
        // reload should be under way when this is called. After ten seconds the result is false,
        // hence the QVERIFY around the calls.
        QSignalSpy loaded(list, &DeliveryList::loaded);
        action();
        return QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000);
    }

    // The deliveries as the server holds them now.
    QList<DeliveryPtr> serverRound() { return await(deliveryModel::fetchDeliveries()); }

    // Where w is in the window; a click there is found by the window as a user's would be.
    QPoint inWindow(QWidget *w) const { return w->mapTo(win->window(), w->rect().center()); }
    // Goes by where the widget lies, unlike a click sent to the widget itself. A QVERIFY2 that
    // fails here returns from this helper only: the case is marked as failed, but its next lines
    // still run.
    void clickThroughTheWindow(QWidget *w) {
        const QRect at(w->mapTo(window(), QPoint(0, 0)), w->size());
        QVERIFY2(window()->rect().contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the window")
                                                             .arg(w->objectName())
                                                             .arg(at.x())
                                                             .arg(at.y())
                                                             .arg(at.width())
                                                             .arg(at.height())));
        // The event goes to the native window and Qt picks the widget under the point, so a
        // control that is covered or scrolled out of sight does not get the click.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at.center());
    }

private slots:
    void initTestCase() { fx.startSuite(); }
    void init() { fx.startCase(); }
    void cleanup() {
        // Runs after a failed case too. signatureSurvivesADroppedConnection sets the connection
        // off, and a check failing before it is set on again would otherwise leave the next cases
        // offline.
        connectivity().setOnline(true);
        fx.endCase();
        // Cleared after endCase(), so a helper that is called before the next window is opened
        // meets a null pointer and not the previous case's window.
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    // --- names for assistive technology ---------------------------------------------------------

    // Every control of the driver's screens, content loaded, has a name a screen reader can say.
    void everyControlIsNamed_data() {
        // The values are the names topName() gives for the screens, and the case compares them
        // directly. "drawer" is the exception: it is a panel over the round, so the top screen
        // stays DeliveryList.
        QTest::addColumn<QString>("screen");
        QTest::newRow("home") << "WarehouseHomeScreen";
        QTest::newRow("round") << "DeliveryList";
        QTest::newRow("round drawer") << "drawer";
        QTest::newRow("stop detail") << "DetailDelivery";
        QTest::newRow("map") << "MapsDelivery";
        QTest::newRow("assignment") << "BarcodeScannerAssegnaDDT";
        QTest::newRow("parcel scan") << "ScanDelivery";
        QTest::newRow("signature") << "SignatureDelivery";
    }
    void everyControlIsNamed() {
        QFETCH(QString, screen);
        // These three are reached from the home, two of them by pressing its tiles. The others
        // start from a stop or a button of the loaded round, so they need the list first.
        if (screen == "WarehouseHomeScreen" || screen == "BarcodeScannerAssegnaDDT" || screen == "ScanDelivery") {
            fx.storeSession(kDriver);
            win = &fx.openWindow();
            auto *home = win->show(new WarehouseHomeScreen(win->context()));
            if (screen == "BarcodeScannerAssegnaDDT") click(home->assignTile());
            if (screen == "ScanDelivery") click(home->scanTile());
            QTRY_TOP_IS(*win, screen);
        } else {
            DeliveryList *list = openList();
            QVERIFY(list->model()->rowCount() > 0);
            if (screen == "drawer") list->drawer()->openDrawer();
            // openDetail and openSignature each open a new window, and the checks below then look
            // at that one. The stop stays valid across the change because it is held by a shared
            // pointer.
            if (screen == "DetailDelivery") openDetail(list->model()->deliveryAt(0));
            if (screen == "SignatureDelivery") QVERIFY(openSignature(list->model()->deliveryAt(0)));
            if (screen == "MapsDelivery") click(list->mapButton());
            QTRY_TOP_IS(*win, screen == "drawer" ? QStringLiteral("DeliveryList") : screen);
        }
        // The server settles first and queued events run after it, so controls that are built only
        // when an answer arrives are there before the names are collected.
        fx.server().quiesce();
        QCoreApplication::processEvents();
        // All the unnamed controls are gathered before the check, so one failure names every one
        // of them and not just the first.
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
    }

    // --- home and drawer ------------------------------------------------------------------------

    void homeTilesFollowTheWindow_data() {
        // Only the width differs between the rows, the height being 800 in both: 1200 wide gives
        // square tiles of 230, 600 wide gives 170.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::newRow("wide window") << 1200 << 230;
        QTest::newRow("narrow window") << 600 << 170;
    }
    void homeTilesFollowTheWindow() {
        QFETCH(int, width);
        QFETCH(int, side);
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        // Set before the home is shown, so its first layout is already made for this width.
        window()->setFixedSize(width, 800);
        auto *home = win->show(new WarehouseHomeScreen(win->context()));
        // The sizes settle in the event loop, so they are compared with retries. The states and
        // texts below need no waiting.
        for (QPushButton *tile : {home->deliveriesTile(), home->scanTile(), home->assignTile()})
            QTRY_COMPARE(tile->size(), QSize(side, side));
        for (QPushButton *tile : {home->deliveriesTile(), home->scanTile(), home->assignTile()})
            QVERIFY(tile->isEnabled());
        QCOMPARE(home->scanTile()->text(), QStringLiteral("Scansiona QR\ncolli"));
        QCOMPARE(home->assignTile()->text(), QStringLiteral("Assegna vettori\nscansione QR"));
        click(home->deliveriesTile());
        QTRY_TOP_IS(*win, "DeliveryList");
    }

    // Every tile of the home lies inside the window and clear of the others, with the drawer
    // pushing the home aside too (an 800 wide window leaves the tiles 480 of it).
    void homeFitsTheWindow_data() {
        // The shared table of window sizes, each with the drawer closed or open. It provides the
        // columns "size" and "drawerOpen", which the cases that use it fetch by those names.
        windowAndDrawerRows();
    }
    void homeFitsTheWindow() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        window()->setFixedSize(size);
        auto *home = win->show(new WarehouseHomeScreen(win->context()));
        if (drawerOpen) home->warehouseDrawer()->openDrawer();
        // Opening the drawer makes the screen lay itself out again from the event loop; measuring
        // before that would see the tiles where they were.
        QCoreApplication::processEvents();
        const QStringList faults = misplacedWidgets(home);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The open drawer lies over the floating buttons too: they are dimmed with the rest, and a
    // click where "aggiorna" is lands on the drawer, not on the button.
    void openDrawerCoversTheFloatingButtons() {
        DeliveryList *list = openList();
        // The button is looked up by its object name among the list's tool buttons, so renaming it
        // breaks this case at the QVERIFY below.
        QToolButton *refresh = nullptr;
        for (auto *b : list->findChildren<QToolButton *>())
            if (b->objectName() == QLatin1String("aggiorna")) refresh = b;
        QVERIFY(refresh);
        const QPoint centre = refresh->mapTo(list, refresh->rect().center());
        // Checked first with the drawer closed: the button really is what lies at this point, so a
        // different answer later is the drawer's doing.
        QCOMPARE(list->childAt(centre), refresh);
        list->drawer()->openDrawer();
        // The screen's relayout (it makes room for the panel) runs from the event loop.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The point is worked out again because the relayout may have moved the button. childAt
        // gives the deepest widget there, so the drawer itself or something inside it is accepted.
        QWidget *hit = list->childAt(refresh->mapTo(list, refresh->rect().center()));
        QVERIFY(hit);
        QVERIFY2(hit == list->drawer() || list->drawer()->isAncestorOf(hit), qPrintable(hit->objectName()));
        // Made after the first list has arrived, so it counts only what the click causes. The
        // click closes the drawer and must leave this at 0; a refresh would raise it.
        QSignalSpy loaded(list, &DeliveryList::loaded);
        // mouseClick takes a point in the coordinates of the widget it is given, so the button's
        // centre is mapped to the list and from there into the widget that was hit.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(list, refresh->mapTo(list, refresh->rect().center())));
        QTRY_VERIFY(!list->drawer()->isVisible());
        QCOMPARE(loaded.count(), 0);
    }

    void drawerHomeFollowsTheRole_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("home");
        QTest::newRow("driver") << kDriver << "WarehouseHomeScreen";
        QTest::newRow("administrator") << kAdminEmail << "AdminHomeScreen";
    }
    void drawerHomeFollowsTheRole() {
        QFETCH(QString, email);
        QFETCH(QString, home);
        DeliveryList *list = openList(email);
        auto *drawer = qobject_cast<WarehouseNavDrawer *>(list->drawer());
        QVERIFY(drawer);
        QSignalSpy profile(drawer, &WarehouseNavDrawer::userLoaded);
        // The profile may have arrived before the spy was made. Either a signal seen from now on
        // or an address already filled in will do; waiting for the signal alone could time out.
        QTRY_VERIFY(profile.count() > 0 || !drawer->user().email.isEmpty());
        for (const char *name : {"Home", "Logout", "Info APP"}) QVERIFY2(drawer->entry(QString::fromLatin1(name)), name);
        drawer->openDrawer();
        click(drawer->entry(QStringLiteral("Home")));
        QTRY_TOP_IS(*win, home);
        // "Home" starts the stack anew and does not lay another screen on it: with the home pushed
        // over the round the depth would be 2.
        QCOMPARE(win->nav()->depth(), 1);
    }

    // --- the round ------------------------------------------------------------------------------

    void defaultFilterListsOpenStopsWithARedIcon() {
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        QCOMPARE(list->statusFilter(), deliveryList::kInConsegna);
        QCOMPARE(list->filterColour(), redLogo);
        QCOMPARE(shownDestinations(list),
                 QStringList({"Bar Centrale 0", "Bar Centrale 2", "Bar Centrale 3"}));
        // Two stops are done, though the list shows only the three open ones: the counters are
        // taken before the status filter.
        QCOMPARE(counterTexts(list), counterTexts(5, 2));

        click(list->filterButton());
        // The assignment inside QTRY_VERIFY is polled until the dialog is visible and leaves it in
        // this variable, ready for the lines below. The other cases that open a dialog use the
        // same pattern.
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        // "In consegna" is ticked from the start, so adding "Consegnate" means both, which becomes
        // kVisualizzaTutto and a white icon. The five rows are the three open stops and the two
        // delivered.
        click(tickNamed(dialog, QStringLiteral("Consegnate")));
        QVERIFY(reloadAfter(list, [&] { click(dialog->closeButton()); }));
        QCOMPARE(list->statusFilter(), deliveryList::kVisualizzaTutto);
        QCOMPARE(list->filterColour(), QColor(Qt::white));
        QCOMPARE(list->model()->rowCount(), 5);
        // The counters count the round, not what the filter shows.
        QCOMPARE(counterTexts(list), counterTexts(5, 2));
    }

    void statusDialog_data() {
        // The first two columns are the ticks wanted when "chiudi" is pressed, not the boxes to
        // click. "shown" is what the list holds at the end.
        QTest::addColumn<bool>("inConsegna");
        QTest::addColumn<bool>("consegnate");
        QTest::addColumn<QString>("filter");  // "" : "chiudi" does nothing
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("only delivered") << false << true << deliveryList::kConsegnate
                                        << QStringList({"Bar Centrale 1", "Bar Centrale 4"});
        QTest::newRow("both") << true << true << deliveryList::kVisualizzaTutto
                              << QStringList({"Bar Centrale 0", "Bar Centrale 1", "Bar Centrale 2", "Bar Centrale 3",
                                              "Bar Centrale 4"});
        // With no status ticked the filter in force must survive, so the stops expected are those
        // of the default filter: 0, 2 and 3.
        QTest::newRow("neither") << false << false << QString()
                                 << QStringList({"Bar Centrale 0", "Bar Centrale 2", "Bar Centrale 3"});
    }
    void statusDialog() {
        QFETCH(bool, inConsegna);
        QFETCH(bool, consegnate);
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Filtra consegne"));
        QCheckBox *open = tickNamed(dialog, QStringLiteral("In consegna"));
        QCheckBox *done = tickNamed(dialog, QStringLiteral("Consegnate"));
        QVERIFY(open->isChecked());
        QVERIFY(!done->isChecked());
        // Only a box that differs from the wanted state is clicked. From the default (open ticked,
        // done not) the row "only delivered" clicks both boxes, "both" clicks just the second and
        // "neither" just the first.
        if (open->isChecked() != inConsegna) click(open);
        if (done->isChecked() != consegnate) click(done);
        click(dialog->closeButton());
        if (filter.isEmpty()) {
            QTest::qWait(0);  // whatever the click posted has run
            // Compared by address: the very same dialog must still be up, not one that closed and
            // was opened again.
            QVERIFY2(visibleTickDialog(window()) == dialog, "chiudi closed the dialog with neither status ticked");
            QCOMPARE(list->statusFilter(), deliveryList::kInConsegna);
            // A click outside closes it and keeps the filter in force, with the ticks as left.
            clickOutside(dialog);
            QTRY_VERIFY(!visibleTickDialog(window()));
            QCOMPARE(list->statusFilter(), deliveryList::kInConsegna);
            QCOMPARE(list->filterColour(), redLogo);
        } else {
            QTRY_VERIFY(!visibleTickDialog(window()));
            QTRY_COMPARE(list->statusFilter(), filter);
        }
        // Retried, because closing the dialog asks the server again and the rows follow when its
        // answer comes.
        QTRY_COMPARE(shownDestinations(list), shown);
    }

    void carriersForAdministratorsOnly_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("shown");
        QTest::newRow("driver") << kDriver << false;
        QTest::newRow("administrator") << kAdminEmail << true;
    }
    void carriersForAdministratorsOnly() {
        QFETCH(QString, email);
        QFETCH(bool, shown);
        scriptRound(twoCarriers());
        DeliveryList *list = openList(email);
        // The carriers button depends on who is signed in, so its state means something only once
        // the profile is there. Checking earlier could pass for the driver simply because nothing
        // was known yet.
        QTRY_COMPARE(list->user().email.isEmpty(), false);
        QCOMPARE(list->carriersButton()->isVisible(), shown);
        // Shown to both accounts, so a missing carriers button is not just the whole group of
        // buttons being out of sight.
        QVERIFY(list->refreshButton()->isVisible());
    }

    // The floating buttons' words as the list and the detail show them, written as the
    // technician's are.
    void floatingButtonWords_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("round") << "list" << QStringList{"filtri", "aggiorna"};
        QTest::newRow("stop") << "detail" << QStringList{"naviga", "chiama", "consegna"};
    }
    void floatingButtonWords() {
        QFETCH(QString, screen);
        QFETCH(QStringList, words);
        QWidget *shown = nullptr;
        if (screen == QLatin1String("list")) {
            DeliveryList *list = openList(kAdminEmail);
            // The loop below counts visible buttons only, so the list has to have settled for the
            // administrator's profile first.
            QTRY_VERIFY(list->carriersButton()->isVisible());
            shown = list;
        } else {
            fx.storeSession(kDriver);
            // serverRound() asks the API as the signed-in account, which is why the session is
            // stored on the line before.
            const QList<DeliveryPtr> round = serverRound();
            QVERIFY(!round.isEmpty());
            shown = openDetail(round.first());
        }
        auto *floating = shown->findChild<FloatingButtons *>();
        QVERIFY(floating);
        QStringList seen;
        for (QToolButton *button : floating->findChildren<QToolButton *>()) {
            if (!button->isVisible()) continue;
            seen << button->text();
            // The name a reader says must be the word on the button, so changing one without the
            // other fails here.
            QCOMPARE(button->accessibleName(), button->text());
        }
        // Compared as lists: a button that is missing, extra or in another place fails just as a
        // changed word does.
        QCOMPARE(seen, words);
    }

    void uncheckingACarrierHidesItsStopsAndCounts() {
        scriptRound(twoCarriers());
        DeliveryList *list = openList(kAdminEmail);
        QTRY_VERIFY(list->carriersButton()->isVisible());
        // One code under two names is one carrier, named after its first stop; sorted by name.
        QCOMPARE(list->carriers().size(), 2);
        // Carrier 7 comes first in the round but second here, since FURGONE sorts before ZOLI.
        // Stop 3 spells the name "Zoli Davide", yet adds no third carrier because the code is what
        // tells carriers apart.
        QCOMPARE(list->carriers()[0].name, QStringLiteral("FURGONE 2 - BALDINI"));
        QCOMPARE(list->carriers()[1].name, QStringLiteral("ZOLI DAVIDE"));

        click(list->carriersButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Autisti"));
        QCOMPARE(dialog->ticks().size(), 2);
        QCheckBox *baldini = tickNamed(dialog, QStringLiteral("FURGONE 2 - BALDINI"));
        QVERIFY(baldini && baldini->isChecked());
        click(baldini);
        QVERIFY(reloadAfter(list, [&] { click(dialog->closeButton()); }));
        // With carrier 12 out, stops 0, 1 and 3 remain. Stop 1 is delivered and hidden by the
        // status filter, but it still counts: three in all, one done. So the carrier choice moves
        // the counters, while the status filter does not.
        QCOMPARE(shownDestinations(list), QStringList({"Bar Centrale 0", "Bar Centrale 3"}));
        QCOMPARE(counterTexts(list), counterTexts(3, 1));

        // Closed by a click outside: the carrier ticks still apply, the status filter stays.
        click(list->carriersButton());
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        // The dialog opens with the ticks as they were left, so this click turns Baldini on again
        // and the next turns Zoli off. What remains is carrier 12: stops 2 and 4, of which 2 is
        // open, hence the counters 2 and 1.
        click(tickNamed(dialog, QStringLiteral("FURGONE 2 - BALDINI")));
        click(tickNamed(dialog, QStringLiteral("ZOLI DAVIDE")));
        QVERIFY(reloadAfter(list, [&] { clickOutside(dialog); }));
        QCOMPARE(shownDestinations(list), QStringList({"Bar Centrale 2"}));
        QCOMPARE(counterTexts(list), counterTexts(2, 1));
        QCOMPARE(list->statusFilter(), deliveryList::kInConsegna);
    }

    void cardsAndTheirHeights() {
        // One open stop without a note and one delivered stop with a note, so the two rows differ
        // in both height and colour. The second is hidden by the default filter, which is why
        // "Consegnate" is ticked before measuring.
        nlohmann::json round = nlohmann::json::array(
            {stop(0, 7, "ZOLI DAVIDE", false), stop(1, 7, "ZOLI DAVIDE", true, "Consegnare dal retro")});
        scriptRound(round);
        DeliveryList *list = openList();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        click(tickNamed(dialog, QStringLiteral("Consegnate")));
        QVERIFY(reloadAfter(list, [&] { click(dialog->closeButton()); }));
        QCOMPARE(list->model()->rowCount(), 2);

        // The list as the window shows it once its rows are laid out (a turn of the event loop
        // after the answer; a viewport grabbed on its own paints no rows).
        list->list()->doItemsLayout();
        // visualRect gives positions inside the viewport, while the picture is taken of the whole
        // list widget. Cutting the picture down to the viewport lets those positions be used
        // directly as pixels; it takes one pixel of the picture for each unit of the layout.
        const QPoint origin = list->list()->viewport()->mapTo(list->list(), QPoint(0, 0));
        const QImage shot = list->list()->grab().toImage().copy(QRect(origin, list->list()->viewport()->size()));
        const struct {
            int height;
            bool notes;
            QColor card;
        } expected[] = {{110, false, QColor(0xEE, 0xEE, 0xEE)}, {130, true, QColor(0xDC, 0xF0, 0xD8)}};
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, list->list()->viewport()->width(), 0);
            // A row's height includes the gap between cards, so the gap is taken off before
            // comparing: a card of 110 asks for 110 + kGap. The option carries the real viewport
            // width and no height, since the height is what is being asked for.
            QCOMPARE(list->cards()->sizeHint(option, index).height() - ContainerList::kGap, expected[row].height);
            const QString text = index.data(Qt::AccessibleTextRole).toString();
            QCOMPARE(text.contains(QStringLiteral("PRESENTI NOTE CONSEGNA")), expected[row].notes);
            QVERIFY2(text.startsWith(QStringLiteral("Dest: BAR CENTRALE ")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Indirizzo: PIAZZA AURELIO SAFFI 12, FORLÌ, 47121")), qPrintable(text));
            // Two blanks after "Doc:", one from the label and one from the ddt itself, which
            // begins with a blank and is shown as it came.
            QVERIFY2(text.contains(QStringLiteral("Doc:  DDT 12 / ")), qPrintable(text));
            // The painted card is as high as its row says: its colour just inside its last
            // line of pixels, the list's background just below it.
            const QRect r = list->list()->visualRect(index);
            // Half the gap lies above the card. For a card of 110 the pixels run from top to top +
            // 109: the first check reads top + 108, still inside, and the second reads top + 111,
            // just beyond the edge.
            const int top = r.top() + ContainerList::kGap / 2;
            QCOMPARE(QColor(shot.pixel(r.center().x(), top + expected[row].height - 2)), expected[row].card);
            QVERIFY(QColor(shot.pixel(r.center().x(), top + expected[row].height + 1)) != expected[row].card);
        }
    }

    // Cards with long destinations, addresses, documents and notes paint inside their rows, at
    // either window width.
    // A street that wraps leaves the town on the address's own lines: every line of a card is
    // drawn in a place of its own, at every width the round is shown at.
    void cardTextsNeverOnEachOther_data() {
        windowAndDrawerRows();
    }
    void cardTextsNeverOnEachOther() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        nlohmann::json round = nlohmann::json::array();
        for (int n = 0; n < 8; ++n) {
            // Odd rows carry a delivery note and even rows none, so cards with and without the
            // extra line are checked beside each other.
            nlohmann::json s = stop(n, 7, "ZOLI", false, n % 2 ? "Suonare al retro" : "");
            s["indirizzo"] = streetOfRow(n);
            s["citta"] = "Verona";
            s["cap"] = "37100";
            round.push_back(s);
        }
        // Holds row 7's street at 105 bytes. If streetOfRow changed, this would fail instead of
        // letting the case go on with texts that might no longer wrap.
        QCOMPARE(round[7]["indirizzo"].get<std::string>().size(), size_t(105));
        scriptRound(round);
        DeliveryList *list = openList();
        window()->setFixedSize(size);
        // The list must have taken the new width before the drawer opens and the texts are
        // measured; the resize is not finished when setFixedSize returns.
        QTRY_COMPARE(list->width(), size.width());
        if (drawerOpen) list->drawer()->openDrawer();
        QCoreApplication::processEvents();
        QCOMPARE(list->model()->rowCount(), 8);
        const QStringList faults = textOnTextOverTheList(list->list(), list->model()->index(7, 0));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void cardsStayInTheirCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 wide") << QSize(1200, 800);
        QTest::newRow("800 wide") << QSize(800, 600);
    }
    void cardsStayInTheirCells() {
        QFETCH(QSize, size);
        nlohmann::json round = nlohmann::json::array();
        for (int n = 0; n < 10; ++n) {
            nlohmann::json s = stop(n, 7, "ZOLI DAVIDE", false, n % 2 ? "Consegnare dal retro, suonare due volte" : "");
            const std::string restaurant =
                "Ristorante Pizzeria Trattoria Al Vecchio Mulino sul Fiume, sede distaccata per banchetti ed eventi "
                "numero " +
                std::to_string(n);
            // Rows 0, 3, 6 and 9 get one long word with no blank to break at, the others a long
            // name with blanks. Notes go to the odd rows, so both kinds of name occur with and
            // without a note.
            s["nomeDestinazione"] =
                n % 3 ? restaurant : "Albergoristorantebarpasticceriagelateriaconlaboratorioartigianale";
            // The line break inside the address is part of the test: the text brings its own new
            // line besides those made by wrapping.
            s["indirizzo"] =
                "Via del Lungofiume Vecchio Mulino angolo Strada Provinciale per San Martino in Strada, "
                "capannone 14, piano terra\nIngresso merci dal cortile interno";
            s["citta"] = "San Martino in Strada di Forlì e Cesena";
            s["ddt"] = "DDT 2024/000123456789/ABCDEFGHIJKLMNOPQRSTUVWXYZ/" + std::to_string(n);
            round.push_back(s);
        }
        scriptRound(round);
        DeliveryList *list = openList();
        window()->setFixedSize(size);
        QTRY_COMPARE(list->width(), size.width());
        QCOMPARE(list->model()->rowCount(), 10);
        // Checked at the top and once more after scrolling to the end, because ten tall cards do
        // not fit the window together. The faults of both passes are reported in one failure.
        QStringList faults = paintedOutsideVisibleCells(list->list());
        list->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(list->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void everyListMovesTheCounters() {
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        QCOMPARE(counterTexts(list), counterTexts(5, 2));
        nlohmann::json later = twoCarriers();
        // From 5 stops with 2 done the round goes to 6 with 3 done: stop 0 is now delivered and
        // stop 5 is added. The open ones are then 2, 3 and 5.
        later[0]["consegnato"] = true;
        // A carrier code the round did not have at opening is listed and counted, never dropped.
        later.push_back(stop(5, 99, "NUOVO VETTORE", false));
        scriptRound(later);
        QVERIFY(reloadAfter(list, [&] { click(list->refreshButton()); }));
        QCOMPARE(counterTexts(list), counterTexts(6, 3));
        QCOMPARE(shownDestinations(list), QStringList({"Bar Centrale 2", "Bar Centrale 3", "Bar Centrale 5"}));
    }

    // Twenty carriers in "Autisti": the dialog keeps to the window, its ticks scroll inside it
    // and "chiudi" stays where it can be pressed.
    void twentyCarriersFitTheWindow_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("1200 x 800") << QSize(1200, 800);
    }
    void twentyCarriersFitTheWindow() {
        QFETCH(QSize, windowSize);
        nlohmann::json round = nlohmann::json::array();
        // One stop for each carrier, with codes 100 to 119, so each tick stands for exactly one
        // stop and the total tells how many carriers are still chosen.
        for (int n = 0; n < 20; ++n) round.push_back(stop(n, 100 + n, "FURGONE " + std::to_string(n + 1), false));
        scriptRound(round);
        DeliveryList *list = openList(kAdminEmail);
        window()->setFixedSize(windowSize);
        QTRY_VERIFY(list->carriersButton()->isVisible());
        click(list->carriersButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        QCOMPARE(dialog->ticks().size(), 20);
        // The card's place is worked out in window coordinates, so the check holds for wherever
        // the dialog puts it.
        const QRect card(dialog->card()->mapTo(window(), QPoint(0, 0)), dialog->card()->size());
        QVERIFY(window()->rect().contains(card));
        // The last carrier can be reached: the focus brings it into sight.
        QCheckBox *last = dialog->ticks().last();
        last->setFocus(Qt::TabFocusReason);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        clickThroughTheWindow(last);
        QVERIFY(!last->isChecked());
        clickThroughTheWindow(dialog->closeButton());
        QTRY_VERIFY(!visibleTickDialog(window()));
        // Twenty stops less the one of the carrier just unticked. It shows that both clicks
        // reached their targets: the tick was taken off and "chiudi" applied it.
        QCOMPARE(list->counters().total, 19);
    }

    void anOlderAnswerIsDropped() {
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        nlohmann::json slow = nlohmann::json::array({stop(0, 7, "ZOLI DAVIDE", false)});
        // Held by the server until releaseStalls(). If this answer were taken, the list would have
        // one row and the counters would say 1 and 0.
        api().script("GET", kRoundPath.toStdString(),
                     {.status = 200, .headers = kJson, .body = slow.dump(), .hold = true});
        const size_t before = api().requestsTo("GET", kRoundPath.toStdString()).size();
        list->redraw();
        // The server holds this answer until the newer one has been shown.
        QTRY_COMPARE(api().requestsTo("GET", kRoundPath.toStdString()).size(), before + 1);
        nlohmann::json fresh = twoCarriers();
        fresh.push_back(stop(5, 7, "ZOLI DAVIDE", false));
        scriptRound(fresh);
        QVERIFY(reloadAfter(list, [&] { list->redraw(); }));
        // The fresh round has six stops, two of them delivered (1 and 4), so four are listed under
        // the default filter.
        QCOMPARE(list->model()->rowCount(), 4);
        // The older answer arrives after the newer one and changes nothing.
        api().releaseStalls();
        // Gives the late answer time to arrive and be handled. Checking straight after the release
        // would pass even if it overwrote the rows a moment later.
        fx.server().quiesce();
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(counterTexts(list), counterTexts(6, 2));
    }

    // "aggiorna" shows that it works: the rows stay with a sign of the refresh over them; after a
    // failure the loader takes the place of "errore" while the list is asked again.
    void refreshShowsItsWork_data() {
        QTest::addColumn<QString>("firstBody");
        QTest::addColumn<QString>("whileLoading");  // the list's state while the refresh runs
        QTest::newRow("rows shown") << "" << "list";
        QTest::newRow("after an error") << "<html>" << "loader";
    }
    void refreshShowsItsWork() {
        QFETCH(QString, firstBody);
        QFETCH(QString, whileLoading);
        scriptRound(twoCarriers());
        // Scripted after the good round and so used in its place. The list then opens on a body
        // that is not JSON and shows its message.
        if (!firstBody.isEmpty())
            api().script("GET", kRoundPath.toStdString(), demoapi::Scripted{200, kJson, firstBody.toStdString()});
        DeliveryList *list = openList();
        auto *pages = list->findChild<CardList *>();
        QVERIFY(pages);
        QCOMPARE(pages->state(), firstBody.isEmpty() ? QStringLiteral("list") : QStringLiteral("message"));
        // The sign of a refresh under way: "caricamento..." over the rows.
        auto *refreshing = pages->findChild<QWidget *>(QStringLiteral("refreshing"));
        QVERIFY(refreshing);
        QVERIFY(!refreshing->isVisible());
        const int rows = list->model()->rowCount();
        // The refresh gets a held answer, so the state while loading lasts as long as the checks
        // need and does not depend on timing.
        api().script("GET", kRoundPath.toStdString(),
                     {.status = 200, .headers = kJson, .body = twoCarriers().dump(), .hold = true});
        const size_t before = api().requestsTo("GET", kRoundPath.toStdString()).size();
        QSignalSpy loaded(list, &DeliveryList::loaded);
        click(list->refreshButton());
        // Once the server has the request the refresh is surely under way, so the state below is
        // the one during loading and not the one before the click.
        QTRY_COMPARE(api().requestsTo("GET", kRoundPath.toStdString()).size(), before + 1);
        QCOMPARE(pages->state(), whileLoading);
        if (whileLoading == QLatin1String("list")) {
            QCOMPARE(list->model()->rowCount(), rows);
            QVERIFY(refreshing->isVisible());
            QVERIFY(!refreshing->accessibleName().isEmpty());
        } else {
            QVERIFY(!list->messageLabel()->isVisible());
        }
        api().releaseStalls();
        // Exactly one: the spy was made before the click, and a single refresh must announce
        // itself once.
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(pages->state(), QStringLiteral("list"));
        QVERIFY(!refreshing->isVisible());
        // Both rows of the table end here, whether the list began with stops or with an error:
        // stops 0, 2 and 3.
        QCOMPARE(list->model()->rowCount(), 3);
    }

    // With the drawer open the round stays readable beside it, dimmed.
    void drawerKeepsTheRoundInSight() {
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        click(list->findChild<QToolButton *>(QStringLiteral("menu")));
        QTRY_VERIFY(list->drawer()->isVisible());
        auto *panel = list->drawer()->findChild<QWidget *>(QStringLiteral("drawerPanel"));
        QVERIFY(panel);
        // The panel's right edge in window coordinates. Pixels are counted only beyond it, so the
        // drawer's own words are not taken for the round's.
        const int panelRight = panel->mapTo(window(), QPoint(panel->width(), 0)).x();
        // The first card's lines, as painted under the dimming, right of the panel.
        const QRect card = list->list()->visualRect(list->model()->index(0, 0));
        const QRect lines(list->list()->viewport()->mapTo(window(), card.topLeft()), card.size());
        const QImage shot = window()->grab().toImage();
        int ink = 0;
        for (int y = lines.top(); y <= lines.bottom(); ++y)
            for (int x = std::max(lines.left(), panelRight + 1); x <= lines.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 50) ++ink;
        QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
        // Closed, the round takes the whole window again.
        pressEscape(list->drawer());
        QTRY_VERIFY(!list->drawer()->isVisible());
        // The viewport starts at the window's left edge again, so the room made for the panel has
        // been given back.
        QCOMPARE(list->list()->viewport()->mapTo(window(), QPoint(0, 0)).x(), 0);
    }

    void listStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // The round's request gives an empty round for any status but 200.
        QTest::newRow("server refusal") << 500 << "boom" << "Non sono presenti consegne";
        QTest::newRow("not json") << 200 << "<html>" << "errore";
        // One stop in five has colli as text. The whole answer is then refused, and the four good
        // stops are not listed on their own.
        QTest::newRow("a stop without colli as a number") << 200
                                                          << QString::fromStdString([] {
                                                                 nlohmann::json j = twoCarriers();
                                                                 j[2]["colli"] = "2";
                                                                 return j.dump();
                                                             }())
                                                          << "errore";
        QTest::newRow("empty round") << 200 << "[]" << "Non sono presenti consegne";
    }
    void listStates() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // A good round comes first, so the counters hold 5 and 2 and the cases that must leave
        // them alone have something to keep.
        scriptRound(twoCarriers());
        DeliveryList *list = openList();
        QCOMPARE(counterTexts(list), counterTexts(5, 2));
        // Made after the good list and before the refresh, so the lines it collects belong to the
        // answer under test.
        LogCapture log;
        api().script("GET", kRoundPath.toStdString(), demoapi::Scripted{status, kJson, body.toStdString()});
        QVERIFY(reloadAfter(list, [&] { click(list->refreshButton()); }));
        QVERIFY(list->messageLabel()->isVisible());
        QCOMPARE(list->messageLabel()->text(), message);
        if (message == QLatin1String("errore")) {
            QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
            // Semi-bold, as the round's list writes it.
            QCOMPARE(list->messageLabel()->font().weight(), QFont::DemiBold);
            // A failed list leaves the counters as they were.
            QCOMPARE(counterTexts(list), counterTexts(5, 2));
        } else {
            // A refusal by the server counts as an empty round and sets the counters to zero,
            // unlike an unreadable answer, which leaves them at 5 and 2.
            QCOMPARE(counterTexts(list), counterTexts(0, 0));
        }
    }

    // 2,000 stops are read on a worker, not on the window's thread: held there, the reading leaves
    // the round empty; let go, it fills.
    void largeRoundIsReadOnAWorker() {
        constexpr int kStops = 2000;
        const std::string body = testsupport::repeated(stop(0, 7, "ZOLI DAVIDE", false), kStops,
                                                       [](nlohmann::json &item, int i) {
                                                           item["nomeDestinazione"] = "Bar " + std::to_string(i);
                                                           item["codVett"] = 7 + i % 3;
                                                           // Every fourth stop is delivered, starting with the
                                                           // first: 500 of 2,000. The list shows the other
                                                           // 1,500, which is the kStops - kStops / 4 expected
                                                           // at the end.
                                                           item["consegnato"] = i % 4 == 0;
                                                       });
        api().script("GET", kRoundPath.toStdString(),
                     {.status = 200, .headers = kJson, .body = body});
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        // Set before the list is shown, so the reading of its very first answer is caught.
        // openList is not used here because it waits for loaded, which cannot come while the
        // worker is held.
        api::workerTesting::setHeld(true);
        auto *list = win->show(new DeliveryList(win->context()));
        removeModelTesters(list);
        // Something held means the answer has arrived and its reading waits on the worker. Only
        // then does an empty model show that nothing was read on the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(api::workerTesting::held() > 0, 10000);
        QCOMPARE(list->model()->rowCount(), 0);
        api::workerTesting::setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(list->counters().total, kStops, 30000);
        QCOMPARE(list->model()->rowCount(), kStops - kStops / 4);
    }

    // --- one stop -------------------------------------------------------------------------------

    void paymentBanner_data() {
        QTest::addColumn<int>("codPaga");
        QTest::addColumn<bool>("banner");
        // Code 2 brings the banner and code 3 does not. Without payment due the label is not made
        // at all, so the case looks for a null pointer and not for a hidden widget.
        QTest::newRow("payment on delivery") << 2 << true;
        QTest::newRow("invoiced") << 3 << false;
    }
    void paymentBanner() {
        QFETCH(int, codPaga);
        QFETCH(bool, banner);
        nlohmann::json j = stop(0, 7, "ZOLI DAVIDE", false);
        j["codPaga"] = codPaga;
        DetailDelivery *detail = openDetail(deliveryFrom(j));
        auto *label = detail->findChild<QLabel *>(QStringLiteral("paymentBanner"));
        QCOMPARE(label != nullptr, banner);
        if (label) {
            QCOMPARE(label->text(), QStringLiteral("PAGAMENTO ALLA CONSEGNA"));
            // An empty result means that no part of the banner's words is cut off.
            QCOMPARE(clippedTextOf(label), QString());
        }
    }

    void numbersWhateverTheLanguage_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Italian") << QLocale(QLocale::Italian, QLocale::Italy);
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void numbersWhateverTheLanguage() {
        QFETCH(QLocale, locale);
        // A QLocale made without arguments is a copy of the current default. It is kept here and
        // put back before the first check, because a failing QCOMPARE returns at once and would
        // otherwise leave the row's language to the cases after it.
        const QLocale before;
        QLocale::setDefault(locale);
        DetailDelivery *detail = openDetail(deliveryFrom(stop(0, 7, "ZOLI DAVIDE", false)));
        QLocale::setDefault(before);
        // The weight comes as "7" and is shown with one decimal, the coordinates with eight. The
        // point must stay a point even where the default language writes a comma, as German and
        // Italian do.
        QCOMPARE(detail->findChild<Riga *>(QStringLiteral("peso"))->text(), QStringLiteral("Peso: 7.0 Kg"));
        QCOMPARE(detail->findChild<Riga *>(QStringLiteral("latitudine"))->text(), QStringLiteral("Lat: 45.10000000"));
        QCOMPARE(detail->findChild<Riga *>(QStringLiteral("longitudine"))->text(),
                 QStringLiteral("Long: 12.04080000"));
        QCOMPARE(detail->findChild<Riga *>(QStringLiteral("ddt"))->text(), QStringLiteral("DDT:  DDT 12 / 0 "));
        QCOMPARE(detail->findChild<Riga *>(QStringLiteral("citta"))->text(), QStringLiteral("Città: FORLÌ"));
    }

    void noteCardsOnlyWithNotes_data() {
        QTest::addColumn<QString>("noteConsegna");
        QTest::addColumn<QString>("noteDestinazione");
        QTest::newRow("none") << "" << "";
        QTest::newRow("delivery note") << "Dal retro" << "";
        QTest::newRow("both") << "Dal retro" << "Chiuso il lunedì";
    }
    void noteCardsOnlyWithNotes() {
        QFETCH(QString, noteConsegna);
        QFETCH(QString, noteDestinazione);
        nlohmann::json j = stop(0, 7, "ZOLI DAVIDE", false);
        j["noteConsegna"] = noteConsegna.toStdString();
        j["noteDestinazione"] = noteDestinazione.toStdString();
        DetailDelivery *detail = openDetail(deliveryFrom(j));
        const std::pair<const char *, QString> cards[] = {{"deliveryNotesCard", noteConsegna},
                                                          {"destinationNotesCard", noteDestinazione}};
        for (const auto &[name, note] : cards) {
            auto *card = detail->findChild<QWidget *>(QString::fromLatin1(name));
            // A card exists only when its note does. It is looked up by name and expected to be
            // null otherwise, so hiding an empty card would not be enough.
            QCOMPARE(card != nullptr, !note.isEmpty());
            if (card) QCOMPARE(card->findChild<QLabel *>(QStringLiteral("note"))->text(), note.toUpper());
        }
    }

    void phoneActions_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("customer");
        QTest::newRow("both numbers") << "348 220 9185" << "0543 21000";
        QTest::newRow("no agent number") << "" << "0543 21000";
    }
    void phoneActions() {
        QFETCH(QString, agent);
        QFETCH(QString, customer);
        // Installed before the screen is opened: addresses the application hands over are recorded
        // here instead of reaching the system.
        RecordingUrlOpener &opener = installUrlOpener(true);
        nlohmann::json j = stop(0, 7, "ZOLI DAVIDE", false);
        j["telefonoAgente"] = agent.toStdString();
        j["telefonoCliente"] = customer.toStdString();
        DetailDelivery *detail = openDetail(deliveryFrom(j));
        click(detail->callButton());
        Overlay *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("actionsDialog"))));
        auto *agentButton = dialog->findChild<QPushButton *>(QStringLiteral("contattaAgente"));
        auto *customerButton = dialog->findChild<QPushButton *>(QStringLiteral("contattaCliente"));
        // Without a number the agent's button is still there but disabled, and the customer's
        // button works regardless.
        QCOMPARE(agentButton->isEnabled(), !agent.isEmpty());
        QVERIFY(customerButton->isEnabled());
        click(customerButton);
        QCOMPARE(opener.launched.size(), 1);
        QCOMPARE(opener.launched[0].scheme(), QStringLiteral("tel"));
        // The number goes into the tel address as it was stored, blanks included.
        QCOMPARE(opener.launched[0].path(), customer);
    }

    void signedDocument_data() {
        QTest::addColumn<bool>("signedStop");
        QTest::addColumn<QString>("answer");  // "" : the demo's own
        QTest::addColumn<bool>("launched");
        QTest::newRow("signed") << true << "" << true;
        QTest::newRow("answer without a link") << true << R"({"documento":{}})" << false;
        QTest::newRow("empty link") << true << R"({"documento":{"link":""}})" << false;
        QTest::newRow("not signed") << false << "" << false;
    }
    void signedDocument() {
        QFETCH(bool, signedStop);
        QFETCH(QString, answer);
        QFETCH(bool, launched);
        RecordingUrlOpener &opener = installUrlOpener(true);
        // Scripted only for the rows that bring an answer; the others get the demo's own reply.
        if (!answer.isEmpty()) api().script("GET", "/api/documenti", demoapi::Scripted{200, kJson, answer.toStdString()});
        fx.storeSession(kDriver);
        const QList<DeliveryPtr> round = serverRound();
        DeliveryPtr chosen;
        // True when the stop has a file name and the row wants a signed one, or has none and the
        // row wants an unsigned one. The last match in the round is kept.
        for (const DeliveryPtr &d : round)
            if (d->nomeFileFirma.isEmpty() != signedStop) chosen = d;
        QVERIFY(chosen);
        DetailDelivery *detail = openDetail(chosen);
        QCOMPARE(detail->viewDocumentButton() != nullptr, signedStop);
        // An unsigned stop has no button for the document, so nothing is left to open.
        if (!signedStop) return;
        LogCapture log;
        await(detail->viewDocument());
        QCOMPARE(opener.launched.size(), launched ? 1 : 0);
        if (launched) {
            const QString address = opener.launched[0].toString();
            QVERIFY2(address.startsWith(QStringLiteral("https://%1/api/documenti/get/").arg(config().apiHost)),
                     qPrintable(address));
            // The browser gets the bare address: the session never goes with it.
            QVERIFY(opener.offered.isEmpty());
        } else if (answer.contains(QLatin1String("{}"))) {
            QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
        }
    }

    void confirmation_data() {
        QTest::addColumn<int>("status");  // 0: the demo's own answer
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<bool>("delivered");
        // A status of 0 scripts nothing and lets the demo record the delivery for real, which the
        // reloaded list then shows.
        QTest::newRow("accepted") << 0 << false << true;
        QTest::newRow("refused") << 500 << false << false;
        QTest::newRow("no answer in time") << 0 << true << false;
    }
    // The three counters under the round show their numbers whole, also when the drawer pushes
    // the round aside on an 800 wide window (each then takes two lines instead of fading out).
    void countersShowTheirNumbers_data() {
        windowAndDrawerRows();
    }
    void countersShowTheirNumbers() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        DeliveryList *list = openList();
        window()->setFixedSize(size);
        // The new size is laid out before the drawer opens, so the drawer makes its room in a
        // window that already has its final width.
        QCoreApplication::processEvents();
        if (drawerOpen) list->drawer()->openDrawer();
        QCoreApplication::processEvents();
        // Painted, so each line knows whether its text fitted.
        window()->grab();
        for (Riga *line : list->counterLines()) {
            QVERIFY2(line->fitted(), qPrintable(line->text()));
            // A line that fits its text could still stick out of the box around it, so its place
            // inside its parent is checked as well.
            QVERIFY(line->parentWidget()->rect().contains(line->geometry()));
        }
        const QStringList faults = misplacedWidgets(list->findChild<QWidget *>(QStringLiteral("counters")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The stop with the registry's longest name and address shows both whole: they run on to
    // further lines and their card grows, on the designed window and on a small one.
    void longestDestinationShownWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 x 800") << QSize(1200, 800);
        QTest::newRow("800 x 600") << QSize(800, 600);
    }
    void longestDestinationShownWhole() {
        QFETCH(QSize, size);
        fx.storeSession(kDriver);
        DeliveryPtr longest;
        // Goes by the length of name and address together, so the stop found is the hardest one
        // for the card as a whole. The guard after the loop fails if the demo data no longer has a
        // name over 50 characters.
        for (const DeliveryPtr &d : serverRound())
            if (!longest || d->nomeDestinazione.size() + d->indirizzo.size() >
                                longest->nomeDestinazione.size() + longest->indirizzo.size())
                longest = d;
        QVERIFY(longest && longest->nomeDestinazione.size() > 50);
        DetailDelivery *detail = openDetail(longest);
        window()->setFixedSize(size);
        QCoreApplication::processEvents();
        // fitted() is known only after painting, so the window is painted once before the lines
        // are asked.
        window()->grab();
        auto *card = detail->findChild<QWidget *>(QStringLiteral("destinationCard"));
        QVERIFY(card);
        for (const char *name : {"nome", "indirizzo", "citta", "cap", "agente"}) {
            auto *line = card->findChild<Riga *>(QLatin1String(name));
            QVERIFY(line);
            QVERIFY2(line->fitted(), qPrintable(line->text()));
            QVERIFY2(card->rect().contains(line->geometry()), name);
        }
        const QStringList faults = misplacedWidgets(card);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A reader finds each card of the round with its stop's text, and its "press" opens that stop
    // as Enter does.
    void aReaderOpensAStop() {
        DeliveryList *list = openList();
        QVERIFY(list->model()->rowCount() > 1);
        const QModelIndex second = list->model()->index(1, 0);
        QAccessibleInterface *item = accessibleItemAt(list->list(), second);
        QVERIFY(item);
        // The card writes the destination in capitals while the model keeps it as it came, hence
        // the comparison without case.
        QVERIFY(item->text(QAccessible::Name).contains(list->model()->deliveryAt(1)->nomeDestinazione, Qt::CaseInsensitive));
        const DeliveryPtr chosen = list->model()->deliveryAt(1);
        QVERIFY(pressAccessibly(list->list(), second));
        QTRY_TOP_IS(*win, "DetailDelivery");
        // The same shared pointer, so the stop opened is the one in the second row and not another
        // with the same text.
        QCOMPARE(static_cast<DetailDelivery *>(win->top())->delivery(), chosen);
    }

    void confirmation() {
        QFETCH(int, status);
        QFETCH(bool, stalled);
        QFETCH(bool, delivered);
        const std::string path = "/api/aggiorna-status-consegna/";
        if (status) api().script("POST", path, demoapi::Scripted{status, kJson, "false"});
        if (stalled) {
            Config c = config();
            // Half a second, so the row without an answer ends quickly. The held POST stays silent
            // until releaseStalls(), and the request has to give up by itself.
            c.requestTimeoutMs = 500;
            setConfig(c);
            api().script("POST", path, demoapi::Scripted{200, kJson, "", true});
        }
        DeliveryList *list = openList();
        const int doneBefore = list->counters().done;
        const DeliveryPtr chosen = list->model()->deliveryAt(0);
        // The name is copied because the list is read again later and builds its stops anew;
        // afterwards the stop is looked for by name.
        const QString destination = chosen->nomeDestinazione;
        list->list()->setFocus();
        list->list()->setCurrentIndex(list->model()->index(0, 0));
        // Opened from the keyboard: the focus and the current row are set first, since Enter acts
        // on the current row.
        QTest::keyClick(list->list(), Qt::Key_Return);
        QTRY_TOP_IS(*win, "DetailDelivery");
        auto *detail = static_cast<DetailDelivery *>(win->top());
        QCOMPARE(detail->delivery(), chosen);

        LogCapture log;
        click(detail->deliverButton());
        Overlay *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("confirmDialog"))));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Confermi la consegna?"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("conferma")));
        // The loader is up only while the request runs, so it is awaited at once after the click
        // and only then expected to go.
        QTRY_VERIFY(visibleLoader(window()));
        QCOMPARE(messageOf(visibleLoader(window())), QStringLiteral("Aggiornamento..."));
        // Whatever the outcome, neither the loader nor the dialog stays up.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleLoader(window()), 10000);
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("confirmDialog")));
        if (stalled) {
            // The server may not have it: it waits on this computer, and the driver is told so. A
            // slow answer is no lost connection: it goes again shortly.
            QCOMPARE(snackText(window()),
                     QStringLiteral("Salvato su questo computer: sarà inviato a breve, appena il server risponde."));
            const QList<OutboxEntry> kept = win->context().outbox->entries();
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().state, OutboxEntry::State::Waiting);
            QCOMPARE(kept.first().subject, destination);
            // A request that timed out may have been carried out by the server. The entry records
            // that doubt, so it is not treated as one that surely never arrived.
            QVERIFY(kept.first().mayHaveArrived);
            // The rest concerns answers that did come, accepted or refused. With the confirmation
            // waiting in the outbox, the counts below would not apply.
            return;
        }
        if (delivered) {
            QVERIFY(!visibleSnackBar(window()));
            // One POST for one confirmation: a repeated request would show up here.
            QCOMPARE(api().requestsTo("POST", path).size(), 1u);
        } else {
            QCOMPARE(snackText(window()), QStringLiteral("Errore aggiornamento consegna."));
            QCOMPARE(visibleSnackBar(window())->durationMs(), 2000);
            QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
        }
        // The detail keeps the stop as read; the list, read again on the way back, shows it.
        QVERIFY(!chosen->consegnato);
        // Scripts are dropped and held answers let go, so the round read on the way back comes
        // from the demo's own state.
        api().clearScripts();
        api().releaseStalls();
        QVERIFY(reloadAfter(list, [&] { win->nav()->pop(); }));
        // An accepted stop leaves the list, since the filter still shows open stops only, and adds
        // one to the done counter. A refused one stays listed and changes nothing.
        QCOMPARE(shownDestinations(list).contains(destination), !delivered);
        QCOMPARE(list->counters().done, doneBefore + (delivered ? 1 : 0));
    }

    void note_data() {
        QTest::addColumn<int>("status");  // 0: the demo's own answer
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("fieldEmptied");
        QTest::newRow("saved") << 0 << "Nota consegna aggiornata." << true;
        QTest::newRow("refused") << 500 << "Errore aggiornamento consegna." << false;
    }
    void note() {
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(bool, fieldEmptied);
        const std::string path = "/api/aggiorna-info-consegna/";
        if (status) api().script("POST", path, demoapi::Scripted{status, kJson, "false"});
        fx.storeSession(kDriver);
        const QList<DeliveryPtr> round = serverRound();
        QVERIFY(!round.isEmpty());
        const DeliveryPtr chosen = round.first();
        DetailDelivery *detail = openDetail(chosen);
        // The "+" and "&" are there for the form encoding: sent as they are, "+" would be read
        // back as a blank and "&" would cut the field short.
        const QString typed = QStringLiteral("Lasciato al bar + 2 casse & vuoti");

        // "Indietro" keeps what was typed, in the field and in the stop.
        click(detail->addNoteButton());
        Overlay *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("noteDialog"))));
        auto *field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("noteField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Scrivere qui . . "));
        // Typed where the keyboard is, as a driver types: the dialog puts it in the field.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // The stop is updated while typing and not only on saving. That is why the text is still
        // there when the dialog is opened again after "indietro".
        QCOMPARE(chosen->noteCorriere, typed);
        click(dialog->findChild<QPushButton *>(QStringLiteral("indietro")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("noteDialog")));
        click(detail->addNoteButton());
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("noteDialog"))));
        field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("noteField"));
        // A new dialog with a new field, so the text can only have come back from what was kept
        // outside the first one.
        QCOMPARE(field->toPlainText(), typed);

        click(dialog->findChild<QPushButton *>(QStringLiteral("salva")));
        QTRY_COMPARE(snackText(window()), notice);
        QVERIFY(!visibleLoader(window()));
        QVERIFY(!visibleOverlay(window(), QStringLiteral("noteDialog")));
        // A saved note empties the field for the next one, while a refused note stays so it can be
        // sent again.
        QCOMPARE(detail->noteText().isEmpty(), fieldEmptied);
        const auto sent = api().requestsTo("POST", path);
        QCOMPARE(sent.size(), 1u);
        bool found = false;
        // The note goes out in capitals, so the expected value is the typed text in upper case. If
        // no field has this name, found stays false and the body is printed.
        for (const auto &[key, value] : sent[0].formFields())
            if (key == "noteCorriere") found = (value == typed.toUpper().toStdString());
        QVERIFY2(found, sent[0].body.c_str());
    }

    // A paste that would take the note past its limit is refused whole, with a notice, and the
    // note keeps what it held (a paste of megabytes is never laid out); a paste that fits is
    // kept whole, and at the limit a typed key is refused too.
    void notePasteIsBounded() {
        fx.storeSession(kDriver);
        const DeliveryPtr chosen = serverRound().first();
        DetailDelivery *detail = openDetail(chosen);
        click(detail->addNoteButton());
        Overlay *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("noteDialog"))));
        auto *field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("noteField"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("Nota"));
        const QString tooLong = QStringLiteral("Testo troppo lungo: al massimo 4096 caratteri.");

        // Five million characters and more, far over the limit. The paste is refused whole and not
        // cut to fit, so the field still reads just "Nota".
        QGuiApplication::clipboard()->setText(QString(5 * 1024 * 1024, QLatin1Char('n')));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->toPlainText(), QStringLiteral("Nota"));
        QCOMPARE(chosen->noteCorriere, QStringLiteral("Nota"));
        QCOMPARE(snackText(window()), tooLong);

        // "Nota" takes 4 of the 4096 characters, so this paste fills the note exactly to its
        // limit. One character more would be refused.
        const QString fits(4096 - 4, QLatin1Char('f'));
        QGuiApplication::clipboard()->setText(fits);
        // Moves the caret to the end of the text, so the paste follows "Nota" and the comparison
        // below can simply join the two.
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->toPlainText(), QStringLiteral("Nota") + fits);
        QCOMPARE(chosen->noteCorriere, field->toPlainText());
        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(field->toPlainText().size(), 4096);
        // With the whole note selected, what is typed replaces it.
        field->selectAll();
        // The limit applies to the length after the edit: 4096 less the 4096 selected plus 1
        // leaves a single character, which is allowed.
        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(field->toPlainText(), QStringLiteral("x"));
    }

    // What "Salva" sends is what the field shows: after a saved note the field is empty, and
    // saving it empty clears the note instead of sending the old one again.
    void noteIsWhatTheFieldShows() {
        const std::string path = "/api/aggiorna-info-consegna/";
        fx.storeSession(kDriver);
        const DeliveryPtr chosen = serverRound().first();
        DetailDelivery *detail = openDetail(chosen);
        // The second pass saves an empty field. It goes through the same stop and the same screen,
        // so anything left over from the first note would be sent again here.
        for (const QString &typed : {QStringLiteral("Prima nota"), QString()}) {
            click(detail->addNoteButton());
            Overlay *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("noteDialog"))));
            auto *field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("noteField"));
            QCOMPARE(field->toPlainText(), QString());
            QCOMPARE(chosen->noteCorriere, field->toPlainText());
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClicks(field, typed);
            click(dialog->findChild<QPushButton *>(QStringLiteral("salva")));
            QTRY_COMPARE(snackText(window()), QStringLiteral("Nota consegna aggiornata."));
            QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("noteDialog")));
            const auto sent = api().requestsTo("POST", path);
            // Tells a missing field from one sent empty: in the second pass noteCorriere must be
            // in the request with no text, since that is what clears the note.
            std::string note = "(none)";
            // back() is the latest request, the one made by this pass; the list still holds the
            // one from the pass before.
            for (const auto &[key, value] : sent.back().formFields())
                if (key == "noteCorriere") note = value;
            QCOMPARE(QString::fromStdString(note), typed.toUpper());
            QCOMPARE(chosen->noteCorriere, QString());
            // The notice goes before the next save, so the next one is its own.
            for (CustomSnackBar *s : window()->findChildren<CustomSnackBar *>()) delete s;
        }
        QCOMPARE(api().requestsTo("POST", path).size(), 2u);
    }

    // A double click opens one thing: a home tile or a card slides one screen in, whose second
    // click the screen below must not take while it is still in sight; "Visualizza DDT" asks
    // for one link and opens one page.
    void doubleClickOpensOnce_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("opens");
        QTest::newRow("home tile") << "tile" << "DeliveryList";
        QTest::newRow("card of the round") << "card" << "DetailDelivery";
    }
    void doubleClickOpensOnce() {
        QFETCH(QString, what);
        QFETCH(QString, opens);
        QWidget *first = nullptr;
        QPoint at;
        if (what == QLatin1String("tile")) {
            fx.storeSession(kDriver);
            win = &fx.openWindow();
            auto *home = win->show(new WarehouseHomeScreen(win->context()));
            first = home;
            at = inWindow(home->deliveriesTile());
        } else {
            scriptRound(twoCarriers());
            DeliveryList *list = openList();
            first = list;
            const QRect card = list->list()->visualRect(list->model()->index(0, 0));
            // The click is sent to the window, so the centre of the first card is turned from
            // viewport into window coordinates.
            at = list->list()->viewport()->mapTo(window(), card.center());
        }
        // The slide has to take time for this case, as the second click falls while the lower
        // screen is still in sight. It is turned on after the first screen is up, so only the
        // change under test is animated.
        win->nav()->setAnimationsEnabled(true);
        QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, at);
        // Checked with no waiting: the screen is opened while the double click is handled, and a
        // second one would make the depth 3.
        QCOMPARE(win->nav()->depth(), 2);
        QCOMPARE(win->topName(), opens);
        // The screen below is still on show while the new one slides over it; it is hidden once
        // the slide has ended.
        QVERIFY(first->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible(), 10000);
        QCOMPARE(win->nav()->depth(), 2);
        QCOMPARE(win->topName(), opens);
        // Anything the second click might have started has had its time by now, and the depth must
        // still be 2.
        fx.server().quiesce();
        QCOMPARE(win->nav()->depth(), 2);
    }

    void viewDocumentOnceForADoubleClick() {
        RecordingUrlOpener &opener = installUrlOpener(true);
        fx.storeSession(kDriver);
        DeliveryPtr chosen;
        for (const DeliveryPtr &d : serverRound())
            if (!d->nomeFileFirma.isEmpty()) chosen = d;
        QVERIFY(chosen);
        DetailDelivery *detail = openDetail(chosen);
        // The double click goes to a point of the window, so the button must first be scrolled
        // into the part that is shown.
        detail->scrollArea()->ensureWidgetVisible(detail->viewDocumentButton());
        QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, inWindow(detail->viewDocumentButton()));
        QTRY_COMPARE(opener.launched.size(), 1);
        fx.server().quiesce();
        // After the first launch the server and the posted events are given their turn, so a
        // second request or launch would be there to be counted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(api().requestsTo("GET", "/api/documenti").size(), 1u);
        QCOMPARE(opener.launched.size(), 1);
    }

    void route_data() {
        // The permission is kept as an int in the table and turned back into PermissionStatus when
        // the case sets up the fake.
        QTest::addColumn<int>("permission");  // a PermissionStatus
        QTest::addColumn<bool>("positioned");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("launched");  // "" : nothing handed over
        // The route runs from the fake position to the stop's own coordinates, each with six
        // decimals: 44.2225 becomes 44.222500 and 45.1 becomes 45.100000.
        QTest::newRow("position read") << int(PermissionStatus::Granted) << true << QString()
                                       << "https://maps.example/route?from=44.222500,12.040800&to=45.100000,12.040800";
        QTest::newRow("no position") << int(PermissionStatus::Granted) << false << QString() << QString();
        QTest::newRow("permission refused") << int(PermissionStatus::Denied) << true
                                            << "Location permissions are denied" << QString();
        QTest::newRow("permission refused for good")
            << int(PermissionStatus::PermanentlyDenied) << true
            << "Location permissions are permanently denied, we cannot request permissions." << QString();
    }
    void route() {
        QFETCH(int, permission);
        QFETCH(bool, positioned);
        QFETCH(QString, logged);
        QFETCH(QString, launched);
        Config c = config();
        // A template of the test's own, so the expected address depends on the placeholders being
        // filled in and not on the map service configured.
        c.routeUrlTemplate = QStringLiteral("https://maps.example/route?from={fromLat},{fromLon}&to={toLat},{toLon}");
        setConfig(c);
        FakeLocation &location = installFakeLocation();
        location.statuses[Permission::Location] = PermissionStatus(permission);
        // Left unset in the row "no position", where the permission is granted but no reading can
        // be had.
        if (positioned) location.position = GeoPosition{44.2225, 12.0408};
        RecordingUrlOpener &opener = installUrlOpener(true);
        DetailDelivery *detail = openDetail(deliveryFrom(stop(0, 7, "ZOLI DAVIDE", false)));
        LogCapture log;
        await(detail->navigate());
        if (launched.isEmpty()) {
            QVERIFY(opener.launched.isEmpty());
            // Whenever nothing is handed over the driver gets a notice, both for a refused
            // permission and for a missing position.
            QVERIFY(visibleSnackBar(window()));
        } else {
            QCOMPARE(opener.launched.size(), 1);
            QCOMPARE(opener.launched[0].toString(), launched);
        }
        if (!logged.isEmpty()) {
            QVERIFY2(LogCapture::lines().contains(logged), qPrintable(LogCapture::lines().join('\n')));
            // A refused permission ends the attempt before the position is asked for, so no
            // reading may have taken place.
            QCOMPARE(location.readings, 0);
        }
    }

    // --- the customer's signature ----------------------------------------------------------------

    SignatureDelivery *openSignature(DeliveryPtr delivery) {
        // It stands among the slots, but takes an argument and returns a value, so Qt Test does
        // not run it as a case. The screen is reached as a driver reaches it: detail, confirmation
        // dialog, "firma". A step that does not come gives null, which the callers check.
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *detail = win->show(new DetailDelivery(win->context(), delivery));
        click(detail->deliverButton());
        Overlay *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = visibleOverlay(window(), QStringLiteral("confirmDialog"))); }))
            return nullptr;
        click(dialog->findChild<QPushButton *>(QStringLiteral("firma")));
        if (!QTest::qWaitFor([&] { return win->topName() == QLatin1String("SignatureDelivery"); })) return nullptr;
        return static_cast<SignatureDelivery *>(win->top());
    }

    void signatureNeedsAStrokeAndAName_data() {
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<bool>("clearedAfter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        QTest::newRow("nothing") << false << false << "" << false;
        QTest::newRow("a name, no stroke") << false << false << "Mario Rossi" << false;
        QTest::newRow("a stroke, no name") << true << false << "" << false;
        QTest::newRow("cleared after signing") << true << true << "Mario Rossi" << false;
        // The name is not trimmed before the check: three blanks are enough to send, while an
        // empty field is not.
        QTest::newRow("blanks are a name") << true << false << "   " << true;
    }
    void signatureNeedsAStrokeAndAName() {
        QFETCH(bool, stroke);
        QFETCH(bool, clearedAfter);
        QFETCH(QString, name);
        QFETCH(bool, sent);
        fx.storeSession(kDriver);
        // The round is read with the session stored on the line above. openSignature stores it
        // once more and opens the window.
        SignatureDelivery *screen = openSignature(serverRound().last());
        QVERIFY(screen);
        if (stroke) {
            LogCapture log;
            drawStroke(screen->pad());
            QVERIFY(screen->isSigned());
            QVERIFY(LogCapture::lines().contains(QStringLiteral("Signature has been completed in Signature Pad")));
        }
        if (clearedAfter) {
            click(screen->clearButton());
            QVERIFY(!screen->isSigned());
            // Clearing must empty the picture as well as the flag, since the picture is what would
            // be uploaded.
            QVERIFY(!hasInk(screen->pad()->toImage()));
        }
        screen->nameField()->setText(name);
        click(screen->saveButton());
        if (!sent) {
            QTRY_COMPARE(alertText(window()), QStringLiteral("Firmare il Documento."));
            // The check comes before the first request: an incomplete signature must not even mark
            // the stop as done.
            QVERIFY(api().requestsTo("POST", "/api/aggiorna-status-consegna/").empty());
        } else {
            QTRY_TOP_IS(*win, "DeliveryList");
        }
    }

    void signatureUpload_data() {
        QTest::addColumn<int>("status");  // 0: the demo's own answer
        QTest::newRow("accepted") << 0;
        QTest::newRow("refused, then sent again") << 500;
    }
    void signatureUpload() {
        QFETCH(int, status);
        const std::string path = "/api/aggiorna-status-consegna/";
        fx.storeSession(kDriver);
        const DeliveryPtr stop = serverRound().last();
        QVERIFY(!stop->consegnato);
        SignatureDelivery *screen = openSignature(stop);
        QVERIFY(screen);
        drawStroke(screen->pad());
        screen->nameField()->setText(QStringLiteral("Mario Rossi"));
        // Noted while the pad still exists: after a successful save the screen is gone, and the
        // uploaded picture is compared with this size.
        const QSize padSize = screen->pad()->size();
        if (status) {
            api().script("POST", path, demoapi::Scripted{status, kJson, "false"});
            click(screen->saveButton());
            QTRY_COMPARE(alertText(window()), QStringLiteral("Errore durante l'invio.\nRiprovare"));
            QVERIFY(!visibleLoader(window()));
            // Nothing of the signature is lost: "ok" and "Salva" send both requests again.
            QVERIFY(screen->isSigned());
            QCOMPARE(screen->nameField()->text(), QStringLiteral("Mario Rossi"));
            QVERIFY(hasInk(screen->pad()->toImage()));
            // findChild without a name takes the first button it finds in the alert.
            click(visibleAlert(window())->findChild<QPushButton *>());
            QTRY_VERIFY(!visibleAlert(window()));
            // The refusal is lifted and the requests recorded so far are forgotten, so the count
            // of two below belongs to the second attempt alone.
            api().clearScripts();
            api().clearRequests();
        }
        click(screen->saveButton());
        QTRY_TOP_IS(*win, "DeliveryList");
        QCOMPARE(win->nav()->depth(), 1);

        // The stop marked as done first, then the signature with the signer's name.
        const auto sent = api().requestsTo("POST", path);
        QCOMPARE(sent.size(), 2u);
        // No parts means that the first request is a plain form, while the second is multipart
        // with the picture and three further fields.
        QVERIFY(sent[0].parts.empty());
        QCOMPARE(sent[1].parts.size(), 4u);
        const demoapi::RecordedPart *file = nullptr;
        for (const auto &part : sent[1].parts)
            if (part.name == "file") file = &part;
        QVERIFY(file);
        QCOMPARE(file->filename, std::string("firma.png"));
        QCOMPARE(file->contentType, std::string("image/png"));
        // The bytes are decoded as a PNG, so the declared type, the size and the ink are proved on
        // the picture the server received.
        const QImage png = QImage::fromData(QByteArray::fromStdString(file->content), "PNG");
        QCOMPARE(png.size(), padSize);
        QVERIFY(hasInk(png));
        // The picture was written in a folder of this process's own, not the shared one.
        QVERIFY(stop->fileFirma.has_value());
        QVERIFY(!QFileInfo(*stop->fileFirma).absolutePath().isEmpty());
        QVERIFY(QFileInfo(*stop->fileFirma).absolutePath() != QDir::tempPath());

        // The round is fetched anew, so both facts come from the server: the stop is delivered and
        // carries the signer's name. The ddt identifies it.
        bool delivered = false;
        for (const DeliveryPtr &d : serverRound())
            if (d->ddt == stop->ddt) delivered = d->consegnato && d->nomeCognomeFirma == QLatin1String("Mario Rossi");
        QVERIFY(delivered);
    }

    // --- work kept on this computer --------------------------------------------------------------

    // A signature in a dead spot: kept with its picture, the driver told so and on to the round;
    // the drawer counts it, the outbox screen lists it, and "Invia ora" sends it once the server
    // answers.
    void signatureKeptInADeadSpot() {
        // The outbox's own retries wait on this clock: only "Invia ora" sends here.
        testsupport::TestClock clock;
        clock.install();
        const std::string path = "/api/aggiorna-status-consegna/";
        fx.storeSession(kDriver);
        const QList<DeliveryPtr> round = serverRound();
        QVERIFY(!round.isEmpty());
        const DeliveryPtr stop = round.last();
        SignatureDelivery *screen = openSignature(stop);
        QVERIFY(screen);
        drawStroke(screen->pad());
        screen->nameField()->setText(QStringLiteral("Mario Rossi"));
        // The connection goes only after the signature is drawn and the name written, so the
        // screen has loaded normally and just the sending fails.
        goOffline();
        click(screen->saveButton());
        QTRY_TOP_IS(*win, "DeliveryList");
        QTRY_COMPARE(snackText(window()), kKeptForLaterText);
        QVERIFY(!visibleAlert(window()));

        auto *list = static_cast<DeliveryList *>(win->top());
        QPushButton *entry = list->drawer()->findChild<QPushButton *>(QStringLiteral("daInviare"));
        QVERIFY(entry);
        // Two entries for one signature: the confirmation of the stop and the signed picture are
        // separate requests and wait separately.
        QCOMPARE(entry->text(), QStringLiteral("Da inviare (2)"));
        QVERIFY(entry->accessibleName().contains(QStringLiteral("2")));
        // The title bar's menu button carries the count, for the eye and for a reader.
        auto *menu = list->findChild<QToolButton *>(QStringLiteral("menu"));
        QVERIFY(menu);
        QLabel *badge = nullptr;
        QTRY_VERIFY((badge = menu->findChild<QLabel *>(QStringLiteral("outboxBadge"))));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("2"));
        // The badge must lie within the button, otherwise its number would be cut off.
        QVERIFY(menu->rect().contains(badge->geometry()));
        QVERIFY(menu->accessibleName().endsWith(QStringLiteral(", 2 da inviare")));
        list->drawer()->openDrawer();
        click(entry);
        QTRY_TOP_IS(*win, "OutboxScreen");
        auto *outbox = static_cast<OutboxScreen *>(win->top());
        QCOMPARE(outbox->lines().size(), 2);
        const QString first = outbox->lines().at(0);
        const QString second = outbox->lines().at(1);
        // The confirmation is listed before the signature, the order in which the two have to
        // reach the server.
        QVERIFY2(first.startsWith(QStringLiteral("Conferma consegna · ") + stop->nomeDestinazione), qPrintable(first));
        QVERIFY2(second.startsWith(QStringLiteral("Firma cliente · ") + stop->nomeDestinazione), qPrintable(second));
        QVERIFY(first.endsWith(QStringLiteral("in attesa")));
        // The last line of an entry is day, month and year, two blanks, the time, and then its
        // state. The pattern is tied to the end of the text, so nothing may follow the state.
        const QRegularExpression made(QStringLiteral(R"(\n\d\d-\d\d-\d{4}  [0-2]\d:[0-5]\d · in attesa$)"));
        QVERIFY2(made.match(first).hasMatch(), qPrintable(first));
        QVERIFY(second.endsWith(QStringLiteral("in attesa")));
        QCOMPARE(unnamedControls(outbox), QStringList());

        setConfig(fx.suiteConfig());
        // The requests are forgotten before "Invia ora", so the two counted below were both sent
        // by that one press.
        api().clearRequests();
        click(outbox->sendNowButton());
        QTRY_VERIFY_WITH_TIMEOUT(outbox->findChild<QLabel *>(QStringLiteral("empty"))->isVisible(), 20000);
        QCOMPARE(outbox->lines().size(), 0);
        // The drawer belongs to the round screen below, and its count must follow even while the
        // outbox screen is on top.
        QTRY_COMPARE_WITH_TIMEOUT(entry->text(), QStringLiteral("Da inviare"), 20000);
        QVERIFY(badge->isHidden());
        fx.server().quiesce();
        const auto sent = api().requestsTo("POST", path);
        QCOMPARE(sent.size(), 2u);
        // The first request without parts is the confirmation, so the kept entries left in their
        // original order.
        QVERIFY(sent[0].parts.empty());
        bool signed_ = false;
        for (const DeliveryPtr &d : serverRound())
            if (d->ddt == stop->ddt) signed_ = d->consegnato && d->nomeCognomeFirma == QLatin1String("Mario Rossi");
        QVERIFY(signed_);
    }

    // "Elimina" asks first, the focus on keeping; only "Elimina" in the question loses the entry.
    // A refused entry shows why.
    void outboxScreenRemovesOnlyWhenConfirmed() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        const QList<DeliveryPtr> round = serverRound();
        QVERIFY(!round.isEmpty());
        const DeliveryPtr stop = round.first();
        // A 400 is an answer and not a lost connection, so the work ends as Refused and stays in
        // the list with the reason beside it.
        api().script("POST", "/api/aggiorna-info-consegna/", demoapi::Scripted{400, kJson, "false"});
        // noteWork takes its text from the stop, so the note is set before the work is made from
        // it.
        stop->noteCorriere = QStringLiteral("retro");
        const OutboxWork note = deliveryModel::noteWork(*stop);
        QCOMPARE(testsupport::await(win->context().outbox->submit(note)).outcome, Outbox::Outcome::Refused);
        auto *outbox = win->show(new OutboxScreen(win->context()));
        QCOMPARE(outbox->lines().size(), 1);
        QVERIFY2(outbox->lines().at(0).endsWith(QStringLiteral("rifiutato: rifiutato dal server (400)")),
                 qPrintable(outbox->lines().at(0)));
        // With no row chosen there is nothing to remove, so the button stays disabled until
        // choose(0).
        QVERIFY(!outbox->removeButton()->isEnabled());
        outbox->choose(0);
        QVERIFY(outbox->removeButton()->isEnabled());

        click(outbox->removeButton());
        Overlay *question = nullptr;
        QTRY_VERIFY((question = visibleOverlay(window(), QStringLiteral("RemoveOutboxEntryDialog"))));
        // Enter pressed out of habit then keeps the entry instead of losing it.
        QCOMPARE(QApplication::focusWidget(), question->findChild<QPushButton *>(QStringLiteral("keep")));
        click(question->findChild<QPushButton *>(QStringLiteral("keep")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("RemoveOutboxEntryDialog")));
        // A refused entry still counts as pending until it is sent or removed.
        QCOMPARE(win->context().outbox->pendingCount(), 1);

        click(outbox->removeButton());
        QTRY_VERIFY((question = visibleOverlay(window(), QStringLiteral("RemoveOutboxEntryDialog"))));
        click(question->findChild<QPushButton *>(QStringLiteral("act")));
        QTRY_COMPARE(win->context().outbox->pendingCount(), 0);
        QCOMPARE(outbox->lines().size(), 0);
    }

    // "Invia ora" sends a refused entry again once the person asks: the chosen one, or every entry
    // when none is chosen; Enter on the button and a double click act as a click does (each entry
    // goes once), and Enter or a double click on a row sends that row's entry.
    void outboxScreenSendsRefusedAgain_data() {
        QTest::addColumn<QString>("how");
        // The column decides how many entries go: -1 sends both, a row number sends that one.
        QTest::addColumn<int>("chosen");  // the row chosen first, -1 for none
        QTest::newRow("click, none chosen") << "click" << -1;
        QTest::newRow("click, one chosen") << "click" << 1;
        QTest::newRow("Enter on the button, none chosen") << "enter" << -1;
        QTest::newRow("Enter on the button, one chosen") << "enter" << 0;
        QTest::newRow("double click on the button") << "double" << -1;
        QTest::newRow("double click on a row") << "rowDouble" << 1;
        QTest::newRow("Enter on a row") << "rowEnter" << 1;
    }
    void outboxScreenSendsRefusedAgain() {
        QFETCH(QString, how);
        QFETCH(int, chosen);
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        const QList<DeliveryPtr> round = serverRound();
        QVERIFY(round.size() >= 2);
        const std::string notePath = "/api/aggiorna-info-consegna/";
        api().script("POST", notePath, demoapi::Scripted{400, kJson, "false"});
        Outbox &box = *win->context().outbox;
        // Both entries are refused beforehand, so neither would go again unless the person asks.
        for (int i = 0; i < 2; ++i) {
            round.at(i)->noteCorriere = QStringLiteral("retro %1").arg(i);
            QCOMPARE(testsupport::await(box.submit(deliveryModel::noteWork(*round.at(i)))).outcome,
                     Outbox::Outcome::Refused);
        }
        auto *outbox = win->show(new OutboxScreen(win->context()));
        QCOMPARE(outbox->lines().size(), 2);
        // The route mended.
        api().clearScripts();
        api().clearRequests();
        // The row expected to be sent: the chosen one, or row 1 for a gesture on a row when none
        // is chosen. With -1 every entry goes.
        const int row = chosen >= 0 ? chosen : (how.startsWith(QLatin1String("row")) ? 1 : -1);
        const QModelIndex index = row >= 0 ? outbox->list()->model()->index(row, 0) : QModelIndex();
        // With two entries the other row is 1 - row: 1 for 0 and 0 for 1. Its line is read before
        // the gesture, because sending removes a row and shifts the rest.
        const QString keptLine = row >= 0 ? outbox->lines().at(1 - row) : QString();
        if (chosen >= 0) outbox->choose(chosen);
        if (how == QLatin1String("click")) {
            click(outbox->sendNowButton());
        } else if (how == QLatin1String("enter")) {
            outbox->sendNowButton()->setFocus();
            QTest::keyClick(outbox->sendNowButton(), Qt::Key_Return);
        } else if (how == QLatin1String("double")) {
            // Both clicks land on the button while the first may still be sending; the count of
            // requests below shows whether the second sent anything again.
            QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, inWindow(outbox->sendNowButton()));
        } else if (how == QLatin1String("rowDouble")) {
            const QPoint at = outbox->list()->viewport()->mapTo(window(), outbox->list()->visualRect(index).center());
            QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {}, at);
        } else {
            outbox->list()->setFocus();
            outbox->list()->setCurrentIndex(index);
            QTest::keyClick(outbox->list(), Qt::Key_Return);
        }
        // Of two pending entries, 1 is left after sending a single row and 0 after sending all.
        const int expected = row >= 0 ? 1 : 2;
        QTRY_COMPARE_WITH_TIMEOUT(box.pendingCount(), 2 - expected, 20000);
        fx.server().quiesce();
        // The requests are counted only when the outbox has stopped, so an entry sent twice could
        // not be missed.
        QTRY_VERIFY(!box.sending());
        QCOMPARE(api().requestsTo("POST", notePath).size(), size_t(expected));
        if (row >= 0) {
            // The other one stays as it was: refused, not sent.
            QCOMPARE(outbox->lines(), QStringList{keptLine});
            // Exactly one entry is left in this branch, so the first is the one that was not asked
            // for.
            QCOMPARE(box.entries().first().state, OutboxEntry::State::Refused);
        } else {
            QCOMPARE(outbox->lines().size(), 0);
        }
    }

    // Without a connection the round still opens: the one read last, with the time it was read,
    // and a stop confirmed meanwhile shows delivered, "in attesa di invio", until the server has it.
    void roundReadWithoutAConnection() {
        testsupport::TestClock clock;
        clock.install();
        // This first reading with the server at hand is what the later one without a connection
        // falls back on.
        DeliveryList *list = openList();
        QVERIFY(list->keptBanner()->isHidden());
        const int shown = list->model()->rowCount();
        QVERIFY(shown > 1);
        const DeliveryPtr first = list->model()->deliveryAt(0);
        const QString destination = first->nomeDestinazione;
        QVERIFY(!first->consegnato);
        const int doneBefore = list->counters().done;

        goOffline();
        const OutboxWork status = deliveryModel::statusWork(*first);
        // Queued and not Refused: the server could not be reached, so the work is kept to be sent
        // later.
        QCOMPARE(testsupport::await(win->context().outbox->submit(status)).outcome, Outbox::Outcome::Queued);
        QVERIFY(reloadAfter(list, [&] { list->redraw(); }));
        QVERIFY(list->keptBanner()->isVisible());
        const QRegularExpression when(QStringLiteral(
            R"(^Senza connessione: consegne lette il \d\d-\d\d-\d{4} alle [0-2]\d:[0-5]\d\.$)"));
        QVERIFY2(when.match(list->keptBanner()->text()).hasMatch(), qPrintable(list->keptBanner()->text()));
        // The kept round was read before the confirmation, so the extra delivered stop can only
        // come from the work waiting in the outbox.
        QCOMPARE(list->counters().done, doneBefore + 1);
        DeliveryPtr kept;
        // Looked for in the whole round and by name: the reload has replaced the stops, and the
        // default filter no longer lists this one.
        for (const DeliveryPtr &d : list->model()->round())
            if (d->nomeDestinazione == destination) kept = d;
        QVERIFY(kept);
        QVERIFY(kept->consegnato);
        QVERIFY(kept->waitingToSend);
        // The card says so, to the eye and to a reader; its taller card still paints inside its cell.
        QCOMPARE(list->model()->rowCount(), shown - 1);  // "In consegna" no longer lists it
        // Set on the model directly and not through the dialog, which would ask the server again.
        // The stops stay the same objects, so the row can be found by comparing pointers.
        list->model()->setFilter(deliveryList::kVisualizzaTutto, {});
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->deliveryAt(r) == kept) row = r;
        QVERIFY(row >= 0);
        const QModelIndex card = list->model()->index(row, 0);
        QVERIFY(card.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", in attesa di invio")));
        list->list()->scrollTo(card);
        const QString outside = paintedOutsideCell(list->list(), card);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));

        // The server answers again: the confirmation goes, the stop stays delivered, unmarked.
        setConfig(fx.suiteConfig());
        win->context().outbox->sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(win->context().outbox->pendingCount(), 0, 20000);
        // The mark goes from the stop already on the screen as soon as the work is sent, before
        // the round is read again.
        QTRY_VERIFY_WITH_TIMEOUT(!kept->waitingToSend, 20000);
        QVERIFY(kept->consegnato);
        QVERIFY(reloadAfter(list, [&] { list->redraw(); }));
        QVERIFY(list->keptBanner()->isHidden());
        // Still one more than at the start: the server now has the delivery, and the stop is not
        // counted twice.
        QCOMPARE(list->counters().done, doneBefore + 1);
    }

    // An answer far larger than any round (one stop with a street of nine million characters)
    // is shown, bounded, but does not become the copy kept for a dead spot: the last round read
    // stays, with its own time.
    void anOversizedRoundIsNotTheKeptOne() {
        DeliveryList *list = openList();
        const int shown = list->model()->rowCount();
        QVERIFY(shown > 1);
        nlohmann::json huge = fx.server().answerTo("autista@fieldora.demo", QStringLiteral("api/elenco-consegne"));
        // A real stop of the demo's round, the fifth, with one field blown up; at() throws if the
        // round were shorter. It is marked as open so that the default filter shows it.
        nlohmann::json stop = huge.at(4);
        stop["consegnato"] = false;
        stop["indirizzo"] = std::string(9 * 1024 * 1024, 'V');
        api().script("GET", "/api/elenco-consegne",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = nlohmann::json::array({stop}).dump()});
        QVERIFY(reloadAfter(list, [&] { list->redraw(); }));
        QCOMPARE(list->model()->rowCount(), 1);
        // The street is cut when it is read: of more than nine million characters fewer than
        // 20,000 reach the model.
        QVERIFY(list->model()->deliveryAt(0)->indirizzo.size() < 20000);

        api().clearScripts();
        goOffline();
        QVERIFY(reloadAfter(list, [&] { list->redraw(); }));
        QVERIFY(list->keptBanner()->isVisible());
        // The count of the first round and not 1: the copy read back is the one made before the
        // oversized answer.
        QCOMPARE(list->model()->rowCount(), shown);
    }

    // Signing out with work waiting asks, saying how much waits; the work stays for its account,
    // unseen by the next.
    void signOutWithWorkWaitingAsks_data() {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("message");
        // The two rows hold the singular and the plural of the same sentence, where the noun, the
        // verbs and the number all change.
        QTest::newRow("one") << 1 << "1 invio è ancora su questo computer: partirà solo quando accederai di nuovo.";
        QTest::newRow("two") << 2 << "2 invii sono ancora su questo computer: partiranno solo quando accederai di nuovo.";
    }
    void signOutWithWorkWaitingAsks() {
        QFETCH(int, waiting);
        QFETCH(QString, message);
        testsupport::TestClock clock;
        clock.install();
        DeliveryList *list = openList();
        goOffline();
        for (int i = 0; i < waiting; ++i) {
            const OutboxWork status = deliveryModel::statusWork(*list->model()->deliveryAt(i));
            QCOMPARE(testsupport::await(win->context().outbox->submit(status)).outcome, Outbox::Outcome::Queued);
        }
        // The server can be reached again before signing out, so the entries are still there
        // because of the pause between attempts and not for lack of a connection.
        setConfig(fx.suiteConfig());
        Outbox &box = *win->context().outbox;
        // Kept waiting: the pause after the failure holds while the case looks.
        QVERIFY(!box.sending());

        list->drawer()->openDrawer();
        click(list->drawer()->entry(QStringLiteral("Logout")));
        Overlay *question = nullptr;
        QTRY_VERIFY((question = visibleOverlay(window(), QStringLiteral("SignOutWithWorkDialog"))));
        QCOMPARE(messageOf(question), message);
        click(question->findChild<QPushButton *>(QStringLiteral("keep")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("SignOutWithWorkDialog")));
        // Keeping leaves everything as it was, with the round still on top and the session still
        // open.
        QCOMPARE(win->topName(), QStringLiteral("DeliveryList"));

        list->drawer()->openDrawer();
        click(list->drawer()->entry(QStringLiteral("Logout")));
        QTRY_VERIFY((question = visibleOverlay(window(), QStringLiteral("SignOutWithWorkDialog"))));
        click(question->findChild<QPushButton *>(QStringLiteral("act")));
        QTRY_TOP_IS(*win, "LoginScreenWindows");
        // After signing out the outbox belongs to nobody and lists nothing, yet asked for the
        // driver's address it still counts the waiting work. The reference taken earlier is used
        // here, so the outbox has to outlive the signed-in screens.
        QCOMPARE(box.account(), QString());
        QVERIFY(box.entries().isEmpty());
        QCOMPARE(box.waitingCount(kDriver), waiting);
    }

    void signatureSurvivesADroppedConnection() {
        fx.storeSession(kDriver);
        SignatureDelivery *screen = openSignature(serverRound().last());
        QVERIFY(screen);
        drawStroke(screen->pad());
        screen->nameField()->setText(QStringLiteral("Mario Rossi"));
        // The picture is kept from before the loss, so the last check compares every pixel of the
        // signature and not merely that some ink is left.
        const QImage before = screen->pad()->toImage();
        // Uses the connectivity switch and not goOffline(): what is tested is the monitor that
        // swaps the screen's content, and no request is made. The change shows at once, so the
        // checks do not retry.
        connectivity().setOnline(false);
        QVERIFY(!screen->monitor()->showsContent());
        QVERIFY(!screen->saveButton()->isVisible());
        connectivity().setOnline(true);
        QVERIFY(screen->monitor()->showsContent());
        QVERIFY(screen->isSigned());
        QCOMPARE(screen->nameField()->text(), QStringLiteral("Mario Rossi"));
        QCOMPARE(screen->pad()->toImage(), before);
    }

    void navigationOptions_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("sales");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("both") << "0543 21000" << "348 220 9185"
                              << QStringList({"cellNumberCustomer", "cellNumberSales"});
        QTest::newRow("no agent") << "0543 21000" << "" << QStringList({"cellNumberCustomer"});
        QTest::newRow("none") << "" << "" << QStringList();
    }
    void navigationOptions() {
        QFETCH(QString, customer);
        QFETCH(QString, sales);
        QFETCH(QStringList, keys);
        // A plain function of the two numbers, so no window or session is needed. An empty number
        // leaves its key out of the extras instead of adding an empty value.
        const NavigationOptions o = routeHandOff::optionsFor(customer, sales);
        QCOMPARE(o.extras.keys(), keys);
        QCOMPARE(o.language, QStringLiteral("it"));
        QVERIFY(o.driving && !o.traffic && o.metricUnits && o.voiceInstructions && !o.simulateRoute &&
                o.uTurnsAtWaypoints && !o.refreshRoute);
    }
};

// Makes the main function that runs the class. Because the class with Q_OBJECT is defined in a
// .cpp file, the output of moc is included right after it; the slots are found through that
// meta-object.
QTEST_MAIN(TestWarehouse)
#include "tst_warehouse.moc"
