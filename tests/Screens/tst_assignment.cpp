// Assigning transport documents by their QR codes against the demo API: the drivers' list, what
// one assignment sends, the codes that are refused, ignored or malformed, and a screen that is
// always ready for the next code.
#include "Models/documentiScansioniModel.h"
#include "Screens/4_Warehouse/BarcodeScannerAssegnaDDT.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "main.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "codepictures.h"

using namespace screentesting;
using testsupport::await;
using testsupport::qrPicture;

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");
const std::string kAssign = "/api/aggiorna-truck-no-auth/";

}  // namespace

class TestAssignment : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    AppWindow *win = nullptr;

    QWidget *window() { return win->window(); }
    demoapi::DemoApi &api() { return fx.api(); }

    BarcodeScannerAssegnaDDT *openScreen() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *screen = new BarcodeScannerAssegnaDDT;
        QSignalSpy loaded(screen, &BarcodeScannerAssegnaDDT::driversLoaded);
        win->show(screen);
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("no drivers");
        return screen;
    }

    static void chooseDriver(BarcodeScannerAssegnaDDT *screen, std::int64_t code) {
        for (int i = 0; i < screen->driverSelector()->count(); ++i) {
            if (i > 0 && screen->driverSelector()->itemText(i).startsWith(code == 7 ? "ZOLI" : "CASADEI")) {
                screen->driverSelector()->setCurrentIndex(i);
                emit screen->driverSelector()->activated(i);
                return;
            }
        }
    }

    static void chooseRound(BarcodeScannerAssegnaDDT *screen, int round) {
        screen->roundSelector()->setCurrentIndex(round - 1);
        emit screen->roundSelector()->activated(round - 1);
    }

    // The dialog a code leaves on screen: its title and text; closing it with its button.
    Overlay *dialogOnScreen() { return visibleOverlay(window(), QStringLiteral("assignmentDialog")); }
    void closeDialog(BarcodeScannerAssegnaDDT *screen) {
        Overlay *dialog = dialogOnScreen();
        QVERIFY(dialog);
        // Only its button closes it.
        clickOutside(dialog);
        QVERIFY(!dialog->isFinished());
        QSignalSpy ready(screen, &BarcodeScannerAssegnaDDT::ready);
        click(dialog->findChild<QPushButton *>(QStringLiteral("close")));
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->scanner()->isRunning());
    }

