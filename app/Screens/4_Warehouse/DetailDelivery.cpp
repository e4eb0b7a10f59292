/*
 * Builds the page of one stop from a shared Delivery and runs the actions the driver can take on
 * it. The constructor lays out the cards once from the stop's values, and the buttons it connects
 * start coroutines. confirm() and saveNote() take the same path: a loader opens, the stop becomes
 * an OutboxWork, the outbox takes it, loader and dialog close, and the outcome picks the notice.
 * The coroutines that use the screen after a wait hold a QPointer to it and test it first, since
 * the screen may close meanwhile. The typed note lives both in noteText_ and in the stop's
 * noteCorriere, and the two must change together.
 */
#include "Screens/4_Warehouse/DetailDelivery.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/callActions.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/ddtModel.h"
#include "Models/errors.h"
#include "Platform/clock.h"
#include "Platform/platform.h"
#include "Platform/routeFromHere.h"
#include "GlobalWidgets/Riga.h"
#include "Screens/4_Warehouse/SignatureDelivery.h"
#include "constants.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cards and the Riga lines inside them share this colour, so a line blends into its card.
const QColor kCardColour(0xF3, 0xF3, 0xF3);
const QColor kPaymentColour(0xF8, 0xC8, 0xC8);
const QColor kDeliverColour(0x43, 0xA0, 0x47);
constexpr int kDeliveryNoticeMs = 2000;

// Shown by confirm() and saveNote() alike when the outbox refuses the work or an exception stops
// it.
const QString kDeliveryUpdateFailed = QStringLiteral("Errore aggiornamento consegna.");

