// Network pictures with a disk cache: a widget that shows one picture (busy circle with the
// received fraction while it loads, the local logo when it cannot), and a shared loader for
// list delegates.
#pragma once

#include "app_export.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QNetworkAccessManager;

namespace imageCache {

// Folder of the cached picture files.
APP_EXPORT QString directory();
// Removes every cached picture file (and the pictures held in memory).
APP_EXPORT void clear();

}  // namespace imageCache

class APP_EXPORT ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader &instance();

    enum class State { Loading, Ready, Failed };
    // Starts loading when needed; Ready fills picture.
    State request(const QUrl &url, QPixmap *picture = nullptr);
    // Received fraction of a loading picture, -1 when the total is unknown.
    double progress(const QUrl &url) const { return progress_.value(url, -1); }
    void clearMemory();
    // Drops one picture from memory (the disk cache keeps it), for callers that hold many
    // pictures briefly and keep their own bounded cache, such as the map's tiles.
    void forget(const QUrl &url) { ready_.remove(url); }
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
    ImageLoader();
    void forgetFailures();
    void scheduleRetry();
    QNetworkAccessManager *nam_;
    QHash<QUrl, QPixmap> ready_;
    QHash<QUrl, qint64> failed_;  // when it failed, on clock_
    QHash<QUrl, double> progress_;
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void refresh();
    QUrl url_;
    QSize size_;
    QPixmap picture_;
    ImageLoader::State state_ = ImageLoader::State::Loading;
    int angle_ = 0;
    int timer_ = 0;
    bool crop_ = false;
};

// The local logo shown in place of a picture that cannot be loaded.
APP_EXPORT const QPixmap &fallbackLogo();
