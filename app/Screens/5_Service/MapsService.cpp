#include "Screens/5_Service/MapsService.h"

namespace mapsService {

double hueOf(const QString &status) {
    if (status == serviceStatus::kClosed) return 120;
    if (status == serviceStatus::kInProgress) return 30;
    return 0;
}

}  // namespace mapsService

MapsService::MapsService(const GeoPosition &start, QList<ServiceCsPtr> calls, QWidget *parent)
    : PinMapScreen(QStringLiteral("Assistenze aperte"), start, 13, parent), calls_(std::move(calls)) {
    setObjectName(QStringLiteral("MapsService"));
    // One pin per call: two calls at one site are two pins, one above the other.
    QList<MapPin> pins;
    for (const ServiceCsPtr &c : calls_) {
        // As written: the map brings each place into range, and leaves off those without coordinates.
        pins.append(MapPin{c->latitudine, c->longitudine, mapsService::hueOf(c->status), c->nomedest});
    }
    setPins(pins, QStringLiteral("assistenza"), QStringLiteral("assistenze"));
    connect(this, &PinMapScreen::pinOpened, this, [this](int index) { openCall(index); });
}

QCoro::Task<void> MapsService::openCall(int index) {
    if (index < 0 || index >= calls_.size()) co_return;
    const ServiceCsPtr c = calls_[index];
    QList<QPair<QString, QString>> lines;
    lines.append({QStringLiteral("address"), c->inddest + QStringLiteral(", ") + c->citta + QStringLiteral(", ") + c->cap});
    co_await openPinDialog(QStringLiteral("callDialog"), c->nomedest, lines, index);
}

QCoro::Task<void> MapsService::navigateTo(int index) {
    if (index < 0 || index >= calls_.size()) co_return;
    const ServiceCsPtr c = calls_[index];
    // Built before the co_await: g++ 12 miscompiles aggregates inside its operand. No customer
    // or agent number goes with a service route.
    const Waypoint destination{c->nomedest, c->latitudine, c->longitudine};
    const NavigationOptions options = routeHandOff::optionsFor(QString(), QString());
    co_await routeTo(destination, options);
}
