// The last step of a call: the customer signs, the signer's name is typed in and the signature
// goes to the server; the technician then starts again from the service home. Going back is
// refused: a saved report without its signature is not a finished call.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalAnimation/navigator.h"
#include "Models/serivceModel.h"
#include "Screens/signatureScreen.h"

#include <QPointer>

class APP_EXPORT SignatureService : public SignatureScreen, public BackGuard {
    Q_OBJECT
public:
    SignatureService(const AppContext &context, ServiceCsPtr call, QWidget *parent = nullptr);

    const ServiceCsPtr &call() const { return call_; }
    QCoro::Task<void> save() override;
    // Shows "Firmare il service" and keeps the screen.
    bool allowBack() override;

signals:
    // After each "Salva" that reached the server or failed, with its outcome.
    void saved(bool ok);

private:
    AppContext context_;
    ServiceCsPtr call_;
    QPointer<class CustomAlertDialog> backNotice_;
};
