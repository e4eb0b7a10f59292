// The customer signs for the goods: the signature and the signer's name go to the server with
// the stop marked as done, and the driver starts again from a freshly read round.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/deliveryModel.h"

#include <QCoro/QCoroTask>

class CustomTextField;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SignaturePad;

class APP_EXPORT SignatureDelivery : public AppScreen {
    Q_OBJECT
public:
    SignatureDelivery(const AppContext &context, DeliveryPtr delivery, QWidget *parent = nullptr);

    SignaturePad *pad() const { return pad_; }
    CustomTextField *nameField() const { return name_; }
    QPushButton *saveButton() const { return save_; }
    QToolButton *clearButton() const { return clear_; }
    // The form, or the no-connection view in its place.
    QStackedWidget *pages() const { return pages_; }
    bool isSigned() const { return signed_; }

    QCoro::Task<void> save();

private:
    void showConnection(bool online);

    AppContext context_;
    DeliveryPtr delivery_;
    QStackedWidget *pages_;
    QWidget *form_;
    QWidget *offline_;
    SignaturePad *pad_;
    CustomTextField *name_;
    QPushButton *save_;
    QToolButton *clear_;
    bool signed_ = false;
    bool saving_ = false;
};
