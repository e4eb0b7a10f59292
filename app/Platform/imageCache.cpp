#include "Platform/imageCache.h"

#include "Platform/platform.h"
#include "Services/apiClient.h"
#include "config.h"
#include "constants.h"

#include <QCoro/QCoroTask>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QDirIterator>
#include <QPointer>
#include <QThreadPool>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace imageCache {

QString directory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

void clear() { ImageLoader::instance().clearMemory(); }

QImage decodePicture(const QByteArray &data, QSize box, Qt::AspectRatioMode mode) {
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    // The header's size only: a format that cannot tell it without decoding is not trusted.
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty() || qint64(natural.width()) * natural.height() > kMaxPicturePixels)
        return {};
    const QSize target = (box.isEmpty() ? natural : natural.scaled(box, mode)).expandedTo(QSize(1, 1));
    if (qint64(target.width()) * target.height() > kMaxPicturePixels) return {};
    // JPEG decodes straight at the smaller size (a fraction of the work and of the memory).
    if (target != natural) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Formats that cannot decode scaled still give the size asked for, so it is drawn unscaled.
    if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace imageCache

namespace {

// One decoded copy per address and size it is drawn at.
QString pictureKey(const QUrl &url, QSize pixels, Qt::AspectRatioMode mode, qreal devicePixelRatio) {
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('\n') +
           QStringLiteral("%1x%2/%3@%4").arg(pixels.width()).arg(pixels.height()).arg(int(mode)).arg(devicePixelRatio);
}

QCoro::Task<QImage> decodeOnWorker(QByteArray data, QSize pixels, Qt::AspectRatioMode mode) {
    auto job = [data = std::move(data), pixels, mode] { return imageCache::decodePicture(data, pixels, mode); };
    try {
        co_return co_await api::onWorker(std::move(job));
    } catch (...) {
        // Out of memory for one picture shows the logo for it, not the end of the client.
    }
    co_return QImage();
}

// The disk cache, trimmed on a worker. Qt's own trimming scans the whole folder and deletes the
// oldest tenth of it on the thread that stores a picture: on a full cache of a thousand photos
// that was a stall of 30 to 60 ms every hundred pictures while a grid scrolled. Here the UI
// thread only adds up what it stores; the scan and the deletions run elsewhere. A copy deleted
// just before it is read back is fetched from the network again, as one the cache let go.
class PictureDiskCache : public QNetworkDiskCache {
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    void insert(QIODevice *device) override {
        if (device) size_ += device->size() + kPerFile;
        QNetworkDiskCache::insert(device);
    }
    void clear() override {
        QNetworkDiskCache::clear();
        size_ = 0;
    }
    // Called by the base on every store: answers the size it knows and starts a trim when past
    // the bound.
    qint64 expire() override {
        if (size_ < 0) {
            // Only once, at the first store of the run: what earlier runs left.
            size_ = 0;
            for (const auto &[path, info] : files(cacheDirectory())) size_ += info.second + kPerFile;
        }
        // Started from the event loop, not here: this runs inside the store of a picture whose
        // file is not in place yet, and a trim that listed the folder now would not see it and
        // count it out, so the count would drift below what the folder holds.
        if (size_ > maximumCacheSize() && !trimming_) {
            trimming_ = true;
            QMetaObject::invokeMethod(this, [this] { trim(); }, Qt::QueuedConnection);
        }
        return size_;
    }

private:
    static constexpr qint64 kPerFile = 1024;  // what Qt counts for a file's header and name
    using Files = QList<std::pair<QString, std::pair<QDateTime, qint64>>>;
    // Stored pictures, as Qt lays them out (".d" files; "prepared" holds those being written).
    static Files files(const QString &folder) {
        Files found;
        QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (path.endsWith(QLatin1String(".d")) && !path.contains(QLatin1String("/prepared/")))
                found.append({path, {info.lastModified(), info.size()}});
        }
        return found;
    }
    void trim() {
        trimming_ = true;
        // Every picture stored so far is in place: the event loop runs between two stores.
        const qint64 goal = maximumCacheSize() * 9 / 10;
        const qint64 counted = size_;
        QPointer<PictureDiskCache> self(this);
        QThreadPool::globalInstance()->start([self, folder = cacheDirectory(), goal, counted] {
            Files all = files(folder);
            std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.second.first < b.second.first; });
            qint64 total = 0;
            for (const auto &file : std::as_const(all)) total += file.second.second + kPerFile;
            for (const auto &file : std::as_const(all)) {
                if (total < goal) break;
                if (QFile::remove(file.first)) total -= file.second.second + kPerFile;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, total, counted] {
                    if (!self) return;
                    // What was stored while the trim ran comes on top of what it left.
                    self->size_ = std::max<qint64>(0, total + self->size_ - counted);
                    self->trimming_ = false;
                    if (self->size_ > self->maximumCacheSize()) self->trim();
                },
                Qt::QueuedConnection);
        });
    }
    qint64 size_ = -1;
    bool trimming_ = false;
};

}  // namespace

