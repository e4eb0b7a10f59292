// Assigning transport documents by their QR codes against the demo API: the drivers' list, what
// one assignment sends, the codes that are refused, ignored or malformed, and a screen that is
// always ready for the next code.
#include "Models/documentiScansioniModel.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "Screens/4_Warehouse/BarcodeScannerAssegnaDDT.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "codepictures.h"

using namespace screentesting;
using testsupport::await;
using testsupport::qrPicture;

namespace {

// Account whose session is stored before the window opens. It is separate from the driver picked
// in the selector, whose code goes into the request.
const QString kDriver = QStringLiteral("autista@fieldora.demo");
// Used both to script the server's reply and to look up what the server received, so the two
// always mean the same endpoint.
const std::string kAssign = "/api/aggiorna-truck-no-auth/";

}  // namespace

class TestAssignment : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Installed for the length of each case. readerTypes() moves it forward by hand, so the gaps
    // between keys don't depend on how fast the machine runs.
    testsupport::TestClock clock;
    // Set when a case opens its window and null again after cleanup(). The cases on parsing, names
    // and the plain drivers' request leave it null.
    AppWindow *win = nullptr;

    // Needs an open window: it dereferences win, so call it only after openScreen() or after win
    // has been set.
    QWidget *window() { return win->window(); }
    demoapi::DemoApi &api() { return fx.api(); }

    // Any scripted reply for the drivers' list must be in place before this call, because showing
    // the screen is what asks for the list. The spy is connected before show() so that an early
    // signal is counted too. A timeout only warns, since a QVERIFY can't be used in a function
    // that returns a value; the case then goes on and fails at its own checks.
    BarcodeScannerAssegnaDDT *openScreen() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *screen = new BarcodeScannerAssegnaDDT;
        QSignalSpy loaded(screen, &BarcodeScannerAssegnaDDT::driversLoaded);
        win->show(screen);
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("no drivers");
        return screen;
    }

    // Code 7 picks ZOLI and any other value picks CASADEI, so a further driver needs a change
    // here. When no entry matches, nothing is selected and no failure is reported.
    static void chooseDriver(BarcodeScannerAssegnaDDT *screen, std::int64_t code) {
        for (int i = 0; i < screen->driverSelector()->count(); ++i) {
            // Entry 0 is the prompt "Seleziona Autista", hence i > 0. The match is by prefix
            // because the selector shortens long names.
            if (i > 0 && screen->driverSelector()->itemText(i).startsWith(code == 7 ? "ZOLI" : "CASADEI")) {
                screen->driverSelector()->setCurrentIndex(i);
                // QComboBox emits activated only for a user's choice, not for setCurrentIndex(),
                // so the signal is sent by hand to imitate the user.
                emit screen->driverSelector()->activated(i);
                return;
            }
        }
    }

    // Rounds count from 1 and the selector from 0: round 3 is index 2, shown as "Giro 3". As in
    // chooseDriver(), activated has to be emitted by hand.
    static void chooseRound(BarcodeScannerAssegnaDDT *screen, int round) {
        screen->roundSelector()->setCurrentIndex(round - 1);
        emit screen->roundSelector()->activated(round - 1);
    }

    // A USB reader typing code where the keyboard focus is: keys a few milliseconds apart, Shift
    // held for capitals and "|", then Enter.
    void readerTypes(const QString &code) {
        for (qsizetype i = 0; i < code.size(); ++i) {
            if (i > 0) clock.advance(4);
            const QChar c = code.at(i);
            const bool shifted = c.isUpper() || c == QLatin1Char('|');
            QTest::keyClick(keyTarget(), c.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
        }
        clock.advance(4);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
    }
    // Where the window system's keys go: into an open list when there is one, as Qt sends them.
    static QWidget *keyTarget() {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

    // Inside the window, and pressed by a click that finds it there as a user's would.
    void clickThroughTheWindow(QWidget *w) {
        // The button's rectangle in window coordinates. All of it must lie inside the window, so a
        // button that is partly cut off fails with its position and size in the message.
        const QRect inWindow(w->mapTo(window(), QPoint(0, 0)), w->size());
        QVERIFY2(window()->rect().contains(inWindow),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the window")
                                .arg(w->objectName())
                                .arg(inWindow.x())
                                .arg(inWindow.y())
                                .arg(inWindow.width())
                                .arg(inWindow.height())));
        // The click goes to the native window and not to the widget, so Qt's own hit testing
        // decides who receives it. Anything lying over the button would take the click, and the
        // caller's wait for ready would fail.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, inWindow.center());
    }

    // The dialog a code leaves on screen: its title and text; closing it with its button.
    Overlay *dialogOnScreen() { return visibleOverlay(window(), QStringLiteral("assignmentDialog")); }
    // Call it only with a dialog on screen. Besides closing, it checks that the screen is ready
    // for the next code: one ready signal, not busy, scanner running. A QVERIFY that fails in here
    // records the failure but returns only from this helper, so the calling case carries on.
    void closeDialog(BarcodeScannerAssegnaDDT *screen) {
        Overlay *dialog = dialogOnScreen();
        QVERIFY(dialog);
        // Only its button closes it.
        clickOutside(dialog);
        QVERIFY(!dialog->isFinished());
        // Connected after the dialog appeared and before the click, so only the signal that
        // belongs to this closing is counted.
        QSignalSpy ready(screen, &BarcodeScannerAssegnaDDT::ready);
        click(dialog->findChild<QPushButton *>(QStringLiteral("close")));
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->scanner()->isRunning());
    }