private slots:
    void initTestCase() { fx.startSuite(); }
    void init() { fx.startCase(); }
    void cleanup() {
        fx.endCase();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    void parseCamion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("drivers");  // -1: an error
        QTest::newRow("two drivers") << R"([{"codice":7,"autista":"ZOLI DAVIDE"},{"codice":12,"autista":"B"}])" << 2;
        QTest::newRow("empty") << "[]" << 0;
        QTest::newRow("code as text") << R"([{"codice":"7","autista":"ZOLI DAVIDE"}])" << -1;
        QTest::newRow("no name") << R"([{"codice":7}])" << -1;
        QTest::newRow("not a list") << R"({"detail":"errore"})" << -1;
        QTest::newRow("not JSON") << "<html>" << -1;
    }
    void parseCamion() {
        QFETCH(QString, text);
        QFETCH(int, drivers);
        if (drivers < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, documentiScansioniModel::parseCamion(text));
        } else {
            QCOMPARE(documentiScansioniModel::parseCamion(text).size(), drivers);
        }
    }

    void driversFromTheDemo() {
        // No session is needed or sent.
        const QList<Camion> drivers = await(documentiScansioniModel::getAutisti());
        QVERIFY(drivers.size() >= 2);
        QCOMPARE(drivers[0].codice, std::int64_t(7));
        QCOMPARE(drivers[0].autista, QStringLiteral("ZOLI DAVIDE"));
        const auto sent = api().requestsTo("GET", "/api/elenco-autisti/");
        QCOMPARE(sent.size(), 1u);
        QVERIFY(!sent[0].header("authorization"));
        QCOMPARE(sent[0].header("content-type").value_or(""), std::string("application/json"));
    }

    void shownName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "ZOLI DAVIDE" << "ZOLI DAVIDE";
        QTest::newRow("twenty") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST";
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
        QCOMPARE(screen->deliveryDate(), QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
        QCOMPARE(screen->dateButton()->text(), screen->deliveryDate());
    }

    void oneAssignmentSendsExactlyItsFields() {
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        chooseRound(screen, 3);
        screen->setDeliveryDate(QDate(2024, 6, 5));
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        QTRY_VERIFY(dialogOnScreen());
        const auto sent = api().requestsTo("POST", kAssign);
        QCOMPARE(sent.size(), 1u);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"tipo", "B"},   {"anno", "2024"},     {"serie", "A"},          {"numdoc", "1532"},
            {"autista", "7"}, {"ngiro", "Giro 3"}, {"datcons", "20240605"}};
        QCOMPARE(sent[0].formFields(), expected);
        QVERIFY2(sent[0].body.find("ngiro=Giro+3") != std::string::npos, sent[0].body.c_str());
        QVERIFY(!sent[0].header("authorization"));
        Overlay *dialog = dialogOnScreen();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Documento scansionato"));
        QCOMPARE(messageOf(dialog), QStringLiteral("AGGIORNAMENTO DOC. \nanno 2024 \nserie A \nnumero 1532 \nautista "
                                                   "ZOLI DAVIDE \nNum. giro Giro 3 \ndata cons. 05-06-2024"));
        QCOMPARE(clippedTextOf(dialog->findChild<QLabel *>(QStringLiteral("message"))), QString());
        // While the dialog is open another code does nothing.
        screen->onCode(QStringLiteral("B|2024|A|1533"));
        QTest::qWait(100);
        QCOMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        closeDialog(screen);
        QCOMPARE(screen->lastAssignment().numDoc, std::int64_t(1532));
    }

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
        QTest::newRow("number with a point") << "B|2024|A|15.5" << true << "errore"
                                             << "ERRORE AGGIORNAMENTO DOC. \ncodice non valido: B|2024|A|15.5";
        QTest::newRow("another kind") << "X|2024|A|1532" << true << "" << "";
        QTest::newRow("year zero") << "B|0|A|1532" << true << "" << "";
        QTest::newRow("number zero") << "W|2024|A|0" << true << "" << "";
    }
    void codesThatAreNotAssigned() {
        QFETCH(QString, code);
        QFETCH(bool, chooseDriver);
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        BarcodeScannerAssegnaDDT *screen = openScreen();
        if (chooseDriver) this->chooseDriver(screen, 7);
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
        QVERIFY(api().requestsTo("POST", kAssign).empty());
        // The next good code goes through.
        this->chooseDriver(screen, 7);
        screen->onCode(QStringLiteral("W|2024|B|77"));
        QTRY_COMPARE(api().requestsTo("POST", kAssign).size(), 1u);
        QTRY_VERIFY(dialogOnScreen());
        closeDialog(screen);
    }

    void refusedAssignment_data() {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("refused") << false;
        QTest::newRow("no answer in time") << true;
    }
    void refusedAssignment() {
        QFETCH(bool, stalled);
        if (stalled) {
            Config c = config();
            c.requestTimeoutMs = 500;
            setConfig(c);
        }
        api().script("POST", kAssign, demoapi::Scripted{500, {}, "errore", stalled});
        BarcodeScannerAssegnaDDT *screen = openScreen();
        chooseDriver(screen, 7);
        screen->onCode(QStringLiteral("B|2024|A|1532"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogOnScreen(), 10000);
        QCOMPARE(dialogOnScreen()->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("errore"));
        QCOMPARE(messageOf(dialogOnScreen()),
                 QStringLiteral("ERRORE AGGIORNAMENTO DOC. \nanno 2024 \nserie A \nnumero 1532 \nautista ZOLI DAVIDE"));
        closeDialog(screen);
    }

    void driversUnavailable() {
        api().script("GET", "/api/elenco-autisti/", demoapi::Scripted{200, {}, "<html>non disponibile</html>"});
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

    void assignedFromAPictureFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ddt.png"));
        QVERIFY(qrPicture(QStringLiteral("B|2024|A|1600")).save(path));
        BarcodeScannerAssegnaDDT *screen = openScreen();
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