ImageLoader &ImageLoader::instance() {
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader() : nam_(api::newNetworkManager(this)), retryTimer_(new QTimer(this)) {
    auto *cache = new PictureDiskCache(nam_);
    cache->setCacheDirectory(imageCache::directory());
    cache->setMaximumCacheSize(qint64(config().pictureDiskMb) * 1024 * 1024);
    ready_.setMaxCost(qint64(config().pictureMemoryMb) * 1024 * 1024);
    nam_->setCache(cache);
    clock_.start();
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, [this] {
        if (failed_.isEmpty()) return;
        emit retryDue();
        // Pictures that failed later than the first are due later.
        scheduleRetry();
    });
    // Pictures that failed while offline are asked for again as soon as the connection is back.
    connect(&connectivity(), &Connectivity::onlineChanged, this, [this](bool online) {
        if (!online || failed_.isEmpty()) return;
        forgetFailures();
        emit retryDue();
    });
}

void ImageLoader::forgetFailures() {
    failed_.clear();
    retryTimer_->stop();
}

void ImageLoader::scheduleRetry() {
    if (retryTimer_->isActive() || failed_.isEmpty()) return;
    const qint64 now = clock_.elapsed();
    qint64 wait = retryAfter_.count();
    for (const qint64 failedAt : std::as_const(failed_)) wait = std::min(wait, failedAt + retryAfter_.count() - now);
    retryTimer_->start(int(std::clamp<qint64>(wait, 0, retryAfter_.count())));
}

void ImageLoader::clearMemory() {
    ready_.clear();
    fetched_.clear();
    forgetFailures();
    auto *cache = qobject_cast<QNetworkDiskCache *>(nam_->cache());
    if (cache) cache->clear();
    // Everything inside goes, the folder itself stays: the disk cache keeps writing into it, and
    // deleting it under the cache would leave no picture cached for the rest of the run.
    QDir dir(imageCache::directory());
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
    // Puts back the layout the cache writes into.
    if (cache) cache->setCacheDirectory(imageCache::directory());
}

void ImageLoader::forget(const QUrl &url) {
    const QString prefix = url.toString(QUrl::FullyEncoded) + QLatin1Char('\n');
    const QList<QString> keys = ready_.keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix)) ready_.remove(key);
}

ImageLoader::State ImageLoader::request(const QUrl &url, QPixmap *picture, QSize box, Qt::AspectRatioMode mode,
                                        qreal devicePixelRatio, const QObject *viewer) {
    if (!(devicePixelRatio > 0)) devicePixelRatio = 1;
    QSize pixels;
    if (!box.isEmpty()) {
        pixels = QSize(int(std::ceil(box.width() * devicePixelRatio)), int(std::ceil(box.height() * devicePixelRatio)));
    } else {
        mode = Qt::KeepAspectRatio;
        devicePixelRatio = 1;
    }
    const QString key = pictureKey(url, pixels, mode, devicePixelRatio);
    if (const QPixmap *ready = ready_.object(key)) {
        if (picture) *picture = *ready;
        return State::Ready;
    }
    for (const QString &failure : {url.toString(QUrl::FullyEncoded), key}) {
        if (const auto it = failed_.constFind(failure); it != failed_.constEnd()) {
            if (clock_.elapsed() - *it < retryAfter_.count()) return State::Failed;
            failed_.erase(it);
        }
    }
    if (loading_.contains(key)) {
        // Still queued or fetched (not yet being decoded): this viewer wants it too.
        if (waiting_.contains(url)) claim(url, viewer);
        return State::Loading;
    }
    // An address that can never load is not worth a request.
    if (!url.isValid() || url.scheme().isEmpty()) return State::Failed;
    loading_.insert(key);
    QList<Wanted> &waiting = waiting_[url];
    waiting.append({key, url, pixels, mode, devicePixelRatio});
    claim(url, viewer);
    if (waiting.size() == 1) {
        progress_.insert(url, -1);
        queue_.push_back(url);
        startNext();
    }
    return State::Loading;
}