// Wrapping matters here: innerScroll() has no horizontal bar, so an unwrapped note would run out
// of reach. Top alignment keeps a short note under the card's title.
QLabel *scrollingNote(const QString &text, QWidget *parent) {
    auto *label = styledLabel(text.toUpper(), TextStyle{blackText, 16, 700}, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Puts content in a vertical-only scroll area, which becomes its owner. The content follows the
// area's width, and the transparent style lets the card's colour show through.
QScrollArea *innerScroll(QWidget *content, QWidget *parent) {
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    area->setWidget(content);
    return area;
}

}  // namespace

// delivery must not be null, as it is read at once. The parameter is moved into delivery_, so the
// body reads the member and not the emptied argument.
DetailDelivery::DetailDelivery(const AppContext &context, DeliveryPtr delivery, QWidget *parent)
    : AppScreen(parent), context_(context), delivery_(std::move(delivery)) {
    setObjectName(QStringLiteral("DetailDelivery"));
    // The field shows the note the stop holds (one typed earlier on this stop and not saved).
    noteText_ = delivery_->noteCorriere;
    setTitle(QStringLiteral("Dettaglio"));
    const Delivery &d = *delivery_;

    // The content widget and its vertical layout must exist before the first addCard(), which
    // appends to that layout. The cards therefore appear in the order of the calls below.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("content"));
    auto *col = new QVBoxLayout(content_);
    col->setContentsMargins(16, 12, 16, 0);
    col->setSpacing(10);

    // Code 2 alone brings the banner; with another value no widget is made and the page starts at
    // the destination card.
    if (d.codPaga == 2) {
        auto *banner = styledLabel(QStringLiteral("PAGAMENTO ALLA CONSEGNA"), TextStyle{blackText, 17, 700}, content_);
        banner->setObjectName(QStringLiteral("paymentBanner"));
        banner->setAlignment(Qt::AlignCenter);
        banner->setFixedHeight(50);
        // setStyleSheet() replaces the whole sheet, so the new rules are appended to what the
        // label already has.
        banner->setStyleSheet(banner->styleSheet() +
                              QStringLiteral(" background: %1; border-radius: 10px;").arg(kPaymentColour.name()));
        col->addWidget(banner);
    }

    QWidget *destination = addCard(QStringLiteral("destinationCard"), QStringLiteral("Destinazione"), 170);
    // The driver must read where he is going whole: the longest names and addresses of the
    // registry run on to a second and third line, and the card grows with them.
    addRiga(destination, QStringLiteral("nome"), QStringLiteral("Nome: "), d.nomeDestinazione.toUpper())->setMaxLines(3);
    addRiga(destination, QStringLiteral("indirizzo"), QStringLiteral("Indirizzo: "), d.indirizzo.toUpper())
        ->setMaxLines(3);
    // addCard() fixed both the minimum and the maximum at 170. Lifting the maximum turns 170 into
    // a floor, which lets a name or address of three lines push the card taller.
    destination->setMinimumHeight(170);
    destination->setMaximumHeight(QWIDGETSIZE_MAX);
    addRiga(destination, QStringLiteral("citta"), QStringLiteral("Città: "), d.citta.toUpper());
    addRiga(destination, QStringLiteral("cap"), QStringLiteral("Cap: "), d.cap.toUpper());
    addRiga(destination, QStringLiteral("agente"), QStringLiteral("Agente: "), d.nomeAgente.toUpper());

    QWidget *documents = addCard(QStringLiteral("documentsCard"), QStringLiteral("Documenti"), 100);
    addRiga(documents, QStringLiteral("prelievi"), QStringLiteral("Prelievi: "), d.prelievi.toUpper());
    addRiga(documents, QStringLiteral("ddt"), QStringLiteral("DDT: "), d.ddt.toUpper());

    // This array and noteNames run in step: index 0 is the delivery note in deliveryNotesCard,
    // index 1 the destination note in destinationNotesCard. A new entry needs both arrays and the
    // loop's bound changed.
    const std::pair<QString, QString> notes[] = {{QStringLiteral("Note consegna"), d.noteConsegna},
                                                 {QStringLiteral("Note destinazione"), d.noteDestinazione}};
    const QString noteNames[] = {QStringLiteral("deliveryNotesCard"), QStringLiteral("destinationNotesCard")};
    for (int i = 0; i < 2; ++i) {
        // An empty note gets no card at all, so code looking a card up by name must expect to find
        // none.
        if (notes[i].second.isEmpty()) continue;
        QWidget *card = addCard(noteNames[i], notes[i].first, 130);
        QLabel *text = scrollingNote(notes[i].second, card);
        // Both labels carry the name "note"; a lookup has to start from the card to tell them
        // apart.
        text->setObjectName(QStringLiteral("note"));
        card->layout()->addWidget(innerScroll(text, card));
    }

    QWidget *parcels = addCard(QStringLiteral("parcelsCard"), QStringLiteral("Colli / Peso"), 70);
    auto *parcelRow = new QHBoxLayout;
    parcelRow->setSpacing(24);
    // Made directly rather than with addRiga(), which would stack the two lines one under the
    // other; here they share a row.
    auto *colli = new Riga(QStringLiteral("Colli: "), QString::number(d.colli), 1, parcels);
    colli->setObjectName(QStringLiteral("colli"));
    // The weight with one decimal and a point whatever the system's language: the office reads
    // the same figure the server holds.
    auto *peso = new Riga(QStringLiteral("Peso: "), QString::number(d.peso, 'f', 1) + QStringLiteral(" Kg"), 1, parcels);
    peso->setObjectName(QStringLiteral("peso"));
    for (Riga *r : {colli, peso}) {
        r->setBackground(kCardColour);
        parcelRow->addWidget(r);
    }
    // QLayout has no addLayout(), hence the cast. It holds because addCard() gives its card a
    // QVBoxLayout; changing that layout's type breaks this line and the GPS card's.
    static_cast<QVBoxLayout *>(parcels->layout())->addLayout(parcelRow);

    QWidget *articles = addCard(QStringLiteral("articlesCard"), QStringLiteral("Articoli"), 200);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("articleRows"));
    auto *rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(4);
    for (const ProductPtr &item : d.items) {
        auto *row = new QHBoxLayout;
        auto *name = styledLabel(item->name, TextStyle{blackText, 16, 500}, rows);
        name->setObjectName(QStringLiteral("articleName"));
        // The name column has a set width, so the tooltip keeps a long name readable whole.
        name->setToolTip(item->name);
        auto *quantity = styledLabel(QStringLiteral("Nr  ") + QString::number(item->quantita),
                                     TextStyle{blackText, 16, 700}, rows);
        quantity->setObjectName(QStringLiteral("articleQuantity"));
        row->addWidget(name);
        // The quantity takes the spare width, while the name keeps the width fitArticleColumn()
        // gives it. That lines the quantities up from row to row.
        row->addWidget(quantity, 1);
        rowsCol->addLayout(row);
        articleNames_.append(name);
    }
    // Takes up the free height, so a few articles stay at the top instead of spreading over the
    // card.
    rowsCol->addStretch();
    articles->layout()->addWidget(innerScroll(rows, articles));

    QWidget *gps = addCard(QStringLiteral("gpsCard"), QStringLiteral("Coordinate GPS"), 70);
    auto *gpsRow = new QHBoxLayout;
    gpsRow->setSpacing(24);
    // Eight decimals, padded with zeros: 45.4642 reads "45.46420000".
    auto *lat = new Riga(QStringLiteral("Lat: "), QString::number(d.latitudine, 'f', 8), 1, gps);
    lat->setObjectName(QStringLiteral("latitudine"));
    auto *lon = new Riga(QStringLiteral("Long: "), QString::number(d.longitudine, 'f', 8), 1, gps);
    lon->setObjectName(QStringLiteral("longitudine"));
    for (Riga *r : {lat, lon}) {
        r->setBackground(kCardColour);
        gpsRow->addWidget(r);
    }
    static_cast<QVBoxLayout *>(gps->layout())->addLayout(gpsRow);

    addNote_ = textButton(QStringLiteral("Aggiungi nota"), BTN_TEXT_BLUE_STYLE, content_);
    addNote_->setObjectName(QStringLiteral("addNote"));
    col->addWidget(addNote_, 0, Qt::AlignLeft);
    // The returned task is dropped: the coroutine starts at once and runs on by itself. Nobody is
    // there to receive an exception, so the ones that submit work or fetch the link catch their
    // own.
    connect(addNote_, &QPushButton::clicked, this, [this] { openNote(); });
    // Tested once, while the page is built: a file name set on the stop later does not add the
    // button to a screen already open.
    if (!d.nomeFileFirma.isEmpty()) {
        viewDocument_ = textButton(QStringLiteral("Visualizza DDT"), BTN_TEXT_BLUE_STYLE, content_);
        viewDocument_->setObjectName(QStringLiteral("viewDocument"));
        col->addWidget(viewDocument_, 0, Qt::AlignLeft);
        connect(viewDocument_, &QPushButton::clicked, this, [this] { viewDocument(); });
    }
    // Blank room after the last button, so the end of the page can be scrolled well up from the
    // bottom edge.
    col->addSpacing(400);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // content_ has had no parent until now; from here the scroll area owns it.
    scroll_->setWidget(content_);
    body()->addWidget(scroll_, 1);

    floating_ = new FloatingButtons(this);
    navigate_ = floating_->addButton(symbolIcon(QStringLiteral("navigation"), Qt::white), QStringLiteral("naviga"),
                                     QStringLiteral("naviga"), greyLogo);
    call_ = floating_->addButton(symbolIcon(QStringLiteral("phone"), Qt::white), QStringLiteral("chiama"),
                                 QStringLiteral("chiama"), greyLogo);
    deliver_ = floating_->addButton(symbolIcon(QStringLiteral("check"), Qt::white), QStringLiteral("consegna"),
                                    QStringLiteral("consegna"), kDeliverColour);
    connect(navigate_, &QToolButton::clicked, this, [this] { navigate(); });
    connect(call_, &QToolButton::clicked, this, [this] { openActions(); });
    connect(deliver_, &QToolButton::clicked, this, [this] { openConfirmation(); });
}

