/*
 * Shows the report of a finished call in a form that stays locked until the pencil is pressed, and
 * sends corrections to the server. The constructor builds the form from the call, paints the
 * pictures button from what the call already holds, then starts loading the selections and the
 * picture list. sendUpdate checks the form, copies it into the call, and submits first the report
 * and then any photos through the outbox. Both coroutines hold their own pointer to the call and
 * test a QPointer before touching the screen again, since it may be closed while they wait.
 */
#include "Screens/5_Service/DetailServiceClosed.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/callActions.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/errors.h"
#include "Screens/5_Service/ViewPictureScreen.h"
#include "constants.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kPicturesColour(0x2E, 0x7D, 0x32);  // green 800
const QColor kNoPicturesColour(0xBD, 0xBD, 0xBD);  // grey 400
// Shown when the report itself was refused or submitting it threw; the photos are then not tried.
const QString kServiceUpdateFailed = QStringLiteral("Aggiornamento del service non riuscito.\nRiprovare.");
// Shown when the report went through or was queued but its photos were refused.
const QString kClosedPhotosFailed = QStringLiteral("Service aggiornato, ma l'invio delle foto non è riuscito.\nRiprovare.");

}  // namespace

DetailServiceClosed::DetailServiceClosed(const AppContext &context, ServiceCsPtr call, QWidget *parent)
    : AppScreen(parent), context_(context), call_(std::move(call)) {
    setObjectName(QStringLiteral("DetailServiceClosed"));
    edit_ = appbarButton(symbolIcon(QStringLiteral("edit"), Qt::white), QStringLiteral("Modifica il rapporto"),
                         QStringLiteral("edit"));
    edit_->setCheckable(true);
    setTitle(QStringLiteral("Dettaglio #") + QString::number(call_->codchia), {edit_},
             serviceReport::statusColour(call_->status));
    // The new state comes from editing_, not from the button's own check mark; setEditing then
    // sets the mark to agree with it.
    connect(edit_, &QToolButton::clicked, this, [this] { setEditing(!editing_); });

    form_ = new ServiceReportForm(call_, 110);
    form_->fillFromCall();
    // Connected before loadSelections is called further down, so that no signal from the form is
    // missed.
    connect(form_, &ServiceReportForm::selectionsLoaded, this, &DetailServiceClosed::selectionsLoaded);
    QVBoxLayout *col = form_->column();
    col->addSpacing(30);
    pictures_ = serviceReport::wideButton(QStringLiteral("Visualizza foto"), QStringLiteral("visualizzaFoto"),
                                          kNoPicturesColour, form_);
    col->addWidget(pictures_, 0, Qt::AlignHCenter);
    update_ = serviceReport::wideButton(QStringLiteral("Modifica"), QStringLiteral("modifica"), greyLogo, form_);
    col->addWidget(update_, 0, Qt::AlignHCenter);
    bottomSpace_ = new QWidget(form_);
    col->addWidget(bottomSpace_);
    connect(pictures_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ViewPictureScreen(call_), createRouteBTT());
    });
    connect(update_, &QPushButton::clicked, this, [this] { sendUpdate(); });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(form_);
    body()->addWidget(scroll_, 1);

    auto *floating = new FloatingButtons(this);
    callButton_ = floating->addButton(symbolIcon(QStringLiteral("phone"), Qt::white), QStringLiteral("chiama"),
                                      QStringLiteral("chiama"), greyLogo);
    // The two numbers are read from the call at the moment of the click, not when the button is
    // built.
    connect(callButton_, &QToolButton::clicked, this,
            [this] { openCallActions(this, call_->telefonoAgente, call_->telefonoCliente); });

    // This comes after the widgets are built because setEditing uses edit_, form_ and update_. The
    // pictures button is painted at once from the addresses already in the call, and again when
    // loadPictures has its answer.
    setEditing(false);
    paintPicturesButton();
    form_->loadSelections();
    loadPictures();
}

// Single place where edit mode changes, keeping the flag, the pencil, the form and "Modifica" in
// step. While an update is running "Modifica" stays off even if the pencil is switched off and on
// again; sendUpdate enables it afterwards.
void DetailServiceClosed::setEditing(bool on) {
    editing_ = on;
    edit_->setChecked(on);
    edit_->setIcon(symbolIcon(QStringLiteral("edit"), on ? redLogo : QColor(Qt::white)));
    form_->setEditable(on);
    update_->setEnabled(on && !updating_);
}

