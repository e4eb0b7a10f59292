// The platform facilities the application reaches: one small interface each, a desktop
// implementation installed at start, and fakes installed by tests.
#pragma once

#include "core_export.h"
#include "Platform/clock.h"
#include "Platform/wallClock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>
#include <optional>

// --- location service and permissions -------------------------------------------------------

enum class Permission { Location, LocationWhenInUse, LocationAlways };
enum class PermissionStatus { Granted, Denied, PermanentlyDenied };

struct CORE_EXPORT GeoPosition {
    double latitude = 0;  // degrees
    double longitude = 0;
};

class CORE_EXPORT LocationServices {
public:
    virtual ~LocationServices();
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<PermissionStatus> status(Permission p) = 0;
    virtual QCoro::Task<PermissionStatus> request(Permission p) = 0;
    // One reading of where the device is; nullopt when none could be had.
    virtual QCoro::Task<std::optional<GeoPosition>> currentPosition() = 0;
};

// The steps before a position is read: the permission is checked and, when denied, asked for
// once; a refusal (or a permission denied for good) writes its reason to the diagnostic log.
// True when a position may be read.
CORE_EXPORT QCoro::Task<bool> locationPermitted();
// The permission steps, then one reading; nullopt when refused or when no position came.
CORE_EXPORT QCoro::Task<std::optional<GeoPosition>> readPositionOnce();

// --- connectivity ---------------------------------------------------------------------------

class CORE_EXPORT Connectivity : public QObject {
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
class CORE_EXPORT DesktopConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit DesktopConnectivity(QObject *parent = nullptr);
};

// --- URL opener -----------------------------------------------------------------------------

// What an opener that shows a page inside the application would honour (a request header such as
// the bearer, page scripts, local storage). A system browser gets the bare address: a header is
// never folded into the address, where it would end up in the browser's history and logs.
struct CORE_EXPORT InAppPageOptions {
    QList<QPair<QByteArray, QByteArray>> headers;
    bool javaScript = true;
    bool domStorage = true;
};

class CORE_EXPORT UrlOpener {
public:
    virtual ~UrlOpener();
    virtual bool canLaunch(const QUrl &url) = 0;
    // Hands the address to the system (browser, dialer, file viewer); false when it refused.
    virtual bool launch(const QUrl &url) = 0;
    // The same, with options for openers that show the page themselves; the desktop opener hands
    // the address to the browser and drops them.
    virtual bool launchPage(const QUrl &url, const InAppPageOptions &options);
};

// --- downloads folder -----------------------------------------------------------------------

// Where saved documents go: the folder set here, or the user's downloads folder when none is set
// (tests point it at a temporary folder).
CORE_EXPORT QString downloadsFolder();
CORE_EXPORT void setDownloadsFolder(const QString &path);

// --- package information --------------------------------------------------------------------

struct CORE_EXPORT PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    static PackageInfo unknown();
};

// Reads the names and product version of the executable's version block; on builds without
// one the same values come from the build.
CORE_EXPORT PackageInfo readPackageInfo();

// --- the registry ---------------------------------------------------------------------------

struct CORE_EXPORT Platform {
    std::unique_ptr<LocationServices> location;
    std::unique_ptr<Connectivity> connectivity;
    std::unique_ptr<UrlOpener> urlOpener;
    // The time of every delay the interface keeps; none installed means the system's (appClock()).
    std::unique_ptr<Clock> clock;
    // The date and time of day the product dates things by; none installed means the system's
    // (wallClock()).
    std::unique_ptr<WallClock> wallClock;
};

// How the desktop implementations that need the graphical side (the browser hand-off, the
// position source) are made. The UI library registers them when it is loaded, so the core stays
// free of it; a program built on the core alone installs its own or gets none.
struct CORE_EXPORT PlatformFactories {
    std::unique_ptr<LocationServices> (*location)() = nullptr;
    std::unique_ptr<UrlOpener> (*urlOpener)() = nullptr;
};
CORE_EXPORT PlatformFactories &platformFactories();

// Installed facilities; any that is missing is created on first use, from the registered desktop
// factory (a program on the core alone that installs none stops with a message saying which).
CORE_EXPORT Platform &platform();
CORE_EXPORT LocationServices &locationServices();
CORE_EXPORT Connectivity &connectivity();
CORE_EXPORT UrlOpener &urlOpener();