// Appends a titled card of fixed height to the page and returns it for the caller to fill. name is
// both the object name and the style's selector, which keeps the background and rounded corners
// off the card's children; it must be a valid identifier, different for each card.
QWidget *DetailDelivery::addCard(const QString &name, const QString &title, int height) {
    auto *card = new QWidget(content_);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, kCardColour.name()));
    card->setFixedHeight(height);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 8, 16, 8);
    col->setSpacing(2);
    auto *heading = styledLabel(title, TextStyle{greyLogo, 17, 700}, card);
    heading->setObjectName(QStringLiteral("title"));
    col->addWidget(heading);
    static_cast<QVBoxLayout *>(content_->layout())->addWidget(card);
    return card;
}

// Returns the line so the caller can go on adjusting it, as the name and address do with
// setMaxLines(3).
Riga *DetailDelivery::addRiga(QWidget *card, const QString &name, const QString &label, const QString &value) {
    auto *r = new Riga(label, value, 1, card);
    r->setObjectName(name);
    r->setBackground(kCardColour);
    card->layout()->addWidget(r);
    return r;
}

// The article names have fixed widths that no layout updates, so they are set again at each
// resize. Qt also sends this event before the first show, which gives the names their first width.
void DetailDelivery::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitArticleColumn();
}

void DetailDelivery::fitArticleColumn() {
    // The measure is the window's width, not the card's: a window of 1000 gives names of 650, and
    // one of 160 would give 104, raised to 120.
    const int screenWidth = window() ? window()->width() : width();
    for (QWidget *name : articleNames_) name->setFixedWidth(std::max(120, int(screenWidth * 0.65)));
}

