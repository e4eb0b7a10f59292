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

    bool uploaded = false;
    try {
        // Marked as done first, as the office's system expects; its answer is not looked at.
        co_await deliveryModel::updateStatusDelivery(delivery);
    } catch (const std::exception &e) {
        logError(e);
    }
    try {
        uploaded = co_await deliveryModel::firmaDelivery(delivery);
        if (!uploaded) logError(QStringLiteral("firma non accettata dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    // The loader lies over the window, not the screen: it closes even when the screen has gone.
    finishLoading();
    if (!self) co_return;
    // Uploaded: "Salva" stays off while the round slides in, so the signature goes once.
    if (!uploaded) setSaving(false);
    if (uploaded) {
        if (Navigator *nav = Navigator::of(this)) nav->pushAndRemoveAll(new DeliveryList(context_), createRouteBTT());
        co_return;
    }
    co_await CustomAlertDialog::show(this, kSendFailed, false);
}
