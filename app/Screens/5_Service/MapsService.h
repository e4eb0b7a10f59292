// The open calls on a map, red while open, orange in progress and green once closed; a call's
// pin opens its address and the route to it.
#pragma once

#include "app_export.h"
#include "Models/serivceModel.h"
#include "Screens/pinMapScreen.h"

namespace mapsService {
// 120 closed, 30 in progress, 0 otherwise.
APP_EXPORT double hueOf(const QString &status);
}  // namespace mapsService

class APP_EXPORT MapsService : public PinMapScreen {
    Q_OBJECT
public:
    MapsService(const GeoPosition &start, QList<ServiceCsPtr> calls, QWidget *parent = nullptr);

    const QList<ServiceCsPtr> &calls() const { return calls_; }

    QCoro::Task<void> openCall(int index);
    QCoro::Task<void> navigateTo(int index) override;

private:
    QList<ServiceCsPtr> calls_;
};
