// Scanning codes: the decoder on pictures made with ZXing's own writer, the four ways a code
// comes in (a USB scanner's keystrokes, a picture file, typed text, camera frames) reaching one
// handler, and the parcel scan screen against the demo API (a web address to the browser, a
// barcode to its product, anything unknown to "Nessun articolo trovato.").
#include "Platform/codeScanner.h"
#include "Screens/4_Warehouse/ScanDelivery.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "main.h"
#include "screenfixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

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

    // A USB scanner: the code's keys in a quick burst, then Enter, wherever the focus is.
    static void scannerTypes(QWidget *target, const QString &code) {
        for (const QChar c : code) QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<CodeScannerView::Source>();
        fx.startSuite();
        QVERIFY(pictures.isValid());
    }
    void init() { fx.startCase(); }
    void cleanup() {
        installUrlOpener(true);
        fx.endCase();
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
        QTest::qWait(300);
        QCOMPARE(scanned.count(), 1);
    }

    void slowTypingIsNotAScanner() {
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        auto *screen = new AppScreen;
        screen->body()->addWidget(scanner);
        win->show(screen);
        QSignalSpy scanned(scanner, &CodeScannerView::codeScanned);
        screen->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        for (const char c : std::string("1234")) {
            QTest::keyClick(QApplication::focusWidget(), c);
            QTest::qWait(codeScanner::kBurstGapMs + 40);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(scanned.count(), 0);
    }

    void cameraReportsOncePerInterval() {
        win = &fx.openWindow();
        auto *scanner = new CodeScannerView;
        win->show(scanner);
        scanner->setCameraInterval(400);
        QSignalSpy scanned(scanner, &CodeScannerView::codeScanned);
        const QImage frame = qrPicture(QStringLiteral("COLLO-1"));
        scanner->offerFrame(frame);
        QTRY_COMPARE(scanned.count(), 1);
        // The same code held in front of the camera: no second report within the interval.
        for (int i = 0; i < 5; ++i) {
            scanner->offerFrame(frame);
            QTest::qWait(30);
        }
        QCOMPARE(scanned.count(), 1);
        QTest::qWait(400);
        scanner->offerFrame(frame);
        QTRY_COMPARE(scanned.count(), 2);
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