// --- confirmation -----------------------------------------------------------------------------

QCoro::Task<void> DetailDelivery::openConfirmation() {
    // This task lasts until the dialog closes, by whichever button. "Conferma" starts confirm() as
    // a coroutine of its own, which closes the dialog when the outbox has answered.
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto *title = styledLabel(QStringLiteral("Confermi la consegna?"), TextStyle{blackText, 20, 700}, dialog->card());
    title->setObjectName(QStringLiteral("title"));
    auto *confirmButton = greyButton(QStringLiteral("Conferma"), dialog->card());
    confirmButton->setObjectName(QStringLiteral("conferma"));
    auto *signButton = greyButton(QStringLiteral("Firma"), dialog->card());
    signButton->setObjectName(QStringLiteral("firma"));
    auto *back = textButton(QStringLiteral("Indietro"), BTN_TEXT_RED_STYLE, dialog->card());
    back->setObjectName(QStringLiteral("indietro"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(confirmButton);
    buttons->addWidget(signButton);
    buttons->addStretch();
    buttons->addWidget(back);
    dialog->cardLayout()->addWidget(title);
    dialog->actionsLayout()->addLayout(buttons);
    confirmButton->setFocus();
    // The screen is the context here because confirm() works on it: if the screen is destroyed the
    // connection goes too. "Indietro" touches the dialog alone, so the dialog is its context.
    connect(confirmButton, &QPushButton::clicked, this, [this, dialog] { confirm(dialog); });
    connect(back, &QPushButton::clicked, dialog, [dialog] { dialog->finish(); });
    connect(signButton, &QPushButton::clicked, this, [this, dialog] {
        // The dialog lies over the whole window, screens included: it closes so the signature
        // screen can be seen. Back from it, the detail is as it was.
        dialog->finish();
        // The signature screen gets the same DeliveryPtr, so the picture's path and the signer's
        // name it writes land in the stop held here.
        if (Navigator *nav = Navigator::of(this))
            nav->open(new SignatureDelivery(context_, delivery_), createRouteBTT());
    });
    // Nothing after this wait touches the screen, so no QPointer is needed.
    co_await dialog->exec();
}

// Submits the stop's new status and closes loader and dialog whatever the outcome. Refused shows
// the error and stops there; Queued shows the kept-for-later notice and still emits confirmed();
// Sent emits it without a notice.
QCoro::Task<void> DetailDelivery::confirm(Overlay *dialog) {
    // Screen, dialog and loader can each be destroyed during the wait; these pointers then turn
    // null instead of dangling.
    QPointer<DetailDelivery> self(this);
    QPointer<Overlay> confirmation(dialog);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Aggiornamento..."), false);
    QPointer<CustomLoader> loading(loader);
    // Kept on this computer first: in a dead spot the confirmation waits there and goes later.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    // Starting from Refused makes an exception end as a refusal: the catch only logs, and result
    // keeps this value.
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    try {
        // Built into a local while the screen surely exists; after the wait no member is read
        // until self has been tested.
        const OutboxWork work = deliveryModel::statusWork(*delivery_);
        result = co_await outbox->submit(work);
    } catch (const std::exception &e) {
        logError(e);
    }
    // Loader and dialog close before self is tested, because they may still be up when the screen
    // has gone. Returning first would leave them covering the window.
    if (loading) loading->finish();
    if (confirmation) confirmation->finish();
    if (!self) co_return;
    if (result.outcome == Outbox::Outcome::Refused) {
        // The stop stays open on the server; the driver must not think otherwise.
        CustomSnackBar::show(this, kDeliveryUpdateFailed, kDeliveryNoticeMs);
        co_return;
    }
    if (result.outcome == Outbox::Outcome::Queued) CustomSnackBar::show(this, kKeptForLaterText, kKeptForLaterMs);
    update();
    // Comes last, so no member is used after the listeners have run, whatever they do with this
    // screen.
    emit confirmed();
}

// --- note -------------------------------------------------------------------------------------

QCoro::Task<void> DetailDelivery::openNote() {
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("noteDialog"));
    auto *title = styledLabel(QStringLiteral("nota"), TextStyle{blackText, 20, 700}, dialog->card());
    title->setObjectName(QStringLiteral("title"));
    // A note is a few words; a paste of megabytes is refused rather than laid out on every repaint.
    auto *field = new BoundedTextEdit(kMaxFieldChars, dialog->card());
    field->setObjectName(QStringLiteral("noteField"));
    field->setPlaceholderText(QStringLiteral("Scrivere qui . . "));
    field->setAccessibleName(QStringLiteral("Nota"));
    // Filled before textChanged is connected below, so putting the old text back does not count as
    // an edit.
    field->setPlainText(noteText_);
    // Tab moves on to the buttons instead of typing a tab into the note.
    field->setTabChangesFocus(true);
    field->setStyleSheet(TextStyle{blackText, 17, 500}.css());
    field->setMinimumWidth(420);
    // Room for three lines plus 16 pixels: a line spacing of 20 gives 76. The font measured is the
    // one in the style above, so the two must change together.
    field->setFixedHeight(QFontMetrics(TextStyle{blackText, 17, 500}.font()).lineSpacing() * 3 + 16);
    auto *back = textButton(QStringLiteral("Indietro"), BTN_TEXT_RED_STYLE, dialog->card());
    back->setObjectName(QStringLiteral("indietro"));
    auto *save = greyButton(QStringLiteral("Salva"), dialog->card());
    save->setObjectName(QStringLiteral("salva"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);
    buttons->addWidget(save);
    dialog->cardLayout()->addWidget(title);
    dialog->cardLayout()->addWidget(field);
    dialog->actionsLayout()->addLayout(buttons);
    field->setFocus();
    // Each change goes straight to the field's two copies, so "Indietro" closes the dialog without
    // losing the draft, and another screen opened on the same stop starts from it.
    connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
        noteText_ = field->toPlainText();
        delivery_->noteCorriere = noteText_;
    });
    connect(back, &QPushButton::clicked, dialog, [dialog] { dialog->finish(); });
    connect(save, &QPushButton::clicked, this, [this, dialog] { saveNote(dialog); });
    co_await dialog->exec();
}

