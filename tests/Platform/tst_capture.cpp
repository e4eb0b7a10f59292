// The picture screen: the caller's list holds exactly the pictures kept, pictures from files
// become JPEG files of their own, and nothing arrives after the screen has closed.
#include "Platform/customCameraScreen.h"
#include "main.h"
#include "screenfixture.h"

#include <QImageReader>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

class TestCapture : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    AppWindow *win = nullptr;
    QTemporaryDir sources;

    QString picture(const QString &name, QColor colour, const char *format) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = sources.filePath(name);
        image.save(path, format);
        return path;
    }

    TakePictureScreen *openScreen(std::shared_ptr<QStringList> files) {
        win = &fx.openWindow();
        return win->show(new TakePictureScreen(std::move(files)));
    }

    // Over another screen, as a record's screen opens it, so that its back button closes it.
    TakePictureScreen *openOverAnother(std::shared_ptr<QStringList> files) {
        win = &fx.openWindow();
        auto *below = new QWidget;
        below->setObjectName(QStringLiteral("below"));
        win->show(below);
        auto *screen = new TakePictureScreen(std::move(files));
        win->nav()->open(screen);
        return screen;
    }

    // A pool of one worker that waits behind a gate: what is queued on it runs when the test says.
    class HeldPool {
    public:
        HeldPool() {
            pool_.setMaxThreadCount(1);
            pool_.start([this] { gate_.acquire(); });
        }
        ~HeldPool() { finish(); }
        QThreadPool *pool() { return &pool_; }
        // Opens the gate and returns once everything queued has run.
        void finish() {
            if (!open_) gate_.release();
            open_ = true;
            pool_.waitForDone();
        }

    private:
        QSemaphore gate_;
        QThreadPool pool_;
        bool open_ = false;
    };

private slots:
    void initTestCase() {
        fx.startSuite();
        QVERIFY(sources.isValid());
    }
    void init() { fx.startCase(); }
    void cleanup() {
        TakePictureScreen::setConversionPool(nullptr);
        fx.endCase();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    void shownName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Windows path") << "C:\\Users\\tecnico\\foto_1.jpg" << "foto_1.jpg";
        QTest::newRow("Linux path") << "/tmp/fieldora-x/foto_1.jpg" << "foto_1.jpg";
        QTest::newRow("no folder") << "foto_1.jpg" << "foto_1.jpg";
        QTest::newRow("ends in a backslash") << "C:\\foto\\" << "";
    }
    void shownName() {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(TakePictureScreen::shownName(path), shown);
    }

    void keptPicturesInOrder() {
        auto files = std::make_shared<QStringList>(QStringList{QStringLiteral("C:\\foto\\gia_presente.jpg")});
        TakePictureScreen *screen = openScreen(files);
        QCOMPARE(screen->lineCount(), 1);
        const QStringList sourcesList{picture("a.png", Qt::red, "PNG"), picture("b.bmp", Qt::green, "BMP"),
                                      picture("c.jpg", Qt::blue, "JPEG")};
        await(screen->addFromFiles(sourcesList));
        QCOMPARE(files->size(), 4);
        QCOMPARE(screen->lineCount(), 4);
        // Each one a JPEG of its own, never the file the user picked.
        for (int i = 1; i < 4; ++i) {
            QVERIFY(!sourcesList.contains(files->at(i)));
            QCOMPARE(QImageReader(files->at(i)).format(), QByteArray("jpeg"));
        }
        QCOMPARE(QImage(files->at(2)).pixelColor(10, 10).green() > 200, true);
        const QStringList before = *files;
        // Deleting the second new picture (third line) leaves the others in their order.
        QWidget *line = screen->lineAt(2);
        click(line->findChild<QToolButton *>(QStringLiteral("remove")));
        QCOMPARE(*files, QStringList({before[0], before[1], before[3]}));
        QCOMPARE(screen->lineCount(), 3);
        // The file itself stays where it is.
        QVERIFY(QFile::exists(before[2]));
        QCOMPARE(screen->lineAt(0)->findChild<QLabel *>("name")->text(),
                 QStringLiteral("gia_presente.jpg"));
    }

    void unreadablePictureIsLeftOut() {
        auto files = std::make_shared<QStringList>();
        TakePictureScreen *screen = openScreen(files);
        QFile broken(sources.filePath(QStringLiteral("rotta.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("non una foto");
        broken.close();
        LogCapture log;
        await(screen->addFromFiles({broken.fileName(), picture("ok.png", Qt::gray, "PNG")}));
        QCOMPARE(files->size(), 1);
        QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
    }

    void nothingArrivesAfterClosing_data() {
        QTest::addColumn<bool>("convertedBeforeClosing");
        QTest::newRow("still converting when closed") << false;
        // The pictures are ready, their hand-over still waits in the event queue at the close.
        QTest::newRow("converted, not yet handed over") << true;
    }
    void nothingArrivesAfterClosing() {
        QFETCH(bool, convertedBeforeClosing);
        HeldPool held;
        TakePictureScreen::setConversionPool(held.pool());
        auto files = std::make_shared<QStringList>();
        TakePictureScreen *screen = openOverAnother(files);
        QStringList many;
        for (int i = 0; i < 6; ++i) many << picture(QStringLiteral("p%1.png").arg(i), Qt::darkCyan, "PNG");
        QCoro::Task<void> adding = screen->addFromFiles(many);
        if (convertedBeforeClosing) held.finish();
        auto *back = screen->findChild<QToolButton *>(QStringLiteral("back"));
        QVERIFY(back);
        click(back);
        QCOMPARE(win->topName(), QStringLiteral("below"));
        held.finish();
        // The conversions have run and the screen has had their result: the caller's list stays
        // as it was at the close.
        await(std::move(adding));
        QVERIFY(files->isEmpty());
    }

    void noCameraSaysSoAndOffersFiles() {
        TakePictureScreen *screen = openScreen(std::make_shared<QStringList>());
        if (screen->hasCamera()) QSKIP("this machine has a camera");
        QVERIFY(screen->cameraMessage()->isVisible());
        QVERIFY(screen->cameraMessage()->text().startsWith(QStringLiteral("Nessuna fotocamera disponibile.")));
        QCOMPARE(clippedTextOf(screen->cameraMessage()), QString());
        QVERIFY(screen->fromFilesButton()->isVisible());
        QVERIFY(!screen->captureButton()->isEnabled());
        // The button asks nothing of a camera that is not there.
        LogCapture log;
        screen->takePicture();
        QVERIFY(!LogCapture::lines().filter(QStringLiteral("ERRORE ")).isEmpty());
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
