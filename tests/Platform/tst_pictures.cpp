// The shared picture loader with product photos at their real size: decoded on a worker at the
// size they are drawn, held in memory up to a byte bound, read back from disk once evicted, and
// refused when they are not pictures or declare more pixels than a picture can have.
#include "Platform/imageCache.h"
#include "Services/apiClient.h"
#include "screenfixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QScopeGuard>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QtEndian>

using namespace screentesting;

namespace {

// A product photo as the distributor keeps them: 1600 x 1200 JPEG.
QByteArray productPhoto(const QString &code) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor(0x2E, 0x7D, 0x32));
    g.setColorAt(1, QColor(0xE3, 0xF2, 0xFD));
    p.fillRect(image.rect(), g);
    QFont f = p.font();
    f.setPixelSize(200);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, code);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(85);
    if (!writer.write(image)) qFatal("cannot write a JPEG: %s", qPrintable(writer.errorString()));
    return bytes;
}

quint32 crc32(const QByteArray &bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

// A valid PNG header declaring width x height RGBA pixels, over a little zlib data of zeros:
// a few kilobytes that would need gigabytes decoded.
QByteArray pictureBomb(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    const QByteArray zlib = qCompress(QByteArray(1 << 20, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

}  // namespace

class TestPictures : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    QByteArray photo_;
    qint64 defaultLimit_ = 0;

    QString base() { return QStringLiteral("http://127.0.0.1:%1").arg(fx.api().imagePort()); }
    QUrl serve(const QString &path, const QByteArray &body, const char *type = "image/jpeg", int status = 200) {
        demoapi::Scripted answer;
        answer.status = status;
        answer.headers = {{"Content-Type", type}};
        answer.body = body.toStdString();
        fx.api().script("GET", path.toStdString(), answer);
        return QUrl(base() + path);
    }
    // Asks until the picture is no longer loading; its final state (Loading when it never ends).
    static ImageLoader::State settle(const QUrl &url, QPixmap *picture = nullptr, QSize box = {},
                                     Qt::AspectRatioMode mode = Qt::KeepAspectRatio, qreal dpr = 1) {
        ImageLoader::State state = ImageLoader::State::Loading;
        (void)QTest::qWaitFor(
            [&] {
                return (state = ImageLoader::instance().request(url, picture, box, mode, dpr)) !=
                       ImageLoader::State::Loading;
            },
            20000);
        return state;
    }

private slots:
    void initTestCase() {
        fx.startSuite({.servePictures = true});
        photo_ = productPhoto(QStringLiteral("ART-0001"));
        defaultLimit_ = ImageLoader::instance().memoryLimit();
        QCOMPARE(defaultLimit_, qint64(config().pictureMemoryMb) * 1024 * 1024);
    }
    void init() {
        fx.startCase();
        ImageLoader::instance().setMemoryLimit(defaultLimit_);
    }
    void cleanup() {
        fx.endCase();
        ImageLoader::instance().setMemoryLimit(defaultLimit_);
    }
    void cleanupTestCase() { fx.endSuite(); }

    // The decoded copy has the pixels of the box it is drawn in, whatever the photo's size.
    void decodesAtTheSizeShown_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("grid tile") << QSize(150, 100) << int(Qt::KeepAspectRatio) << 1.0 << QSize(133, 100);
        QTest::newRow("grid tile, double density") << QSize(150, 100) << int(Qt::KeepAspectRatio) << 2.0
                                                   << QSize(266, 200);
        QTest::newRow("covering a wide box") << QSize(150, 100) << int(Qt::KeepAspectRatioByExpanding) << 1.0
                                             << QSize(150, 112);
        QTest::newRow("larger than the photo") << QSize(3200, 2400) << int(Qt::KeepAspectRatio) << 1.0
                                               << QSize(3200, 2400);
        QTest::newRow("no box: its own size") << QSize() << int(Qt::KeepAspectRatio) << 1.0 << QSize(1600, 1200);
    }
    void decodesAtTheSizeShown() {
        QFETCH(QSize, box);
        QFETCH(int, mode);
        QFETCH(qreal, dpr);
        QFETCH(QSize, pixels);
        const QUrl url = serve(QStringLiteral("/photo.jpg"), photo_);
        QPixmap picture;
        QCOMPARE(settle(url, &picture, box, Qt::AspectRatioMode(mode), dpr), ImageLoader::State::Ready);
        QCOMPARE(picture.size(), pixels);
        QCOMPARE(picture.devicePixelRatio(), box.isEmpty() ? 1.0 : dpr);
        QCOMPARE(ImageLoader::instance().memoryUsed(), qint64(pixels.width()) * pixels.height() * picture.depth() / 8);
        // The same address at another size is a picture of its own; this one stays as it was.
        QCOMPARE(ImageLoader::instance().request(url, nullptr, QSize(40, 30)), ImageLoader::State::Loading);
        QPixmap again;
        QCOMPARE(ImageLoader::instance().request(url, &again, box, Qt::AspectRatioMode(mode), dpr),
                 ImageLoader::State::Ready);
        QCOMPARE(again.size(), pixels);
    }

    // The widget asks for its own size, and again when it is given another one.
    void widgetAsksForItsSize_data() {
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("grown, fitted") << QSize(400, 300) << false << QSize(400, 300);
        QTest::newRow("wide, fitted") << QSize(150, 100) << false << QSize(133, 100);
        QTest::newRow("wide, covered") << QSize(150, 100) << true << QSize(150, 112);
    }
    void widgetAsksForItsSize() {
        QFETCH(QSize, resized);
        QFETCH(bool, crop);
        QFETCH(QSize, pixels);
        const QUrl url = serve(QStringLiteral("/widget.jpg"), photo_);
        NetworkImage image(url, QSize(120, 90));
        image.show();
        QVERIFY(QTest::qWaitForWindowExposed(&image));
        QTRY_COMPARE_WITH_TIMEOUT(image.state(), ImageLoader::State::Ready, 20000);
        image.setCropToFill(crop);
        image.setFixedSize(resized);
        QTRY_COMPARE_WITH_TIMEOUT(image.state(), ImageLoader::State::Ready, 20000);
        QPixmap picture;
        const qreal dpr = image.devicePixelRatioF();
        QCOMPARE(ImageLoader::instance().request(
                     url, &picture, resized, crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, dpr),
                 ImageLoader::State::Ready);
        QCOMPARE(picture.size(), pixels * dpr);
        QCOMPARE(fx.api().requestsTo("GET", "/widget.jpg").size(), std::size_t(1));
    }

    // Sizes of one address asked for while it is on its way share its transfer.
    void oneTransferForEverySize() {
        const QUrl url = serve(QStringLiteral("/shared.jpg"), photo_);
        ImageLoader &loader = ImageLoader::instance();
        const QList<QSize> boxes{QSize(150, 100), QSize(300, 280), QSize()};
        for (const QSize &box : boxes) QCOMPARE(loader.request(url, nullptr, box), ImageLoader::State::Loading);
        for (const QSize &box : boxes) QCOMPARE(settle(url, nullptr, box), ImageLoader::State::Ready);
        QCOMPARE(fx.api().requestsTo("GET", "/shared.jpg").size(), std::size_t(1));
    }

    // A grid scrolled through many photos: what stays decoded never exceeds the bound, and a
    // photo that alone would fill it is a failed picture, not a larger bound.
    void memoryStaysBounded_data() {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("shown");
        QTest::newRow("grid tiles past the bound") << QSize(150, 100) << qint64(512 * 1024) << true;
        QTest::newRow("detail pictures past the bound") << QSize(400, 300) << qint64(2 * 1024 * 1024) << true;
        QTest::newRow("photos at their own size") << QSize() << qint64(4 * 1024 * 1024) << false;
    }
    void memoryStaysBounded() {
        QFETCH(QSize, box);
        QFETCH(qint64, limit);
        QFETCH(bool, shown);
        ImageLoader &loader = ImageLoader::instance();
        loader.setMemoryLimit(limit);
        constexpr int kPhotos = 24;
        QList<QUrl> urls;
        for (int i = 0; i < kPhotos; ++i) urls << serve(QStringLiteral("/grid/%1.jpg").arg(i), photo_);
        QSignalSpy finished(&loader, &ImageLoader::finished);
        qint64 most = 0;
        const QObject watching;
        connect(&loader, &ImageLoader::finished, &watching, [&] { most = std::max(most, loader.memoryUsed()); });
        for (const QUrl &url : std::as_const(urls))
            QCOMPARE(loader.request(url, nullptr, box), ImageLoader::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), kPhotos, 30000);
        for (const QList<QVariant> &args : std::as_const(finished)) QCOMPARE(args.at(1).toBool(), shown);
        QVERIFY2(most <= limit, qPrintable(QString::number(most)));
        QVERIFY(loader.memoryUsed() <= limit);
        if (shown) {
            QVERIFY(loader.memoryUsed() > 0);
            // Every photo was decoded; the bound kept only the ones that fit.
            QVERIFY(qint64(box.width()) * box.height() * 4 * kPhotos > limit);
        } else {
            QCOMPARE(loader.memoryUsed(), qint64(0));
        }
    }

    // A picture pushed out of memory is decoded again from the disk cache: the server is not
    // asked twice.
    void evictedPictureComesFromDisk() {
        ImageLoader &loader = ImageLoader::instance();
        const QSize box(400, 300);
        loader.setMemoryLimit(400 * 300 * 4 + 1000);  // one picture
        const QUrl first = serve(QStringLiteral("/disk/a.jpg"), photo_);
        const QUrl second = serve(QStringLiteral("/disk/b.jpg"), productPhoto(QStringLiteral("ART-0002")));
        QCOMPARE(settle(first, nullptr, box), ImageLoader::State::Ready);
        QCOMPARE(settle(second, nullptr, box), ImageLoader::State::Ready);
        QCOMPARE(fx.api().requestsTo("GET", "/disk/a.jpg").size(), std::size_t(1));

        QCOMPARE(loader.request(first, nullptr, box), ImageLoader::State::Loading);  // evicted
        QPixmap picture;
        QCOMPARE(settle(first, &picture, box), ImageLoader::State::Ready);
        QCOMPARE(picture.size(), QSize(400, 300));
        QCOMPARE(fx.api().requestsTo("GET", "/disk/a.jpg").size(), std::size_t(1));
    }

    // The disk copies stay within their bound while photos keep arriving (the oldest go, on a
    // worker), and a picture whose copy went is fetched from the network again.
    void diskStaysBounded() {
        ImageLoader &loader = ImageLoader::instance();
        auto *disk = qobject_cast<QNetworkDiskCache *>(loader.findChild<QNetworkAccessManager *>()->cache());
        QVERIFY(disk);
        const qint64 savedBound = disk->maximumCacheSize();
        const auto restore = qScopeGuard([&] { disk->setMaximumCacheSize(savedBound); });
        disk->setMaximumCacheSize(4 * photo_.size());
        const QSize box(400, 300);
        loader.setMemoryLimit(400 * 300 * 4 + 1000);  // one picture
        const auto storedBytes = [] {
            qint64 bytes = 0;
            QDirIterator it(imageCache::directory(), {QStringLiteral("*.d")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) bytes += QFileInfo(it.next()).size();
            return bytes;
        };
        QList<QUrl> urls;
        for (int i = 0; i < 12; ++i) {
            urls << serve(QStringLiteral("/stored/%1.jpg").arg(i), photo_);
            QCOMPARE(settle(urls.last(), nullptr, box), ImageLoader::State::Ready);
        }
        QTRY_VERIFY_WITH_TIMEOUT(storedBytes() <= disk->maximumCacheSize(), 10000);
        QVERIFY(storedBytes() > 0);
        // The first one, out of memory and off the disk: the network once more.
        QCOMPARE(settle(urls.first(), nullptr, box), ImageLoader::State::Ready);
        QCOMPARE(fx.api().requestsTo("GET", "/stored/0.jpg").size(), std::size_t(2));
    }

    // Whatever arrives in place of a picture ends as a failed picture (the callers' logo).
    void badPicturesFail_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QSize>("box");
        QTest::newRow("PNG declaring 30000 x 30000") << pictureBomb(30000, 30000) << QByteArray("image/png") << 200
                                                     << QSize(150, 100);
        QTest::newRow("PNG bomb at its own size") << pictureBomb(30000, 30000) << QByteArray("image/png") << 200
                                                  << QSize();
        QTest::newRow("an HTML page") << QByteArray("<html><body>Not found</body></html>") << QByteArray("text/html")
                                      << 200 << QSize(150, 100);
        QTest::newRow("empty body") << QByteArray() << QByteArray("image/jpeg") << 200 << QSize(150, 100);
        QTest::newRow("missing") << photo_ << QByteArray("image/jpeg") << 404 << QSize(150, 100);
    }
    void badPicturesFail() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, status);
        QFETCH(QSize, box);
        const QUrl url = serve(QStringLiteral("/bad.png"), body, type.constData(), status);
        QSignalSpy finished(&ImageLoader::instance(), &ImageLoader::finished);
        QCOMPARE(settle(url, nullptr, box), ImageLoader::State::Failed);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QCOMPARE(ImageLoader::instance().memoryUsed(), qint64(0));
    }

    void bombIsRefusedFromItsHeader() {
        const QByteArray bomb = pictureBomb(30000, 30000);
        QVERIFY(bomb.size() < 64 * 1024);
        QBuffer buffer;
        buffer.setData(bomb);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(QImageReader(&buffer).size(), QSize(30000, 30000));  // a header the decoders believe
        QVERIFY(imageCache::decodePicture(bomb, QSize(150, 100)).isNull());
        // A real photo of the same kind of file is decoded, and small.
        const QImage ok = imageCache::decodePicture(productPhoto(QStringLiteral("X")), QSize(80, 60));
        QCOMPARE(ok.size(), QSize(80, 60));
    }

    // The UI thread hands the bytes over and goes on; the picture is ready once a worker decoded it.
    void decodesOffTheUiThread() {
        const QUrl url = serve(QStringLiteral("/worker.jpg"), photo_);
        api::workerTesting::setHeld(true);
        ImageLoader &loader = ImageLoader::instance();
        QCOMPARE(loader.request(url, nullptr, QSize(150, 100)), ImageLoader::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(api::workerTesting::held(), 1, 10000);
        QCOMPARE(fx.api().requestsTo("GET", "/worker.jpg").size(), std::size_t(1));
        QCOMPARE(loader.request(url, nullptr, QSize(150, 100)), ImageLoader::State::Loading);
        api::workerTesting::setHeld(false);
        QCOMPARE(settle(url, nullptr, QSize(150, 100)), ImageLoader::State::Ready);
    }

    // A viewer that no longer wants its pictures drops them, unless someone else still wants
    // them: the ones waiting their turn are never fetched, the ones on their way are aborted (the
    // held answers would otherwise keep their slots), and asked for again they start over.
    void unwantedPicturesAreDropped_data() {
        QTest::addColumn<QString>("alsoWanted");  // by nobody, another viewer, a caller without one
        QTest::addColumn<bool>("viewerDestroyed");  // instead of saying which one it keeps
        QTest::addColumn<bool>("dropped");
        QTest::newRow("no longer wanted") << "nobody" << false << true;
        QTest::newRow("viewer destroyed") << "nobody" << true << true;
        QTest::newRow("wanted by another viewer") << "viewer" << false << false;
        QTest::newRow("wanted by a caller without viewer") << "caller" << false << false;
    }
    void unwantedPicturesAreDropped() {
        QFETCH(QString, alsoWanted);
        QFETCH(bool, viewerDestroyed);
        QFETCH(bool, dropped);
        ImageLoader &loader = ImageLoader::instance();
        QTRY_COMPARE_WITH_TIMEOUT(api::workUnderWay(), 0, 10000);
        const QSize box(60, 45);
        const int pictures = imageCache::kPicturesAtOnce + 2;
        QList<QUrl> urls;
        const auto answer = [&](bool hold) {
            for (int i = 0; i < pictures; ++i) {
                demoapi::Scripted held;
                held.headers = {{"Content-Type", "image/jpeg"}};
                held.body = photo_.toStdString();
                held.hold = hold;
                fx.api().script("GET", "/drop/" + std::to_string(i) + ".jpg", held);
            }
        };
        answer(true);
        for (int i = 0; i < pictures; ++i) urls << QUrl(base() + QStringLiteral("/drop/%1.jpg").arg(i));
        auto viewer = std::make_unique<QObject>();
        const QObject other;
        for (const QUrl &url : std::as_const(urls)) {
            QCOMPARE(loader.request(url, nullptr, box, Qt::KeepAspectRatio, 1, viewer.get()), ImageLoader::State::Loading);
            if (alsoWanted == QLatin1String("viewer")) loader.request(url, nullptr, box, Qt::KeepAspectRatio, 1, &other);
            if (alsoWanted == QLatin1String("caller")) loader.request(url, nullptr, box);
        }
        const auto recorded = [&](int i) { return fx.api().requestsTo("GET", "/drop/" + std::to_string(i) + ".jpg").size(); };
        QTRY_COMPARE_WITH_TIMEOUT(api::workUnderWay(), imageCache::kPicturesAtOnce, 10000);
        for (int i = 0; i < imageCache::kPicturesAtOnce; ++i) QTRY_COMPARE_WITH_TIMEOUT(recorded(i), std::size_t(1), 10000);
        QSignalSpy finished(&loader, &ImageLoader::finished);

        // The first one stays wanted by the viewer that says which it keeps.
        const int kept = viewerDestroyed ? 0 : 1;
        if (viewerDestroyed)
            viewer.reset();
        else
            loader.keepOnly(viewer.get(), {urls.first()});
        // Aborted while their answers are still held: only what is kept stays under way.
        QTRY_COMPARE_WITH_TIMEOUT(api::workUnderWay(), dropped ? kept : imageCache::kPicturesAtOnce, 10000);
        // Whatever is still to be fetched is answered at once.
        answer(false);
        fx.api().releaseStalls();
        fx.server().quiesce();
        QSet<QUrl> arrived;
        for (const QList<QVariant> &args : std::as_const(finished)) {
            QVERIFY(args.at(1).toBool());
            arrived.insert(args.at(0).toUrl());
        }
        QCOMPARE(int(arrived.size()), dropped ? kept : pictures);
        if (kept) QVERIFY(arrived.contains(urls.first()));
        for (int i = imageCache::kPicturesAtOnce; i < pictures; ++i)
            QCOMPARE(recorded(i), std::size_t(dropped ? 0 : 1));
        if (!dropped) return;

        // Wanted again, a dropped picture starts over: one that was on its way, one never fetched.
        for (const QUrl &url : {urls.at(1), urls.last()}) QCOMPARE(settle(url, nullptr, box), ImageLoader::State::Ready);
        QCOMPARE(recorded(1), std::size_t(2));
        QCOMPARE(recorded(pictures - 1), std::size_t(1));
    }

    // Many pictures asked for at once are fetched a few at a time; all of them arrive.
    void fetchesAFewAtOnce() {
        QTRY_COMPARE_WITH_TIMEOUT(api::workUnderWay(), 0, 10000);
        ImageLoader &loader = ImageLoader::instance();
        QList<QUrl> urls;
        for (int i = 0; i < 20; ++i) urls << serve(QStringLiteral("/many/%1.jpg").arg(i), photo_);
        QSignalSpy finished(&loader, &ImageLoader::finished);
        for (const QUrl &url : std::as_const(urls)) loader.request(url, nullptr, QSize(60, 45));
        // The transfers started; the rest wait in the loader, not on the connection.
        QCOMPARE(api::workUnderWay(), imageCache::kPicturesAtOnce);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), urls.size(), 30000);
        for (const QUrl &url : std::as_const(urls))
            QCOMPARE(loader.request(url, nullptr, QSize(60, 45)), ImageLoader::State::Ready);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
