// Network pictures with a disk cache: a widget that shows one picture (busy circle with the
// received fraction while it loads, the local logo when it cannot), and a shared loader for
// list delegates. Pictures are decoded on a worker at the size they are shown, and only a
// bounded number of bytes of them is kept decoded.
#pragma once

#include "app_export.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QTimer>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>

class QAbstractItemView;
class QAbstractScrollArea;
class QModelIndex;
class QNetworkAccessManager;
class QNetworkReply;

namespace imageCache {

// Folder of the cached picture files.
APP_EXPORT QString directory();
// Removes every cached picture file (and the pictures held in memory).
APP_EXPORT void clear();

// Larger pictures are refused from their header, before any pixel is decoded: a small file may
// declare a picture of gigabytes.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;
// Larger files are not pictures we show.
inline constexpr qint64 kMaxPictureFileBytes = 32LL * 1024 * 1024;
// Pictures fetched at the same time; the others wait their turn, newest first.
inline constexpr int kPicturesAtOnce = 6;

// The picture in data decoded to fit (or, with KeepAspectRatioByExpanding, to cover) box, in
// device pixels; an empty box keeps the picture's own size. A null image when data is not a
// picture, declares more than kMaxPicturePixels, or cannot be decoded. Safe on any thread.
APP_EXPORT QImage decodePicture(const QByteArray &data, QSize box,
                                Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

}  // namespace imageCache

class APP_EXPORT ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader &instance();

    enum class State { Loading, Ready, Failed };
    // Starts loading when needed; Ready fills picture. With a box (in layout units) the picture
    // comes decoded at the size it is drawn there (fitted, or covering it with
    // KeepAspectRatioByExpanding) for a screen of devicePixelRatio, so it is drawn unscaled;
    // without one, at its own size. viewer: the view or widget that shows it; its requests that
    // have not arrived are dropped when it no longer shows them (keepOnly) or is destroyed.
    // Requests without a viewer are kept until they end.
    State request(const QUrl &url, QPixmap *picture = nullptr, QSize box = {},
                  Qt::AspectRatioMode mode = Qt::KeepAspectRatio, qreal devicePixelRatio = 1.0,
                  const QObject *viewer = nullptr);
    // The addresses viewer shows now or is about to show. Its requests for any other address are
    // dropped unless someone else still wants them: a fetch waiting its turn never starts, one
    // under way is aborted, and the picture is asked for afresh when it is wanted again.
    void keepOnly(const QObject *viewer, const QSet<QUrl> &wanted);
    // Received fraction of a loading picture, -1 when the total is unknown.
    double progress(const QUrl &url) const { return progress_.value(url, -1); }
    void clearMemory();
    // Drops one picture from memory (the disk cache keeps it), for callers that hold many
    // pictures briefly and keep their own bounded cache, such as the map's tiles.
    void forget(const QUrl &url);
    // Bytes of decoded pictures held, and their bound (from pictureMemoryMb at start).
    qint64 memoryUsed() const { return ready_.totalCost(); }
    qint64 memoryLimit() const { return ready_.maxCost(); }
    void setMemoryLimit(qint64 bytes) { ready_.setMaxCost(bytes); }
    // A failed picture shows the logo until the connection comes back or this much time has
    // passed, whichever is first; then the next request tries the network again.
    void setRetryAfter(std::chrono::milliseconds delay) { retryAfter_ = delay; }
    std::chrono::milliseconds retryAfter() const { return retryAfter_; }

signals:
    void finished(const QUrl &url, bool ok);
    void progressed(const QUrl &url, double fraction);
    // Failed pictures may be asked for again: whoever shows the logo for one asks once more.
    void retryDue();

private:
    struct Wanted {
        QString key;
        QUrl url;
        QSize pixels;  // device pixels; empty: the picture's own size
        Qt::AspectRatioMode mode;
        qreal devicePixelRatio;
    };
    ImageLoader();
    void forgetFailures();
    void scheduleRetry();
    void startNext();
    void fetch(const QUrl &url);
    void decode(Wanted wanted, QByteArray data);
    void fail(const Wanted &wanted, bool atEverySize);
    void claim(const QUrl &url, const QObject *viewer);
    void unclaim(const QUrl &url);
    void drop(const QUrl &url);
    QNetworkAccessManager *nam_;
    QCache<QString, QPixmap> ready_;  // cost: bytes
    // When it failed, on clock_: by address when the network did not give it (every size fails
    // alike), by address and size when it could not be decoded at that size.
    QHash<QString, qint64> failed_;
    QHash<QUrl, double> progress_;
    QSet<QString> loading_;  // queued, fetched or decoded now
    QSet<QUrl> fetched_;  // answered by the network in this run
    // One transfer per address, whatever the sizes wanted of it meanwhile.
    QHash<QUrl, QList<Wanted>> waiting_;
    std::deque<QUrl> queue_;
    int fetching_ = 0;
    // The fetch under way per address; a reply no longer here was dropped.
    QHash<QUrl, QNetworkReply *> replies_;
    // Who wants the addresses queued or fetched (nullptr: a caller without a viewer, never
    // dropped), and the other way round.
    QHash<QUrl, QSet<const QObject *>> wantedBy_;
    QHash<const QObject *, QSet<QUrl>> viewing_;
    QSet<const QObject *> watched_;  // viewers whose destruction drops their requests
    QElapsedTimer clock_;
    QTimer *retryTimer_;
    std::chrono::milliseconds retryAfter_{60000};
};

