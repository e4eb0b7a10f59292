/*
 * Keeps the process-wide registry of platform services and the steps built on them. Each accessor
 * returns the installed service, or creates one on first use and keeps it in the single Platform
 * object. A position is read by way of readPositionOnce, which waits for locationPermitted before
 * it asks the location service. Network state, downloads folder and package details stand apart
 * from that path.
 */
#include "Platform/platform.h"

#include <QDebug>
#include <QMutex>
#include <QNetworkInformation>
#include <QStandardPaths>

// The registry deletes implementations through pointers to these bases, so the destructors must be
// virtual.
LocationServices::~LocationServices() = default;
UrlOpener::~UrlOpener() = default;

QCoro::Task<bool> locationPermitted() {
    // The reference is used again after each wait, so the service must not be replaced in the
    // registry while this runs.
    LocationServices &loc = locationServices();
    PermissionStatus status = co_await loc.status(Permission::Location);
    if (status == PermissionStatus::Denied) {
        // The answer replaces the first status, so a refusal for good given here is caught by the
        // check further down.
        status = co_await loc.request(Permission::Location);
        if (status == PermissionStatus::Denied) {
            qWarning().noquote() << QStringLiteral("Location permissions are denied");
            co_return false;
        }
    }
    if (status == PermissionStatus::PermanentlyDenied) {
        qWarning().noquote() << QStringLiteral(
            "Location permissions are permanently denied, we cannot request permissions.");
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<GeoPosition>> readPositionOnce() {
    // The permission is awaited into a variable: awaited inside the condition, the reading's
    // frame leaked under g++ 12 (the sanitizer build's leak check caught it).
    const bool permitted = co_await locationPermitted();
    if (!permitted) co_return std::nullopt;
    const std::optional<GeoPosition> position = co_await locationServices().currentPosition();
    co_return position;
}

// The default drops the options; an opener that shows pages itself overrides this.
bool UrlOpener::launchPage(const QUrl &url, const InAppPageOptions &) { return launch(url); }

void Connectivity::setOnline(bool online) {
    // The state starts as online, so a first report of online emits nothing.
    if (online == online_) return;
    online_ = online;
    emit onlineChanged(online);
}

DesktopConnectivity::DesktopConnectivity(QObject *parent) : Connectivity(parent) {
    // Without a backend nothing is connected and the state stays online.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QNetworkInformation *info = QNetworkInformation::instance();
    auto apply = [this](QNetworkInformation::Reachability r) {
        // Unknown means the backend cannot tell: assume the connection is there.
        setOnline(r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown);
    };
    // The signal tells of changes only, so the present state is read once by hand.
    apply(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, apply);
}

namespace {
QMutex downloadsMutex;
QString downloadsOverride;
}  // namespace

QString downloadsFolder() {
    {
        // The inner block releases the lock before the system is asked for its folder.
        QMutexLocker lock(&downloadsMutex);
        if (!downloadsOverride.isEmpty()) return downloadsOverride;
    }
    // Empty when the system names no downloads folder: saving then fails and says so, rather
    // than dropping documents somewhere the user would not look.
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// An empty path brings the system's downloads folder back.
void setDownloadsFolder(const QString &path) {
    QMutexLocker lock(&downloadsMutex);
    downloadsOverride = path;
}

PackageInfo PackageInfo::unknown() {
    const QString u = QStringLiteral("Unknown");
    return {u, u, u, u};
}

PackageInfo readPackageInfo() {
    // The version block's product version, "3.1.1+21": version before "+", build number after.
    const QString product = QStringLiteral(FIELDORA_VERSION_TEXT);
    // Without a "+" the search gives -1: the whole text is then the version and the build number
    // stays empty.
    const qsizetype plus = product.indexOf(QLatin1Char('+'));
    PackageInfo info;
    info.appName = QStringLiteral(FIELDORA_PRODUCT_NAME);
    info.packageName = QStringLiteral(FIELDORA_INTERNAL_NAME);
    info.version = plus < 0 ? product : product.left(plus);
    info.buildNumber = plus < 0 ? QString() : product.mid(plus + 1);
    return info;
}

Platform &platform() {
    static Platform p;
    return p;
}

// Built at the first call, so a library can register its factories while it is being loaded,
// whatever the order of static objects.
PlatformFactories &platformFactories() {
    static PlatformFactories f;
    return f;
}

LocationServices &locationServices() {
    auto &p = platform();
    if (!p.location) {
        // qFatal ends the program, so the null factory below is not called.
        if (!platformFactories().location) qFatal("no location service installed");
        p.location = platformFactories().location();
    }
    return *p.location;
}

Connectivity &connectivity() {
    auto &p = platform();
    // Needs no factory, as the desktop version is part of the core.
    if (!p.connectivity) p.connectivity = std::make_unique<DesktopConnectivity>();
    return *p.connectivity;
}

// Works like locationServices: an opener installed beforehand is used as it is, and the factory is
// called only when there is none.
UrlOpener &urlOpener() {
    auto &p = platform();
    if (!p.urlOpener) {
        if (!platformFactories().urlOpener) qFatal("no address opener installed");
        p.urlOpener = platformFactories().urlOpener();
    }
    return *p.urlOpener;
}
