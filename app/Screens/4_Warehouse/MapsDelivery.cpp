#include "Screens/4_Warehouse/MapsDelivery.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/wrappedLabel.h"
#include "Models/errors.h"
#include "Platform/mapView.h"
#include "Platform/routeFromHere.h"
#include "constants.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr double kDeliveredHue = 120;
constexpr double kOpenHue = 0;

}  // namespace

MapsDelivery::MapsDelivery(const GeoPosition &start, QList<DeliveryPtr> deliveries, QWidget *parent)
    : AppScreen(parent), start_(start), deliveries_(std::move(deliveries)) {
    setObjectName(QStringLiteral("MapsDelivery"));
    setTitle(QStringLiteral("Consegne"));
    map_ = new MapView(this);
    map_->setCenter(start_);
    map_->setZoom(14.4746);
    body()->addWidget(map_, 1);
    // One pin per stop, even for two stops of the same name at the same latitude.
    QList<MapPin> pins;
    for (const DeliveryPtr &d : deliveries_)
        pins.append(MapPin{d->latitudine, d->longitudine, d->consegnato ? kDeliveredHue : kOpenHue,
                           d->nomeDestinazione});
    map_->setPins(pins);
    connect(map_, &MapView::pinClicked, this, [this](int index) { openStop(index); });
    readOwnPosition();
}

QList<GeoPosition> MapsDelivery::framedPoints() const {
    QList<GeoPosition> points;
    for (const MapPin &pin : map_->pins()) points.append({pin.latitude, pin.longitude});
    points.append(start_);
    return points;
}

void MapsDelivery::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    if (framed_) return;
    framed_ = true;
    // Framed once the map has its size on screen.
    QTimer::singleShot(0, this, [this] { map_->frame(framedPoints(), 60); });
}

QCoro::Task<void> MapsDelivery::readOwnPosition() {
    QPointer<MapsDelivery> self(this);
    std::optional<GeoPosition> here;
    try {
        here = co_await readPositionOnce();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (self) map_->setOwnPosition(here);
}

QCoro::Task<void> MapsDelivery::openStop(int index) {
    if (index < 0 || index >= deliveries_.size()) co_return;
    const DeliveryPtr d = deliveries_[index];
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("stopDialog"));
    auto *title = new WrappedLabel(d->nomeDestinazione + QStringLiteral(" #") + d->ddt, TextStyle{blackText, 19, 700},
                                   480, dialog->card());
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    auto *address = new WrappedLabel(d->indirizzo + QStringLiteral(", ") + d->citta + QStringLiteral(", ") + d->cap,
                                     TextStyle{blackText, 17, 500}, 480, dialog->card());
    address->setObjectName(QStringLiteral("address"));
    address->setAlignment(Qt::AlignCenter);
    auto *parcels = styledLabel(QStringLiteral("Colli: ") + QString::number(d->colli), TextStyle{blackText, 17, 500},
                                dialog->card());
    parcels->setObjectName(QStringLiteral("colli"));
    parcels->setAlignment(Qt::AlignCenter);
    auto *navigate = redButton(QStringLiteral("Navigatore"), dialog->card());
    navigate->setObjectName(QStringLiteral("navigatore"));
    navigate->setIcon(symbolIcon(QStringLiteral("navigation"), Qt::white));
    navigate->setFixedSize(230, 55);
    navigate->setFocus();
    dialog->cardLayout()->addWidget(title);
    dialog->cardLayout()->addWidget(address);
    dialog->cardLayout()->addWidget(parcels);
    dialog->cardLayout()->addWidget(navigate, 0, Qt::AlignHCenter);
    // The dialog stays open: the driver may want the address again once on the way.
    connect(navigate, &QPushButton::clicked, this, [this, index] { navigateTo(index); });
    co_await dialog->exec();
}

QCoro::Task<void> MapsDelivery::navigateTo(int index) {
    if (navigating_ || index < 0 || index >= deliveries_.size()) co_return;
    QPointer<MapsDelivery> self(this);
    navigating_ = true;
    const DeliveryPtr d = deliveries_[index];
    // Built before the co_await: g++ 12 miscompiles aggregates inside its operand.
    const Waypoint destination{d->nomeDestinazione, d->latitudine, d->longitudine};
    const NavigationOptions options = routeHandOff::optionsFor(d->telefonoCliente, d->telefonoAgente);
    co_await startRouteFromHere(this, destination, options);
    if (self) navigating_ = false;
}