// Sends the note along the same path as confirm(). The dialog closes on a refusal too, but the
// text is kept, so opening the note again shows it ready for another try.
QCoro::Task<void> DetailDelivery::saveNote(Overlay *dialog) {
    QPointer<DetailDelivery> self(this);
    QPointer<Overlay> noteDialog(dialog);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Aggiornamento..."), false);
    QPointer<CustomLoader> loading(loader);
    // What goes out is what the field shows, an empty field included (it clears the note).
    delivery_->noteCorriere = noteText_;
    // A local share of the outbox keeps it alive through the wait even if the screen, and context_
    // with it, is destroyed.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    try {
        const OutboxWork work = deliveryModel::noteWork(*delivery_);
        result = co_await outbox->submit(work);
    } catch (const std::exception &e) {
        logError(e);
    }
    if (loading) loading->finish();
    if (noteDialog) noteDialog->finish();
    if (!self) co_return;
    // Queued counts as success: the outbox holds the note, and leaving the text in place would
    // invite sending it twice.
    const bool ok = result.outcome != Outbox::Outcome::Refused;
    if (ok) {
        if (result.outcome == Outbox::Outcome::Sent)
            CustomSnackBar::show(this, QStringLiteral("Nota consegna aggiornata."), kDeliveryNoticeMs);
        else
            CustomSnackBar::show(this, kKeptForLaterText, kKeptForLaterMs);
        // The field empties, and the stop's note with it: a later "Salva" sends what is then typed.
        noteText_.clear();
        // Clearing noteText_ alone would not do: the constructor fills it from noteCorriere, so
        // the sent note would come back the next time the stop is opened.
        delivery_->noteCorriere.clear();
    } else {
        CustomSnackBar::show(this, kDeliveryUpdateFailed, kDeliveryNoticeMs);
    }
}

