#include "Screens/5_Service/DetailService.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/Riga.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/callActions.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/multiSelect.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "Platform/customCameraScreen.h"
#include "Platform/routeFromHere.h"
#include "Screens/5_Service/SignatureService.h"
#include "constants.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kStatusNoticeMs = 2500;
const QColor kBoxColour(0xEE, 0xEE, 0xEE);
const QColor kInProgressButton(0xFF, 0xA0, 0x00);
const QColor kPhotoColour(0x43, 0xA0, 0x47);
const TextStyle kDetailSection{blackText, 19, 700};

// Each says only what is known of the report: refused, saved, or possibly saved.
const QString kReportFailed = QStringLiteral("Invio del rapporto non riuscito.\nNessun dato è stato salvato: riprovare.");
const QString kReportNotKept = QStringLiteral(
    "Il rapporto non è stato salvato su questo computer né inviato: riprovare.");
const QString kUpdateFailed = QStringLiteral(
    "Le modifiche al rapporto non sono state inviate: riprovare.\nIl rapporto salvato in precedenza resta sul server.");
const QString kOpenPhotosFailed = QStringLiteral(
    "Il rapporto è stato salvato, ma l'invio delle foto non è riuscito.\nPremere \"Procedi\" per inviare le foto.");
QString photoName(const QString &path) { return TakePictureScreen::shownName(path); }

}  // namespace

namespace detailService {

QString toggledStatus(const QString &status) {
    return status == serviceStatus::kInProgress ? serviceStatus::kOpen : serviceStatus::kInProgress;
}

}  // namespace detailService