private slots:
    void initTestCase() { fx.startSuite(); }
    // The clock goes in before the fixture starts the case and cleanup() takes it out after the
    // fixture has ended it, so the whole case runs under the same clock.
    void init() {
        clock.install();
        fx.startCase();
    }
    void cleanup() {
        fx.endCase();
        clock.uninstall();
        // The window came from the fixture and belongs to the case that just ended; clearing the
        // pointer keeps the next case from using it.
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    void parseCamion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("drivers");  // -1: an error
        QTest::newRow("two drivers") << R"([{"codice":7,"autista":"ZOLI DAVIDE"},{"codice":12,"autista":"B"}])" << 2;
        QTest::newRow("empty") << "[]" << 0;
        // The code must be a JSON number: "7" in quotes is refused, not converted.
        QTest::newRow("code as text") << R"([{"codice":"7","autista":"ZOLI DAVIDE"}])" << -1;
        QTest::newRow("no name") << R"([{"codice":7}])" << -1;
        // Well-formed JSON, but an object at the top level where an array is required. An error
        // reply from the server can look like this.
        QTest::newRow("not a list") << R"({"detail":"errore"})" << -1;
        QTest::newRow("not JSON") << "<html>" << -1;
    }
    void parseCamion() {
        QFETCH(QString, text);
        QFETCH(int, drivers);
        if (drivers < 0) {
            // Any exception derived from std::exception passes, so the parser may change the type
            // it throws as long as it keeps to that base.
            QVERIFY_THROWS_EXCEPTION(std::exception, documentiScansioniModel::parseCamion(text));
        } else {
            // Only the number of drivers is compared here; driversFromTheDemo() checks that codes
            // and names land in their fields.
            QCOMPARE(documentiScansioniModel::parseCamion(text).size(), drivers);
        }
    }

    void driversFromTheDemo() {
        // No session is needed or sent.
        const QList<Camion> drivers = await(documentiScansioniModel::getAutisti());
        // Guards the indexing below: with an empty list the case stops here and does not read past
        // the end.
        QVERIFY(drivers.size() >= 2);
        QCOMPARE(drivers[0].codice, std::int64_t(7));
        QCOMPARE(drivers[0].autista, QStringLiteral("ZOLI DAVIDE"));
        const auto sent = api().requestsTo("GET", "/api/elenco-autisti/");
        QCOMPARE(sent.size(), 1u);
        QVERIFY(!sent[0].header("authorization"));
        // A missing header becomes an empty string, so it shows up as an ordinary mismatch.
        QCOMPARE(sent[0].header("content-type").value_or(""), std::string("application/json"));
    }

    void shownName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "ZOLI DAVIDE" << "ZOLI DAVIDE";
        QTest::newRow("twenty") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST";
        // Names of up to 20 characters stay whole. Of these 25 the first 20 are kept and two dots
        // added, which makes 22 characters.
        QTest::newRow("twenty-five") << "ABCDEFGHIJKLMNOPQRSTUVWXY" << "ABCDEFGHIJKLMNOPQRST..";
    }
    void shownName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(BarcodeScannerAssegnaDDT::shownName(name), shown);
    }

    void selectorShowsTheDrivers() {
        BarcodeScannerAssegnaDDT *screen = openScreen();
        QComboBox *box = screen->driverSelector();
        QVERIFY(box->isVisible());
        QCOMPARE(box->itemText(0), QStringLiteral("Seleziona Autista"));
        QCOMPARE(box->itemText(1), QStringLiteral("ZOLI DAVIDE"));
        QVERIFY(box->findText(QStringLiteral("CASADEI ALESSANDRO M..")) > 0);
        QCOMPARE(screen->round(), QStringLiteral("Giro 1"));
        QCOMPARE(screen->deliveryDate(), testsupport::demoToday().toString(QStringLiteral("dd-MM-yyyy")));
        QCOMPARE(screen->dateButton()->text(), screen->deliveryDate());
    }

    // The picker offers 1 January 2022 to 1 December 2034 and opens on today; once today comes
    // within a year of that end, the end moves a year past today, so the picker can always open
    // on today and a delivery can be dated from it on.
    void deliveryDateRange_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("opening");
        // On whatever day the suite runs: the fixed end, or a year on once that is near.
        const QDate today = testsupport::demoToday();
        QTest::newRow("the demo's day") << QDateTime(today, QTime(10, 0))
                                        << std::max(QDate(2034, 12, 1), today.addYears(1)) << today;
        QTest::newRow("31 December, 23:59") << QDateTime(QDate(2031, 12, 31), QTime(23, 59)) << QDate(2034, 12, 1)
                                            << QDate(2031, 12, 31);
        QTest::newRow("after the fixed end") << QDateTime(QDate(2034, 12, 25), QTime(8, 0)) << QDate(2035, 12, 25)
                                             << QDate(2034, 12, 25);
        QTest::newRow("before the first day") << QDateTime(QDate(2021, 6, 1), QTime(8, 0)) << QDate(2034, 12, 1)
                                              << QDate(2022, 1, 1);
    }
    void deliveryDateRange() {
        QFETCH(QDateTime, now);
        QFETCH(QDate, last);
        QFETCH(QDate, opening);
        fx.server().setNow(now);
        BarcodeScannerAssegnaDDT *screen = openScreen();
        QCOMPARE(screen->deliveryDate(), opening.toString(QStringLiteral("dd-MM-yyyy")));
        click(screen->dateButton());
        DeliveryDatePicker *picker = nullptr;
        QTRY_VERIFY((picker = visibleOverlay<DeliveryDatePicker>(window(), QStringLiteral("DeliveryDatePicker"))));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2022, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), last);
        QCOMPARE(picker->calendar()->selectedDate(), opening);
    }

    // The code "B|2024|A|1532" supplies the first four fields in order, and the selectors and the
    // date supply the other three.
    void oneAssignmentSendsExactlyItsFields() {
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        chooseRound(screen, 3);
        // A day and month that differ and are both below 10 show up swapped parts and missing
        // zeros: the date is sent as 20240605 and shown as 05-06-2024.
        screen->setDeliveryDate(QDate(2024, 6, 5));
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        QTRY_VERIFY(dialogOnScreen());
        const auto sent = api().requestsTo("POST", kAssign);
        QCOMPARE(sent.size(), 1u);
        // A vector of pairs, so the comparison covers the order of the fields as well as their
        // values, and an extra field fails it.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"tipo", "B"},   {"anno", "2024"},     {"serie", "A"},          {"numdoc", "1532"},
            {"autista", "7"}, {"ngiro", "Giro 3"}, {"datcons", "20240605"}};
        QCOMPARE(sent[0].formFields(), expected);
        // Checked on the raw body, because formFields() gives the decoded value: the space in
        // "Giro 3" must travel as a plus sign.
        QVERIFY2(sent[0].body.find("ngiro=Giro+3") != std::string::npos, sent[0].body.c_str());
        QVERIFY(!sent[0].header("authorization"));
        Overlay *dialog = dialogOnScreen();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Documento scansionato"));
        QCOMPARE(messageOf(dialog), QStringLiteral("AGGIORNAMENTO DOC. \nanno 2024 \nserie A \nnumero 1532 \nautista "
                                                   "ZOLI DAVIDE \nNum. giro Giro 3 \ndata cons. 05-06-2024"));
        QCOMPARE(clippedTextOf(dialog->findChild<QLabel *>(QStringLiteral("message"))), QString());
        // While the dialog is open another code does nothing.
        screen->onCode(QStringLiteral("B|2024|A|1533"));
        // A request it started would be under way now: once none is, it would be on record.
        fx.server().quiesce();
        // Still the one request from the first code; 1533 was dropped and not queued for later.
        QCOMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        closeDialog(screen);
        // The code that came while the dialog was open must not have replaced the recorded
        // assignment either.
        QCOMPARE(screen->lastAssignment().numDoc, std::int64_t(1532));
    }

    // Two kinds of outcome: a code that can't be read, or a missing driver, gets an error dialog,
    // while a readable code that isn't for this screen is passed over silently.
    void codesThatAreNotAssigned_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("chooseDriver");
        QTest::addColumn<QString>("dialog");  // "" : no dialog, the screen is ready at once
        QTest::addColumn<QString>("text");
        QTest::newRow("no driver") << "B|2024|A|1532" << false << "errore" << "Seleziona l'autista!";
        QTest::newRow("three fields") << "B|2024|A" << true << "errore"
                                      << "ERRORE AGGIORNAMENTO DOC. \ncodice non valido: B|2024|A";
        QTest::newRow("year not a number") << "B|20x4|A|1" << true << "errore"
                                           << "ERRORE AGGIORNAMENTO DOC. \ncodice non valido: B|20x4|A|1";
        // The document number must be a whole number: 15.5 is refused, not cut down to 15.
        QTest::newRow("number with a point") << "B|2024|A|15.5" << true << "errore"
                                             << "ERRORE AGGIORNAMENTO DOC. \ncodice non valido: B|2024|A|15.5";
        QTest::newRow("another kind") << "X|2024|A|1532" << true << "" << "";
        // Zero is a readable number, so unlike "20x4" it brings no error dialog; the code is just
        // ignored. The same goes for document number 0 below.
        QTest::newRow("year zero") << "B|0|A|1532" << true << "" << "";
        QTest::newRow("number zero") << "W|2024|A|0" << true << "" << "";
    }
    void codesThatAreNotAssigned() {
        QFETCH(QString, code);
        QFETCH(bool, chooseDriver);
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        BarcodeScannerAssegnaDDT *screen = openScreen();
        // The fetched bool hides the method of the same name, so the call needs this->.
        if (chooseDriver) this->chooseDriver(screen, 7);
        // Connected before onCode(), since an ignored code may make the screen ready before the
        // call returns.
        QSignalSpy ready(screen, &BarcodeScannerAssegnaDDT::ready);
        screen->onCode(code);
        if (dialog.isEmpty()) {
            QTRY_COMPARE(ready.count(), 1);
            QVERIFY(!dialogOnScreen());
        } else {
            QTRY_VERIFY(dialogOnScreen());
            QCOMPARE(dialogOnScreen()->findChild<QLabel *>(QStringLiteral("title"))->text(), dialog);
            QCOMPARE(messageOf(dialogOnScreen()), text);
            closeDialog(screen);
        }
        // Looked at only once the screen has finished with the code, so a request can't be missed
        // by checking too early.
        QVERIFY(api().requestsTo("POST", kAssign).empty());
        // The next good code goes through.
        this->chooseDriver(screen, 7);
        screen->onCode(QStringLiteral("W|2024|B|77"));
        QTRY_COMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        QTRY_VERIFY(dialogOnScreen());
        closeDialog(screen);
    }

    // A server error and a reply that doesn't come must look the same to the user, so both rows
    // share one expected title and text.
    void refusedAssignment_data() {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("refused") << false;
        QTest::newRow("no answer in time") << true;
    }
    void refusedAssignment() {
        QFETCH(bool, stalled);
        if (stalled) {
            Config c = config();
            // Half a second, so that the stalled row runs into the timeout quickly. It is set
            // before the screen opens and sends anything.
            c.requestTimeoutMs = 500;
            setConfig(c);
        }
        api().script("POST", kAssign, demoapi::Scripted{500, {}, "errore", stalled});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        // Waits up to 10 s in place of the default 5, which leaves room for the timeout to run out
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(dialogOnScreen(), 10000);
        QCOMPARE(dialogOnScreen()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("errore"));
        // Unlike the message of a successful assignment, this one ends at the driver: round and
        // delivery date are left out.
        QCOMPARE(messageOf(dialogOnScreen()),
                 QStringLiteral("ERRORE AGGIORNAMENTO DOC. \nanno 2024 \nserie A \nnumero 1532 \nautista ZOLI DAVIDE"));
        closeDialog(screen);
    }

    void driversUnavailable() {
        // The status is 200, so the failure has to be noticed while the body is parsed, not from
        // the HTTP code.
        api().script("GET", "/api/elenco-autisti/", demoapi::Scripted{200, {}, "<html>non disponibile</html>"});
        // Must exist before openScreen(), because the error is logged while the list loads.
        LogCapture log;
        BarcodeScannerAssegnaDDT *screen = openScreen();
        QVERIFY(screen->driversMessage()->isVisible());
        QVERIFY(!screen->driversMessage()->text().isEmpty());
        QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
        // Scanning still works; every code asks for a driver.
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        QTRY_VERIFY(dialogOnScreen());
        QCOMPARE(messageOf(dialogOnScreen()), QStringLiteral("Seleziona l'autista!"));
        closeDialog(screen);
    }

    // A driver chosen with the mouse leaves the focus on the selector (or on whatever the user
    // touched last); a reader's first key must not search that control, nor Space press a button.
    void readerKeysNeverReachTheSelectors_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("code");
        // G is the first letter of GUIDI MARCO in the scripted list: if the key reached the
        // selector, its keyboard search would move the choice away from ZOLI.
        QTest::newRow("driver selector") << "drivers" << "G20241532";
        QTest::newRow("round selector") << "rounds" << "G20241532";
        // The spaces matter here: a Space that reached the focused button would press it and open
        // the date picker.
        QTest::newRow("date button") << "date" << "W 2024 B 77";
    }
    void readerKeysNeverReachTheSelectors() {
        QFETCH(QString, focused);
        QFETCH(QString, code);
        // Another driver's name starts with the code's first letter.
        api().script("GET", "/api/elenco-autisti/",
                     demoapi::Scripted{200, {{"Content-Type", "application/json"}},
                                       R"([{"codice":7,"autista":"ZOLI DAVIDE"},{"codice":31,"autista":"GUIDI MARCO"}])"});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        chooseRound(screen, 3);
        // The casts give the three branches one common type, which the conditional operator needs
        // for unrelated pointer types.
        QWidget *target = focused == QLatin1String("drivers")  ? static_cast<QWidget *>(screen->driverSelector())
                          : focused == QLatin1String("rounds") ? static_cast<QWidget *>(screen->roundSelector())
                                                               : static_cast<QWidget *>(screen->dateButton());
        target->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        readerTypes(code);
        QTRY_VERIFY(dialogOnScreen());
        // None of these codes has a "|", so each is rejected, and the rejection repeats the code.
        // Finding it complete shows that the focused control swallowed no key, the first one
        // included.
        QCOMPARE(messageOf(dialogOnScreen()), QStringLiteral("ERRORE AGGIORNAMENTO DOC. \ncodice non valido: ") + code);
        QCOMPARE(screen->driver().codice, std::int64_t(7));
        QCOMPARE(screen->driverSelector()->currentText(), QStringLiteral("ZOLI DAVIDE"));
        QCOMPARE(screen->round(), QStringLiteral("Giro 3"));
        QCOMPARE(screen->roundSelector()->currentText(), QStringLiteral("Giro 3"));
        QVERIFY(!visibleOverlay(window(), QStringLiteral("DeliveryDatePicker")));
        closeDialog(screen);
    }

    // A reader's burst while a selector's list is open: the code is read whole and sent, the list
    // closes, and neither the driver nor the round changes (the list's own search and Enter would
    // pick another entry).
    void readerBurstWithAListOpen_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("drivers") << "drivers";
        QTest::newRow("rounds") << "rounds";
    }
    void readerBurstWithAListOpen() {
        QFETCH(QString, list);
        // A driver whose name starts with the code's first letter, and rounds reached by "G".
        api().script("GET", "/api/elenco-autisti/",
                     demoapi::Scripted{200, {{"Content-Type", "application/json"}},
                                       R"([{"codice":7,"autista":"ZOLI DAVIDE"},{"codice":31,"autista":"BERTI MARCO"}])"});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        chooseRound(screen, 3);
        screen->setDeliveryDate(QDate(2024, 6, 5));
        QComboBox *selector = list == QLatin1String("drivers") ? screen->driverSelector() : screen->roundSelector();
        clickThroughTheWindow(selector);
        QTRY_VERIFY(selector->view()->isVisible());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(keyTarget()->window(), selector->view()->window());
        readerTypes(QStringLiteral("B|2024|A|1532"));
        QTRY_VERIFY(dialogOnScreen());
        QTRY_VERIFY(!selector->view()->isVisible());
        const auto sent = api().requestsTo("POST", kAssign);
        QCOMPARE(sent.size(), 1u);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"tipo", "B"},   {"anno", "2024"},     {"serie", "A"},          {"numdoc", "1532"},
            {"autista", "7"}, {"ngiro", "Giro 3"}, {"datcons", "20240605"}};
        QCOMPARE(sent[0].formFields(), expected);
        QCOMPARE(screen->driver().codice, std::int64_t(7));
        QCOMPARE(screen->driverSelector()->currentText(), QStringLiteral("ZOLI DAVIDE"));
        QCOMPARE(screen->round(), QStringLiteral("Giro 3"));
        QCOMPARE(screen->roundSelector()->currentText(), QStringLiteral("Giro 3"));
        closeDialog(screen);
        // The list still opens and chooses as before.
        clickThroughTheWindow(selector);
        QTRY_VERIFY(selector->view()->isVisible());
        QTest::keyClick(keyTarget(), Qt::Key_Up);
        clock.advance(500);
        QTest::keyClick(keyTarget(), Qt::Key_Return);
        QTRY_VERIFY(!selector->view()->isVisible());
        if (list == QLatin1String("drivers"))
            QCOMPARE(screen->driver().codice, std::int64_t(0));
        else
            QCOMPARE(screen->round(), QStringLiteral("Giro 2"));
    }

    // The pixels of area that stand out from its fill (taken at its right end, past any text) as
    // dark text on a light fill or light text on a dark one does.
    static int textPixels(const QImage &image, const QRect &area) {
        const QRgb fill = image.pixel(area.right() - 2, area.center().y());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (std::abs(qGray(image.pixel(x, y)) - qGray(fill)) > 100) ++count;
        return count;
    }

    // The open list shows its current entry as legibly as the others: the placeholder, a chosen
    // driver, the first round.
    void currentEntryReadableInTheOpenList_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("chooseDriver");
        QTest::addColumn<QString>("current");
        QTest::newRow("placeholder") << "drivers" << false << "Seleziona Autista";
        QTest::newRow("chosen driver") << "drivers" << true << "ZOLI DAVIDE";
        QTest::newRow("first round") << "rounds" << false << "Giro 1";
    }
    void currentEntryReadableInTheOpenList() {
        QFETCH(QString, list);
        QFETCH(bool, chooseDriver);
        QFETCH(QString, current);
        BarcodeScannerAssegnaDDT *screen = openScreen();
        if (chooseDriver) TestAssignment::chooseDriver(screen, 7);
        QComboBox *selector = list == QLatin1String("drivers") ? screen->driverSelector() : screen->roundSelector();
        clickThroughTheWindow(selector);
        QAbstractItemView *view = selector->view();
        QTRY_VERIFY(view->isVisible());
        const QModelIndex now = view->model()->index(selector->currentIndex(), 0);
        QCOMPARE(now.data().toString(), current);
        QCOMPARE(view->currentIndex(), now);
        const QImage shown = view->viewport()->grab().toImage();
        const QRect currentRow = view->visualRect(now) & shown.rect();
        const QRect otherRow = view->visualRect(view->model()->index(selector->currentIndex() + 1, 0)) & shown.rect();
        QVERIFY(currentRow.height() > 10 && currentRow.width() > 50);
        QVERIFY(otherRow.height() > 10 && otherRow.width() > 50);
        const int other = textPixels(shown, otherRow);
        QVERIFY2(other > 20, qPrintable(QString::number(other)));
        // As much ink as a neighbour's text of similar length, not a blank row.
        const int inCurrent = textPixels(shown, currentRow);
        QVERIFY2(inCurrent > other / 3, qPrintable(QStringLiteral("%1 against %2").arg(inCurrent).arg(other)));
        selector->hidePopup();
    }

    // The dialog tells what went to the server; while it goes, the selectors cannot change.
    void dialogNamesTheAssignmentSent() {
        // The reply is held back until releaseStalls(), which keeps the assignment under way for
        // as long as the checks below need.
        api().script("POST", kAssign, {.status = 200, .headers = {}, .body = R"({"detail":"ok"})", .hold = true});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        chooseRound(screen, 3);
        screen->setDeliveryDate(QDate(2024, 6, 5));
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        // Once the server has the request, its fields are fixed and the reply is still held: this
        // is the moment when the selectors must be locked.
        QTRY_COMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        for (QWidget *w : {static_cast<QWidget *>(screen->driverSelector()), static_cast<QWidget *>(screen->roundSelector()),
                           static_cast<QWidget *>(screen->dateButton())})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // What a user's keys would do to the selectors now.
        QTest::keyClick(screen->driverSelector(), Qt::Key_Down);
        QTest::keyClick(screen->roundSelector(), Qt::Key_Down);
        api().releaseStalls();
        QTRY_VERIFY(dialogOnScreen());
        QCOMPARE(messageOf(dialogOnScreen()), QStringLiteral("AGGIORNAMENTO DOC. \nanno 2024 \nserie A \nnumero 1532 \nautista "
                                                             "ZOLI DAVIDE \nNum. giro Giro 3 \ndata cons. 05-06-2024"));
        // The dialog text alone could be right while the request was wrong, so the driver and
        // round are also compared with what the server received.
        const auto fields = api().requestsTo("POST", kAssign)[0].formFields();
        QVERIFY(std::find(fields.cbegin(), fields.cend(), std::pair<std::string, std::string>{"autista", "7"}) != fields.cend());
        QVERIFY(std::find(fields.cbegin(), fields.cend(), std::pair<std::string, std::string>{"ngiro", "Giro 3"}) !=
                fields.cend());
        closeDialog(screen);
        for (QWidget *w : {static_cast<QWidget *>(screen->driverSelector()), static_cast<QWidget *>(screen->roundSelector()),
                           static_cast<QWidget *>(screen->dateButton())})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

    // A list that failed is asked for again when the screen shows again, after each dialog while
    // there is no list, and when the user presses the error's text.
    void driversReadAgain_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("shown again") << "shown again";
        QTest::newRow("after a dialog") << "after a dialog";
        QTest::newRow("pressing the error") << "pressing the error";
    }
    void driversReadAgain() {
        QFETCH(QString, how);
        api().script("GET", "/api/elenco-autisti/", demoapi::Scripted{200, {}, "<html>non disponibile</html>"});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        QVERIFY(screen->driversMessage()->isVisible());
        // Counted after the failed load, so the check further down measures only what the retry
        // adds.
        const size_t asked = api().requestsTo("GET", "/api/elenco-autisti/").size();
        // Without the script the demo's own list answers, so the next request can succeed.
        api().clearScripts();
        // Connected after the first load, so only the reload is counted.
        QSignalSpy loaded(screen, &BarcodeScannerAssegnaDDT::driversLoaded);
        if (how == QLatin1String("shown again")) {
            auto *above = new AppScreen;
            above->setObjectName(QStringLiteral("above"));
            win->nav()->open(above);
            // The other screen has to be on top before it is popped; otherwise ours would not have
            // been covered and would not be shown again.
            QTRY_TOP_IS(*win, "above");
            win->nav()->pop();
        } else if (how == QLatin1String("after a dialog")) {
            screen->onCode(QStringLiteral("B|2024|A|1532"));
            QTRY_VERIFY(dialogOnScreen());
            QCOMPARE(messageOf(dialogOnScreen()), QStringLiteral("Seleziona l'autista!"));
            closeDialog(screen);
        } else {
            // The error's text is a control of its own, named for whoever cannot see it.
            auto *retry = screen->findChild<QPushButton *>(QStringLiteral("driversRetry"));
            QVERIFY(retry);
            QVERIFY(retry->isVisible());
            // The message lies inside the button, so pressing the text presses the button.
            QVERIFY(retry->isAncestorOf(screen->driversMessage()));
            QVERIFY(!retry->accessibleName().isEmpty());
            click(retry);
        }
        QTRY_VERIFY(loaded.count() > 0);
        // Exactly one more request: a trigger that asked twice would fail here.
        QCOMPARE(api().requestsTo("GET", "/api/elenco-autisti/").size(), asked + 1);
        QVERIFY(screen->driverSelector()->isVisible());
        QCOMPARE(screen->driverSelector()->itemText(1), QStringLiteral("ZOLI DAVIDE"));
        // And the next code goes through.
        chooseDriver(screen, 7);
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        QTRY_COMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        QTRY_VERIFY(dialogOnScreen());
        closeDialog(screen);
    }

    // A long scanned text (a web address, a parcel's label) in the rejection: the message keeps
    // to the card, shortened, the whole text goes to the log, and the button can be pressed.
    void longScannedTextInTheRejection_data() {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("1200 x 800") << QSize(1200, 800);
    }
    void longScannedTextInTheRejection() {
        QFETCH(QSize, windowSize);
        // 33 characters of address plus 267 letters make 300. The long run of A has no space at
        // which a line could be broken.
        const QString code = QStringLiteral("https://www.fieldora.it/consegne/") + QString(267, QLatin1Char('A'));
        QCOMPARE(code.size(), 300);
        LogCapture log;
        BarcodeScannerAssegnaDDT *screen = openScreen();
        // Fixed before the code arrives, so the dialog is laid out for this size from the start.
        window()->setFixedSize(windowSize);
        chooseDriver(screen, 7);
        screen->onCode(code);
        QTRY_VERIFY(dialogOnScreen());
        // Layout requests still in the queue are handled now, so the label has its final size when
        // its text is checked for clipping.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *message = dialogOnScreen()->findChild<QLabel *>(QStringLiteral("message"));
        // The beginning and the end of the code, its middle left out.
        QVERIFY2(message->text().startsWith(QStringLiteral("ERRORE AGGIORNAMENTO DOC. \ncodice non valido: https://")),
                 qPrintable(message->text()));
        QVERIFY2(message->text().endsWith(QStringLiteral("AAA")), qPrintable(message->text()));
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(message->text().contains(QChar(0x2026)));
        // The message also holds the error's own wording and still has to be shorter than the 300
        // characters of the code.
        QVERIFY(message->text().size() < code.size());
        QCOMPARE(clippedTextOf(message), QString());
        // One log line must equal the code exactly; a line that merely includes it would not
        // match.
        QVERIFY(LogCapture::lines().contains(code));
        QSignalSpy ready(screen, &BarcodeScannerAssegnaDDT::ready);
        clickThroughTheWindow(dialogOnScreen()->findChild<QPushButton *>(QStringLiteral("close")));
        QTRY_COMPARE(ready.count(), 1);
    }

    // The same path as a typed code, but starting from a picture: the QR code is drawn to a file,
    // read back by the screen's scanner and assigned.
    void assignedFromAPictureFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ddt.png"));
        QVERIFY(qrPicture(QStringLiteral("B|2024|A|1600")).save(path));
        BarcodeScannerAssegnaDDT *screen = openScreen();
        // Any value but 7 picks CASADEI; 15 is that driver's code, as the check on the request
        // body confirms.
        chooseDriver(screen, 15);
        screen->scanner()->scanFile(path);
        QTRY_VERIFY(dialogOnScreen());
        const auto sent = api().requestsTo("POST", kAssign);
        QCOMPARE(sent.size(), 1u);
        QVERIFY2(sent[0].body.find("numdoc=1600") != std::string::npos, sent[0].body.c_str());
        QVERIFY2(sent[0].body.find("autista=15") != std::string::npos, sent[0].body.c_str());
        // The whole name in the dialog, not the selector's shortened one.
        QVERIFY(messageOf(dialogOnScreen()).contains(QStringLiteral("autista CASADEI ALESSANDRO MARIA ROBERTO")));
        closeDialog(screen);
    }

    // Opens the screen as a user does, from the warehouse home, where openScreen() shows it
    // directly.
    void homeTileOpensTheScreen() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *home = win->show(new WarehouseHomeScreen(win->context()));
        QVERIFY(home->assignTile()->isEnabled());
        click(home->assignTile());
        QTRY_TOP_IS(*win, "BarcodeScannerAssegnaDDT");
    }
};

QTEST_MAIN(TestAssignment)
#include "tst_assignment.moc"
