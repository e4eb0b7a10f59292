// Full-screen pages: the loading page of the start-up and the no-connection page.
#pragma once

#include <functional>

#include <QDateTime>
#include <optional>

#include "app_export.h"

#include <QWidget>

class APP_EXPORT LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget *parent = nullptr);
};

class APP_EXPORT NoConnection : public QWidget {
    Q_OBJECT
public:
    explicit NoConnection(QWidget *parent = nullptr);
};

// A screen's content that gives way to NoConnection while the device is offline. The content is
// only hidden, never rebuilt: what was typed or chosen is all there when the connection returns.
class APP_EXPORT ConnectionMonitor : public QWidget {
    Q_OBJECT
public:
    ConnectionMonitor(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    bool showsContent() const;
    // Whether the content can still be shown without a network: a list kept on this computer
    // stays in sight (under its banner) instead of the "no connection" page.
    void setReadableOffline(std::function<bool()> readable);

signals:
    void onlineChanged(bool online);

private:
    void follow(bool online);
    class QStackedLayout *pages_;
    QWidget *content_;
    NoConnection *offline_;
    std::function<bool()> readableOffline_;
};

// The loading state inside a screen's body: a spinner and its caption, in place of content that
// has not arrived yet (the window stays usable, unlike a modal loader).
APP_EXPORT QWidget *inlineLoader(const QString &caption, QWidget *parent);

// The banner over a list read from this computer for want of a connection; hidden at first.
APP_EXPORT class QLabel *keptListBanner(QWidget *parent);
// "Senza connessione: " + what + " lette il <day> alle <time>." for a list kept since readAt;
// hidden for a list fresh from the server.
APP_EXPORT void showKeptFrom(class QLabel *banner, const QString &what, const std::optional<class QDateTime> &readAt);

// A picture from the bundled assets scaled to width (keeping its proportions).
APP_EXPORT class QLabel *assetImage(const QString &path, int width, QWidget *parent = nullptr);
