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

constexpr int kNoticeMs = 2500;
const QColor kBoxColour(0xEE, 0xEE, 0xEE);
const QColor kInProgressButton(0xFF, 0xA0, 0x00);
const QColor kInstallColour(0x8E, 0x1B, 0x1B);
const QColor kReplaceColour(0xFB, 0xC0, 0x2D);
const QColor kTechnicalColour(0x6A, 0x3D, 0x9A);
const QColor kPhotoColour(0x43, 0xA0, 0x47);
const TextStyle kFieldText{blackText, 17, 500};
const TextStyle kCaption{greyLogo, 15, 600};
const TextStyle kSection{blackText, 19, 700};

const QString kChooseWork = QStringLiteral(
    "Selezionare almeno una lavorazione\nin cucina/ambienti/lavanderia\ne impostare il tempo impiegato.");
const QString kMinutesNotWhole =
    QStringLiteral("Il tempo impiegato va indicato in minuti interi (per esempio 45).\nNessun dato è stato inviato.");
const QString kReportFailed = QStringLiteral("Invio del rapporto non riuscito.\nNessun dato è stato salvato: riprovare.");
const QString kPhotosFailed = QStringLiteral(
    "Il rapporto è stato salvato, ma l'invio delle foto non è riuscito.\nPremere \"Procedi\" per inviare solo le foto.");

QPushButton *wideButton(const QString &text, const QString &name, const QColor &colour, QWidget *parent,
                        const QColor &textColour = Qt::white) {
    auto *b = filledButton(text, colour, parent, textColour);
    b->setObjectName(name);
    b->setMinimumSize(300, 40);
    b->setMaximumSize(500, 50);
    return b;
}

QString photoName(const QString &path) { return TakePictureScreen::shownName(path); }

}  // namespace

namespace detailService {

QColor statusColour(const QString &status) {
    if (status == serviceStatus::kOpen) return QColor(0x83, 0x87, 0x87);
    if (status == serviceStatus::kInProgress) return QColor(0xFF, 0xB3, 0x00);
    return QColor(0xA5, 0xD6, 0xA7);
}

QString toggledStatus(const QString &status) {
    return status == serviceStatus::kInProgress ? serviceStatus::kOpen : serviceStatus::kInProgress;
}

std::optional<std::int64_t> wholeMinutes(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^\\s*([0-9]{1,9})\\s*$"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

}  // namespace detailService

DetailService::DetailService(const AppContext &context, ServiceCsPtr call, QWidget *parent)
    : AppScreen(parent), context_(context), call_(std::move(call)) {
    setObjectName(QStringLiteral("DetailService"));
    const ServiceCs &c = *call_;
    setTitle(QStringLiteral("Dettaglio #") + QString::number(c.codchia), {}, detailService::statusColour(c.status));

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("form"));
    formLayout_ = new QVBoxLayout(form_);
    // Room on the right for the floating buttons, so they never cover a field.
    formLayout_->setContentsMargins(24, 16, 110, 0);
    formLayout_->setSpacing(10);

    addField(QStringLiteral("ragsoc"), QStringLiteral("Ragione sociale"), c.ragsoc, 1, false);
    addField(QStringLiteral("contoDest"), QStringLiteral("Conto - Destinazione"),
             QString::number(c.conto) + QStringLiteral(" - ") + QString::number(c.coddest), 1, false);
    addField(QStringLiteral("destinazione"), QStringLiteral("Destinazione"), c.nomedest, 1, false);
    addField(QStringLiteral("indirizzo"), QStringLiteral("Indirizzo"),
             c.inddest + QStringLiteral(", ") + c.citta + QStringLiteral(", ") + c.cap, 2, false);
    addField(QStringLiteral("dataChiamata"), QStringLiteral("Data chiamata"), values::shortDateUS(c.datachia_apertura),
             1, false);
    addField(QStringLiteral("oggetto"), QStringLiteral("Oggetto"), c.oggetto.toUpper(), 3, false);

    install_ = wideButton(QStringLiteral("Installazione"), QStringLiteral("installazione"), kInstallColour, form_);
    replace_ = wideButton(QStringLiteral("Sostituzione"), QStringLiteral("sostituzione"), kReplaceColour, form_,
                          blackText);
    technical_ = wideButton(QStringLiteral("dati tecnici"), QStringLiteral("datiTecnici"), kTechnicalColour, form_);
    // The article chooser and the technical readings come with the next part of the service
    // area; until then their buttons say so instead of opening nothing.
    for (QPushButton *b : {install_, replace_, technical_}) {
        b->setEnabled(false);
        b->setToolTip(QStringLiteral("Non ancora disponibile in questa versione"));
        formLayout_->addWidget(b, 0, Qt::AlignHCenter);
    }

    rooms_ = addSelection(QStringLiteral("ambienti"), QStringLiteral("Ambienti"), 50);
    kitchen_ = addSelection(QStringLiteral("cucina"), QStringLiteral("Cucina"), 100);
    laundry_ = addSelection(QStringLiteral("lavanderia"), QStringLiteral("Lavanderia"), 50);

