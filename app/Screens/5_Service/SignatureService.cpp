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
    // Kept on this computer first (the picture copied there): in a dead spot the customer's
    // signature waits and goes when the server can be reached.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    const AppContext context = context_;
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    try {
        const OutboxWork work = serivceModel::signatureWork(*call);
        result = co_await outbox->submit(work);
        if (result.outcome == Outbox::Outcome::Refused) logError(QStringLiteral("firma service non accettata dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    const bool done = result.outcome != Outbox::Outcome::Refused;
    // Done: "Salva" stays off while the home slides in, so the signature goes once.
    if (!done) setSaving(false);
    emit saved(done);
    if (done) {
        if (Navigator *nav = Navigator::of(this)) {
            QWidget *home = new ServiceHomeScreen(context);
            nav->pushAndRemoveAll(home, createRouteBTT());
            if (result.outcome == Outbox::Outcome::Queued) CustomSnackBar::show(home, kKeptForLaterText, kKeptForLaterMs);
        }
        co_return;
    }
    // The signature and the name stay: "Salva" can be pressed again.
    co_await CustomAlertDialog::show(this, kSignFailed, true);
}
