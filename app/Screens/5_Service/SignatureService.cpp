#include "Screens/5_Service/SignatureService.h"

#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "Models/errors.h"
#include "Screens/5_Service/ServiceHomeScreen.h"

#include <QPointer>

namespace {

const QString kSignFirst = QStringLiteral("Firmare il service.");
const QString kSignFailed = QStringLiteral("Errore durante la firma.\nRiprovare");

}  // namespace

SignatureService::SignatureService(const AppContext &context, ServiceCsPtr call, QWidget *parent)
    : SignatureScreen(QStringLiteral("Firma cliente"), parent), context_(context), call_(std::move(call)) {
    setObjectName(QStringLiteral("SignatureService"));
}

bool SignatureService::allowBack() {
    // One notice at a time, however often the back action is tried.
    if (!backNotice_ || backNotice_->isFinished()) {
        backNotice_ = new CustomAlertDialog(this, QStringLiteral("Firmare il service"), false, QStringLiteral("OK"));
        backNotice_->open();
    }
    return false;
}

QCoro::Task<void> SignatureService::save() {
    if (saving()) co_return;
    QPointer<SignatureService> self(this);
    // A name made only of blanks is a name: the signer typed something.
    if (!isSigned() || nameField()->text().isEmpty()) {
        co_await CustomAlertDialog::show(this, kSignFirst, true);
        co_return;
    }
    const QString path = writeSignature();
    if (path.isEmpty()) {
        co_await CustomAlertDialog::show(this, kSignFailed, true);
        co_return;
    }
    const ServiceCsPtr call = call_;
    call->fileFirma = path;
    call->nomeCognome = nameField()->text();
    // "Salva" is disabled while the upload runs, so a double click uploads once.
    setSaving(true);
    bool uploaded = false;
    try {
        uploaded = co_await serivceModel::firmaService(call);
        if (!uploaded) logError(QStringLiteral("firma service non accettata dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    // Uploaded: "Salva" stays off while the home slides in, so the signature goes once.
    if (!uploaded) setSaving(false);
    emit saved(uploaded);
    if (uploaded) {
        if (Navigator *nav = Navigator::of(this)) nav->pushAndRemoveAll(new ServiceHomeScreen(context_), createRouteBTT());
        co_return;
    }
    // The signature and the name stay: "Salva" can be pressed again.
    co_await CustomAlertDialog::show(this, kSignFailed, true);
}