class APP_EXPORT NetworkImage : public QWidget {
    Q_OBJECT
public:
    NetworkImage(const QUrl &url, QSize size, QWidget *parent = nullptr);
    ImageLoader::State state() const { return state_; }
    QUrl url() const { return url_; }
    QSize sizeHint() const override { return size_; }
    // Fill the whole area, cropping what overflows, instead of showing the whole picture.
    void setCropToFill(bool on);
    // Asks for the picture before the first paint, for a widget about to be seen (PicturesInSight
    // does it for a scroll area's widgets near its edges); otherwise the first paint asks.
    void want();

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Hidden, its picture is no longer wanted until it shows again.
    void hideEvent(QHideEvent *event) override;

private:
    void ask();
    void refresh();
    QUrl url_;
    QSize size_;
    QPixmap picture_;
    ImageLoader::State state_ = ImageLoader::State::Loading;
    int angle_ = 0;
    int timer_ = 0;
    bool crop_ = false;
    bool asked_ = false;
};

// Drops the picture requests of what a scrolled list or area no longer shows nor is about to
// show (beyond one screen past its edges): the rows of an item view whose delegate asks with the
// view as viewer, or the NetworkImage widgets inside a scroll area, which it also has ask for
// their pictures while they are near (before they are painted). A hidden view wants none.
// It is a child of the view or area and lives as long as it.
class APP_EXPORT PicturesInSight : public QObject {
public:
    // url: the picture address the delegate asks for a row.
    PicturesInSight(QAbstractItemView *view, std::function<QUrl(const QModelIndex &)> url);
    explicit PicturesInSight(QAbstractScrollArea *area);
    // The band, in the viewport's coordinates, whose pictures are wanted.
    QRect band() const;
    // Tells the loader what is wanted now; it runs by itself on every scroll, paint and hide (for
    // a scroll area, once its layout has placed the widgets).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch();
    void updateArea();
    bool areaAlive() const;
    QAbstractScrollArea *area_;
    const QObject *areaObject_;
    QWidget *viewport_;
    QAbstractItemView *view_ = nullptr;
    std::function<QUrl(const QModelIndex &)> url_;
    bool pending_ = false;
};

// The local logo shown in place of a picture that cannot be loaded.
APP_EXPORT const QPixmap &fallbackLogo();
