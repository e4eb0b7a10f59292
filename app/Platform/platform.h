// The platform facilities the application reaches: one small interface each, a desktop
// implementation installed at start, and fakes installed by tests.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>

// --- location service and permissions -------------------------------------------------------

enum class Permission { Location, LocationWhenInUse, LocationAlways };
enum class PermissionStatus { Granted, Denied, PermanentlyDenied };

class APP_EXPORT LocationServices {
public:
    virtual ~LocationServices();
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<PermissionStatus> status(Permission p) = 0;
    virtual QCoro::Task<PermissionStatus> request(Permission p) = 0;
};

// The desktop has no per-application location permission: what Qt Positioning can deliver is
// what the application may use. The service is on when a position source with a positioning
// method exists; every permission is then granted, otherwise denied.
class APP_EXPORT DesktopLocationServices : public LocationServices {
public:
    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<PermissionStatus> status(Permission p) override;
    QCoro::Task<PermissionStatus> request(Permission p) override;
};

// --- connectivity ---------------------------------------------------------------------------

class APP_EXPORT Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isOnline() const { return online_; }
    // For the implementations (and tests): report the current state; signals on a change only.
    void setOnline(bool online);

signals:
    void onlineChanged(bool online);

private:
    bool online_ = true;
};

// Follows the operating system's reachability through QNetworkInformation when a backend exists;
// without one the connection counts as up.
class APP_EXPORT DesktopConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit DesktopConnectivity(QObject *parent = nullptr);
};

// --- URL opener -----------------------------------------------------------------------------

// What an opener that shows a page inside the application would honour (a request header such as
// the bearer, page scripts, local storage). A system browser gets the bare address: a header is
// never folded into the address, where it would end up in the browser's history and logs.
struct APP_EXPORT InAppPageOptions {
    QList<QPair<QByteArray, QByteArray>> headers;
    bool javaScript = true;
    bool domStorage = true;
};

class APP_EXPORT UrlOpener {
public:
    virtual ~UrlOpener();
    virtual bool canLaunch(const QUrl &url) = 0;
    // Hands the address to the system (browser, dialer, file viewer); false when it refused.
    virtual bool launch(const QUrl &url) = 0;
    // The same, with options for openers that show the page themselves; the desktop opener hands
    // the address to the browser and drops them.
    virtual bool launchPage(const QUrl &url, const InAppPageOptions &options);
};

class APP_EXPORT DesktopUrlOpener : public UrlOpener {
public:
    bool canLaunch(const QUrl &url) override;
    bool launch(const QUrl &url) override;
};

// --- downloads folder -----------------------------------------------------------------------

// Where saved documents go: the folder set here, or the user's downloads folder when none is set
// (tests point it at a temporary folder).
APP_EXPORT QString downloadsFolder();
APP_EXPORT void setDownloadsFolder(const QString &path);

// --- package information --------------------------------------------------------------------

struct APP_EXPORT PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    static PackageInfo unknown();
};

// Reads the names and product version of the executable's version block; on builds without
// one the same values come from the build.
APP_EXPORT PackageInfo readPackageInfo();

// --- the registry ---------------------------------------------------------------------------

struct APP_EXPORT Platform {
    std::unique_ptr<LocationServices> location;
    std::unique_ptr<Connectivity> connectivity;
    std::unique_ptr<UrlOpener> urlOpener;
};

// Installed facilities; any that is missing is created as its desktop implementation on first use.
APP_EXPORT Platform &platform();
APP_EXPORT LocationServices &locationServices();
APP_EXPORT Connectivity &connectivity();
APP_EXPORT UrlOpener &urlOpener();
