/*
 * Supplies location and URL opening on the desktop and registers both factories while the library
 * loads. Availability and permission come from one test, a usable position source or a configured
 * fixed position. A reading asks the source once and turns its signals into a future the caller
 * awaits, falling back to the fixed position.
 */
#include "Platform/desktopPlatform.h"

#include "config.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QFuture>
#include <QGeoPositionInfoSource>
#include <QPromise>

namespace {

// How long one reading may take before the fixed position (if any) is used instead.
constexpr int kReadingTimeoutMs = 10000;

// The source is created only for this test and destroyed on return.
bool sourceAvailable() {
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

// A fixed position settles the answer without creating a source.
bool positionAvailable() { return config().hasFixedPosition || sourceAvailable(); }

std::optional<GeoPosition> fixedPosition() {
    if (!config().hasFixedPosition) return std::nullopt;
    return GeoPosition{config().fixedLatitude, config().fixedLongitude};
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

// Nobody is prompted: the answer is the same as status() gives.
QCoro::Task<PermissionStatus> DesktopLocationServices::request(Permission) {
    co_return positionAvailable() ? PermissionStatus::Granted : PermissionStatus::Denied;
}

QCoro::Task<std::optional<GeoPosition>> DesktopLocationServices::currentPosition() {
    QGeoPositionInfoSource *source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source || source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods) {
        delete source;
        co_return fixedPosition();
    }
    auto promise = std::make_shared<QPromise<std::optional<GeoPosition>>>();
    QFuture<std::optional<GeoPosition>> future = promise->future();
    promise->start();
    // The first outcome wins and later signals are ignored. The promise is shared because QPromise
    // cannot be copied, while this lambda is copied into both connections. deleteLater is needed
    // because settle runs inside a signal of the source itself.
    auto settle = [promise, source](std::optional<GeoPosition> value) {
        if (promise->future().isFinished()) return;
        promise->addResult(value);
        promise->finish();
        source->deleteLater();
    };
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [settle](const QGeoPositionInfo &info) {
        if (info.isValid())
            settle(GeoPosition{info.coordinate().latitude(), info.coordinate().longitude()});
        else
            settle(fixedPosition());
    });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                     [settle](QGeoPositionInfoSource::Error) { settle(fixedPosition()); });
    // Asked for only after both signals are connected, so an immediate answer is not lost.
    source->requestUpdate(kReadingTimeoutMs);
    co_return co_await future;
}

// Looks at the form only: "tel:123" passes, while "123" has no scheme and is refused.
bool DesktopUrlOpener::canLaunch(const QUrl &url) { return url.isValid() && !url.scheme().isEmpty(); }

bool DesktopUrlOpener::launch(const QUrl &url) { return QDesktopServices::openUrl(url); }
