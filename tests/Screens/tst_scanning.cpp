// Scanning codes: the decoder on pictures made with ZXing's own writer, the four ways a code
// comes in (a USB scanner's keystrokes, a picture file, typed text, camera frames) reaching one
// handler, and the parcel scan screen against the demo API (a web address to the browser, a
// barcode to its product, anything unknown to "Nessun articolo trovato.").
#include "Platform/codeScanner.h"
#include "Screens/4_Warehouse/ScanDelivery.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "codepictures.h"

using namespace screentesting;
using testsupport::codePicture;
using testsupport::qrPicture;

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");
// The demo catalogue's first article carries this EAN-13.
const QString kKnownBarcode = QStringLiteral("8033241012343");

}  // namespace

Q_DECLARE_METATYPE(CodeScannerView::Source)

class TestScanning : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    testsupport::TestClock clock;
    AppWindow *win = nullptr;
    QTemporaryDir pictures;

    QWidget *window() { return win->window(); }

    ScanDelivery *openScan() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        return win->show(new ScanDelivery(win->context()));
    }

    QString savedPicture(const QString &name, const QImage &image) {
        const QString path = pictures.filePath(name);
        image.save(path);
        return path;
    }

    // A USB scanner: the code's keys a few milliseconds apart, then Enter, wherever the focus is.
    // Like a keyboard, it holds Shift for capitals and for "|". The key at pauseBefore comes
    // after a stop longer than the burst gap.
    void scannerTypes(QWidget *target, const QString &code, int gapMs = 4, int enterGapMs = 4, int pauseBefore = -1) {
        for (qsizetype i = 0; i < code.size(); ++i) {
            if (i == pauseBefore)
                clock.advance(codeScanner::kBurstGapMs + 1);
            else if (i > 0)
                clock.advance(gapMs);
            const QChar c = code.at(i);
            const bool shifted = c.isUpper() || c == QLatin1Char('|');
            QTest::keyClick(target, c.toLatin1(), shifted ? Qt::ShiftModifier : Qt::NoModifier);
        }
        clock.advance(enterGapMs);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Pictures are searched on workers: once none is left and what they finished has been
    // delivered, no report of theirs can still come.
    static bool workersDone() {
        if (!QThreadPool::globalInstance()->waitForDone(20000)) return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // Beside the scanner, the controls a key can reach: a combo box and a list that search by
    // their first letters, a button that Space presses, a text field. Each one is named after
    // what its row calls it.
    struct Controls {
        AppScreen *screen = nullptr;
        CodeScannerView *scanner = nullptr;
        QComboBox *combo = nullptr;
        QListView *list = nullptr;
        QPushButton *button = nullptr;
        QLineEdit *field = nullptr;
        QWidget *named(const QString &name) const {
            if (name == QLatin1String("combo")) return combo;
            if (name == QLatin1String("list")) return list;
            if (name == QLatin1String("button")) return button;
            return field;
        }
    };
    Controls openControls() {
        win = &fx.openWindow();
        Controls c;
        c.screen = new AppScreen;
        auto *row = new QHBoxLayout;
        c.combo = new QComboBox;
        c.combo->addItems({QStringLiteral("Alfa"), QStringLiteral("Gamma"), QStringLiteral("Zeta")});
        c.list = new QListView;
        c.list->setModel(new QStringListModel({QStringLiteral("Alfa"), QStringLiteral("Gamma"), QStringLiteral("Zeta")},
                                              c.list));
        c.button = new QPushButton(QStringLiteral("Azione"));
        c.field = new QLineEdit;
        for (QWidget *w : std::initializer_list<QWidget *>{c.combo, c.list, c.button, c.field}) row->addWidget(w);
        c.screen->body()->addLayout(row);
        c.scanner = new CodeScannerView;
        c.screen->body()->addWidget(c.scanner);
        win->show(c.screen);
        c.list->setCurrentIndex(c.list->model()->index(0, 0));
        return c;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<CodeScannerView::Source>();
        fx.startSuite();
        QVERIFY(pictures.isValid());
    }
    void init() {
        clock.install();
        fx.startCase();
    }
    void cleanup() {
        installUrlOpener(true);
        fx.endCase();
        clock.uninstall();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    void decoder_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("text");
        QTest::newRow("QR, document code") << qrPicture(QStringLiteral("B|2024|A|1532")) << "B|2024|A|1532";
        QTest::newRow("QR, address") << qrPicture(QStringLiteral("https://www.fieldora.it/p/1")) << "https://www.fieldora.it/p/1";
        QTest::newRow("QR, accents") << qrPicture(QStringLiteral("Caffè Forlì")) << "Caffè Forlì";
        QTest::newRow("EAN-13") << codePicture(kKnownBarcode.toStdString(), ZXing::BarcodeFormat::EAN13, 400, 150)
                                << kKnownBarcode;
        QTest::newRow("Code 128") << codePicture("COLLO-0042", ZXing::BarcodeFormat::Code128, 400, 120) << "COLLO-0042";
        QImage blank(300, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("no code") << blank << QString();
        QTest::newRow("no picture") << QImage() << QString();
    }
    void decoder() {
        QFETCH(QImage, picture);
        QFETCH(QString, text);
        const std::optional<QString> found = codeScanner::decode(picture);
        QCOMPARE(found.has_value(), !text.isEmpty());
        if (found) QCOMPARE(*found, text);
        // Asked for QR codes only, a barcode is not found.
        const bool qr = QByteArray(QTest::currentDataTag()).startsWith("QR");
        QCOMPARE(codeScanner::decode(picture, true).has_value(), qr && !text.isEmpty());
    }

    void everyInputReachesTheHandler_data() {
        QTest::addColumn<CodeScannerView::Source>("source");
        QTest::newRow("USB scanner") << CodeScannerView::Source::Keyboard;
        QTest::newRow("picture file") << CodeScannerView::Source::File;
        QTest::newRow("typed") << CodeScannerView::Source::Typed;
        QTest::newRow("camera frame") << CodeScannerView::Source::Camera;
    }
    void everyInputReachesTheHandler() {
        QFETCH(CodeScannerView::Source, source);
        const QString code = QStringLiteral("COLLO-0042");
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        auto *screen = new AppScreen;
        screen->body()->addWidget(scanner);
        win->show(screen);
        QSignalSpy scanned(scanner, &CodeScannerView::codeScanned);
        switch (source) {
        case CodeScannerView::Source::Keyboard:
            screen->setFocus();
            QTRY_VERIFY(QApplication::focusWidget());
            scannerTypes(QApplication::focusWidget(), code);
            break;
        case CodeScannerView::Source::File: scanner->scanFile(savedPicture("code.png", qrPicture(code))); break;
        case CodeScannerView::Source::Typed:
            scanner->codeField()->setFocus();
            QTest::keyClicks(scanner->codeField(), code);
            QTest::keyClick(scanner->codeField(), Qt::Key_Return);
            break;
        case CodeScannerView::Source::Camera: scanner->offerFrame(qrPicture(code)); break;
        }
        QTRY_COMPARE(scanned.count(), 1);
        QCOMPARE(scanned[0][0].toString(), code);
        QCOMPARE(scanned[0][1].value<CodeScannerView::Source>(), source);
        // Stopped, it reports nothing from any source.
        scanner->stop();
        scannerTypes(QApplication::focusWidget() ? QApplication::focusWidget() : screen, code);
        scanner->submitTyped(code);
        scanner->offerFrame(qrPicture(code));
        scanner->scanFile(savedPicture("again.png", qrPicture(code)));
        QVERIFY(workersDone());
        QCOMPARE(scanned.count(), 1);
    }

    // Keys count as a scanner's when each follows the one before within the burst gap, Enter
    // included, and there are enough of them; a stop longer than the gap starts a new burst, so
    // a person's keys before it are not part of the code.
    void onlyAQuickBurstIsAScanner_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("enterGapMs");
        QTest::addColumn<int>("pauseBefore");  // the key after a stop; -1: none
        QTest::addColumn<QString>("reported");  // "": nothing
        const int gap = codeScanner::kBurstGapMs;
        QTest::newRow("scanner") << "COLLO-0042" << 4 << 4 << -1 << "COLLO-0042";
        QTest::newRow("capitals and bars, with Shift") << "B|2024|A|1532" << 4 << 4 << -1 << "B|2024|A|1532";
        QTest::newRow("keys the whole gap apart") << "1234" << gap << gap << -1 << "1234";
        QTest::newRow("slow typist") << "1234" << gap + 1 << gap + 1 << -1 << "";
        QTest::newRow("a stop before Enter") << "1234" << 4 << gap + 1 << -1 << "";
        QTest::newRow("shortest burst") << "123" << 4 << 4 << -1 << "123";
        QTest::newRow("too short for a scanner") << "12" << 4 << 4 << -1 << "";
        QTest::newRow("a person typed first") << "abCOLLO-7" << 4 << 4 << 2 << "COLLO-7";
        QTest::newRow("too few keys after a stop") << "COLLO-7" << 4 << 4 << 5 << "";
    }
    void onlyAQuickBurstIsAScanner() {
        QFETCH(QString, keys);
        QFETCH(int, gapMs);
        QFETCH(int, enterGapMs);
        QFETCH(int, pauseBefore);
        QFETCH(QString, reported);
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        auto *screen = new AppScreen;
        screen->body()->addWidget(scanner);
        win->show(screen);
        QSignalSpy scanned(scanner, &CodeScannerView::codeScanned);
        screen->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        scannerTypes(QApplication::focusWidget(), keys, gapMs, enterGapMs, pauseBefore);
        QCOMPARE(scanned.count(), reported.isEmpty() ? 0 : 1);
        if (!reported.isEmpty()) {
            QCOMPARE(scanned[0][0].toString(), reported);
            QCOMPARE(scanned[0][1].value<CodeScannerView::Source>(), CodeScannerView::Source::Keyboard);
        }
    }

    // The first key of a burst cannot be told from a person's until the second comes; even so
    // none of a scanner's keys reaches the control that has the focus, and the code is read whole.
    void aBurstNeverReachesTheFocusedControl_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("code");
        QTest::newRow("combo box") << "combo" << "G20241532";
        QTest::newRow("list") << "list" << "GAMMA|7";
        QTest::newRow("button, a code with a blank") << "button" << "COLLO 42";
        QTest::newRow("text field") << "field" << "B|2024|A|1532";
    }
    void aBurstNeverReachesTheFocusedControl() {
        QFETCH(QString, focused);
        QFETCH(QString, code);
        const Controls c = openControls();
        QSignalSpy scanned(c.scanner, &CodeScannerView::codeScanned);
        QSignalSpy pressed(c.button, &QPushButton::clicked);
        QWidget *target = c.named(focused);
        target->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        scannerTypes(QApplication::focusWidget(), code);
        QCOMPARE(scanned.count(), 1);
        QCOMPARE(scanned[0][0].toString(), code);
        // Nothing held back comes out later either.
        clock.advance(codeScanner::kBurstGapMs + 1);
        QCOMPARE(c.combo->currentIndex(), 0);
        QCOMPARE(c.list->currentIndex().row(), 0);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(c.field->text(), QString());
        QCOMPARE(QApplication::focusWidget(), target);
    }

    // A person's keys are held only while they could start a burst: once the gap has passed
    // without another key they reach the control that had the focus, in the order typed.
    void aPersonsKeysReachTheFocusedControl_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("enter");  // Enter follows at once
        QTest::addColumn<QString>("shown");  // the field's text, or the combo's / list's current item
        QTest::newRow("one key into a field") << "field" << "a" << false << "a";
        QTest::newRow("two quick keys into a field") << "field" << "ab" << false << "ab";
        QTest::newRow("too short for a scanner, then Enter") << "field" << "ab" << true << "ab";
        QTest::newRow("a letter searches the combo box") << "combo" << "z" << false << "Zeta";
        QTest::newRow("a letter searches the list") << "list" << "g" << false << "Gamma";
    }
    void aPersonsKeysReachTheFocusedControl() {
        QFETCH(QString, focused);
        QFETCH(QString, keys);
        QFETCH(bool, enter);
        QFETCH(QString, shown);
        const Controls c = openControls();
        QSignalSpy scanned(c.scanner, &CodeScannerView::codeScanned);
        QStringList confirmed;  // the field's text each time Enter reached it
        connect(c.field, &QLineEdit::returnPressed, c.field, [&] { confirmed << c.field->text(); });
        QWidget *target = c.named(focused);
        target->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0) clock.advance(4);
            QTest::keyClick(QApplication::focusWidget(), keys.at(i).toLatin1());
        }
        if (enter) {
            clock.advance(4);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Enter is not held: the keys before it went first.
            QCOMPARE(confirmed, QStringList{shown});
        }
        clock.advance(codeScanner::kBurstGapMs + 1);
        QCOMPARE(scanned.count(), 0);
        if (focused == QLatin1String("field")) QCOMPARE(c.field->text(), shown);
        if (focused == QLatin1String("combo")) QCOMPARE(c.combo->currentText(), shown);
        if (focused == QLatin1String("list")) QCOMPARE(c.list->currentIndex().data().toString(), shown);
    }

    void cameraReportsOncePerInterval_data() {
        QTest::addColumn<int>("setInterval");  // 0: the view's own
        QTest::addColumn<int>("interval");
        QTest::newRow("the view's own") << 0 << codeScanner::kCameraIntervalMs;
        QTest::newRow("set by the screen") << 400 << 400;
    }
    void cameraReportsOncePerInterval() {
        QFETCH(int, setInterval);
        QFETCH(int, interval);
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        win->show(scanner);
        if (setInterval) scanner->setCameraInterval(setInterval);
        QSignalSpy scanned(scanner, &CodeScannerView::codeScanned);
        const QImage frame = qrPicture(QStringLiteral("COLLO-1"));
        scanner->offerFrame(frame);
        QTRY_COMPARE(scanned.count(), 1);
        // The same code held in front of the camera: frames within the interval are not searched.
        qint64 since = 0;
        for (const int at : {1, interval / 2, interval - 1}) {
            clock.advance(at - since);
            since = at;
            scanner->offerFrame(frame);
        }
        // At the interval a frame is searched again; another code shows that the report is this
        // frame's, not a late one from within the interval.
        clock.advance(interval - since);
        scanner->offerFrame(qrPicture(QStringLiteral("COLLO-2")));
        QTRY_COMPARE(scanned.count(), 2);
        QCOMPARE(scanned[1][0].toString(), QStringLiteral("COLLO-2"));
        QVERIFY(workersDone());
        QCOMPARE(scanned.count(), 2);
    }

    void noCameraSaysSo() {
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        win->show(scanner);
        if (scanner->hasCamera()) QSKIP("this machine has a camera");
        QVERIFY(scanner->cameraMessage()->isVisible());
        QVERIFY(scanner->cameraMessage()->text().startsWith(QStringLiteral("Nessuna fotocamera disponibile.")));
        QCOMPARE(clippedTextOf(scanner->cameraMessage()), QString());
        QVERIFY(!scanner->torchButton()->isVisible());
        QVERIFY(scanner->fileButton()->isVisible());
        QVERIFY(scanner->codeField()->isVisible());
    }

    void homeTileOpensTheScan() {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *home = win->show(new WarehouseHomeScreen(win->context()));
        click(home->scanTile());
        QTRY_TOP_IS(*win, "ScanDelivery");
    }

    void webAddressOrProductCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("browser");
        QTest::newRow("https") << "https://www.fieldora.it/prodotti/DET0001" << true;
        QTest::newRow("http") << "http://fieldora.it" << true;
        QTest::newRow("file address") << "file:///x?http" << false;
        QTest::newRow("another scheme") << "ftp://fieldora.it/x" << false;
        QTest::newRow("text containing http") << "COLLO-http-1" << false;
        QTest::newRow("no host") << "https:///percorso" << false;
        QTest::newRow("plain code") << "8033241012343" << false;
    }
    void webAddressOrProductCode() {
        QFETCH(QString, text);
        QFETCH(bool, browser);
        QCOMPARE(ScanDelivery::isWebAddress(text), browser);
    }

    void scannedCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("lookupStatus");  // 0: the demo's own answer
        QTest::addColumn<QString>("outcome");  // "browser", "product" or "notice"
        QTest::newRow("web address") << "https://www.fieldora.it/p/DET0001" << 0 << "browser";
        QTest::newRow("known barcode") << kKnownBarcode << 0 << "product";
        QTest::newRow("unknown barcode") << "8000000000001" << 0 << "notice";
        QTest::newRow("look-up failed") << kKnownBarcode << 500 << "notice";
        QTest::newRow("file address is a code") << "file:///x?http" << 0 << "notice";
    }
    void scannedCode() {
        QFETCH(QString, code);
        QFETCH(int, lookupStatus);
        QFETCH(QString, outcome);
        RecordingUrlOpener &opener = installUrlOpener(true);
        if (lookupStatus) fx.api().script("GET", "/app/articoli", demoapi::Scripted{lookupStatus, {}, "boom"});
        ScanDelivery *screen = openScan();
        QSignalSpy handled(screen, &ScanDelivery::handled);
        screen->scanner()->submitTyped(code);
        QVERIFY(!screen->scanner()->isRunning());
        if (outcome == QLatin1String("browser")) {
            QTRY_COMPARE(handled.count(), 1);
            QCOMPARE(opener.launched, QList<QUrl>({QUrl(code)}));
            QVERIFY(fx.api().requestsTo("GET", "/app/articoli").empty());
            QVERIFY(!visibleLoader(window()));
            QVERIFY(!screen->scanner()->isRunning());
            return;
        }
        QVERIFY(opener.launched.isEmpty());
        if (outcome == QLatin1String("product")) {
            QTRY_TOP_IS(*win, "ProductDetail");
            // However the product closes, scanning starts again.
            win->nav()->pop();
        } else {
            Overlay *notice = nullptr;
            QTRY_VERIFY((notice = visibleAlert(window())));
            QCOMPARE(messageOf(notice), QStringLiteral("Nessun articolo trovato."));
            QCOMPARE(notice->findChild<QPushButton *>()->text(), QStringLiteral("OK"));
            clickOutside(notice);
            QVERIFY(!notice->isFinished());
            click(notice->findChild<QPushButton *>());
        }
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(win->topName(), QStringLiteral("ScanDelivery"));
        QVERIFY(screen->scanner()->isRunning());
    }
};

QTEST_MAIN(TestScanning)
#include "tst_scanning.moc"