// --- calls, document, route -------------------------------------------------------------------

QCoro::Task<void> DetailDelivery::openActions() {
    // The agent's number goes first and the customer's second.
    co_await openCallActions(this, delivery_->telefonoAgente, delivery_->telefonoCliente);
}

QCoro::Task<void> DetailDelivery::viewDocument() {
    // A double click, or a second press while the link is on its way, opens nothing more.
    const qint64 now = appClock().now();
    // Two guards: the flag covers a link still on its way, the time covers the second click of a
    // double click when the link came back quickly. With an interval of 400 ms and a press taken
    // at 1000, one at 1300 is dropped and one at 1450 passes if no link is pending. Dropped
    // presses do not move lastDocumentAt_.
    if (openingDocument_ || (lastDocumentAt_ && now - *lastDocumentAt_ < QApplication::doubleClickInterval())) co_return;
    lastDocumentAt_ = now;
    QPointer<DetailDelivery> self(this);
    openingDocument_ = true;
    // Stays empty when the request throws, so a failure and an empty answer end the same way
    // below: nothing opens.
    QString link;
    try {
        link = co_await deliveryModel::getLinkDDT(delivery_);
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    // Reset after a failure as well, or the button would stay dead for the life of the screen.
    openingDocument_ = false;
    if (link.isEmpty()) co_return;
    // The system browser gets the bare address: no session goes with it.
    const QUrl url(ddtModel::signedDocumentUrl(link));
    UrlOpener &opener = urlOpener();
    // launch() is tried only if canLaunch() agrees; when either says no, the log is the only
    // trace.
    if (!opener.canLaunch(url) || !opener.launch(url))
        qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
}

// navigating_ drops further presses until startRouteFromHere() has finished, so one press starts
// one route.
QCoro::Task<void> DetailDelivery::navigate() {
    if (navigating_) co_return;
    QPointer<DetailDelivery> self(this);
    navigating_ = true;
    // Built before the co_await: g++ 12 miscompiles aggregates inside its operand.
    const Waypoint destination{delivery_->nomeDestinazione, delivery_->latitudine, delivery_->longitudine};
    // The customer's number comes first here, the reverse of openCallActions(); both are plain
    // strings, so the compiler would not notice a swap.
    const NavigationOptions options = routeHandOff::optionsFor(delivery_->telefonoCliente, delivery_->telefonoAgente);
    co_await startRouteFromHere(this, destination, options);
    // The flag belongs to the screen, so it is touched only if the screen is still there.
    if (self) navigating_ = false;
}
