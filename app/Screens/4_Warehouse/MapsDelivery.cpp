/*
 * Turns the round into map pins and answers for the stop behind each one. A pin's index is also
 * the stop's position in deliveries_, so the list must keep its order once the pins are set.
 */
#include "Screens/4_Warehouse/MapsDelivery.h"

namespace {

// Hues in degrees on the colour wheel: 120 is green, 0 is red.
constexpr double kDeliveredHue = 120;
constexpr double kOpenHue = 0;

}  // namespace

MapsDelivery::MapsDelivery(const GeoPosition &start, QList<DeliveryPtr> deliveries, QWidget *parent)
    : PinMapScreen(QStringLiteral("Consegne"), start, 14.4746, parent), deliveries_(std::move(deliveries)) {
    setObjectName(QStringLiteral("MapsDelivery"));
    // One pin per stop, even for two stops of the same name at the same latitude.
    QList<MapPin> pins;
    // Reads the member, as the constructor's parameter has already been moved from.
    for (const DeliveryPtr &d : deliveries_)
        pins.append(MapPin{d->latitudine, d->longitudine, d->consegnato ? kDeliveredHue : kOpenHue,
                           d->nomeDestinazione});
    setPins(pins, QStringLiteral("consegna"), QStringLiteral("consegne"));
    connect(this, &PinMapScreen::pinOpened, this, [this](int index) { openStop(index); });
}

// Shows address and parcel count in a dialog, passing the index along with them. An index outside
// the list does nothing.
QCoro::Task<void> MapsDelivery::openStop(int index) {
    if (index < 0 || index >= deliveries_.size()) co_return;
    const DeliveryPtr d = deliveries_[index];
    const QString title = d->nomeDestinazione + QStringLiteral(" #") + d->ddt;
    QList<QPair<QString, QString>> lines;
    lines.append({QStringLiteral("address"), d->indirizzo + QStringLiteral(", ") + d->citta + QStringLiteral(", ") + d->cap});
    lines.append({QStringLiteral("colli"), QStringLiteral("Colli: ") + QString::number(d->colli)});
    co_await openPinDialog(QStringLiteral("stopDialog"), title, lines, index);
}

// Starts the route to a stop, with the same range check as openStop().
QCoro::Task<void> MapsDelivery::navigateTo(int index) {
    if (index < 0 || index >= deliveries_.size()) co_return;
    const DeliveryPtr d = deliveries_[index];
    // Built before the co_await: g++ 12 miscompiles aggregates inside its operand.
    const Waypoint destination{d->nomeDestinazione, d->latitudine, d->longitudine};
    const NavigationOptions options = routeHandOff::optionsFor(d->telefonoCliente, d->telefonoAgente);
    co_await routeTo(destination, options);
}