DetailService::DetailService(const AppContext &context, ServiceCsPtr call, QWidget *parent)
    : AppScreen(parent), context_(context), call_(std::move(call)) {
    setObjectName(QStringLiteral("DetailService"));
    const ServiceCs &c = *call_;
    setTitle(QStringLiteral("Dettaglio #") + QString::number(c.codchia), {}, serviceReport::statusColour(c.status));

    // Room on the right for the floating buttons, so they never cover a field.
    form_ = new ServiceReportForm(call_, 110);
    QVBoxLayout *formLayout = form_->column();
    connect(form_, &ServiceReportForm::selectionsLoaded, this, &DetailService::selectionsLoaded);
    // A report handed to the outbox before, in this run or an earlier one (waiting there, sent,
    // or found on the server after an answer that went missing): the form starts from it, and
    // "Procedi" sends only what changes since, as an update, never a second report.
    // One the server refused is shown too, to be sent again as a new report.
    if (const std::optional<ServiceCs> held = serivceModel::formReport(*context_.outbox, c)) {
        serivceModel::copyReport(*held, *call_);
        form_->fillFromCall();
    }
    // Photos of a saved report still to send, from this run.
    if (const serviceReports::Entry known = serviceReports::entry(c.codchia);
        known.known != serviceReports::Known::Nothing && call_->immagini.isEmpty())
        call_->immagini = known.photos;

    auto *photosHeading = styledLabel(QStringLiteral("Allegati"), kDetailSection, form_);
    formLayout->addWidget(photosHeading);
    noPhotos_ = styledLabel(QStringLiteral("non ci sono allegati"), TextStyle{greyLogo, 16, 500}, form_);
    noPhotos_->setObjectName(QStringLiteral("nessunAllegato"));
    formLayout->addWidget(noPhotos_);
    photoRows_ = new QWidget;
    photoRows_->setObjectName(QStringLiteral("photoRows"));
    auto *rowsLayout = new QVBoxLayout(photoRows_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addStretch();
    photoBox_ = new QScrollArea(form_);
    photoBox_->setObjectName(QStringLiteral("photos"));
    photoBox_->setWidgetResizable(true);
    photoBox_->setFrameShape(QFrame::NoFrame);
    photoBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    photoBox_->setFixedHeight(100);
    photoBox_->setWidget(photoRows_);
    formLayout->addWidget(photoBox_);

    auto *gps = new QWidget(form_);
    gps->setObjectName(QStringLiteral("gpsCard"));
    gps->setAttribute(Qt::WA_StyledBackground);
    gps->setStyleSheet(QStringLiteral("#gpsCard { background: %1; border-radius: 12px; }").arg(kBoxColour.name()));
    gps->setFixedHeight(70);
    auto *gpsCol = new QVBoxLayout(gps);
    gpsCol->setContentsMargins(16, 6, 16, 6);
    gpsCol->setSpacing(2);
    gpsCol->addWidget(styledLabel(QStringLiteral("Coordinate GPS"), TextStyle{greyLogo, 17, 700}, gps));
    auto *gpsRow = new QHBoxLayout;
    gpsRow->setSpacing(24);
    // Eight decimals and a point whatever the system's language: the figures the server holds.
    latitude_ = new Riga(QStringLiteral("Lat: "), QString::number(c.latitudine, 'f', 8), 1, gps);
    latitude_->setObjectName(QStringLiteral("latitudine"));
    longitude_ = new Riga(QStringLiteral("Long: "), QString::number(c.longitudine, 'f', 8), 1, gps);
    longitude_->setObjectName(QStringLiteral("longitudine"));
    for (Riga *r : {latitude_, longitude_}) {
        r->setBackground(kBoxColour);
        gpsRow->addWidget(r);
    }
    gpsCol->addLayout(gpsRow);
    formLayout->addWidget(gps);

    photo_ = serviceReport::wideButton(QStringLiteral("Scatta foto"), QStringLiteral("scattaFoto"), kPhotoColour, form_);
    proceed_ = serviceReport::wideButton(QStringLiteral("Procedi"), QStringLiteral("procedi"), greyLogo, form_);
    formLayout->addSpacing(8);
    formLayout->addWidget(photo_, 0, Qt::AlignHCenter);
    formLayout->addWidget(proceed_, 0, Qt::AlignHCenter);
    connect(photo_, &QPushButton::clicked, this, [this] { takePhotos(); });
    connect(proceed_, &QPushButton::clicked, this, [this] { proceed(); });
    bottomSpace_ = new QWidget(form_);
    formLayout->addWidget(bottomSpace_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(form_);
    monitor_ = new ConnectionMonitor(scroll_, this);
    body()->addWidget(monitor_, 1);

    floating_ = new FloatingButtons(this);
    inProgress_ = floating_->addButton(symbolIcon(QStringLiteral("update"), Qt::white), QStringLiteral("In corso"),
                                       QStringLiteral("inCorso"), kInProgressButton);
    navigate_ = floating_->addButton(symbolIcon(QStringLiteral("navigation"), whiteText), QStringLiteral("naviga"),
                                     QStringLiteral("naviga"), greyLogo, whiteText);
    callButton_ = floating_->addButton(symbolIcon(QStringLiteral("phone"), Qt::white), QStringLiteral("chiama"),
                                       QStringLiteral("chiama"), greyLogo);
    connect(inProgress_, &QToolButton::clicked, this, [this] { toggleInProgress(); });
    connect(navigate_, &QToolButton::clicked, this, [this] { navigate(); });
    connect(callButton_, &QToolButton::clicked, this, [this] { openActions(); });

    showPhotos();
    form_->loadSelections();
}

void DetailService::showPhotos() {
    for (QWidget *line : photoLines_) line->deleteLater();
    photoLines_.clear();
    const QStringList &photos = call_->immagini;
    noPhotos_->setVisible(photos.isEmpty());
    photoBox_->setVisible(!photos.isEmpty());
    auto *rows = static_cast<QVBoxLayout *>(photoRows_->layout());
    const int screenWidth = window() ? window()->width() : width();
    for (int row = 0; row < photos.size(); ++row) {
        auto *line = new QWidget(photoRows_);
        line->setObjectName(QStringLiteral("photoLine"));
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("#photoLine { border-bottom: 1px solid #D6D6D6; }"));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(4, 2, 4, 2);
        auto *name = styledLabel(QString(), TextStyle{blackText, 16, 500}, line);
        name->setObjectName(QStringLiteral("name"));
        name->setToolTip(photos[row]);
        name->setFixedWidth(std::max(120, int(screenWidth / 1.7)));
        name->setText(QFontMetrics(name->font()).elidedText(photoName(photos[row]), Qt::ElideRight, name->width()));
        auto *remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setIcon(symbolIcon(QStringLiteral("delete"), redLogo));
        remove->setIconSize(QSize(24, 24));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Elimina"));
        remove->setAccessibleName(QStringLiteral("Elimina ") + photoName(photos[row]));
        connect(remove, &QToolButton::clicked, this, [this, row] { removePhoto(row); });
        h->addWidget(name);
        h->addWidget(remove);
        h->addStretch();
        rows->insertWidget(rows->count() - 1, line);
        photoLines_.append(line);
    }
}

void DetailService::removePhoto(int row) {
    if (row < 0 || row >= call_->immagini.size()) return;
    call_->immagini.removeAt(row);
    showPhotos();
}

QColor DetailService::titleColour() const { return appbar() ? appbar()->background() : QColor(); }

void DetailService::recolour() {
    if (appbar()) appbar()->setBackground(serviceReport::statusColour(call_->status));
}

void DetailService::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    const int screenHeight = window() ? window()->height() : height();
    bottomSpace_->setFixedHeight(int(screenHeight * 0.4));
    const int screenWidth = window() ? window()->width() : width();
    for (QWidget *line : photoLines_)
        if (auto *name = line->findChild<QLabel *>(QStringLiteral("name")))
            name->setFixedWidth(std::max(120, int(screenWidth / 1.7)));
}

