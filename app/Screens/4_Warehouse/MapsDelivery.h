// Every stop of the round on a map, green once delivered and red before; a stop's pin opens its
// address and the route to it.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/deliveryModel.h"
#include "Platform/platform.h"

#include <QCoro/QCoroTask>

class MapView;

class APP_EXPORT MapsDelivery : public AppScreen {
    Q_OBJECT
public:
    MapsDelivery(const GeoPosition &start, QList<DeliveryPtr> deliveries, QWidget *parent = nullptr);

    MapView *map() const { return map_; }
    const QList<DeliveryPtr> &deliveries() const { return deliveries_; }
    // The points the view is framed on: every stop, then the start.
    QList<GeoPosition> framedPoints() const;

    QCoro::Task<void> openStop(int index);
    QCoro::Task<void> navigateTo(int index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> readOwnPosition();

    GeoPosition start_;
    QList<DeliveryPtr> deliveries_;
    MapView *map_;
    bool framed_ = false;
    bool navigating_ = false;
};