// Swaps only the background colour inside the existing style sheet, leaving the rest of it as it
// was. The pattern wants "#" and six hex digits, which is also the form QColor::name() returns, so
// the result can be matched again on the next call: "#bdbdbd" becomes "#2e7d32" once there are
// pictures, and goes back if the list turns out empty.
void DetailServiceClosed::paintPicturesButton() {
    const bool any = !call_->urlallegati.isEmpty();
    pictures_->setStyleSheet(pictures_->styleSheet().replace(
        QRegularExpression(QStringLiteral("QPushButton \\{ background: #[0-9a-fA-F]{6}")),
        QStringLiteral("QPushButton { background: %1").arg((any ? kPicturesColour : kNoPicturesColour).name())));
    pictures_->setProperty("hasPictures", any);
    pictures_->setToolTip(any ? QStringLiteral("%1 foto sul server").arg(call_->urlallegati.size())
                              : QStringLiteral("Nessuna foto sul server"));
}

// The result is written into the shared call even if the screen has closed meanwhile; only the
// repaint and the signal need the screen. An exception still leads to both, so picturesLoaded
// tells that the attempt is over, not that it succeeded.
QCoro::Task<void> DetailServiceClosed::loadPictures() {
    QPointer<DetailServiceClosed> self(this);
    const ServiceCsPtr call = call_;
    try {
        // A refusal gives an empty list, and so does a call without pictures.
        call->urlallegati = co_await serivceModel::fetchAllegatiServices(call);
    } catch (const std::exception &e) {
        // Without an answer the call keeps the pictures its list came with.
        logError(e);
    }
    if (!self) co_return;
    paintPicturesButton();
    emit picturesLoaded();
}

QCoro::Task<void> DetailServiceClosed::sendUpdate() {
    // Stops a second press during an update, and a direct call made outside edit mode.
    if (updating_ || !editing_) co_return;
    QPointer<DetailServiceClosed> self(this);
    // Tested before copyIntoCall, so a form that is turned down leaves the call unchanged.
    if (const std::optional<QString> refusal = form_->refusal()) {
        co_await CustomAlertDialog::show(this, *refusal, true);
        co_return;
    }
    form_->copyIntoCall();
    const ServiceCsPtr call = call_;
    // Set before the first wait on the outbox, so that a press arriving during it returns at the
    // top.
    updating_ = true;
    update_->setEnabled(false);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Aggiornamento..."), false);
    QPointer<CustomLoader> loading(loader);
    // Kept on this computer first, like every field write: in a dead spot the changes and their
    // photos wait and go, in that order, when the server can be reached.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    // Starts as Refused so that an exception, which skips the assignment below, is handled as a
    // failure.
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    try {
        const OutboxWork work = serivceModel::reportWork(*call, true);
        result = co_await outbox->submit(work);
        if (result.outcome == Outbox::Outcome::Refused)
            logError(QStringLiteral("aggiornamento service non accettato dal server"));
    } catch (const std::exception &e) {
        logError(e);
    }
    // A queued report counts as saved: with Queued, both saved and keptForLater are true,
    // updated(true) is emitted and the closing message says it was kept for later.
    const bool saved = result.outcome != Outbox::Outcome::Refused;
    bool keptForLater = result.outcome == Outbox::Outcome::Queued;
    // Done before the test on the screen, so the loader is closed whenever it still exists.
    if (loading) loading->finish();
    if (!self) co_return;
    emit updated(saved);
    if (!saved) {
        updating_ = false;
        update_->setEnabled(editing_);
        co_await CustomAlertDialog::show(this, kServiceUpdateFailed, true);
        co_return;
    }
    // Then the photos taken on the device, if any; "Modifica" stays off until they are handed over.
    bool photosSent = true;
    // The flag passed along tells submitPhotos whether the report is still waiting in the queue.
    // If the photos are refused they stay in the call, and the next "Modifica" submits them again
    // after the report.
    if (!call->immagini.isEmpty()) {
        const Outbox::Result photos = co_await serivceModel::submitPhotos(outbox, call, keptForLater);
        photosSent = photos.outcome != Outbox::Outcome::Refused;
        keptForLater = keptForLater || photos.outcome == Outbox::Outcome::Queued;
        // Handed to the outbox, they are its to send: a second "Modifica" does not attach them again.
        if (photosSent) call->immagini.clear();
    }
    if (!self) co_return;
    updating_ = false;
    // Follows editing_ as it is now, because the pencil may have been switched off during the
    // wait.
    update_->setEnabled(editing_);
    if (keptForLater)
        CustomSnackBar::show(this, kKeptForLaterText, kKeptForLaterMs);
    else
        CustomSnackBar::show(this, QStringLiteral("Service aggiornato."), 2000);
    if (!photosSent) co_await CustomAlertDialog::show(this, kClosedPhotosFailed, true);
}

void DetailServiceClosed::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    // Blank space below the last button, 40% of the window's height, lets the end of the form
    // scroll well up the screen: a window 800 high gives 320.
    bottomSpace_->setFixedHeight(int((window() ? window()->height() : height()) * 0.4));
}
