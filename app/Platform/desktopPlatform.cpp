#include "Platform/desktopPlatform.h"

#include <QDesktopServices>
#include <QGeoPositionInfoSource>

namespace {

bool positionAvailable() {
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

// Runs when the library is loaded, before the host enters it and before any test starts.
const bool registered = [] {
    PlatformFactories &f = platformFactories();
    f.location = []() -> std::unique_ptr<LocationServices> { return std::make_unique<DesktopLocationServices>(); };
    f.urlOpener = []() -> std::unique_ptr<UrlOpener> { return std::make_unique<DesktopUrlOpener>(); };
    return true;
}();

}  // namespace

QCoro::Task<bool> DesktopLocationServices::isServiceEnabled() { co_return positionAvailable(); }

QCoro::Task<PermissionStatus> DesktopLocationServices::status(Permission) {
    co_return positionAvailable() ? PermissionStatus::Granted : PermissionStatus::Denied;
}

QCoro::Task<PermissionStatus> DesktopLocationServices::request(Permission) {
    co_return positionAvailable() ? PermissionStatus::Granted : PermissionStatus::Denied;
}

bool DesktopUrlOpener::canLaunch(const QUrl &url) { return url.isValid() && !url.scheme().isEmpty(); }

bool DesktopUrlOpener::launch(const QUrl &url) { return QDesktopServices::openUrl(url); }