void ImageLoader::claim(const QUrl &url, const QObject *viewer) {
    wantedBy_[url].insert(viewer);
    if (!viewer) return;
    viewing_[viewer].insert(url);
    if (watched_.contains(viewer)) return;
    watched_.insert(viewer);
    connect(viewer, &QObject::destroyed, this, [this, viewer] {
        keepOnly(viewer, {});
        watched_.remove(viewer);
    });
}

void ImageLoader::unclaim(const QUrl &url) {
    for (const QObject *viewer : wantedBy_.take(url)) {
        if (!viewer) continue;
        const auto it = viewing_.find(viewer);
        if (it == viewing_.end()) continue;
        it->remove(url);
        if (it->isEmpty()) viewing_.erase(it);
    }
}

void ImageLoader::keepOnly(const QObject *viewer, const QSet<QUrl> &wanted) {
    if (!viewer) return;
    const auto it = viewing_.find(viewer);
    if (it == viewing_.end()) return;
    QList<QUrl> unwanted;
    for (auto url = it->begin(); url != it->end();) {
        if (wanted.contains(*url)) {
            ++url;
            continue;
        }
        QSet<const QObject *> &by = wantedBy_[*url];
        by.remove(viewer);
        if (by.isEmpty()) unwanted << *url;
        url = it->erase(url);
    }
    if (it->isEmpty()) viewing_.erase(it);
    // The queued ones go first: aborting a fetch under way starts the next in the queue, which
    // must not be one of these.
    std::stable_partition(unwanted.begin(), unwanted.end(), [this](const QUrl &url) { return !replies_.contains(url); });
    for (const QUrl &url : std::as_const(unwanted)) drop(url);
}

void ImageLoader::drop(const QUrl &url) {
    wantedBy_.remove(url);
    progress_.remove(url);
    for (const Wanted &wanted : waiting_.take(url)) loading_.remove(wanted.key);
    if (QNetworkReply *reply = replies_.take(url)) {
        // A copy read back from the disk cache ends in a moment (and Qt's cache reply warns
        // when aborted); only a transfer from the network is worth stopping.
        if (reply->request().attribute(QNetworkRequest::CacheLoadControlAttribute).toInt() !=
            QNetworkRequest::AlwaysCache)
            reply->abort();
        return;
    }
    const auto queued = std::find(queue_.begin(), queue_.end(), url);
    if (queued != queue_.end()) queue_.erase(queued);
}

void ImageLoader::startNext() {
    // Newest first: while a list scrolls, the rows on screen now were asked for last.
    while (fetching_ < imageCache::kPicturesAtOnce && !queue_.empty()) {
        const QUrl next = queue_.back();
        queue_.pop_back();
        fetch(next);
    }
}

void ImageLoader::fetch(const QUrl &url) {
    ++fetching_;
    // The client's trust (a private CA of the installation) for pictures over HTTPS, such as a
    // service call's on the API host; pictures may come from the disk cache.
    QNetworkRequest req = api::prepareRequest(url);
    // A picture already fetched in this run is decoded again (evicted from memory, or wanted at
    // another size) from the disk copy as it is: the server is asked about it once a run, as when
    // every picture stayed in memory, whatever freshness its answer declared.
    const bool fromDisk = fetched_.contains(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                     fromDisk ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    req.setTransferTimeout(30000);
    QNetworkReply *reply = nam_->get(req);
    replies_.insert(url, reply);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, url, reply](qint64 got, qint64 total) {
        if (got > imageCache::kMaxPictureFileBytes || total > imageCache::kMaxPictureFileBytes) {
            reply->abort();
            return;
        }
        const double f = total > 0 ? double(got) / double(total) : -1;
        progress_[url] = f;
        emit progressed(url, f);
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply, fromDisk] {
        reply->deleteLater();
        --fetching_;
        if (replies_.value(url) != reply) {
            // Dropped: nobody waits for it any more.
            startNext();
            return;
        }
        replies_.remove(url);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (fromDisk && reply->error() == QNetworkReply::ContentNotFoundError) {
            // The disk cache let it go meanwhile: the network then.
            fetched_.remove(url);
            fetch(url);
            return;
        }
        progress_.remove(url);
        unclaim(url);
        const QList<Wanted> waiting = waiting_.take(url);
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
        if (ok && !fromDisk) fetched_.insert(url);
        const QByteArray data = ok ? reply->readAll() : QByteArray();
        for (const Wanted &wanted : waiting) {
            if (ok)
                decode(wanted, data);
            else
                fail(wanted, true);
        }
        startNext();
    });
}

