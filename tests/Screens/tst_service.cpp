// The technician's screens against the demo API: the service home and its drawer, the open calls
// with their filter, cards and map, one call's report with its status, selections, photos and
// "Procedi", and the customer's signature that closes it.
#include "GlobalWidgets/Riga.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/multiSelect.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/tickDialog.h"
#include "Platform/mapView.h"
#include "Platform/signaturePad.h"
#include "Screens/5_Service/DetailService.h"
#include "Screens/5_Service/MapsService.h"
#include "Screens/5_Service/ScanService.h"
#include "Screens/5_Service/ServiceHomeScreen.h"
#include "Screens/5_Service/ServiceNavDrawer.h"
#include "Screens/5_Service/ServiceOpenList.h"
#include "Screens/5_Service/SignatureService.h"
#include "GlobalWidgets/formFields.h"
#include "constants.h"
#include "main.h"
#include "paintedtext.h"
#include "screenfixture.h"
#include "servicetesting.h"
#include "testclock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace screentesting;
using namespace servicetesting;
using testsupport::await;

namespace {

// The account stored by default before a window opens. openList() takes another address only in
// drawerHomeFollowsTheRole(), where the role decides which home page is expected.
const QString kTechnician = QStringLiteral("tecnico@fieldora.demo");
// These paths serve both to script an answer and to find the requests that arrived. Several cases
// compare them with == against a recorded request's path, so they have to match to the character:
// this one has no final slash, while the other four end in one.
const std::string kOpenPath = "/service/elenco-chiamate-aperte";
// Inserts and updates of a report share this path and differ only by method: POST makes a new
// report, PUT changes one already made. The cases that forbid a second insert therefore count the
// two methods separately.
const std::string kSavePath = "/service/salva-service/";
const std::string kStatusPath = "/service/aggiorna-status/";
const std::string kPhotosPath = "/service/allegati-service/";
const std::string kSignaturePath = "/service/firma-service/";
// Walks the model's rows, which are the calls the filter lets through, and not calls(), which also
// holds the hidden ones. The result keeps the row order, so comparing it checks the order of the
// cards together with the filtering.
QStringList shownStatuses(const ServiceOpenList *list) {
    QStringList statuses;
    for (int row = 0; row < list->model()->rowCount(); ++row) statuses << list->model()->callAt(row)->status;
    return statuses;
}

// Returns null while no such dialog is in sight, so it can be polled inside QTRY_VERIFY. Once the
// dialog is there, its pending layout requests are delivered at once: the ticks and buttons then
// have their final places before a case clicks on them.
TickDialog *visibleTickDialog(const QWidget *window) {
    auto *dialog = visibleOverlay<TickDialog>(window, "TickDialog");
    if (dialog) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return dialog;
}

// A stroke across the pad with the mouse, as a customer signs.
void drawStroke(SignaturePad *pad) {
    // The stroke starts at a quarter of the width and ends at three quarters, so it stays inside a
    // pad of any usual size. On a pad 400 wide it starts at x 100, the ten moves go from 120 to
    // 300 in steps of 20, and the button is released at 300. The remainder of i by 3 makes the
    // line wobble by 0 to 20 pixels.
    const QPoint from(pad->width() / 4, pad->height() / 2);
    QTest::mousePress(pad, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(pad, from + QPoint(i * pad->width() / 20, (i % 3) * 10));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, from + QPoint(pad->width() / 2, 0));
}

}  // namespace

// Runs the technician's screens in a real window against the demo API. A case scripts the answers
// it needs, opens a screen through openList(), openDetail() or by hand, drives its widgets as a
// user would, and then checks both what is shown and which requests the server recorded. Scripts
// and short time-outs are set before the action that meets them. Cases that lose an answer put the
// usual answers and configuration back before they let the outbox send again, and quiesce the
// server before counting.
class TestService : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // The window opened last, handed out by the fixture by reference and never deleted here.
    // openList() and openDetail() each replace it, so a reference taken from win->context(), such
    // as the outbox, belongs to the earlier window and has to be taken again after them.
    AppWindow *win = nullptr;
    // One folder for the whole suite, removed together with the test object. The cases share it,
    // so a name used twice, such as quadro.jpg, is simply written over.
    QTemporaryDir photos;

    demoapi::DemoApi &api() { return fx.api(); }
    // Valid only after a case has opened a window, since win is null at the start of each case.
    QWidget *window() { return win->window(); }

    // The scripted answer serves every later read of the open calls until clearScripts(), not just
    // the next one: filterDialog() reads the list twice from a single call of this helper.
    void scriptList(const nlohmann::json &calls, int status = 200) {
        api().script("GET", kOpenPath, demoapi::Scripted{status, kJson, calls.dump()});
    }

    // The open list of the technician, once its first answer has arrived.
    ServiceOpenList *openList(const QString &email = kTechnician) {
        // The session comes first, so that the window and the screen's first request already find
        // the user they act for.
        fx.storeSession(email);
        win = &fx.openWindow();
        auto *list = new ServiceOpenList(win->context());
        // The spy is attached before the screen is shown, because showing it starts the first read
        // and an answer that came before the spy would never be counted.
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        win->show(list);
        // The QVERIFY and QTRY macros leave with a bare return, which a function returning a
        // pointer can't use. A time-out therefore only warns, and the case goes on to fail at its
        // own first check, with this warning above it in the log.
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("the calls never arrived");
        return list;
    }

    // A call's detail on its own, as the list opens it, once its three selection lists arrived.
    DetailService *openDetail(ServiceCsPtr call) {
        // Each call opens a new window around a new form, even within one case. The restart cases
        // use this to stand for a new run, and aSavedReportIsUpdatedNeverInsertedAgain() to open
        // the same call a second time.
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        auto *detail = new DetailService(win->context(), std::move(call));
        QSignalSpy selections(detail, &DetailService::selectionsLoaded);
        win->show(detail);
        // The choices of the selection fields come from the server, so a case that chose from a
        // menu before the three lists arrived could find it empty. The signal is counted with "at
        // least", so a further one doesn't spoil the wait.
        if (!QTest::qWaitFor([&] { return selections.count() >= 3; }, 10000)) qWarning("the selections never arrived");
        return detail;
    }

    // What the outbox still holds, for a failure's message.
    static QString outboxState(const Outbox &box) {
        // Gives one piece for each entry, for example "chiamata.foto state 2 attempts 1: reason",
        // with the state as the plain number of its enum value. An empty outbox gives an empty
        // string.
        QStringList out;
        for (const OutboxEntry &e : box.entries())
            out << QStringLiteral("%1 state %2 attempts %3: %4").arg(e.kind).arg(int(e.state)).arg(e.attempts).arg(e.reason);
        return out.join(QStringLiteral("; "));
    }

    // The report filled so far as "Procedi" accepts it.
    void fillReport(DetailService *detail, const QString &minutes = QStringLiteral("45")) {
        // One chosen task and whole minutes are the least the form accepts:
        // proceedRefusesAnIncompleteForm() shows that it refuses either without the other. Cases
        // that look for the report later expect exactly these values, "Lavastoviglie" and 45.
        choose(detail->kitchenField(), QStringLiteral("Lavastoviglie"));
        detail->minutesField()->setText(minutes);
    }

    // Writes a real, small JPEG, since a path without a file behind it stops the whole sending, as
    // missingPhotosStopEverything() shows. The path is returned even when writing failed, with
    // only a warning to tell of it.
    QString photo(const QString &name) {
        const QString path = photos.filePath(name);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(path, "JPEG")) qWarning("photo not written");
        return path;
    }

    // An open call as the server holds it (the technician's session stored first).
    // "Procedi" on a filled report whose insert the server stores and never answers: the client
    // gives up after a short time-out, keeps the report for later and moves to the signature; then
    // the server answers as usual again. A case checks QTest::currentTestFailed() after it.
    void proceedWithTheInsertsAnswerLost() {
        // The short time-out has to be in force before the report is sent, otherwise the case
        // would sit through the suite's usual one. 400 ms is enough for the demo server on the
        // same machine to answer the form's other requests.
        Config c = config();
        c.requestTimeoutMs = 400;
        setConfig(c);
        // The two flags together make the doubtful case: "applied" lets the server store the
        // report, while "stall" keeps its answer back. The client can't tell this from a report
        // that never arrived.
        demoapi::Scripted lost{201, kJson, "{}"};
        lost.stall = true;
        lost.applied = true;
        api().script("POST", kSavePath, lost);
        DetailService *detail = openDetail(serverCall());
        fillReport(detail);
        click(detail->proceedButton());
        // When this check fails it returns from the helper only and not from the case that called
        // it, which is why callers have to ask QTest::currentTestFailed() before they go on.
        QTRY_TOP_IS(*win, "SignatureService");
        // The order matters. The scripts go first, so that no new request meets the stalled
        // answer; then the held answer is let go and the normal time-out comes back. Quiescing
        // last makes sure the server has finished with the old request before a case counts
        // requests or sends again.
        api().clearScripts();
        api().releaseStalls();
        setConfig(fx.suiteConfig());
        fx.server().quiesce();
    }

    // Reads the open calls over the network, so each use adds a GET on kOpenPath to the recorded
    // requests; cases that count reads take their starting number afterwards. If the server has no
    // open call, a made-up one stands in.
    ServiceCsPtr serverCall(const QString &status = QString()) {
        fx.storeSession(kTechnician);
        const QList<ServiceCsPtr> calls = await(serivceModel::fetchOpenServices());
        if (calls.isEmpty()) return callFrom(openCall(0, "A"));
        // Changes only the object in memory. The server keeps its own status for the call, so a
        // case can start from "C" or "E" without any such call being in the demo data.
        if (!status.isEmpty()) calls.first()->status = status;
        return calls.first();
    }

