#include "Screens/4_Warehouse/SignatureDelivery.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Platform/fileSaver.h"
#include "Platform/platform.h"
#include "Platform/signaturePad.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "constants.h"

#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSendFailed = QStringLiteral("Errore durante l'invio.\nRiprovare");

}  // namespace

SignatureDelivery::SignatureDelivery(const AppContext &context, DeliveryPtr delivery, QWidget *parent)
    : SignatureScreen(QStringLiteral("Firma Cliente"), parent), context_(context), delivery_(std::move(delivery)) {
    setObjectName(QStringLiteral("SignatureDelivery"));
}

QCoro::Task<void> SignatureDelivery::save() {
    if (saving()) co_return;
    QPointer<SignatureDelivery> self(this);
    // A name made only of blanks is a name: the signer typed something.
    if (!isSigned() || nameField()->text().isEmpty()) {
        co_await CustomAlertDialog::show(this, QStringLiteral("Firmare il Documento."), false);
        co_return;
    }
    setSaving(true);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Aggiornamento..."), false);
    QPointer<CustomLoader> loading(loader);
    auto finishLoading = [&] {
        if (loading) loading->finish();
    };

    const QString path = writeSignature();
    if (path.isEmpty()) {
        finishLoading();
        setSaving(false);
        co_await CustomAlertDialog::show(this, kSendFailed, false);
        co_return;
    }
    // The stop outlives this screen (the round holds it): the second request must not read a
    // member of a screen closed during the first.
    const DeliveryPtr delivery = delivery_;
    delivery->fileFirma = path;
    delivery->nomeCognomeFirma = nameField()->text();

    // Both writes are kept on this computer (the picture copied there) before they go: the proof of
    // delivery survives a dead spot, a closed window and a crash. The status goes first, as the
    // office's system expects; only the signature's outcome decides what the driver sees.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    const AppContext context = context_;
    Outbox::Result signature{Outbox::Outcome::Refused, 0};
    try {
        const OutboxWork status = deliveryModel::statusWork(*delivery);
        const OutboxWork upload = deliveryModel::signatureWork(*delivery);
        // Both stored before either is awaited, so a window closed meanwhile still has both.
        auto statusSent = outbox->submit(status);
        auto signatureSent = outbox->submit(upload);
        co_await statusSent;
        signature = co_await signatureSent;
        if (signature.status != 0) qInfo().noquote() << QString::number(signature.status);
        if (signature.outcome == Outbox::Outcome::Refused) logError(QStringLiteral("firma non accettata dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    // The loader lies over the window, not the screen: it closes even when the screen has gone.
    finishLoading();
    if (!self) co_return;
    const bool done = signature.outcome != Outbox::Outcome::Refused;
    // Done: "Salva" stays off while the round slides in, so the signature goes once.
    if (!done) setSaving(false);
    if (done) {
        if (Navigator *nav = Navigator::of(this)) {
            QWidget *round = new DeliveryList(context);
            nav->pushAndRemoveAll(round, createRouteBTT());
            if (signature.outcome == Outbox::Outcome::Queued) CustomSnackBar::show(round, kKeptForLaterText, kKeptForLaterMs);
        }
        co_return;
    }
    co_await CustomAlertDialog::show(this, kSendFailed, false);
}