// --- "In corso" -------------------------------------------------------------------------------

QCoro::Task<void> DetailService::toggleInProgress() {
    if (statusBusy_) co_return;
    QPointer<DetailService> self(this);
    // The call outlives this screen (the list holds it): its status is put right even if the
    // screen is closed before the answer.
    const ServiceCsPtr call = call_;
    statusBusy_ = true;
    inProgress_->setEnabled(false);
    const QString previous = call->status;
    call->status = detailService::toggledStatus(previous);
    // Kept on this computer first: in a dead spot the new status stays and goes later.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    bool unstored = false;
    try {
        const OutboxWork work = serivceModel::statusWork(*call);
        result = co_await outbox->submit(work);
    } catch (const std::exception &e) {
        logError(e);
        unstored = true;
    }
    // A refusal leaves the call open; a status that could not even be kept leaves it as it was.
    if (unstored)
        call->status = previous;
    else if (result.outcome == Outbox::Outcome::Refused)
        call->status = serviceStatus::kOpen;
    if (!self) co_return;
    statusBusy_ = false;
    inProgress_->setEnabled(true);
    recolour();
    if (unstored)
        CustomSnackBar::show(this, QStringLiteral("Stato non aggiornato: il server non risponde."), kStatusNoticeMs);
    else if (result.outcome == Outbox::Outcome::Queued)
        CustomSnackBar::show(this, kKeptForLaterText, kKeptForLaterMs);
    emit statusChanged();
}

// --- calls, route, photos ---------------------------------------------------------------------

QCoro::Task<void> DetailService::openActions() {
    co_await openCallActions(this, call_->telefonoAgente, call_->telefonoCliente);
}

QCoro::Task<void> DetailService::navigate() {
    if (navigating_) co_return;
    QPointer<DetailService> self(this);
    navigating_ = true;
    // Built before the co_await: g++ 12 miscompiles aggregates inside its operand. No customer
    // or agent number goes with a service route.
    const Waypoint destination{call_->nomedest, call_->latitudine, call_->longitudine};
    const NavigationOptions options = routeHandOff::optionsFor(QString(), QString());
    co_await startRouteFromHere(this, destination, options);
    if (self) navigating_ = false;
}

QCoro::Task<void> DetailService::takePhotos() {
    Navigator *nav = Navigator::of(this);
    if (!nav) co_return;
    QPointer<DetailService> self(this);
    const ServiceCsPtr call = call_;
    // The camera screen works on a list of its own and the call takes it back whole: what was
    // kept there is what the call holds.
    auto files = std::make_shared<QStringList>(call->immagini);
    auto *camera = new TakePictureScreen(files);
    co_await nav->push(camera, Transition::BTT);
    call->immagini = *files;
    if (self) showPhotos();
}

// --- "Procedi" --------------------------------------------------------------------------------