void ImageLoader::decode(Wanted wanted, QByteArray data) {
    QCoro::connect(decodeOnWorker(std::move(data), wanted.pixels, wanted.mode), this, [this, wanted](QImage image) {
        QPixmap *pm = image.isNull() ? nullptr : new QPixmap(QPixmap::fromImage(std::move(image)));
        const qint64 bytes = pm ? qint64(pm->width()) * pm->height() * std::max(1, pm->depth() / 8) : 0;
        // A picture that alone fills the memory set aside for pictures is one we do not show.
        if (!pm || pm->isNull() || bytes > ready_.maxCost()) {
            delete pm;
            fail(wanted, false);
            return;
        }
        pm->setDevicePixelRatio(wanted.devicePixelRatio);
        loading_.remove(wanted.key);
        ready_.insert(wanted.key, pm, bytes);
        emit finished(wanted.url, true);
    });
}

void ImageLoader::fail(const Wanted &wanted, bool atEverySize) {
    loading_.remove(wanted.key);
    failed_.insert(atEverySize ? wanted.url.toString(QUrl::FullyEncoded) : wanted.key, clock_.elapsed());
    scheduleRetry();
    emit finished(wanted.url, false);
}

PicturesInSight::PicturesInSight(QAbstractItemView *view, std::function<QUrl(const QModelIndex &)> url)
    : QObject(view), area_(view), areaObject_(view), viewport_(view->viewport()), view_(view), url_(std::move(url)) {
    watch();
}

PicturesInSight::PicturesInSight(QAbstractScrollArea *area)
    : QObject(area), area_(area), areaObject_(area), viewport_(area->viewport()) {
    watch();
}

bool PicturesInSight::areaAlive() const {
    // While the area is destroyed, its children (this one among them) still get events, when
    // it is a plain widget already.
    return qobject_cast<const QAbstractScrollArea *>(areaObject_) != nullptr;
}

void PicturesInSight::watch() {
    area_->installEventFilter(this);
    viewport_->installEventFilter(this);
    if (!view_)
        for (QObject *child : viewport_->children())
            if (child->isWidgetType()) child->installEventFilter(this);
    for (QScrollBar *bar : {area_->verticalScrollBar(), area_->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &PicturesInSight::update);
}

QRect PicturesInSight::band() const {
    const QRect shown = viewport_->rect();
    // What a scroll or two brings in is already on its way; only what lies further goes.
    return shown.adjusted(-shown.width(), -shown.height(), shown.width(), shown.height());
}

bool PicturesInSight::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (!areaAlive()) return false;
    if (watched == areaObject_) {
        if (type == QEvent::Hide || type == QEvent::Show) update();
    } else if (watched == viewport_) {
        if (type == QEvent::Paint) update();
        // A scroll area's content, laid out or replaced: its pictures moved.
        if (!view_ && type == QEvent::ChildAdded)
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
    } else if (!view_ && type == QEvent::Resize && watched->parent() == viewport_) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void PicturesInSight::update() {
    if (!areaAlive()) return;
    if (!view_) {
        // The widgets' places are known once their layout has run, after the events that moved
        // them: a content just shown or replaced has every tile at its origin.
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            updateArea();
        });
        return;
    }
    ImageLoader &loader = ImageLoader::instance();
    const bool shown = area_->isVisible();
    const QRect wantedBand = band();
    QSet<QUrl> wanted;
    const QAbstractItemModel *model = view_->model();
    const int rows = shown && model ? model->rowCount(view_->rootIndex()) : 0;
    // Rows are laid out top to bottom (a grid fills each line first), so the first row that
    // reaches into the band is found by halving, and the rest follow it until one starts below.
    int low = 0, high = rows;
    while (low < high) {
        const int mid = (low + high) / 2;
        const QRect r = view_->visualRect(model->index(mid, 0, view_->rootIndex()));
        if (r.isValid() && r.bottom() < wantedBand.top())
            low = mid + 1;
        else
            high = mid;
    }
    for (int row = low; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, view_->rootIndex());
        const QRect r = view_->visualRect(index);
        if (r.isValid() && r.top() > wantedBand.bottom()) break;
        if (r.intersects(wantedBand)) wanted.insert(url_(index));
    }
    loader.keepOnly(view_, wanted);
}

