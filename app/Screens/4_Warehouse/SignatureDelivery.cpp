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
    : AppScreen(parent), context_(context), delivery_(std::move(delivery)) {
    setObjectName(QStringLiteral("SignatureDelivery"));
    setTitle(QStringLiteral("Firma Cliente"));

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    auto *col = new QVBoxLayout(form_);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(16);
    auto *frame = new QWidget(form_);
    frame->setObjectName(QStringLiteral("padFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#padFrame { background: white; border: 1px solid #BDBDBD; }"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(5, 5, 5, 5);
    pad_ = new SignaturePad(frame);
    pad_->setMinimumHeight(260);
    frameLayout->addWidget(pad_);
    col->addWidget(frame);
    name_ = new CustomTextField(QStringLiteral("Nome Cognome"), false, {}, form_);
    name_->setObjectName(QStringLiteral("nomeCognome"));
    col->addWidget(name_);
    save_ = greyButton(QStringLiteral("Salva"), form_);
    save_->setObjectName(QStringLiteral("salva"));
    save_->setMinimumSize(300, 40);
    save_->setMaximumSize(500, 50);
    col->addWidget(save_, 0, Qt::AlignHCenter);
    col->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form_);

    pages_ = new QStackedWidget(this);
    offline_ = new NoConnection(pages_);
    pages_->addWidget(scroll);
    pages_->addWidget(offline_);
    body()->addWidget(pages_, 1);

    auto *floating = new FloatingButtons(this, 80);
    clear_ = floating->addButton(symbolIcon(QStringLiteral("clear"), Qt::white), QStringLiteral("Pulisci"),
                                 QStringLiteral("pulisci"), greyLogo);

    connect(pad_, &SignaturePad::strokeCompleted, this, [this] {
        signed_ = true;
        qInfo().noquote() << QStringLiteral("Signature has been completed in Signature Pad");
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        pad_->clear();
        signed_ = false;
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(name_, &CustomTextField::submitted, this, [this] { save(); });
    // The form is only hidden while the connection is down: the strokes, the name and the
    // signed flag are all there when it comes back.
    connect(&connectivity(), &Connectivity::onlineChanged, this, &SignatureDelivery::showConnection);
    showConnection(connectivity().isOnline());
}

void SignatureDelivery::showConnection(bool online) {
    pages_->setCurrentIndex(online ? 0 : 1);
    clear_->setVisible(online);
}

QCoro::Task<void> SignatureDelivery::save() {
    if (saving_) co_return;
    QPointer<SignatureDelivery> self(this);
    // A name made only of blanks is a name: the signer typed something.
    if (!signed_ || name_->text().isEmpty()) {
        co_await CustomAlertDialog::show(this, QStringLiteral("Firmare il Documento."), false);
        co_return;
    }
    saving_ = true;
    save_->setEnabled(false);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Aggiornamento..."), false);
    QPointer<CustomLoader> loading(loader);
    auto finishLoading = [&] {
        if (loading) loading->finish();
    };

    // Written whole, in a folder of this process's own: a file left half-written or put there
    // by someone else is never what gets uploaded.
    const QString folder = privateTempFolder();
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("firma.png"));
    if (path.isEmpty() || !writeFileAtomically(path, pad_->toPng())) {
        logError(QStringLiteral("firma non salvata in ") + path);
        finishLoading();
        saving_ = false;
        save_->setEnabled(true);
        co_await CustomAlertDialog::show(this, kSendFailed, false);
        co_return;
    }
    delivery_->fileFirma = path;
    delivery_->nomeCognomeFirma = name_->text();

    bool uploaded = false;
    try {
        // Marked as done first, as the office's system expects; its answer is not looked at.
        co_await deliveryModel::updateStatusDelivery(delivery_);
    } catch (const std::exception &e) {
        logError(e);
    }
    try {
        uploaded = co_await deliveryModel::firmaDelivery(delivery_);
        if (!uploaded) logError(QStringLiteral("firma non accettata dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    // The loader lies over the window, not the screen: it closes even when the screen has gone.
    finishLoading();
    if (!self) co_return;
    saving_ = false;
    save_->setEnabled(true);
    if (uploaded) {
        if (Navigator *nav = Navigator::of(this)) nav->pushAndRemoveAll(new DeliveryList(context_), createRouteBTT());
        co_return;
    }
    co_await CustomAlertDialog::show(this, kSendFailed, false);
}