    const QString tickCss = QStringLiteral("QCheckBox { %1 spacing: 12px; padding: 4px 0; }"
                                           "QCheckBox::indicator { width: 22px; height: 22px; }")
                                .arg(TextStyle{blackText, 17, 600}.css());
    multiTecnico_ = new QCheckBox(QStringLiteral("Chiamata eseguita da più tecnici"), form_);
    multiTecnico_->setObjectName(QStringLiteral("multiTecnico"));
    nostriProd_ = new QCheckBox(QStringLiteral("Utilizza prodotti Fieldora"), form_);
    nostriProd_->setObjectName(QStringLiteral("nostriProd"));
    // Not the call's own flags: a report starts from these each time.
    multiTecnico_->setChecked(false);
    nostriProd_->setChecked(true);
    for (QCheckBox *tick : {multiTecnico_, nostriProd_}) {
        tick->setStyleSheet(tickCss);
        formLayout_->addWidget(tick);
    }

    noteInterne_ = addField(QStringLiteral("noteInterne"), QStringLiteral("Note Interne"), QString(), 4, true);
    note_ = addField(QStringLiteral("noteCliente"), QStringLiteral("Note cliente"), QString(), 4, true);
    auto *minutesCaption = styledLabel(QStringLiteral("Tempo impiegato (min)"), kCaption, form_);
    tempo_ = new QLineEdit(form_);
    tempo_->setObjectName(QStringLiteral("tempo"));
    tempo_->setPlaceholderText(QStringLiteral("Tempo impiegato (min)"));
    tempo_->setInputMethodHints(Qt::ImhDigitsOnly);
    tempo_->setStyleSheet(QStringLiteral("QLineEdit { background: #F5F5F5; border: 1px solid #D0D0D0;"
                                         " border-radius: 12px; padding: 8px 12px; %1 }")
                              .arg(kFieldText.css()));
    minutesCaption->setBuddy(tempo_);
    formLayout_->addWidget(minutesCaption);
    formLayout_->addWidget(tempo_);
    connect(tempo_, &QLineEdit::returnPressed, this, [this] { proceed(); });

    auto *photosHeading = styledLabel(QStringLiteral("Allegati"), kSection, form_);
    formLayout_->addWidget(photosHeading);
    noPhotos_ = styledLabel(QStringLiteral("non ci sono allegati"), TextStyle{greyLogo, 16, 500}, form_);
    noPhotos_->setObjectName(QStringLiteral("nessunAllegato"));
    formLayout_->addWidget(noPhotos_);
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
    formLayout_->addWidget(photoBox_);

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
    formLayout_->addWidget(gps);

    photo_ = wideButton(QStringLiteral("Scatta foto"), QStringLiteral("scattaFoto"), kPhotoColour, form_);
    proceed_ = wideButton(QStringLiteral("Procedi"), QStringLiteral("procedi"), greyLogo, form_);
    formLayout_->addSpacing(8);
    formLayout_->addWidget(photo_, 0, Qt::AlignHCenter);
    formLayout_->addWidget(proceed_, 0, Qt::AlignHCenter);
    connect(photo_, &QPushButton::clicked, this, [this] { takePhotos(); });
    connect(proceed_, &QPushButton::clicked, this, [this] { proceed(); });
    bottomSpace_ = new QWidget(form_);
    formLayout_->addWidget(bottomSpace_);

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
    navigate_ = floating_->addButton(symbolIcon(QStringLiteral("navigation"), whiteText), QStringLiteral("Naviga"),
                                     QStringLiteral("naviga"), greyLogo);
    callButton_ = floating_->addButton(symbolIcon(QStringLiteral("phone"), Qt::white), QStringLiteral("Chiama"),
                                       QStringLiteral("chiama"), greyLogo);
    connect(inProgress_, &QToolButton::clicked, this, [this] { toggleInProgress(); });
    connect(navigate_, &QToolButton::clicked, this, [this] { navigate(); });
    connect(callButton_, &QToolButton::clicked, this, [this] { openActions(); });

    showPhotos();
    loadSelections();
}

QPlainTextEdit *DetailService::addField(const QString &name, const QString &label, const QString &text, int lines,
                                        bool editable) {
    auto *caption = styledLabel(label, kCaption, form_);
    auto *edit = new QPlainTextEdit(form_);
    edit->setObjectName(name);
    edit->setPlaceholderText(label);
    edit->setPlainText(text);
    edit->setReadOnly(!editable);
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(label);
    // Read-only fields can still be selected and copied (an address into a message, a name).
    edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid #D0D0D0;"
                                       " border-radius: 12px; padding: 4px 8px; %2 }")
                            .arg(editable ? QStringLiteral("#FFFFFF") : QStringLiteral("#F0F0F0"),
                                 TextStyle{editable ? blackText : QColor(0x55, 0x55, 0x55), 17, 500}.css()));
    edit->setFixedHeight(QFontMetrics(kFieldText.font()).lineSpacing() * lines + 22);
    caption->setBuddy(edit);
    formLayout_->addWidget(caption);
    formLayout_->addWidget(edit);
    if (!editable) readOnly_.insert(name, edit);
    return edit;
}