void PicturesInSight::updateArea() {
    if (!areaAlive()) return;
    ImageLoader &loader = ImageLoader::instance();
    const bool shown = area_->isVisible();
    const QRect wantedBand = band();
    const QWidget *content = qobject_cast<QScrollArea *>(area_) ? static_cast<QScrollArea *>(area_)->widget()
                                                                 : viewport_;
    if (!content) return;
    const QList<NetworkImage *> images = content->findChildren<NetworkImage *>();
    for (NetworkImage *image : images) {
        const QRect at(image->mapTo(viewport_, QPoint(0, 0)), image->size());
        if (shown && at.intersects(wantedBand)) {
            image->want();
            loader.keepOnly(image, {image->url()});
        } else {
            loader.keepOnly(image, {});
        }
    }
}

const QPixmap &fallbackLogo() {
    static const QPixmap logo(QStringLiteral(":/assets/images/logoFD.png"));
    return logo;
}

NetworkImage::NetworkImage(const QUrl &url, QSize size, QWidget *parent) : QWidget(parent), url_(url), size_(size) {
    setFixedSize(size);
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, [this](const QUrl &u) {
        if (u == url_ && asked_) refresh();
    });
    connect(&ImageLoader::instance(), &ImageLoader::progressed, this, [this](const QUrl &u) {
        if (u == url_) update();
    });
    connect(&ImageLoader::instance(), &ImageLoader::retryDue, this, [this] {
        if (state_ == ImageLoader::State::Failed) refresh();
    });
    // The picture is asked for at the first paint: a widget never seen (a tile far along a
    // strip) fetches nothing.
}

void NetworkImage::ask() {
    asked_ = true;
    state_ = ImageLoader::instance().request(url_, &picture_, size(),
                                             crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                                             devicePixelRatioF(), this);
    if (state_ == ImageLoader::State::Loading && !timer_) timer_ = startTimer(30);
    if (state_ != ImageLoader::State::Loading && timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
}

void NetworkImage::refresh() {
    ask();
    update();
}

void NetworkImage::timerEvent(QTimerEvent *) {
    angle_ = (angle_ + 10) % 360;
    update();
}

void NetworkImage::want() {
    if (!asked_) refresh();
}

void NetworkImage::setCropToFill(bool on) {
    crop_ = on;
    if (asked_) refresh();
}

// A picture is decoded for the size it is drawn at: a new size asks for it again.
void NetworkImage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (asked_ && event->size() != event->oldSize()) refresh();
}

void NetworkImage::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    ImageLoader::instance().keepOnly(this, {});
}

void NetworkImage::paintEvent(QPaintEvent *) {
    // Shown while it loads: asks (again, when the request was dropped while this was out of
    // sight; an answer on its way is not asked for twice).
    if (state_ == ImageLoader::State::Loading) ask();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto drawCentered = [&](const QPixmap &pm) {
        const QPixmap scaled =
            pm.scaled(size(), crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    };
    if (state_ == ImageLoader::State::Ready) {
        // Already at the size it is drawn: centred, a covering picture cut at the edges.
        const QSizeF shown = picture_.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), picture_);
        return;
    }
    if (state_ == ImageLoader::State::Failed) {
        drawCentered(fallbackLogo());
        return;
    }
    const int d = std::min(width(), height()) / 3;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    const double fraction = ImageLoader::instance().progress(url_);
    p.setPen(QPen(greyLogo, 3, Qt::SolidLine, Qt::RoundCap));
    if (fraction >= 0)
        p.drawArc(r, 90 * 16, -int(fraction * 360 * 16));
    else
        p.drawArc(r, -angle_ * 16, 270 * 16);
}
