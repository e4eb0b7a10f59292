#include "Platform/imageCache.h"

#include "Platform/platform.h"
#include "Services/apiClient.h"
#include "constants.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QTimerEvent>

#include <algorithm>

namespace imageCache {

QString directory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

void clear() { ImageLoader::instance().clearMemory(); }

}  // namespace imageCache

ImageLoader &ImageLoader::instance() {
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader() : nam_(api::newNetworkManager(this)), retryTimer_(new QTimer(this)) {
    auto *cache = new QNetworkDiskCache(nam_);
    cache->setCacheDirectory(imageCache::directory());
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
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

ImageLoader::State ImageLoader::request(const QUrl &url, QPixmap *picture) {
    if (const auto it = ready_.constFind(url); it != ready_.constEnd()) {
        if (picture) *picture = *it;
        return State::Ready;
    }
    if (const auto it = failed_.constFind(url); it != failed_.constEnd()) {
        if (clock_.elapsed() - *it < retryAfter_.count()) return State::Failed;
        failed_.erase(it);
    }
    if (progress_.contains(url)) return State::Loading;
    // An address that can never load is not worth a request.
    if (!url.isValid() || url.scheme().isEmpty()) return State::Failed;
    progress_.insert(url, -1);
    // The client's trust (a private CA of the installation) for pictures over HTTPS, such as a
    // service call's on the API host; pictures may come from the disk cache.
    QNetworkRequest req = api::prepareRequest(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    req.setTransferTimeout(30000);
    QNetworkReply *reply = nam_->get(req);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, url](qint64 got, qint64 total) {
        const double f = total > 0 ? double(got) / double(total) : -1;
        progress_[url] = f;
        emit progressed(url, f);
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply] {
        reply->deleteLater();
        progress_.remove(url);
        QPixmap pm;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200 && pm.loadFromData(reply->readAll());
        if (ok) {
            ready_.insert(url, pm);
        } else {
            failed_.insert(url, clock_.elapsed());
            scheduleRetry();
        }
        emit finished(url, ok);
    });
    return State::Loading;
}

const QPixmap &fallbackLogo() {
    static const QPixmap logo(QStringLiteral(":/assets/images/logoFD.png"));
    return logo;
}

NetworkImage::NetworkImage(const QUrl &url, QSize size, QWidget *parent) : QWidget(parent), url_(url), size_(size) {
    setFixedSize(size);
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, [this](const QUrl &u) {
        if (u == url_) refresh();
    });
    connect(&ImageLoader::instance(), &ImageLoader::progressed, this, [this](const QUrl &u) {
        if (u == url_) update();
    });
    connect(&ImageLoader::instance(), &ImageLoader::retryDue, this, [this] {
        if (state_ == ImageLoader::State::Failed) refresh();
    });
    refresh();
}

void NetworkImage::refresh() {
    state_ = ImageLoader::instance().request(url_, &picture_);
    if (state_ == ImageLoader::State::Loading && !timer_) timer_ = startTimer(30);
    if (state_ != ImageLoader::State::Loading && timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    update();
}

void NetworkImage::timerEvent(QTimerEvent *) {
    angle_ = (angle_ + 10) % 360;
    update();
}

void NetworkImage::setCropToFill(bool on) {
    crop_ = on;
    update();
}

void NetworkImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto drawCentered = [&](const QPixmap &pm) {
        const QPixmap scaled =
            pm.scaled(size(), crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    };
    if (state_ == ImageLoader::State::Ready) {
        drawCentered(picture_);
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