QPlainTextEdit *DetailService::readOnlyField(const QString &name) const { return readOnly_.value(name); }

MultiSelectField *DetailService::addSelection(const QString &name, const QString &title, int boxHeight) {
    formLayout_->addWidget(styledLabel(title, kSection, form_));
    auto *field = new MultiSelectField(QStringLiteral("Sel. lavorazione"), boxHeight, form_);
    field->setObjectName(name);
    formLayout_->addWidget(field);
    return field;
}

QCoro::Task<void> DetailService::loadSelections() {
    // The three lists travel together; each shows as it arrives.
    loadSelection(kitchen_, 0);
    loadSelection(rooms_, 1);
    co_await loadSelection(laundry_, 2);
}

QCoro::Task<void> DetailService::loadSelection(MultiSelectField *field, int which) {
    QPointer<MultiSelectField> target(field);
    QPointer<DetailService> self(this);
    QStringList options;
    try {
        if (which == 0)
            options = co_await serivceModel::fetchCucinaSelections();
        else if (which == 1)
            options = co_await serivceModel::fetchAmbientiSelections();
        else
            options = co_await serivceModel::fetchLavanderiaSelections();
    } catch (const std::exception &e) {
        // Nothing to choose from in that section; the others still work.
        logError(e);
    }
    if (!self || !target) co_return;
    target->setOptions(options);
    emit selectionsLoaded();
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
    if (appbar()) appbar()->setBackground(detailService::statusColour(call_->status));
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
    bool ok = false;
    bool unanswered = false;
    try {
        ok = co_await serivceModel::updateStatusService(call);
    } catch (const std::exception &e) {
        logError(e);
        unanswered = true;
    }
    // A refusal leaves the call open; no answer at all leaves it as it was.
    if (unanswered)
        call->status = previous;
    else if (!ok)
        call->status = serviceStatus::kOpen;
    if (!self) co_return;
    statusBusy_ = false;
    inProgress_->setEnabled(true);
    recolour();
    if (unanswered)
        CustomSnackBar::show(this, QStringLiteral("Stato non aggiornato: il server non risponde."), kNoticeMs);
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
    if (!photosPending_) {
        const bool nothingChosen =
            kitchen_->choices().isEmpty() && rooms_->choices().isEmpty() && laundry_->choices().isEmpty();
        if (nothingChosen || tempo_->text().isEmpty()) {
            co_await CustomAlertDialog::show(this, kChooseWork, true);
            co_return;
        }
        // Checked before anything is copied into the call: a refused form leaves it untouched.
        if (!detailService::wholeMinutes(tempo_->text())) {
            co_await CustomAlertDialog::show(this, kMinutesNotWhole, true);
            co_return;
        }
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
    if (!photosPending_) {
        call->note_interne = noteInterne_->toPlainText();
        call->note = note_->toPlainText();
        call->multiTecnico = multiTecnico_->isChecked();
        call->nostriprod = nostriProd_->isChecked();
        call->cucina = kitchen_->choices().join(QStringLiteral(" # "));
        call->lavanderia = laundry_->choices().join(QStringLiteral(" # "));
        call->ambienti = rooms_->choices().join(QStringLiteral(" # "));
        call->tempo_impiegato = *detailService::wholeMinutes(tempo_->text());
    }

    proceeding_ = true;
    proceed_->setEnabled(false);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Invio in corso..."), false);
    QPointer<CustomLoader> loading(loader);
    bool reportSaved = photosPending_;
    if (!reportSaved) {
        try {
            reportSaved = co_await serivceModel::insertService(call);
            if (!reportSaved) logError(QStringLiteral("rapporto service non accettato dal server"));
        } catch (const std::exception &e) {
            logError(e);
        }
    }
    bool photosSent = true;
    if (reportSaved && !call->immagini.isEmpty()) {
        try {
            photosSent = co_await serivceModel::updloadImgService(call);
            if (!photosSent) logError(QStringLiteral("foto service non accettate dal server"));
        } catch (const std::exception &e) {
            logError(e);
            photosSent = false;
        }
    }
    if (loading) loading->finish();
    if (!self) co_return;
    proceeding_ = false;
    proceed_->setEnabled(true);
    photosPending_ = reportSaved && !photosSent;
    const bool ok = reportSaved && photosSent;
    emit proceeded(ok);
    if (!reportSaved) {
        co_await CustomAlertDialog::show(this, kReportFailed, true);
        co_return;
    }
    if (!photosSent) {
        co_await CustomAlertDialog::show(this, kPhotosFailed, true);
        co_return;
    }
    if (Navigator *nav = Navigator::of(this)) nav->open(new SignatureService(context_, call), createRouteBTT());
}