QCoro::Task<void> DetailService::proceed() {
    if (proceeding_) co_return;
    QPointer<DetailService> self(this);
    // The form is checked every time: it stays editable after a save, and what it holds now is
    // what goes (as the report, or as an update of a saved one).
    if (const std::optional<QString> refusal = form_->refusal()) {
        co_await CustomAlertDialog::show(this, *refusal, true);
        co_return;
    }
    // A photo that is gone would fail its upload after the report was saved: none is sent.
    QStringList missing;
    for (const QString &photo : call_->immagini)
        if (!QFileInfo(photo).isFile()) missing.append(QStringLiteral("• ") + photoName(photo));
    if (!missing.isEmpty()) {
        co_await CustomAlertDialog::show(
            this, QStringLiteral("Foto non trovate:\n%1\nEliminarle dagli allegati o scattarle di nuovo. Nessun dato è "
                                 "stato inviato.")
                      .arg(missing.join(QLatin1Char('\n'))),
            true);
        co_return;
    }

    const ServiceCsPtr call = call_;
    form_->copyIntoCall();

    proceeding_ = true;
    proceed_->setEnabled(false);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Invio in corso..."), false);
    QPointer<CustomLoader> loading(loader);
    const std::int64_t codchia = call->codchia;
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    serviceReports::Entry known = serviceReports::entry(codchia);
    QString failure;  // what to tell the technician; empty once the report is on its way
    bool reportDone = false;
    bool keptForLater = false;

    // What the server holds, or will hold once the outbox has sent it, of this call's report:
    // a second one is never inserted, a change goes as an update behind it. The outbox keeps a
    // waiting report across restarts, where this run's record is gone.
    // A report kept for later and refused by the server when it went is none: this one is a new
    // report again (and takes the refused one's place once it is saved).
    const std::optional<ServiceCs> held = serivceModel::heldReport(*outbox, *call);
    if (held && serivceModel::reportOf(*held) == serivceModel::reportOf(*call)) {
        reportDone = true;
    } else {
        const bool update = held.has_value();
        Outbox::Result result{Outbox::Outcome::Refused, 0};
        bool unstored = false;
        try {
            const OutboxWork work = serivceModel::reportWork(*call, update);
            result = co_await outbox->submit(work);
        } catch (const std::exception &e) {
            logError(e);
            unstored = true;
        }
        if (unstored) {
            failure = kReportNotKept;
        } else if (result.outcome == Outbox::Outcome::Refused) {
            logError(update ? QStringLiteral("aggiornamento del rapporto service non accettato dal server")
                            : QStringLiteral("rapporto service non accettato dal server"));
            failure = update ? kUpdateFailed : kReportFailed;
        } else {
            // Sent, or kept to go first when the server answers: either way what follows is an
            // update of it.
            known.known = serviceReports::Known::Saved;
            known.sent = *call;
            serviceReports::record(codchia, known);
            serivceModel::rememberSavedReport(*outbox, *call);
            reportDone = true;
            keptForLater = result.outcome == Outbox::Outcome::Queued;
        }
    }

    bool photosSent = true;
    if (reportDone && !call->immagini.isEmpty()) {
        // The outbox counts the call's attachments before the upload, and again before sending
        // it a second time after an answer that went missing: a photo is never attached twice.
        const Outbox::Result result = co_await serivceModel::submitPhotos(outbox, call, keptForLater);
        photosSent = result.outcome != Outbox::Outcome::Refused;
        if (!photosSent) failure = kOpenPhotosFailed;
        keptForLater = keptForLater || result.outcome == Outbox::Outcome::Queued;
        // Kept with the saved report, so a detail opened anew still has them to send; once the
        // outbox holds them they are its to send.
        known.photos = photosSent ? QStringList() : call->immagini;
        serviceReports::record(codchia, known);
    }
    if (loading) loading->finish();
    if (!self) co_return;
    photosPending_ = reportDone && !photosSent;
    const bool ok = reportDone && photosSent;
    // Sent and complete: "Procedi" stays off, so a click while the signature slides in cannot
    // send the report a second time.
    if (!ok) {
        proceeding_ = false;
        proceed_->setEnabled(true);
    }
    emit proceeded(ok);
    if (!ok) {
        co_await CustomAlertDialog::show(this, failure, true);
        co_return;
    }
    if (Navigator *nav = Navigator::of(this)) {
        QWidget *signature = new SignatureService(context_, call);
        nav->open(signature, createRouteBTT());
        if (keptForLater) CustomSnackBar::show(signature, kKeptForLaterText, kKeptForLaterMs);
    }
}
