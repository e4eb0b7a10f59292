// Every stop of the round on a map, green once delivered and red before; a stop's pin opens its
// address and the route to it.
#pragma once

#include "app_export.h"
#include "Models/deliveryModel.h"
#include "Screens/pinMapScreen.h"

class APP_EXPORT MapsDelivery : public PinMapScreen {
    Q_OBJECT
public:
    MapsDelivery(const GeoPosition &start, QList<DeliveryPtr> deliveries, QWidget *parent = nullptr);

    const QList<DeliveryPtr> &deliveries() const { return deliveries_; }

    QCoro::Task<void> openStop(int index);
    QCoro::Task<void> navigateTo(int index) override;

private:
    QList<DeliveryPtr> deliveries_;
};