private slots:
    // Qt Test runs this once before all cases, while init() and cleanup() surround every data row.
    // A failure here skips the whole suite, which is right for a missing photo folder, since many
    // cases write into it.
    void initTestCase() {
        QVERIFY(photos.isValid());
        fx.startSuite();
    }
    void init() { fx.startCase(); }
    // Runs after a failed case too. A case that stopped while offline would otherwise leave the
    // application-wide connectivity off for the next one, so it is switched on again first.
    // Clearing win last keeps a later case from using the closed case's window by mistake.
    void cleanup() {
        connectivity().setOnline(true);
        fx.endCase();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    // --- names for assistive technology ---------------------------------------------------------

    // Every control of the technician's screens, content loaded, has a name a screen reader can
    // say.
    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("home") << "ServiceHomeScreen";
        QTest::newRow("open calls") << "ServiceOpenList";
        // "drawer" is not a screen's name: it asks for the open list with its drawer pulled out,
        // so that the drawer's entries are among the controls examined.
        QTest::newRow("open calls drawer") << "drawer";
        QTest::newRow("call detail") << "DetailService";
        QTest::newRow("calls map") << "MapsService";
    }
    void everyControlIsNamed() {
        QFETCH(QString, screen);
        if (screen == "ServiceHomeScreen") {
            fx.storeSession(kTechnician);
            win = &fx.openWindow();
            win->show(new ServiceHomeScreen(win->context()));
        } else if (screen == "DetailService") {
            openDetail(serverCall());
        } else {
            // This branch serves the list, its drawer and the map. The fake position is installed
            // before the list opens because the map button asks for it, and without a position the
            // map would not open, as mapOfTheOpenCalls() shows.
            FakeLocation &location = installFakeLocation();
            location.grantAll();
            location.position = GeoPosition{44.2225, 12.0408};
            ServiceOpenList *list = openList();
            if (screen == "drawer") list->drawer()->openDrawer();
            if (screen == "MapsService") {
                click(list->mapButton());
                QTRY_TOP_IS(*win, screen);
            }
        }
        // Late answers can still add controls. Waiting for the server and then handling the
        // pending events puts them into the window before it is searched, so a nameless control
        // can't slip through by arriving after the check.
        fx.server().quiesce();
        QCoreApplication::processEvents();
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
    }

    // --- home and drawer ------------------------------------------------------------------------

    // Enter on a focused icon button presses it, as Space does: the menu opens the drawer, the
    // back arrow goes back.
    void enterPressesTheFocusedIconButton_data() {
        // Both rows end on the home screen for different reasons: the menu button has to stay
        // there and only open the drawer, while the back arrow has to return there from a call's
        // detail.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("top");
        QTest::newRow("menu") << "menu" << "ServiceHomeScreen";
        QTest::newRow("back") << "back" << "ServiceHomeScreen";
    }
    void enterPressesTheFocusedIconButton() {
        QFETCH(QString, button);
        QFETCH(QString, top);
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        auto *home = new ServiceHomeScreen(win->context());
        win->show(home);
        QWidget *screen = home;
        // The detail is opened on top of the home already shown, so that going back has somewhere
        // to lead.
        if (button == QLatin1String("back")) {
            screen = new DetailService(win->context(), serverCall());
            win->nav()->open(screen);
            QTRY_TOP_IS(*win, "DetailService");
        }
        auto *pressed = screen->findChild<QToolButton *>(button);
        QVERIFY(pressed);
        // Qt reports a focus widget only while one of the application's windows is active. Without
        // this wait the focus check below could fail on a desktop that activates windows slowly.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        pressed->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), pressed);
        // The key goes to whatever holds the focus and not straight to the button, so the case
        // also fails if the focus was passed on to another widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (button == QLatin1String("menu")) QTRY_VERIFY(home->drawer()->isOpen());
        QTRY_TOP_IS(*win, top);
    }

    // The tiles take the designed side where three fit in the window with room round them, and
    // shrink with a narrower window rather than run into each other or off its edge.
    void homeTilesFollowTheWindow_data() {
        // The sides fit the widths as follows. Three tiles of 230 take 690, which leaves 110 of
        // 800 for the gaps but doesn't fit in 640 at all. There the tiles shrink to 186, which
        // take 558 and leave 82. At 600 the small ones take 450 and leave 150.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::newRow("1200, designed") << 1200 << 230;
        QTest::newRow("800, designed") << 800 << 230;
        QTest::newRow("640, large tiles shrunk to fit") << 640 << 186;
        QTest::newRow("600, small tiles") << 600 << 150;
    }
    void homeTilesFollowTheWindow() {
        QFETCH(int, width);
        QFETCH(int, side);
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        auto *home = win->show(new ServiceHomeScreen(win->context()));
        // A fixed size keeps the layout's own minimum and the desktop from changing the width
        // under test. The tiles follow when the resize is handled, hence the repeated comparison
        // on the next line.
        window()->setFixedSize(width, 800);
        QTRY_COMPARE(home->openTile()->size(), QSize(side, side));
        // Starts as a null rectangle, which intersects nothing, so the first tile passes. Each
        // later tile is compared with the one just before it, which is enough for tiles laid out
        // in a row.
        QRect previous;
        for (QPushButton *tile : {home->openTile(), home->closedTile(), home->scanTile()}) {
            QCOMPARE(tile->size(), QSize(side, side));
            QVERIFY(home->rect().contains(tile->geometry()));
            QVERIFY(!tile->geometry().intersects(previous));
            previous = tile->geometry();
        }
        click(home->openTile());
        QTRY_TOP_IS(*win, "ServiceOpenList");
    }

    void drawerHomeFollowsTheRole_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("home");
        QTest::newRow("technician") << kTechnician << "ServiceHomeScreen";
        QTest::newRow("administrator") << kAdminEmail << "AdminHomeScreen";
    }
    void drawerHomeFollowsTheRole() {
        QFETCH(QString, email);
        QFETCH(QString, home);
        ServiceOpenList *list = openList(email);
        QSignalSpy userLoaded(list->serviceDrawer(), &AreaNavDrawer::userLoaded);
        // The user may have been loaded before the spy was attached, in which case the signal
        // never comes again. Either sign will do: an address already present or a signal counted
        // since.
        QTRY_VERIFY(!list->serviceDrawer()->user().email.isEmpty() || userLoaded.count() > 0);
        list->serviceDrawer()->openDrawer();
        QPushButton *entry = nullptr;
        // Looks for the entry by the word the user reads, so the case also fails if the entry is
        // there under another text.
        for (QPushButton *b : list->serviceDrawer()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Home")) entry = b;
        QVERIFY(entry);
        click(entry);
        QTRY_TOP_IS(*win, home);
        // Going home has to replace the pages opened so far. A depth of 2 would mean that the home
        // was laid over the list and that "back" would lead into it again.
        QCOMPARE(win->nav()->depth(), 1);
    }

    // --- open list --------------------------------------------------------------------------------

    void filterDialog_data() {
        // The answer holds the statuses A, E, C and A. A call in progress counts as neither open
        // nor closed, so "E" shows only when both boxes are ticked, and "open only" leaves the two
        // "A" calls.
        QTest::addColumn<bool>("aperte");
        QTest::addColumn<bool>("chiuse");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("both") << true << true << serviceOpenList::kVisualizzaTutto << QStringList{"A", "E", "C", "A"};
        QTest::newRow("open only") << true << false << serviceOpenList::kAperte << QStringList{"A", "A"};
        QTest::newRow("closed only") << false << true << serviceOpenList::kChiuse << QStringList{"C"};
    }
    void filterDialog() {
        QFETCH(bool, aperte);
        QFETCH(bool, chiuse);
        QFETCH(QString, filtro);
        QFETCH(QStringList, statuses);
        scriptList(nlohmann::json::array({openCall(0, "A"), openCall(1, "E"), openCall(2, "C"), openCall(3, "A")}));
        ServiceOpenList *list = openList();
        // Before the first choice no filter is set and all four calls show, with the filter icon
        // in the colour that also stands for "everything" after a choice.
        QCOMPARE(list->filtro(), QString());
        QCOMPARE(shownStatuses(list), (QStringList{"A", "E", "C", "A"}));
        QCOMPARE(list->filterColour(), QColor(Qt::white));

        click(list->filterButton());
        TickDialog *dialog = nullptr;
        // The assignment inside the check is meant: the expression is tried again until a dialog
        // is found, and the pointer found last is the one used below. The second pair of
        // parentheses keeps the compiler from warning about it.
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        auto *aperteBox = dialog->findChild<QCheckBox *>(QStringLiteral("aperte"));
        auto *chiuseBox = dialog->findChild<QCheckBox *>(QStringLiteral("chiuse"));
        // Both unticked: "chiudi" leaves the dialog open.
        click(aperteBox);
        // The dialog opens with both boxes ticked, so these two clicks clear them. Closing is then
        // refused, because a filter that allows nothing would leave an empty list with no hint
        // why.
        click(chiuseBox);
        click(dialog->closeButton());
        QVERIFY(visibleTickDialog(window()));
        // The refused close left both boxes empty, so here a click sets a tick. Only the boxes
        // named by the row end up ticked.
        if (aperte) click(aperteBox);
        if (chiuse) click(chiuseBox);
        // The read that filled the list when it opened is already among the requests, so the case
        // compares with this count and not with 1.
        const int before = int(api().requestsTo("GET", kOpenPath).size());
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        click(dialog->closeButton());
        QTRY_VERIFY(!visibleTickDialog(window()));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(list->filtro(), filtro);
        QCOMPARE(shownStatuses(list), statuses);
        // Each choice reads the list again.
        QCOMPARE(int(api().requestsTo("GET", kOpenPath).size()), before + 1);
        // The icon is white when nothing is filtered away and red while one of the two groups is
        // hidden, which tells the user that the list is not the whole of it.
        QCOMPARE(list->filterColour(), aperte && chiuse ? QColor(Qt::white) : redLogo);
    }

    // Two kinds of failure read differently: a refusal by the server is shown like an empty list,
    // while a 200 whose body can't be read is shown as "errore".
    void listStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refusal") << 500 << "boom" << "message" << "Non sono presenti assistenze";
        QTest::newRow("not json") << 200 << "<html>" << "message" << "errore";
        nlohmann::json numeric = openCall(0, "A");
        // The coordinates are expected as text. A single number in their place makes the whole
        // answer unreadable, so not even the other fields of the call are shown.
        numeric["latitudine"] = 44.2;
        QTest::newRow("coordinates as a number")
            << 200 << QString::fromStdString(nlohmann::json::array({numeric}).dump()) << "message" << "errore";
        QTest::newRow("empty list") << 200 << "[]" << "message" << "Non sono presenti assistenze";
        // The empty body is only a marker, never sent as an answer. listStates() takes it as the
        // sign to script two calls in progress and to filter them both away.
        QTest::newRow("every call filtered out") << 200 << "" << "list" << "";
    }
    void listStates() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, state);
        QFETCH(QString, message);
        if (body.isEmpty()) {
            // Only calls in progress, under the "aperte" filter.
            scriptList(nlohmann::json::array({openCall(0, "E"), openCall(1, "E")}));
        } else {
            api().script("GET", kOpenPath, demoapi::Scripted{status, kJson, body.toStdString()});
        }
        ServiceOpenList *list = openList();
        if (body.isEmpty()) {
            click(list->filterButton());
            TickDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleTickDialog(window())));
            // Both boxes start ticked, so this one click leaves "aperte" alone, and neither "E"
            // call passes it.
            click(dialog->findChild<QCheckBox *>(QStringLiteral("chiuse")));
            QSignalSpy loaded(list, &ServiceOpenList::loaded);
            click(dialog->closeButton());
            QTRY_COMPARE(loaded.count(), 1);
            QCOMPARE(list->model()->rowCount(), 0);
            // Filtering hides rows but drops no call. Because two calls are still held, the body
            // stays on the list, with no cards, and doesn't claim that there are no calls.
            QCOMPARE(list->model()->calls().size(), 2);
        }
        QCOMPARE(list->bodyState(), state);
        if (state == QLatin1String("message")) QCOMPARE(list->messageLabel()->text(), message);
        // The technician's lists write "errore" in bold.
        if (message == QLatin1String("errore")) QCOMPARE(list->messageLabel()->font().weight(), QFont::Bold);
        // "aggiorna" asks again and shows the new answer.
        api().clearScripts();
        // With the scripts gone the demo server answers with its own calls. The new spy leaves out
        // the loads already counted, so one signal here is the answer to "aggiorna".
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        click(list->refreshButton());
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(list->bodyState(), body.isEmpty() ? QStringLiteral("list") : QStringLiteral("list"));
        // The calls held are counted, not the rows, so the result doesn't depend on the filter
        // chosen in the last data row.
        QVERIFY(list->model()->calls().size() > 0);
    }

    // Checks the colour of each status, the text of a card without a postal code, the height of a
    // row, and that a click opens the call under the pointer and no other.
    void cardsByStatusAndAnEmptyCap() {
        nlohmann::json noCap = openCall(2, "A");
        noCap["cap"] = "";
        scriptList(nlohmann::json::array({openCall(0, "C"), openCall(1, "E"), noCap}));
        ServiceOpenList *list = openList();
        QCOMPARE(serviceOpenList::cardColour("C"), QColor(0xA5, 0xD6, 0xA7));
        QCOMPARE(serviceOpenList::cardColour("E"), QColor(0xFF, 0xB3, 0x00));
        QCOMPARE(serviceOpenList::cardColour(""), QColor(0xEE, 0xEE, 0xEE));
        // The cards are painted and have no labels of their own, so their words can be read only
        // through the accessible text of the index. The empty postal code leaves its place between
        // two commas, as in "FORLÌ, , Oggetto".
        const QString text = list->model()->index(2, 0).data(Qt::AccessibleTextRole).toString();
        QVERIFY2(text.contains(QStringLiteral("PIAZZA AURELIO SAFFI 12, FORLÌ, , Oggetto: ")), qPrintable(text));
        // A row is taller than its card by the gap, so the space between two cards is part of the
        // upper row and not spacing added by the view.
        const QSize card = list->list()->visualRect(list->model()->index(0, 0)).size();
        QCOMPARE(card.height(), serviceOpenList::ContainerList::kHeight + serviceOpenList::ContainerList::kGap);
        // The card opens the detail of that very call.
        QSignalSpy top(win->nav(), &Navigator::topChanged);
        // A list view receives mouse events on its viewport, and visualRect() gives coordinates of
        // that same viewport, so the click lands in the middle of the second card.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualRect(list->model()->index(1, 0)).center());
        QTRY_TOP_IS(*win, "DetailService");
        // Compares the pointers and not the contents. The detail has to work on the very object
        // the list holds, since that is how a status changed in the detail is seen by the list on
        // return.
        QCOMPARE(static_cast<DetailService *>(win->top())->call(), list->model()->callAt(1));
    }

    // Cards of calls with long texts paint inside their rows, in every status and at either
    // window width.
    // A street that wraps leaves the town on the address's own lines: every line of a card is
    // drawn in a place of its own, at every width the calls are shown at.
    void cardTextsNeverOnEachOther_data() {
        windowAndDrawerRows();
    }
    void cardTextsNeverOnEachOther() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        // Short and long calls alternate, each with the street streetOfRow() gives for its row,
        // while town and postal code are the same everywhere. What differs from card to card is
        // thus how far the street wraps and how long the other texts are.
        nlohmann::json calls = nlohmann::json::array();
        for (int n = 0; n < 8; ++n) {
            nlohmann::json c = n % 2 ? longCall(n, "A") : openCall(n, "A");
            c["inddest"] = streetOfRow(n);
            c["citta"] = "Verona";
            c["cap"] = "37100";
            calls.push_back(c);
        }
        // Guards the test data: row 7 is the one with the long street, 105 bytes of it. If the
        // helper began to give a shorter one, the address might no longer wrap and the case would
        // pass without testing anything.
        QCOMPARE(calls[7]["inddest"].get<std::string>().size(), size_t(105));
        scriptList(calls);
        ServiceOpenList *list = openList();
        window()->setFixedSize(size);
        // The list takes the new width only once the resize has been handled. Looking at the cards
        // earlier would examine lines wrapped for the old width.
        QTRY_COMPARE(list->width(), size.width());
        if (drawerOpen) list->serviceDrawer()->openDrawer();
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
        nlohmann::json calls = nlohmann::json::array();
        // The remainder by 3 gives "A" to rows 0, 3 and 6, "E" to 1, 4 and 7, and "C" to 2, 5 and
        // 8, so each status is painted three times along the list.
        for (int n = 0; n < 9; ++n) calls.push_back(longCall(n, n % 3 == 0 ? "A" : n % 3 == 1 ? "E" : "C"));
        scriptList(calls);
        ServiceOpenList *list = openList();
        window()->setFixedSize(size);
        QTRY_COMPARE(list->width(), size.width());
        QCOMPARE(list->model()->rowCount(), 9);
        // Only the cells in sight are examined, and nine long cards may not all fit in a window.
        // The list is therefore checked at the top and again after scrolling to its end, and the
        // faults of both passes are reported together.
        QStringList faults = paintedOutsideVisibleCells(list->list());
        list->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(list->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Without a network the calls read last stay in sight under their banner; with none read
    // on this computer the "no connection" page takes their place.
    void offlineShowsNoConnection_data() {
        QTest::addColumn<bool>("readBefore");
        QTest::newRow("nothing read on this computer") << false;
        QTest::newRow("calls read before") << true;
    }
    void offlineShowsNoConnection() {
        QFETCH(bool, readBefore);
        // A refused first read leaves nothing on this computer to fall back on. In the other row
        // the demo's own answer arrives and is kept.
        if (!readBefore) api().script("GET", kOpenPath, demoapi::Scripted{500, kJson, "{}"});
        ServiceOpenList *list = openList();
        QVERIFY(list->monitor()->showsContent());
        const int rows = list->model()->rowCount();
        QCOMPARE(rows > 0, readBefore);
        // The network gone: the system says so and the server cannot be reached.
        Config c = config();
        // Port 1 on the local machine stands for a server out of reach: requests fail quickly
        // without leaving the computer. It is set before the connectivity changes, so that a read
        // started by that change already fails.
        c.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(c);
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        connectivity().setOnline(false);
        // Which of the two pages shows is settled at once, with no waiting: the choice hangs on
        // what was read before and not on the outcome of another request.
        QCOMPARE(list->monitor()->showsContent(), readBefore);
        QCOMPARE(list->findChild<NoConnection *>()->isVisible(), !readBefore);
        if (readBefore) {
            QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
            QVERIFY(list->keptBanner()->isVisible());
            QVERIFY2(list->keptBanner()->text().startsWith(QStringLiteral("Senza connessione: assistenze lette il")),
                     qPrintable(list->keptBanner()->text()));
            // The cards shown offline have to be as many as those read online, so none is lost
            // when the list falls back on what it kept.
            QCOMPARE(list->model()->rowCount(), rows);
        }
        // The reachable server comes back before the connectivity does, so that whatever the
        // screen asks for on returning online finds it.
        setConfig(fx.suiteConfig());
        api().clearScripts();
        connectivity().setOnline(true);
        QVERIFY(list->monitor()->showsContent());
    }

    // Opening the map needs two things, a position and a fresh read of the calls. An empty notice
    // means that both succeed; in the other rows the notice names the one that failed and the user
    // stays on the list.
    void mapOfTheOpenCalls_data() {
        QTest::addColumn<bool>("positionKnown");
        QTest::addColumn<bool>("listAnswers");
        QTest::addColumn<QString>("notice");
        QTest::newRow("opens") << true << true << "";
        QTest::newRow("no position") << false << true << "Posizione non disponibile: mappa non aperta.";
        QTest::newRow("list fails") << true << false << "Impossibile caricare le assistenze per la mappa.";
    }
    void mapOfTheOpenCalls() {
        QFETCH(bool, positionKnown);
        QFETCH(bool, listAnswers);
        QFETCH(QString, notice);
        FakeLocation &location = installFakeLocation();
        location.grantAll();
        // In the other case the permission is granted but no position is ever set. This tells "not
        // available" apart from "not allowed".
        if (positionKnown) location.position = GeoPosition{44.2225, 12.0408};
        scriptList(nlohmann::json::array({openCall(0, "A"), openCall(1, "E"), openCall(2, "C")}));
        ServiceOpenList *list = openList();
        // The list's own requests are over: a broken answer scripted now meets only the map's.
        fx.server().quiesce();
        if (!listAnswers) api().script("GET", kOpenPath, demoapi::Scripted{200, kJson, "<html>"});
        list->openMap();
        if (!notice.isEmpty()) {
            QTRY_COMPARE(snackText(window()), notice);
            // The loader covers the window while the map is prepared. It has to go on the failing
            // path too, or the user could not touch the list again.
            QVERIFY(!visibleLoader(window()));
            QCOMPARE(win->topName(), QStringLiteral("ServiceOpenList"));
            return;
        }
        // Only after the name of the top page has been checked can the plain cast below be relied
        // on.
        QTRY_TOP_IS(*win, "MapsService");
        QVERIFY(!visibleLoader(window()));
        auto *map = static_cast<MapsService *>(win->top());
        QCOMPARE(map->calls().size(), 3);
        // The pins come in the order of the calls, so the hues answer to the statuses scripted
        // above: 0 for "A", 30 for "E" and 120 for "C".
        QList<double> hues;
        for (const MapPin &pin : map->map()->pins()) hues << pin.hue;
        QCOMPARE(hues, (QList<double>{0, 30, 120}));
        // Three calls at one site: three pins.
        QCOMPARE(map->map()->pins().size(), 3);
        // The technician's own position closes the list of points the map is framed on, so the
        // first view takes in the technician as well as the calls.
        QCOMPARE(map->framedPoints().last().latitude, 44.2225);
    }

    // --- detail -----------------------------------------------------------------------------------

    void readOnlyFieldsAndCoordinates() {
        // Two faulty values are planted: a latitude that isn't a number has to read as 0.00000000,
        // and a missing postal code has to leave the address ending in a comma and a space.
        // Neither may keep the form from opening.
        nlohmann::json j = openCall(0, "A");
        j["latitudine"] = "abc";
        j["cap"] = nullptr;
        DetailService *detail = openDetail(callFrom(j));
        QCOMPARE(detail->readOnlyField("ragsoc")->toPlainText(), QStringLiteral("Bar Centrale Srl"));
        QCOMPARE(detail->readOnlyField("contoDest")->toPlainText(), QStringLiteral("1001 - 1"));
        QCOMPARE(detail->readOnlyField("indirizzo")->toPlainText(), QStringLiteral("Piazza Aurelio Saffi 12, Forlì, "));
        // Day first, like every other date of the application.
        QCOMPARE(detail->readOnlyField("dataChiamata")->toPlainText(), QStringLiteral("05-03-2024"));
        QCOMPARE(detail->readOnlyField("oggetto")->toPlainText(), QStringLiteral("LAVASTOVIGLIE: RISCIACQUO NON CALDO"));
        QVERIFY(detail->readOnlyField("ragsoc")->isReadOnly());
        QCOMPARE(detail->coordinateLines()[0]->text(), QStringLiteral("Lat: 0.00000000"));
        QCOMPARE(detail->coordinateLines()[1]->text(), QStringLiteral("Long: 12.04094000"));
        QCOMPARE(detail->titleColour(), QColor(0x83, 0x87, 0x87));
        QVERIFY(!detail->multiTechnicianTick()->isChecked());
        // The two ticks start differently, own products on and several technicians off. A report
        // sent without touching them carries these values, as kitchenChoicesJoinInTheOrderChosen()
        // finds in the body.
        QVERIFY(detail->ownProductsTick()->isChecked());
        QCOMPARE(detail->kitchenField()->shownText(), QStringLiteral("Sel. lavorazione"));
    }

    // The button is a switch: from "E" it goes to "A", and from either other status to "E". "sent"
    // is what the request has to carry and "after" what the call shows in the end.
    void inProgress_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("answer");  // 0: the demo's own; -1: no answer in time
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("after");
        QTest::newRow("closed call") << "C" << 0 << "E" << "E";
        QTest::newRow("open call") << "A" << 0 << "E" << "E";
        QTest::newRow("in progress") << "E" << 0 << "A" << "A";
        // After a refusal the call is shown as open, "A", and doesn't go back to the "C" it had
        // before the press.
        QTest::newRow("refused") << "C" << 500 << "E" << "A";
        // Kept on this computer: the call shows the new status, which goes when the server answers.
        QTest::newRow("no answer") << "C" << -1 << "E" << "E";
    }
    void inProgress() {
        QFETCH(QString, from);
        QFETCH(int, answer);
        QFETCH(QString, sent);
        QFETCH(QString, after);
        // The outbox's own retry waits on this clock, so the one request seen is the press's.
        testsupport::TestClock clock;
        clock.install();
        if (answer > 0) api().script("POST", kStatusPath, demoapi::Scripted{answer, kJson, "false"});
        // Shortens the wait for the answer that never comes. It has to be set before the button is
        // pressed, since the request then made is the one to time out.
        if (answer < 0) {
            Config c = config();
            c.requestTimeoutMs = 400;
            setConfig(c);
            api().script("POST", kStatusPath, demoapi::Scripted{200, kJson, "", true});
        }
        // The same object is handed to the form and looked at afterwards, so call->status further
        // down tells whether the form changed the call itself and not only its own display.
        ServiceCsPtr call = serverCall(from);
        DetailService *detail = openDetail(call);
        QSignalSpy changed(detail, &DetailService::statusChanged);
        click(detail->inProgressButton());
        // Pressed again while the first runs: one request only.
        click(detail->inProgressButton());
        // The signal comes once the outcome is known, whichever it is, so all five rows can wait
        // for it. A second press that got through would show in the number of requests checked
        // next.
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() == 1, 10000);
        const auto requests = api().requestsTo("POST", kStatusPath);
        QCOMPARE(requests.size(), 1u);
        // Stays false when the form has no "status" field at all, so a missing field fails the
        // case just as a wrong value does.
        bool statusSent = false;
        for (const auto &[key, value] : requests[0].formFields())
            if (key == "status") statusSent = value == sent.toStdString();
        QVERIFY(statusSent);
        QCOMPARE(call->status, after);
        QCOMPARE(detail->titleColour(), serviceReport::statusColour(after));
        const QList<OutboxEntry> kept = win->context().outbox->entries();
        if (answer < 0) {
            QCOMPARE(snackText(window()), kKeptForLaterText);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().kind, QStringLiteral("chiamata.stato"));
            QCOMPARE(kept.first().state, OutboxEntry::State::Waiting);
        } else {
            QVERIFY(!visibleSnackBar(window()));
            // Sent, or refused and kept as refused: nothing waits to go.
            QCOMPARE(win->context().outbox->waitingCount(), 0);
        }
    }

    // Follows the choices through all their forms: in the menu, on the field, in the call and in
    // the request. The field joins them with a comma and the call with " # ", and both keep the
    // order of choosing.
    void kitchenChoicesJoinInTheOrderChosen() {
        // The menu offers the office's kitchen list as it is, in its order.
        QStringList offered;
        // The expected options are read from the demo server itself, so the case holds whatever
        // kitchen list the demo data carry, provided the two chosen below are in it.
        for (const nlohmann::json &e :
             fx.server().answerTo(kTechnician.toStdString(), QStringLiteral("service/elenco-cucina")))
            offered << QString::fromStdString(e.at("descrizione").get<std::string>());
        // With only two options, "every option still there" and "the two chosen ticked" would be
        // the same statement further down.
        QVERIFY(offered.size() > 2);
        ServiceCsPtr call = serverCall();
        DetailService *detail = openDetail(call);
        MultiSelectField *kitchen = detail->kitchenField();
        QCOMPARE(kitchen->options(), offered);
        // Chosen first although it stands after "Lavastoviglie" in the menu. This is what tells
        // the order of choosing apart from the order of the list.
        choose(kitchen, QStringLiteral("Forno combinato"));
        // The menu stays open between two choices.
        QVERIFY(kitchen->menu() && kitchen->menu()->isVisible());
        choose(kitchen, QStringLiteral("Lavastoviglie"));
        QCOMPARE(kitchen->choices(), (QStringList{"Forno combinato", "Lavastoviglie"}));
        QCOMPARE(kitchen->shownText(), QStringLiteral("Forno combinato , Lavastoviglie"));
        // Closing doesn't clear the menu at once, hence the wait: opening again while the old one
        // is still there could hand back the old menu instead of a new one.
        kitchen->menu()->close();
        QTRY_VERIFY(!kitchen->menu());
        // Opened again: every option still there, the two chosen ticked.
        kitchen->openMenu();
        QStringList ticked;
        // The ticked options are gathered in menu order, so "Lavastoviglie" comes first here while
        // the field still shows it second.
        for (QAction *a : kitchen->menu()->actions())
            if (a->isChecked()) ticked << a->text();
        QCOMPARE(kitchen->menu()->actions().size(), offered.size());
        QCOMPARE(ticked, (QStringList{"Lavastoviglie", "Forno combinato"}));
        kitchen->menu()->close();

        detail->minutesField()->setText(QStringLiteral("45"));
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        QCOMPARE(call->cucina, QStringLiteral("Forno combinato # Lavastoviglie"));
        QCOMPARE(call->tempo_impiegato, 45);
        const auto saved = api().requestsTo("POST", kSavePath);
        QCOMPARE(saved.size(), 1u);
        const auto body = nlohmann::json::parse(saved[0].body);
        QCOMPARE(QString::fromStdString(body["cucina"].get<std::string>()), call->cucina);
        QCOMPARE(body["tempo_impiegato"].get<int>(), 45);
        QCOMPARE(body["nostriprod"].get<bool>(), true);
        QCOMPARE(body["multitec"].get<bool>(), false);
    }

    // Either gap, no task or no minutes, gives the same first message. Minutes that are filled in
    // but not whole give another one, since there the user has to correct a value and not add one.
    void proceedRefusesAnIncompleteForm_data() {
        QTest::addColumn<bool>("chooseWork");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("alert");
        const QString chooseFirst = QStringLiteral(
            "Selezionare almeno una lavorazione\nin cucina/ambienti/lavanderia\ne impostare il tempo impiegato.");
        QTest::newRow("nothing chosen") << false << "45" << chooseFirst;
        QTest::newRow("no time") << true << "" << chooseFirst;
        QTest::newRow("decimal minutes") << true << "4,5"
                                         << "Il tempo impiegato va indicato in minuti interi (per esempio 45).\n"
                                            "Nessun dato è stato inviato.";
        QTest::newRow("words") << true << "mezz'ora"
                               << "Il tempo impiegato va indicato in minuti interi (per esempio 45).\n"
                                  "Nessun dato è stato inviato.";
    }
    void proceedRefusesAnIncompleteForm() {
        QFETCH(bool, chooseWork);
        QFETCH(QString, minutes);
        QFETCH(QString, alert);
        ServiceCsPtr call = callFrom(openCall(0, "A"));
        // A snapshot of the whole call, compared at the end as text. It catches any field the form
        // might have copied over before it found the mistake, without naming the fields one by
        // one.
        const nlohmann::ordered_json before = call->toJsonApi();
        DetailService *detail = openDetail(call);
        // Uses the rooms and not the kitchen: one choice in any of the work lists is enough, so
        // the rows with bad minutes get past the first check and reach the second.
        if (chooseWork) choose(detail->roomsField(), QStringLiteral("Bagni"));
        // An open menu takes the mouse, and the click on "Procedi" would then only close it.
        if (detail->roomsField()->menu()) detail->roomsField()->menu()->close();
        detail->minutesField()->setText(minutes);
        // Gives the form something that would be visible in the call if a refused "Procedi" copied
        // it.
        detail->internalNotes()->setPlainText(QStringLiteral("Sostituita guarnizione"));
        click(detail->proceedButton());
        QTRY_COMPARE(alertText(window()), alert);
        // Nothing copied into the call, nothing sent.
        QCOMPARE(call->toJsonApi().dump(), before.dump());
        QVERIFY(api().requestsTo("POST", kSavePath).empty());
        QVERIFY(detail->proceedButton()->isEnabled());
    }

    // A 201 counts as accepted even with no body or with one that isn't JSON. A 200 doesn't, as
    // anUnconfirmedReportIsCheckedBeforeItIsSentAgain() shows.
    void reportThenPhotos_data() {
        QTest::addColumn<int>("saveStatus");  // 0: the demo's own (201 with a body)
        QTest::addColumn<QString>("saveBody");
        QTest::addColumn<bool>("photosSent");
        QTest::addColumn<QString>("top");
        QTest::newRow("accepted") << 0 << "" << true << "SignatureService";
        QTest::newRow("accepted without a body") << 201 << "" << true << "SignatureService";
        QTest::newRow("accepted with text") << 201 << "ok" << true << "SignatureService";
        QTest::newRow("refused") << 500 << "{}" << false << "DetailService";
    }
    void reportThenPhotos() {
        QFETCH(int, saveStatus);
        QFETCH(QString, saveBody);
        QFETCH(bool, photosSent);
        QFETCH(QString, top);
        if (saveStatus) api().script("POST", kSavePath, demoapi::Scripted{saveStatus, kJson, saveBody.toStdString()});
        ServiceCsPtr call = serverCall();
        // The photos have to be on the call before the form opens, because the form lists them
        // from there.
        call->immagini = {photo(QStringLiteral("banco.jpg")), photo(QStringLiteral("dosatore.jpg"))};
        DetailService *detail = openDetail(call);
        QCOMPARE(detail->photoLines().size(), 2);
        fillReport(detail);
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        // A second press while the report travels sends nothing more.
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        QTRY_TOP_IS(*win, top);
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
        const auto uploads = api().requestsTo("POST", kPhotosPath);
        // Both photos travel in one upload, so the count is 1 and not 2. After a refused report
        // there is none, since the photos would belong to a report the server doesn't have.
        QCOMPARE(uploads.size(), photosSent ? 1u : 0u);
        if (photosSent) {
            // The report first, the photos after it.
            std::vector<std::string> order;
            for (const auto &r : api().requests())
                if (r.path == kSavePath || r.path == kPhotosPath) order.push_back(r.path);
            QCOMPARE(order, (std::vector<std::string>{kSavePath, kPhotosPath}));
            int files = 0;
            for (const auto &p : uploads[0].parts)
                if (p.name == "file") ++files;
            QCOMPARE(files, 2);
        } else {
            QTRY_COMPARE(alertText(window()), QStringLiteral("Invio del rapporto non riuscito.\nNessun dato è stato salvato: "
                                                         "riprovare."));
        }
    }

    // The report succeeds and only the upload fails. The second "Procedi" has to remember that: it
    // sends the photos again, 2 uploads in all, and leaves the report at its single insert.
    void failedPhotosAreSentAloneTheNextTime() {
        api().script("POST", kPhotosPath, demoapi::Scripted{500, kJson, "{}"});
        ServiceCsPtr call = serverCall();
        call->immagini = {photo(QStringLiteral("quadro.jpg"))};
        DetailService *detail = openDetail(call);
        fillReport(detail);
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        QTRY_COMPARE(alertText(window()),
                     QStringLiteral("Il rapporto è stato salvato, ma l'invio delle foto non è riuscito.\n"
                                    "Premere \"Procedi\" per inviare le foto."));
        QVERIFY(detail->photosPending());
        // Closes the alert as its button would. The alert lies over the form, so "Procedi" can't
        // be pressed before it is gone.
        visibleAlert(window())->finish(true);
        QTRY_VERIFY(!visibleAlert(window()));
        api().clearScripts();
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
        QCOMPARE(api().requestsTo("POST", kPhotosPath).size(), 2u);
    }

    // Photos whose upload got no answer stay in the outbox, and the technician goes on to the
    // signature; before they go again the call's attachments are counted, so a second copy of
    // each is never attached to the call.
    void photosWhoseAnswerWasLost_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("uploads");  // photo uploads in all, the one sent from the outbox included
        QTest::newRow("the server has them") << true << 1;
        QTest::newRow("the server does not have them") << false << 2;
    }
    void photosWhoseAnswerWasLost() {
        QFETCH(bool, stored);
        QFETCH(int, uploads);
        // The outbox's own retry waits on this clock: the second send is the test's.
        testsupport::TestClock clock;
        clock.install();
        Config c = config();
        c.requestTimeoutMs = 400;
        setConfig(c);
        // The script answers 201 in both rows but holds it back beyond the client's time-out. Only
        // "applied" differs, and the client can't see that, so everything up to sendNow() has to
        // look the same in both.
        demoapi::Scripted lost{201, kJson, "{}"};
        lost.hold = true;
        lost.applied = stored;
        api().script("POST", kPhotosPath, lost);
        ServiceCsPtr call = serverCall();
        call->immagini = {photo(QStringLiteral("quadro.jpg")), photo(QStringLiteral("caldaia.jpg"))};
        DetailService *detail = openDetail(call);
        fillReport(detail);
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        // True means that the form may go on. A lost answer is not treated as a failure: the
        // outbox has taken charge of the photos, so the technician isn't stopped.
        QCOMPARE(proceeded.first().first().toBool(), true);
        QTRY_TOP_IS(*win, "SignatureService");
        QTRY_COMPARE(snackText(window()), kKeptForLaterText);
        Outbox &box = *win->context().outbox;
        const QList<OutboxEntry> kept = box.entries();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().kind, QStringLiteral("chiamata.foto"));
        // Marks an entry that went out without a known outcome. The check before the second send
        // exists for such entries.
        QVERIFY(kept.first().mayHaveArrived);

        // The old answer is let go and the server left to settle before the outbox sends again.
        // Otherwise the second send could meet the script of the first, or be checked against a
        // server still at work.
        api().clearScripts();
        api().releaseStalls();
        setConfig(fx.suiteConfig());
        fx.server().quiesce();
        box.sendNow();
        QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        QCOMPARE(int(api().requestsTo("POST", kPhotosPath).size()), uploads);
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
        // The server is asked what is really attached to the call. Whether it took one upload or
        // two, each photo has to be there exactly once, so the count is 2 in both rows.
        const QStringList attached = await(serivceModel::fetchAllegatiServices(call));
        int added = 0;
        for (const QString &a : attached) added += a.contains(QStringLiteral("foto_")) ? 1 : 0;
        QCOMPARE(added, 2);
    }

    // One photo gone from the disk holds back everything, the report and the photo still there
    // included. The alert names only the missing one, so the technician knows which to remove.
    void missingPhotosStopEverything() {
        ServiceCsPtr call = serverCall();
        const QString kept = photo(QStringLiteral("kept.jpg"));
        call->immagini = {kept, photos.filePath(QStringLiteral("sparita.jpg"))};
        DetailService *detail = openDetail(call);
        fillReport(detail);
        click(detail->proceedButton());
        QTRY_VERIFY(visibleAlert(window()));
        QVERIFY2(alertText(window()).contains(QStringLiteral("sparita.jpg")), qPrintable(alertText(window())));
        QVERIFY(!alertText(window()).contains(QStringLiteral("kept.jpg")));
        QVERIFY(api().requestsTo("POST", kSavePath).empty());
        QVERIFY(api().requestsTo("POST", kPhotosPath).empty());
    }

    void deletingTheLastPhoto() {
        ServiceCsPtr call = callFrom(openCall(0, "A"));
        call->immagini = {photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg"))};
        DetailService *detail = openDetail(call);
        QVERIFY(!detail->noPhotosLabel()->isVisible());
        // The buttons are looked up again for each removal, since after the first one the
        // remaining photo has moved to index 0. The pointer of the removed line can't be used
        // again.
        click(detail->photoLines()[0]->findChild<QToolButton *>(QStringLiteral("remove")));
        QCOMPARE(call->immagini, QStringList{photos.filePath(QStringLiteral("b.jpg"))});
        QCOMPARE(detail->photoLines().size(), 1);
        click(detail->photoLines()[0]->findChild<QToolButton *>(QStringLiteral("remove")));
        QVERIFY(call->immagini.isEmpty());
        QVERIFY(detail->noPhotosLabel()->isVisible());
        QCOMPARE(detail->noPhotosLabel()->text(), QStringLiteral("non ci sono allegati"));
    }

    void phoneActions_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("address");
        // The number becomes a tel address with its special characters encoded. A space turns into
        // %20; a bare "#" would start the fragment and a bare "?" the query, cutting the number
        // short, so they become %23 and %3F.
        QTest::newRow("both numbers") << "348 220 9185" << "0543 21000" << "tel:0543%2021000";
        QTest::newRow("no agent number") << "" << "0543#21?000" << "tel:0543%2321%3F000";
    }
    void phoneActions() {
        QFETCH(QString, agent);
        QFETCH(QString, customer);
        QFETCH(QString, address);
        // Records the address instead of handing it to the system, so no telephone program starts
        // during the tests.
        RecordingUrlOpener &opener = installUrlOpener(true);
        nlohmann::json j = openCall(0, "A");
        j["telefonoAgente"] = agent.toStdString();
        j["telefonoCliente"] = customer.toStdString();
        DetailService *detail = openDetail(callFrom(j));
        click(detail->callButton());
        Overlay *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("actionsDialog"))));
        auto *agentButton = dialog->findChild<QPushButton *>(QStringLiteral("contattaAgente"));
        auto *customerButton = dialog->findChild<QPushButton *>(QStringLiteral("contattaCliente"));
        QCOMPARE(agentButton->isEnabled(), !agent.isEmpty());
        QCOMPARE(customerButton->size(), QSize(200, 55));
        click(customerButton);
        QCOMPARE(opener.launched.size(), 1);
        QCOMPARE(opener.launched[0].toString(QUrl::FullyEncoded), address);
    }

    void offlineKeepsTheReport() {
        DetailService *detail = openDetail(callFrom(openCall(0, "A")));
        choose(detail->kitchenField(), QStringLiteral("Dosatori"));
        detail->customerNotes()->setPlainText(QStringLiteral("Cliente soddisfatto"));
        connectivity().setOnline(false);
        // The "no connection" page covers the form without destroying it. That is why the choice
        // and the notes are still there after the connection returns, though nothing was saved.
        QVERIFY(!detail->monitor()->showsContent());
        connectivity().setOnline(true);
        QVERIFY(detail->monitor()->showsContent());
        QCOMPARE(detail->kitchenField()->choices(), QStringList{"Dosatori"});
        QCOMPARE(detail->customerNotes()->toPlainText(), QStringLiteral("Cliente soddisfatto"));
    }

    // A report whose answer went missing (none in time, or one that is not a new report's) is
    // kept in the outbox and the technician goes on to the signature; before it is sent again
    // the call is read back, so a report the server stored is never inserted a second time. A
    // refusal is told at once and nothing waits.
    void anUnconfirmedReportIsCheckedBeforeItIsSentAgain_data() {
        QTest::addColumn<int>("status");  // the save's answer; 0: none in time
        QTest::addColumn<bool>("stored");  // the server stored the report all the same
        QTest::addColumn<int>("inserts");  // reports posted in all, the second send included
        QTest::newRow("no answer, stored") << 0 << true << 1;
        QTest::newRow("no answer, not stored") << 0 << false << 2;
        QTest::newRow("200, stored") << 200 << true << 1;
        QTest::newRow("200, not stored") << 200 << false << 2;
        QTest::newRow("refused") << 500 << false << 2;
    }
    void anUnconfirmedReportIsCheckedBeforeItIsSentAgain() {
        QFETCH(int, status);
        QFETCH(bool, stored);
        QFETCH(int, inserts);
        const bool refused = status == 500;
        testsupport::TestClock clock;
        clock.install();
        // The stalled answer needs some status as well, though the client never gets to see it, so
        // 0 becomes 200 here.
        demoapi::Scripted answer{status ? status : 200, kJson, "{\"detail\":\"ok\"}"};
        answer.applied = stored;
        if (!status) {
            Config c = config();
            c.requestTimeoutMs = 400;
            setConfig(c);
            answer.stall = true;
        }
        api().script("POST", kSavePath, answer);
        ServiceCsPtr call = serverCall();
        DetailService *detail = openDetail(call);
        fillReport(detail);
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        // Taken after openDetail(), because the outbox belongs to the window that call opened.
        Outbox &box = *win->context().outbox;
        if (refused) {
            QTRY_COMPARE(alertText(window()),
                         QStringLiteral("Invio del rapporto non riuscito.\nNessun dato è stato salvato: riprovare."));
            QCOMPARE(win->topName(), QStringLiteral("DetailService"));
            QCOMPARE(box.waitingCount(), 0);
            visibleAlert(window())->finish(true);
            QTRY_VERIFY(!visibleAlert(window()));
        } else {
            QTRY_TOP_IS(*win, "SignatureService");
            QTRY_COMPARE(snackText(window()), kKeptForLaterText);
            const QList<OutboxEntry> kept = box.entries();
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().kind, QStringLiteral("chiamata.rapporto"));
            QCOMPARE(kept.first().state, OutboxEntry::State::Waiting);
            QVERIFY(kept.first().mayHaveArrived);
        }

        // The server answers as usual from here on.
        api().clearScripts();
        api().releaseStalls();
        setConfig(fx.suiteConfig());
        fx.server().quiesce();
        // The reads made so far, the one by serverCall() among them, must not count as the
        // look-up. The server has just been quiesced, so none is still on its way either.
        const size_t readsBefore = api().requestsTo("GET", kOpenPath).size();
        // After a refusal nothing waits to go, so the technician has to press again. In the other
        // rows the outbox does the work, and sendNow() spares the wait for its own retry.
        if (refused) {
            click(detail->proceedButton());
            QTRY_TOP_IS(*win, "SignatureService");
        } else {
            box.sendNow();
        }
        // Sent; a refused one is replaced by the report sent after it.
        QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        QCOMPARE(int(api().requestsTo("POST", kSavePath).size()), inserts);
        // An open fate is looked up before anything is sent again; a refusal needs no look-up.
        QCOMPARE(api().requestsTo("GET", kOpenPath).size() > readsBefore, !refused);
    }

    // When the call cannot be read back the report is not sent again: it stays in the outbox,
    // refused with the reason, and a later "Invia ora" looks again before anything is sent.
    void aReportThatCannotBeCheckedIsNotSentAgain() {
        testsupport::TestClock clock;
        clock.install();
        proceedWithTheInsertsAnswerLost();
        if (QTest::currentTestFailed()) return;
        Outbox &box = *win->context().outbox;
        // Exactly one entry is waiting here, so first() in the lines below is the report itself.
        QCOMPARE(box.entries().size(), 1);
        // The server can store reports but the list of calls can't be read. The look-up fails, and
        // since sending blindly could make a second report, the entry has to stop.
        api().script("GET", kOpenPath, demoapi::Scripted{500, kJson, "{}"});
        box.sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(box.entries().first().state, OutboxEntry::State::Refused, 20000);
        QVERIFY2(box.entries().first().reason.contains(QStringLiteral("impossibile verificare")),
                 qPrintable(box.entries().first().reason));
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);

        // Readable again: the check finds the report there and nothing is posted.
        api().clearScripts();
        // The entry is refused by now, so it is asked for by its id. The number of inserts stays
        // at 1 because the look-up finds the report that was stored the first time.
        box.sendNow(box.entries().first().id);
        QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
    }

    // A report kept for later and refused when it went is not taken for saved: the next
    // "Procedi" on the call sends it as a new report again, which replaces the refused one.
    void aKeptReportRefusedLaterIsSentAsNewAgain() {
        testsupport::TestClock clock;
        clock.install();
        // A 503 says that the server can't answer just now, so the report is kept for later. The
        // 500 scripted further on is a refusal of the report itself, which ends its waiting.
        api().script("POST", kSavePath, demoapi::Scripted{503, kJson, "{}"});
        const ServiceCsPtr call = serverCall();
        DetailService *detail = openDetail(call);
        fillReport(detail);
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        Outbox &box = *win->context().outbox;
        api().script("POST", kSavePath, demoapi::Scripted{500, kJson, "{}"});
        box.sendNow();
        QTRY_VERIFY_WITH_TIMEOUT(!box.entries().isEmpty() && box.entries().first().state == OutboxEntry::State::Refused,
                                 20000);
        api().clearScripts();
        fx.server().quiesce();
        // The tries answered with 503 and 500 were posted too, so only the increase after this
        // point is checked, not the total.
        const size_t postsBefore = api().requestsTo("POST", kSavePath).size();
        // A second form on the same call object. If the refused report were taken for saved, this
        // one would send a PUT or nothing at all, and the two counts at the end would show it.
        auto *again = new DetailService(win->context(), call);
        win->nav()->open(again);
        QTRY_TOP_IS(*win, "DetailService");
        click(again->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), postsBefore + 1);
        QVERIFY(api().requestsTo("PUT", kSavePath).empty());
    }

    // A report waiting in the outbox outlives the run that made it: the detail opened in a new
    // run shows it, and what changes goes as an update behind it, never as a second report.
    void aWaitingReportIsTheFormsAfterARestart() {
        testsupport::TestClock clock;
        clock.install();
        api().script("POST", kSavePath, demoapi::Scripted{503, kJson, "{}"});
        DetailService *detail = openDetail(serverCall());
        fillReport(detail);
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        QCOMPARE(win->context().outbox->waitingCount(), 1);

        // A new run (a new window on the same outbox) knows only what the outbox kept.
        serviceReports::forgetAll();
        detail = openDetail(serverCall());
        // Taken only now, since openDetail() has made a new window with its own outbox object. It
        // holds the report kept by the earlier one.
        Outbox &box = *win->context().outbox;
        QCOMPARE(detail->kitchenField()->choices(), QStringList{"Lavastoviglie"});
        QCOMPARE(detail->minutesField()->text(), QStringLiteral("45"));
        const QString notes = QStringLiteral("Sostituito il filtro dell'acqua");
        detail->customerNotes()->setPlainText(notes);
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        QStringList kinds;
        for (const OutboxEntry &e : box.entries()) kinds << e.kind;
        // The change doesn't alter the waiting entry: it becomes an entry of its own behind it.
        // Both still wait, because the 503 stays scripted until after this check.
        QCOMPARE(kinds, (QStringList{"chiamata.rapporto", "chiamata.rapporto.modifica"}));

        api().clearScripts();
        fx.server().quiesce();
        const size_t postsBefore = api().requestsTo("POST", kSavePath).size();
        box.sendNow();
        QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), postsBefore + 1);
        const auto updates = api().requestsTo("PUT", kSavePath);
        QCOMPARE(updates.size(), 1u);
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(updates[0].body)["note"].get<std::string>()), notes);
        // The insert went before its update.
        std::vector<std::string> order;
        for (const auto &r : api().requests())
            if (r.path == kSavePath) order.push_back(r.method);
        // Looks at the last two requests on this path only, since earlier tries answered with 503
        // come before them. The counts checked above guarantee that there are at least two.
        QCOMPARE(order.back(), std::string("PUT"));
        QCOMPARE(order[order.size() - 2], std::string("POST"));
    }

    // A report whose answer went missing (the server stored it, the client gave up waiting) and
    // was then found on the server, or could not be checked because the calls could not be read:
    // after a restart, which forgets this run's record, the call opens with that report and
    // "Procedi" never inserts a second one; a change goes as an update.
    void aReportWhoseAnswerWentMissingIsTheFormsAfterARestart_data() {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("changed");
        QTest::newRow("found on the server") << true << false;
        QTest::newRow("found on the server, then changed") << true << true;
        QTest::newRow("could not be checked") << false << false;
    }
    void aReportWhoseAnswerWentMissingIsTheFormsAfterARestart() {
        QFETCH(bool, checkable);
        QFETCH(bool, changed);
        testsupport::TestClock clock;
        clock.install();
        proceedWithTheInsertsAnswerLost();
        if (QTest::currentTestFailed()) return;
        Outbox &box = *win->context().outbox;
        // Scripted before sendNow(), so the look-up that comes before the second send is what
        // fails. It is removed again before the restart, which itself reads the calls.
        if (!checkable) api().script("GET", kOpenPath, demoapi::Scripted{500, kJson, "{}"});
        box.sendNow();
        if (checkable) {
            QTRY_VERIFY2_WITH_TIMEOUT(box.pendingCount() == 0, qPrintable(outboxState(box)), 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!box.entries().isEmpty() && box.entries().first().state == OutboxEntry::State::Refused,
                                     20000);
            api().clearScripts();
        }
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);

        // A new run: this run's record is gone, the window and its outbox are new.
        serviceReports::forgetAll();
        DetailService *detail = openDetail(serverCall());
        QCOMPARE(detail->kitchenField()->choices(), QStringList{"Lavastoviglie"});
        QCOMPARE(detail->minutesField()->text(), QStringLiteral("45"));
        const QString notes = QStringLiteral("Richiamare il titolare per la manutenzione di marzo");
        if (changed) detail->customerNotes()->setPlainText(notes);
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        Outbox &again = *win->context().outbox;
        // Only the rows whose report was found have to end with an empty outbox. For the one that
        // couldn't be checked, the case asks no more than that no second insert was made.
        if (checkable) QTRY_VERIFY2_WITH_TIMEOUT(again.pendingCount() == 0, qPrintable(outboxState(again)), 20000);
        fx.server().quiesce();
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
        const auto updates = api().requestsTo("PUT", kSavePath);
        QCOMPARE(updates.size(), changed ? 1u : 0u);
        if (changed)
            QCOMPARE(QString::fromStdString(nlohmann::json::parse(updates[0].body)["note"].get<std::string>()), notes);
    }

    // After "report saved, photos refused" the form stays the technician's: what changes
    // meanwhile goes as an update together with the photos, the report is never inserted again,
    // and the call remembers it when its detail is opened anew.
    void aSavedReportIsUpdatedNeverInsertedAgain_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("notes changed on the same screen") << "edit";
        QTest::newRow("detail opened again") << "reopen";
        QTest::newRow("calls read again, detail opened") << "reload";
    }
    void aSavedReportIsUpdatedNeverInsertedAgain() {
        QFETCH(QString, then);
        api().script("POST", kPhotosPath, demoapi::Scripted{500, kJson, "{}"});
        ServiceCsPtr call = serverCall();
        call->immagini = {photo(QStringLiteral("quadro.jpg"))};
        DetailService *detail = openDetail(call);
        fillReport(detail);
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        QTRY_VERIFY(visibleAlert(window()));
        visibleAlert(window())->finish(true);
        QTRY_VERIFY(!visibleAlert(window()));
        api().clearScripts();
        const QString notes = QStringLiteral("Cliente assente, firma il titolare");
        if (then == QLatin1String("edit")) {
            QVERIFY(!detail->customerNotes()->isReadOnly());
            detail->customerNotes()->setPlainText(notes);
        } else {
            // After "reload" the form gets a call that this case never gave a photo. The photo
            // line expected below thus has to come from what was remembered about the report.
            const ServiceCsPtr again = then == QLatin1String("reopen") ? call : serverCall();
            detail = openDetail(again);
            // The form shows the report the server holds, photos still to send included.
            QCOMPARE(detail->kitchenField()->choices(), QStringList{"Lavastoviglie"});
            QCOMPARE(detail->minutesField()->text(), QStringLiteral("45"));
            QCOMPARE(detail->photoLines().size(), 1);
        }
        click(detail->proceedButton());
        QTRY_TOP_IS(*win, "SignatureService");
        QCOMPARE(api().requestsTo("POST", kSavePath).size(), 1u);
        const auto updates = api().requestsTo("PUT", kSavePath);
        if (then == QLatin1String("edit")) {
            QCOMPARE(updates.size(), 1u);
            const auto body = nlohmann::json::parse(updates[0].body);
            QCOMPARE(QString::fromStdString(body["note"].get<std::string>()), notes);
        } else {
            // Nothing changed: nothing to update.
            QCOMPARE(updates.size(), 0u);
        }
        // One upload was refused and one went out with the second "Procedi". The photos are sent
        // again whether or not the report changed.
        QCOMPARE(api().requestsTo("POST", kPhotosPath).size(), 2u);
    }

    // Enter typed in a field moves on and never sends: the report and the signature leave only
    // by their buttons (which Enter presses once they have the focus).
    void enterInAFieldSendsNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("minutes of the report") << "minutes";
        QTest::newRow("name of the signer") << "signer";
    }
    // The two fields behave alike up to the first Enter. The signature part goes one step further
    // and shows that a second Enter, now on the button, does send.
    void enterInAFieldSendsNothing() {
        QFETCH(QString, field);
        if (field == QLatin1String("minutes")) {
            DetailService *detail = openDetail(serverCall());
            choose(detail->kitchenField(), QStringLiteral("Lavastoviglie"));
            // While the menu is open it has the keyboard, and the digits typed below would go to
            // it instead of the minutes.
            detail->kitchenField()->menu()->close();
            QTRY_VERIFY(!detail->kitchenField()->menu());
            // The menu had the keyboard; the window takes it back.
            window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window()));
            QLineEdit *minutes = detail->minutesField();
            minutes->setFocus(Qt::MouseFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), minutes);
            QTest::keyClicks(minutes, QStringLiteral("45"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // A loader right after the key would mean that sending had begun. The quiesce and the
            // empty list of requests that follow catch a sending that shows no loader.
            QVERIFY(!visibleLoader(window()));
            fx.server().quiesce();
            QVERIFY(api().requestsTo("POST", kSavePath).empty());
            QCOMPARE(win->topName(), QStringLiteral("DetailService"));
            QVERIFY(detail->proceedButton()->isEnabled());
            return;
        }
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        // The home lies under the signature, because a saved signature leads back to it and the
        // case waits for exactly that page.
        win->show(new ServiceHomeScreen(win->context()));
        auto *screen = new SignatureService(win->context(), serverCall());
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "SignatureService");
        drawStroke(screen->pad());
        QLineEdit *name = screen->nameField()->edit();
        name->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, QStringLiteral("Mario Rossi"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // On to the button, nothing sent.
        QCOMPARE(QApplication::focusWidget(), screen->saveButton());
        fx.server().quiesce();
        QVERIFY(api().requestsTo("POST", kSignaturePath).empty());
        QCOMPARE(win->topName(), QStringLiteral("SignatureService"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_TOP_IS(*win, "ServiceHomeScreen");
        QCOMPARE(api().requestsTo("POST", kSignaturePath).size(), 1u);
    }

    // A "&" of the server's text is shown, not taken for a shortcut marker, wherever server text
    // meets a menu, a button or a tick; the report carries the text as the server wrote it.
    void ampersandsShowAsWritten() {
        // The kitchen list is scripted with an ampersand in it before the form opens, since the
        // form reads its lists only as it loads.
        api().script("GET", "/service/elenco-cucina",
                     demoapi::Scripted{200, kJson,
                                       R"([{"descrizione":"Forno & piastre"},{"descrizione":"Lavastoviglie"}])"});
        ServiceCsPtr call = serverCall();
        DetailService *detail = openDetail(call);
        MultiSelectField *kitchen = detail->kitchenField();
        choose(kitchen, QStringLiteral("Forno & piastre"));
        QStringList menuTexts;
        // In menus, buttons and ticks Qt takes a single "&" as the mark of a shortcut and shows a
        // literal one only when it is doubled. shownText() gives the text as it appears on screen,
        // so the comparison is with what the user reads.
        for (QAction *a : kitchen->menu()->actions()) menuTexts << shownText(a->text());
        QCOMPARE(menuTexts, (QStringList{"Forno & piastre", "Lavastoviglie"}));
        kitchen->menu()->close();
        QTRY_VERIFY(!kitchen->menu());
        QCOMPARE(shownText(kitchen->button()->text()), QStringLiteral("Forno & piastre"));
        // A screen reader gets the accessible name as it is, with no shortcut handling. It must
        // therefore hold the plain text, not the doubled form.
        QCOMPARE(kitchen->button()->accessibleName(), QStringLiteral("Forno & piastre"));
        QCOMPARE(kitchen->choices(), QStringList{"Forno & piastre"});

        // A dialog of its own, shown only to try the same rule on a tick, and closed before the
        // form is used again.
        auto *dialog = new TickDialog(detail, QStringLiteral("Autisti"), [] { return std::optional<QString>(); });
        QCheckBox *tick = dialog->addTick(QStringLiteral("Rossi & Figli"), false);
        QCOMPARE(shownText(tick->text()), QStringLiteral("Rossi & Figli"));
        dialog->finish();

        detail->minutesField()->setText(QStringLiteral("30"));
        QSignalSpy proceeded(detail, &DetailService::proceeded);
        click(detail->proceedButton());
        QTRY_VERIFY_WITH_TIMEOUT(proceeded.count() == 1, 10000);
        const auto saved = api().requestsTo("POST", kSavePath);
        QCOMPARE(saved.size(), 1u);
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(saved[0].body)["cucina"].get<std::string>()),
                 QStringLiteral("Forno & piastre"));
    }

    // The floating buttons carry their word under the icon, whole.
    void floatingButtonsShowTheirWords() {
        DetailService *detail = openDetail(callFrom(openCall(0, "A")));
        const QList<QPair<QToolButton *, QString>> buttons{
            {detail->inProgressButton(), QStringLiteral("In corso")},
            {detail->navigateButton(), QStringLiteral("naviga")},
            {detail->callButton(), QStringLiteral("chiama")}};
        for (const auto &[button, word] : buttons) {
            QCOMPARE(button->text(), word);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            // Leaves at least 8 pixels beside the word: on a button 64 wide it may take 56. A
            // longer word or a larger font would fail here before it was cut off on screen.
            QVERIFY2(button->fontMetrics().horizontalAdvance(word) <= button->width() - 8, qPrintable(word));
            QCOMPARE(button->accessibleName(), word);
        }
        // Opens a second window, so the checks on the form's buttons have to be done before this
        // line.
        ServiceOpenList *list = openList();
        QCOMPARE(list->refreshButton()->text(), QStringLiteral("aggiorna"));
        QCOMPARE(list->refreshButton()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }

    // With "Aperte" chosen, a call set in progress in its detail is gone from the list on return.
    void aCallThatChangesStatusLeavesTheFilteredList() {
        ServiceOpenList *list = openList();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        click(dialog->findChild<QCheckBox *>(QStringLiteral("chiuse")));
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        click(dialog->closeButton());
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(list->model()->rowCount() > 0);
        // Holding the shared pointer keeps the call alive and lets it be recognised after the
        // filter has taken its row away.
        const ServiceCsPtr call = list->model()->callAt(0);
        QCOMPARE(call->status, serviceStatus::kOpen);
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {},
                          list->list()->visualRect(list->model()->index(0, 0)).center());
        QTRY_TOP_IS(*win, "DetailService");
        auto *detail = static_cast<DetailService *>(win->top());
        QSignalSpy changed(detail, &DetailService::statusChanged);
        click(detail->inProgressButton());
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() == 1, 10000);
        QCOMPARE(call->status, serviceStatus::kInProgress);
        click(detail->findChild<QToolButton *>(QStringLiteral("back")));
        QTRY_TOP_IS(*win, "ServiceOpenList");
        // Searches the rows by pointer, so another call with the same data could not be mistaken
        // for this one.
        const auto listed = [&] {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->callAt(row) == call) return true;
            return false;
        };
        QTRY_VERIFY(!listed());
        // Still among the calls, ready for "Chiuse" or every call.
        QVERIFY(list->model()->calls().contains(call));
    }

    // A look-up that got no answer says so; only an answer without an article means none.
    void aFailedLookUpIsNotAMissingArticle_data() {
        QTest::addColumn<bool>("networkDown");
        QTest::addColumn<QString>("alert");
        QTest::newRow("no such article") << false << "Nessun articolo trovato.";
        QTest::newRow("network down") << true << "Ricerca non riuscita: controlla la connessione.";
    }
    void aFailedLookUpIsNotAMissingArticle() {
        QFETCH(bool, networkDown);
        QFETCH(QString, alert);
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        auto *scan = win->show(new ScanService(win->context()));
        if (networkDown) {
            Config c = config();
            c.apiHost = QStringLiteral("127.0.0.1:1");
            setConfig(c);
        }
        QSignalSpy handled(scan, &ProductScanScreen::handled);
        // Raises the scanner's signal directly, as if the code had been typed, so neither a camera
        // nor a picture is needed.
        emit scan->scanner()->codeScanned(QStringLiteral("8000000000001"), CodeScannerView::Source::Typed);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), alert, 10000);
        // The alert is closed first, and only then is the code expected to count as handled, once.
        click(visibleAlert(window())->findChild<QPushButton *>());
        QTRY_COMPARE(handled.count(), 1);
    }

    // --- look of the technician's screens -------------------------------------------------------

    void drawerStartsEightyBelowTheTop() {
        ServiceOpenList *list = openList();
        list->serviceDrawer()->openDrawer();
        QPushButton *home = list->serviceDrawer()->entry(QStringLiteral("Home"));
        QVERIFY(home);
        QTRY_VERIFY(home->isVisible());
        QCOMPARE(home->geometry().top(), 80);
    }

    void homeTilesAreSpacedEvenly() {
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        auto *home = win->show(new ServiceHomeScreen(win->context()));
        QTRY_COMPARE(home->openTile()->size(), QSize(230, 230));
        const QRect a = home->openTile()->geometry();
        const QRect b = home->closedTile()->geometry();
        const QRect c = home->scanTile()->geometry();
        const int width = home->openTile()->parentWidget()->width();
        // In Qt the right edge of a rectangle is its last pixel, left plus width minus 1, so each
        // gap needs a further minus 1. A tile at 100 that is 230 wide ends at 329, and a neighbour
        // at 430 leaves 430 - 329 - 1 = 100.
        const QList<int> gaps{a.left(), b.left() - a.right() - 1, c.left() - b.right() - 1, width - c.right() - 1};
        // The outer margins may differ from the inner gap by up to 30 pixels. The two inner gaps
        // have to agree within 1, the room needed when a width doesn't divide evenly.
        for (int gap : gaps) QVERIFY2(std::abs(gap - gaps[1]) <= 30, qPrintable(QString::number(gap)));
        QVERIFY(std::abs(gaps[1] - gaps[2]) <= 1);
    }

    void filterDialogTitleCentredTicksBoldGrey() {
        ServiceOpenList *list = openList();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTickDialog(window())));
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("title"));
        QVERIFY(title->alignment() & Qt::AlignHCenter);
        // The centre of the title is converted to the card's coordinates before it is compared
        // with half the card's width. Centred text in an off-centre label would pass the alignment
        // check but not this one; 2 pixels are left for rounding.
        const int centre = title->mapTo(dialog->card(), title->rect().center()).x();
        QVERIFY2(std::abs(centre - dialog->card()->width() / 2) <= 2, qPrintable(QString::number(centre)));
        for (QCheckBox *tick : dialog->ticks()) {
            // A widget gets its style's font and palette when it is polished, normally on being
            // shown. Forcing it here makes sure the values read next are the final ones.
            tick->ensurePolished();
            QCOMPARE(tick->font().weight(), QFont::Bold);
            QCOMPARE(tick->palette().color(QPalette::WindowText), greyLogo);
        }
        dialog->finish();
    }

    // --- signature --------------------------------------------------------------------------------

    void signatureBackIsRefused() {
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        win->show(new ServiceHomeScreen(win->context()));
        auto *screen = new SignatureService(win->context(), serverCall());
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "SignatureService");
        // The same refusal is tried by both ways of going back, the arrow on the screen and then
        // Alt+Left, so neither can be used to leave a call unsigned.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 0)
                click(screen->findChild<QToolButton *>(QStringLiteral("back")));
            else
                QTest::keyClick(win->nav(), Qt::Key_Left, Qt::AltModifier);
            QTRY_COMPARE(alertText(window()), QStringLiteral("Firmare il service"));
            QCOMPARE(visibleAlert(window())->findChild<QPushButton *>()->text(), QStringLiteral("OK"));
            QCOMPARE(win->topName(), QStringLiteral("SignatureService"));
            // The alert has to be gone before the second try, or its text would satisfy that try's
            // check without the key having done anything.
            click(visibleAlert(window())->findChild<QPushButton *>());
            QTRY_VERIFY(!visibleAlert(window()));
        }
    }

    void signature_data() {
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");  // 0: the demo's own
        QTest::addColumn<QString>("alert");
        QTest::newRow("signed") << true << "Mario Rossi" << 0 << "";
        // A name of three spaces is taken as given: the form asks only whether the field is empty
        // and trims nothing.
        QTest::newRow("blank name counts") << true << "   " << 0 << "";
        QTest::newRow("no stroke") << false << "Mario Rossi" << 0 << "Firmare il service.";
        QTest::newRow("no name") << true << "" << 0 << "Firmare il service.";
        QTest::newRow("refused") << true << "Mario Rossi" << 500 << "Errore durante la firma.\nRiprovare";
    }
    void signature() {
        QFETCH(bool, sign);
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(QString, alert);
        if (answer) api().script("POST", kSignaturePath, demoapi::Scripted{answer, kJson, "{}"});
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        win->show(new ServiceHomeScreen(win->context()));
        const ServiceCsPtr call = serverCall();
        auto *screen = new SignatureService(win->context(), call);
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "SignatureService");
        if (sign) drawStroke(screen->pad());
        screen->nameField()->setText(name);
        click(screen->saveButton());
        // A second press while the first upload runs sends nothing more.
        if (alert.isEmpty()) click(screen->saveButton());
        if (!alert.isEmpty()) {
            QTRY_COMPARE(alertText(window()), alert);
            QCOMPARE(win->topName(), QStringLiteral("SignatureService"));
            QCOMPARE(screen->nameField()->text(), name);
            // A missing stroke or name is caught before anything is sent, so the count is 0. A
            // refusal by the server comes after exactly one upload, and the name typed stays in
            // the field for another try.
            QCOMPARE(api().requestsTo("POST", kSignaturePath).size(), answer ? 1u : 0u);
            return;
        }
        QTRY_TOP_IS(*win, "ServiceHomeScreen");
        // After signing, the home is the only page left, so going back can't lead to the signature
        // of a closed call.
        QCOMPARE(win->nav()->depth(), 1);
        const auto sent = api().requestsTo("POST", kSignaturePath);
        QCOMPARE(sent.size(), 1u);
        bool png = false;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the file begins with the PNG signature. The value stays false when no part is
        // named "file".
        for (const auto &p : sent[0].parts)
            if (p.name == "file") png = p.content.rfind("\x89PNG", 0) == 0;
        QVERIFY(png);
        QCOMPARE(call->nomeCognome, name);
    }

    // Without an answer from the server the open calls still show: the ones read last, with the
    // time, and a call set "In corso" meanwhile shows so.
    void openCallsReadWithoutAConnection() {
        testsupport::TestClock clock;
        clock.install();
        ServiceOpenList *list = openList();
        QVERIFY(list->keptBanner()->isHidden());
        QVERIFY(!list->model()->calls().isEmpty());
        const ServiceCsPtr first = list->model()->calls().first();
        // Kept because the next read may bring new objects for the same calls, and the number is
        // what tells which of them is this one.
        const std::int64_t codchia = first->codchia;
        const QString before = first->status;
        // Always a status other than the present one, so a list that ignored the waiting change
        // could not pass by chance.
        const QString next = before == QLatin1String("E") ? QStringLiteral("A") : QStringLiteral("E");

        Config c = config();
        c.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(c);
        // The change is made on a copy, and the list's own call keeps its old status. The new one
        // can then reach the list only through the entry waiting in the outbox.
        ServiceCs changed = *first;
        changed.status = next;
        const OutboxWork status = serivceModel::statusWork(changed);
        // With the server out of reach the work can't be sent, and "Queued" confirms that it was
        // kept. The outbox's retry waits on the test's clock, so it doesn't interfere.
        QCOMPARE(testsupport::await(win->context().outbox->submit(status)).outcome, Outbox::Outcome::Queued);
        QSignalSpy loaded(list, &ServiceOpenList::loaded);
        list->redraw();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QVERIFY(list->keptBanner()->isVisible());
        // Accepts a text such as "Senza connessione: assistenze lette il 05-03-2024 alle 09:07."
        // with the day first. The anchors at both ends allow nothing before or after it.
        const QRegularExpression when(QStringLiteral(
            R"(^Senza connessione: assistenze lette il \d\d-\d\d-\d{4} alle [0-2]\d:[0-5]\d\.$)"));
        QVERIFY2(when.match(list->keptBanner()->text()).hasMatch(), qPrintable(list->keptBanner()->text()));
        ServiceCsPtr shown;
        for (const ServiceCsPtr &call : list->model()->calls())
            if (call->codchia == codchia) shown = call;
        QVERIFY(shown);
        QCOMPARE(shown->status, next);

        // With the server back the list is its own again, without the banner.
        setConfig(fx.suiteConfig());
        QSignalSpy again(list, &ServiceOpenList::loaded);
        list->redraw();
        QTRY_VERIFY_WITH_TIMEOUT(again.count() > 0, 20000);
        QVERIFY(list->keptBanner()->isHidden());
    }

    // In a dead spot the customer's signature is kept on this computer with its picture: the
    // technician is told so and goes home; the drawer counts it, and it goes once the server answers.
    void signatureKeptInADeadSpot() {
        testsupport::TestClock clock;
        clock.install();
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
        win->show(new ServiceHomeScreen(win->context()));
        const ServiceCsPtr call = serverCall();
        auto *screen = new SignatureService(win->context(), call);
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "SignatureService");
        drawStroke(screen->pad());
        screen->nameField()->setText(QStringLiteral("Mario Rossi"));
        // The server does answer here, but with a 503, which the outbox treats like a missing
        // connection: the signature is kept and no error is shown.
        api().script("POST", kSignaturePath, demoapi::Scripted{503, kJson, "{}"});
        click(screen->saveButton());
        QTRY_TOP_IS(*win, "ServiceHomeScreen");
        QTRY_COMPARE(snackText(window()), kKeptForLaterText);
        QVERIFY(!visibleAlert(window()));
        auto *home = static_cast<ServiceHomeScreen *>(win->top());
        QPushButton *entry = home->drawer()->findChild<QPushButton *>(QStringLiteral("daInviare"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Da inviare (1)"));

        api().clearScripts();
        // Forgets the first, failed upload, so the single request counted below is the one sent
        // from the outbox.
        api().clearRequests();
        win->context().outbox->sendNow();
        // The number disappears when nothing is left to send, it doesn't become "(0)". Waiting for
        // the text thus also waits for the signature to be accepted.
        QTRY_COMPARE_WITH_TIMEOUT(entry->text(), QStringLiteral("Da inviare"), 20000);
        fx.server().quiesce();
        const auto sent = api().requestsTo("POST", kSignaturePath);
        QCOMPARE(sent.size(), 1u);
        bool named = false;
        for (const auto &p : sent[0].parts)
            if (p.name == "nomeCognome") named = p.content == "Mario Rossi";
        QVERIFY(named);
    }
};

// Creates the QApplication the widgets need and runs the private slots in the order they are
// declared. The moc output is included below because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_MAIN(TestService)
#include "tst_service.moc"
