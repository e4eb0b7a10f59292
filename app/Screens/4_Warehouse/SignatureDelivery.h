// The customer signs for the goods: the signature and the signer's name go to the server with
// the stop marked as done, and the driver starts again from a freshly read round.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "Models/deliveryModel.h"
#include "Screens/signatureScreen.h"

class APP_EXPORT SignatureDelivery : public SignatureScreen {
    Q_OBJECT
public:
    SignatureDelivery(const AppContext &context, DeliveryPtr delivery, QWidget *parent = nullptr);

    QCoro::Task<void> save() override;

private:
    AppContext context_;
    DeliveryPtr delivery_;
};
