/*
 * Lists the deliveries of a round as painted cards, with counters below and filters by status and
 * carrier. redraw fetches the round and hands it to showRound, which recounts and passes it to
 * DeliveryListModel; the model keeps the rows isShown lets through, and ContainerList paints them.
 * Ticks in the two dialogs change the screen's own flags and carriers_ at once, but the model
 * works on the values of its last setFilter call. Changed ticks therefore need setFilter, and
 * recount too when carriers are concerned.
 */
#include "Screens/4_Warehouse/DeliveryList.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/clampedLabel.h"
#include "Models/values.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Screens/4_Warehouse/DetailDelivery.h"
#include "Screens/4_Warehouse/MapsDelivery.h"
#include "config.h"
#include "GlobalWidgets/Riga.h"
#include "Screens/4_Warehouse/WarehouseNavDrawer.h"
#include "constants.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardPadding = 10;
constexpr int kCardMargin = 16;
const QColor kDeliveredCard(0xDC, 0xF0, 0xD8);
const QColor kOpenCard(0xEE, 0xEE, 0xEE);
const QColor kCounterBar(0xE6, 0xE6, 0xE6);

const QString kNotesLine = QStringLiteral("PRESENTI NOTE CONSEGNA");
const QString kWaitingLine = QStringLiteral("in attesa di invio");

// The line break splits street and town over the two rows the card gives them: "via Roma 1",
// "Torino", "10100" become "VIA ROMA 1,\nTORINO, 10100".
QString addressOf(const Delivery &d) {
    return (d.indirizzo + QStringLiteral(",\n") + d.citta + QStringLiteral(", ") + d.cap).toUpper();
}

}  // namespace

// --- round rules ------------------------------------------------------------------------------

namespace deliveryList {

// Makes one entry per carrier code, named after the first delivery that has it: codes 3, 5, 3 give
// two carriers, both ticked. The stable sort leaves carriers of the same name in the order they
// were met. The pointers passed in must not be null.
QList<Vettori> collectCarriers(const QList<DeliveryPtr> &deliveries) {
    QList<Vettori> carriers;
    for (const DeliveryPtr &d : deliveries) {
        const bool known = std::any_of(carriers.cbegin(), carriers.cend(),
                                       [&](const Vettori &v) { return v.code == d->codVett; });
        if (!known) carriers.append(Vettori{d->descrVett, d->codVett, true});
    }
    std::stable_sort(carriers.begin(), carriers.end(),
                     [](const Vettori &a, const Vettori &b) { return a.name < b.name; });
    return carriers;
}

namespace {
// Returns a pointer into the list, valid only while the list is unchanged. Null means the carrier
// is not in it; count and isShown then treat it as ticked, so a carrier that first appears in a
// later read is not hidden.
const Vettori *carrierOf(const Delivery &d, const QList<Vettori> &carriers) {
    for (const Vettori &v : carriers)
        if (v.code == d.codVett) return &v;
    return nullptr;
}
}  // namespace

// Leaves out unticked carriers but ignores the status filter, so the counters describe the round
// and not the rows on view. With five deliveries, two of them from an unticked carrier and one of
// the others delivered, it gives 1 done, 2 remaining, 3 in total.
DeliveryCounters count(const QList<DeliveryPtr> &deliveries, const QList<Vettori> &carriers) {
    DeliveryCounters c;
    for (const DeliveryPtr &d : deliveries) {
        const Vettori *v = carrierOf(*d, carriers);
        if (v && !v->selected) continue;
        (d->consegnato ? c.done : c.remaining) += 1;
    }
    c.total = c.done + c.remaining;
    return c;
}

// With neither tick on there is no matching status, and nullopt says so.
std::optional<QString> statusFromTicks(bool inConsegna, bool consegnate) {
    if (inConsegna && consegnate) return kVisualizzaTutto;
    if (consegnate) return kConsegnate;
    if (inConsegna) return kInConsegna;
    return std::nullopt;
}

// The carrier is tested first, so an unticked one hides its deliveries whatever the status. A
// status that is none of the three hides everything.
bool isShown(const Delivery &delivery, const QList<Vettori> &carriers, const QString &statusFilter) {
    const Vettori *v = carrierOf(delivery, carriers);
    if (v && !v->selected) return false;
    if (statusFilter == kVisualizzaTutto) return true;
    if (statusFilter == kInConsegna) return !delivery.consegnato;
    if (statusFilter == kConsegnate) return delivery.consegnato;
    return false;
}

}  // namespace deliveryList

// --- model ------------------------------------------------------------------------------------

void DeliveryListModel::setRound(QList<DeliveryPtr> deliveries) {
    // The rows change only between the begin and end calls, so that views drop their old indexes
    // and read everything anew.
    beginResetModel();
    rows_.setAll(std::move(deliveries));
    refilter();
    endResetModel();
}

// Status and carriers are replaced in one reset, so no view reads rows filtered by the new status
// and the old carriers.
void DeliveryListModel::setFilter(const QString &statusFilter, const QList<Vettori> &carriers) {
    beginResetModel();
    statusFilter_ = statusFilter;
    carriers_ = carriers;
    refilter();
    endResetModel();
}

// Changes the rows without telling the views, so it must be called inside a model reset, as
// setRound and setFilter do.
void DeliveryListModel::refilter() {
    rows_.refilter([this](const Delivery &d) { return deliveryList::isShown(d, carriers_, statusFilter_); });
}

DeliveryPtr DeliveryListModel::deliveryAt(int row) const { return rows_.at(row); }

int DeliveryListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.count(); }

QVariant DeliveryListModel::data(const QModelIndex &index, int role) const {
    const DeliveryPtr d = index.isValid() ? rows_.at(index.row()) : DeliveryPtr();
    if (!d) return {};
    switch (role) {
    case Qt::DisplayRole: return d->nomeDestinazione.toUpper();
    case Qt::ToolTipRole: return d->nomeDestinazione;
    // The delegate paints the card itself, so its content is offered to screen readers as this
    // text, in the order of the card's lines.
    case Qt::AccessibleTextRole: {
        QString text = QStringLiteral("Dest: ") + d->nomeDestinazione.toUpper() + QStringLiteral(", Indirizzo: ") +
                       addressOf(*d).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(", Doc: ") +
                       values::shownText(d->ddt).toUpper();
        if (d->consegnato) text += QStringLiteral(", consegnata");
        if (!d->noteConsegna.isEmpty()) text += QStringLiteral(", ") + kNotesLine;
        if (d->waitingToSend) text += QStringLiteral(", ") + kWaitingLine;
        return text;
    }
    case DeliveryRole: return QVariant::fromValue(d);
    default: return {};
    }
}

// --- card -------------------------------------------------------------------------------------

QSize ContainerList::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The gap is added to the card's height here, and paint starts the card half a gap down. Both
    // must take the height from cardHeight, or cards would overlap. A row without a delivery
    // counts as 110 high.
    const auto d = index.data(DeliveryListModel::DeliveryRole).value<DeliveryPtr>();
    return {option.rect.width(), (d ? cardHeight(*d) : 110) + kGap};
}

void ContainerList::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto d = index.data(DeliveryListModel::DeliveryRole).value<DeliveryPtr>();
    if (!d) return;
    // The painter is shared between rows, so restore has to put back its pen, font and hints. The
    // return above comes before save, which keeps the two matched.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A row 400 wide gives a card of 368 after a margin of 16 on both sides, and 336 for the text
    // after 16 more on each side.
    const QRect card(option.rect.left() + kCardMargin, option.rect.top() + kGap / 2,
                     option.rect.width() - 2 * kCardMargin, cardHeight(*d));
    QColor background = d->consegnato ? kDeliveredCard : kOpenCard;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) background = background.darker(104);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    p->fillPath(shape, background);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(greyLogo, 2));
        p->drawPath(shape);
    }

    // The card is a stack of rows one line high: 0 for the name, 1 and 2 for the address, 3 for
    // the document, then the notes and waiting lines when they apply. cardHeight must leave room
    // for the same rows.
    const int line = riga::lineHeight();
    QRect text = card.adjusted(kCardPadding + 6, kCardPadding, -(kCardPadding + 6), -kCardPadding);
    riga::paint(p, QRect(text.left(), text.top(), text.width(), line), QStringLiteral("Dest: "),
                d->nomeDestinazione.toUpper(), 1, background);
    riga::paint(p, QRect(text.left(), text.top() + line, text.width(), 2 * line), QStringLiteral("Indirizzo: "),
                addressOf(*d), 2, background);
    riga::paint(p, QRect(text.left(), text.top() + 3 * line, text.width(), line), QStringLiteral("Doc: "),
                paintablePart(d->ddt, text.width()).toUpper(), 1, background);
    if (!d->noteConsegna.isEmpty()) {
        p->setFont(riga::valueFont());
        p->setPen(blackText);
        p->drawText(QRect(text.left(), text.top() + 4 * line, text.width(), line), Qt::AlignCenter, kNotesLine);
    }
    if (d->waitingToSend) {
        // Without a notes line the waiting line moves up into row 4, so no empty row is left
        // between.
        const int row = d->noteConsegna.isEmpty() ? 4 : 5;
        QFont f = riga::valueFont();
        f.setItalic(true);
        p->setFont(f);
        p->setPen(greyLogo.darker(130));
        p->drawText(QRect(text.left(), text.top() + row * line, text.width(), line), Qt::AlignRight | Qt::AlignVCenter,
                    kWaitingLine);
    }
    p->restore();
}

// --- screen -----------------------------------------------------------------------------------

DeliveryList::DeliveryList(const AppContext &context, QWidget *parent) : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("DeliveryList"));
    drawer_ = new WarehouseNavDrawer(this, context_);
    QIcon mapIcon = symbolIcon(QStringLiteral("place"), Qt::white);
    mapIcon.addPixmap(symbolIcon(QStringLiteral("place"), QColor(255, 255, 255, 90)).pixmap(64, 64), QIcon::Disabled);
    map_ = appbarButton(mapIcon, QStringLiteral("Mappa delle consegne"), QStringLiteral("map"));
    filter_ = appbarButton(QIcon(), QStringLiteral("Filtra consegne"), QStringLiteral("filter"));
    setTitle(QStringLiteral("Consegne"), {map_, filter_});
    paintFilterIcon();
    connect(filter_, &QToolButton::clicked, this, [this] { openStatusFilter(); });
    connect(map_, &QToolButton::clicked, this, [this] { openMap(); });

    model_ = new DeliveryListModel(this);
    cards_ = new ContainerList(this);
    pages_ = new CardList(model_, cards_, this);
    pages_->view()->setAccessibleName(QStringLiteral("Consegne"));
    connect(pages_, &CardList::opened, this, &DeliveryList::openDelivery);
    connect(pages_, &CardList::loaded, this, &DeliveryList::loaded);
    connect(context_.outbox.get(), &Outbox::changed, this, &DeliveryList::showWaiting);

    counterBar_ = new QWidget(this);
    counterBar_->setObjectName(QStringLiteral("counters"));
    counterBar_->setAttribute(Qt::WA_StyledBackground);
    counterBar_->setStyleSheet(QStringLiteral("#counters { background: %1; border-top-left-radius: 16px;"
                                              " border-top-right-radius: 16px; }")
                                   .arg(kCounterBar.name()));
    auto *counterRow = new QHBoxLayout(counterBar_);
    counterRow->setContentsMargins(24, 0, 24, 0);
    counterRow->setSpacing(16);
    totalLine_ = new Riga(QStringLiteral("Totale consegne: "), QStringLiteral("0"), 1, counterBar_);
    doneLine_ = new Riga(QStringLiteral("Consegne effett.: "), QStringLiteral("0"), 1, counterBar_);
    remainingLine_ = new Riga(QStringLiteral("Consegne riman.: "), QStringLiteral("0"), 1, counterBar_);
    for (Riga *r : {totalLine_, doneLine_, remainingLine_}) {
        r->setBackground(kCounterBar);
        counterRow->addWidget(r, 1, Qt::AlignVCenter);
    }

    keptBanner_ = keptListBanner(this);

    QVBoxLayout *col = body();
    col->setContentsMargins(0, 8, 0, 0);
    col->addWidget(keptBanner_);
    col->addWidget(pages_, 1);
    col->addWidget(counterBar_);

    floating_ = new FloatingButtons(this);
    carriersButton_ = floating_->addButton(symbolIcon(QStringLiteral("filter"), Qt::white), QStringLiteral("filtri"),
                                           QStringLiteral("filtri"), greyLogo);
    refresh_ = floating_->addButton(symbolIcon(QStringLiteral("refresh"), Qt::white), QStringLiteral("aggiorna"),
                                    QStringLiteral("aggiorna"), redLogo);
    // For administrators only, once the profile says so.
    carriersButton_->hide();
    connect(carriersButton_, &QToolButton::clicked, this, [this] { openCarriers(); });
    connect(refresh_, &QToolButton::clicked, this, &DeliveryList::redraw);

    // The drawer reads the profile as it opens; the list takes it from there.
    connect(drawer_, &WarehouseNavDrawer::userLoaded, this, [this] {
        carriersButton_->setVisible(drawer_->user().is_superuser);
        floating_->adjustSize();
    });
    // Comes last because the answer is shown in the banner, cards and counters built above.
    redraw();
}

const User &DeliveryList::user() const { return drawer_->user(); }
QListView *DeliveryList::list() const { return pages_->view(); }
QLabel *DeliveryList::messageLabel() const { return pages_->message(); }

// White only with both ticks on; red tells that a status is left out. Unticked carriers do not
// change it.
QColor DeliveryList::filterColour() const { return showInConsegna_ && showConsegnate_ ? Qt::white : redLogo; }

void DeliveryList::paintFilterIcon() {
    filter_->setIcon(symbolIcon(QStringLiteral("filter"), filterColour()));
    filter_->setProperty("alert", filterColour() == redLogo);
}

void DeliveryList::redraw() {
    // The rows stay while a refresh runs; the loader shows only before the first list.
    if (model_->round().isEmpty()) pages_->showLoader();
    pages_->load(deliveryModel::fetchDeliveriesKept(context_.outbox), [this](deliveryModel::RoundRead read) {
        showKeptFrom(keptBanner_, QStringLiteral("consegne"), read.keptFrom);
        showRound(std::move(read.deliveries));
    });
}

// When markWaiting returns false, counters and cards are left alone. Otherwise both are rebuilt
// from deliveries_, without another read.
void DeliveryList::showWaiting() {
    if (!deliveryModel::markWaiting(deliveries_, *context_.outbox)) return;
    recount();
    model_->setRound(deliveries_);
}

// deliveries_ takes its copy before the list is moved into the model, because recount and
// showWaiting work from it. The carriers are collected once only: doing it again on a refresh
// would tick them all and undo the user's choice.
void DeliveryList::showRound(QList<DeliveryPtr> deliveries) {
    deliveries_ = deliveries;
    if (!carriersCollected_) {
        carriers_ = deliveryList::collectCarriers(deliveries_);
        carriersCollected_ = true;
        model_->setFilter(statusFilter_, carriers_);
    }
    recount();
    model_->setRound(std::move(deliveries));
    if (model_->round().isEmpty())
        pages_->showMessage(QStringLiteral("Non sono presenti consegne"));
    else
        pages_->showCards();
}

// Needed whenever deliveries_ or the carrier ticks change. fitCounters comes last because longer
// numbers may need a second line.
void DeliveryList::recount() {
    counters_ = deliveryList::count(deliveries_, carriers_);
    totalLine_->setValue(QString::number(counters_.total));
    doneLine_->setValue(QString::number(counters_.done));
    remainingLine_->setValue(QString::number(counters_.total - counters_.done));
    fitCounters();
}

// The function passed in reads the ticks when it is called, not when the dialog is made, so it
// gives the status as the ticks then stand.
TickDialog *DeliveryList::makeTickDialog(const QString &title) {
    // Both dialogs close, with "chiudi", on the status the two ticks give.
    QPointer<DeliveryList> self(this);
    return new TickDialog(this, title, [self]() -> std::optional<QString> {
        if (!self) return std::nullopt;
        return deliveryList::statusFromTicks(self->showInConsegna_, self->showConsegnate_);
    });
}

// A tick changes its flag at once, while the list waits for the dialog's result. With only
// "Consegnate" left on, statusFromTicks gives kConsegnate, and setFilter then hides the open
// deliveries.
QCoro::Task<void> DeliveryList::openStatusFilter() {
    QPointer<DeliveryList> self(this);
    auto *dialog = makeTickDialog(QStringLiteral("Filtra consegne"));
    QCheckBox *inConsegna = dialog->addTick(QStringLiteral("In consegna"), showInConsegna_);
    QCheckBox *consegnate = dialog->addTick(QStringLiteral("Consegnate"), showConsegnate_);
    inConsegna->setObjectName(QStringLiteral("inConsegna"));
    consegnate->setObjectName(QStringLiteral("consegnate"));
    connect(inConsegna, &QCheckBox::toggled, this, [this](bool on) { showInConsegna_ = on; });
    connect(consegnate, &QCheckBox::toggled, this, [this](bool on) { showConsegnate_ = on; });
    const QVariant value = co_await dialog->exec();
    if (!self) co_return;
    // Done before the result is tested, because the ticks may have changed whatever the dialog
    // returned.
    paintFilterIcon();
    if (!value.isValid()) co_return;
    statusFilter_ = value.toString();
    model_->setFilter(statusFilter_, carriers_);
    redraw();
}

// Ticks write straight into carriers_, so counters and model are updated even when the dialog
// returns no status; statusFilter_ then keeps its value.
QCoro::Task<void> DeliveryList::openCarriers() {
    QPointer<DeliveryList> self(this);
    auto *dialog = makeTickDialog(QStringLiteral("Autisti"));
    for (int i = 0; i < carriers_.size(); ++i) {
        QCheckBox *box = dialog->addTick(carriers_[i].name, carriers_[i].selected);
        box->setObjectName(QStringLiteral("carrier%1").arg(carriers_[i].code));
        // The code is captured by value and looked up on each toggle; collectCarriers makes codes
        // unique, so one entry at most matches.
        connect(box, &QCheckBox::toggled, this, [this, code = carriers_[i].code](bool on) {
            for (Vettori &v : carriers_)
                if (v.code == code) v.selected = on;
        });
    }
    const QVariant value = co_await dialog->exec();
    if (!self) co_return;
    if (value.isValid()) statusFilter_ = value.toString();
    recount();
    model_->setFilter(statusFilter_, carriers_);
    redraw();
}

// Fetches the deliveries again and gives the map all of them, without the list's filters. A
// failure ends in a message and no map is opened.
QCoro::Task<void> DeliveryList::openMap() {
    QPointer<DeliveryList> self(this);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Caricamento..."), false);
    QPointer<CustomLoader> loading(loader);
    QList<DeliveryPtr> deliveries;
    // The flag carries the failure out of the catch, so the loader is closed in one place for both
    // outcomes.
    bool failed = false;
    try {
        deliveries = co_await deliveryModel::fetchDeliveries();
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    if (loading) loading->finish();
    if (!self) co_return;
    if (failed) {
        CustomSnackBar::show(this, QStringLiteral("Impossibile caricare le consegne per la mappa."), 2000);
        co_return;
    }
    const GeoPosition depot{config().depotLatitude, config().depotLongitude};
    if (Navigator *nav = Navigator::of(this)) nav->open(new MapsDelivery(depot, std::move(deliveries)));
}

// row counts the rows that pass the filter, not places in the whole round. A row without a
// delivery, or a screen with no Navigator, opens nothing.
void DeliveryList::openDelivery(int row) {
    const DeliveryPtr delivery = model_->deliveryAt(row);
    if (!delivery) return;
    if (Navigator *nav = Navigator::of(this)) nav->open(new DetailDelivery(context_, delivery), createRouteBTT());
}

void DeliveryList::fitCounters() {
    // The three counters share the bar's width; where one of them does not fit on a line (the
    // drawer pushing the round aside on an 800 wide window) each takes two, so no number is
    // faded out.
    const QMargins m = counterBar_->layout()->contentsMargins();
    // In a room of 800 the margins take 48 and the two gaps 32, which leaves 720, so 240 for each
    // counter.
    const int each = (room() - m.left() - m.right() - 2 * counterBar_->layout()->spacing()) / 3;
    int lines = 1;
    for (Riga *r : {totalLine_, doneLine_, remainingLine_})
        if (riga::linesNeeded(each, r->label(), r->value(), 2) > 1) lines = 2;
    // All three get the same number of lines, so the height below can be taken from totalLine_
    // alone.
    for (Riga *r : {totalLine_, doneLine_, remainingLine_}) r->setMaxLines(lines);
    // A tenth of the window, or what the lines need when that is more.
    const int screenHeight = window() ? window()->height() : height();
    // In a window 600 high with lines of 30, two lines need 2 * 30 + 16 = 76, more than the tenth
    // of 60; one line needs 46, and the bar is 60 high.
    counterBar_->setFixedHeight(std::max(riga::lineHeight() * totalLine_->maxLines() + 16, screenHeight / 10));
}

// fitCounters sets the bar's height, so it must run before that height is passed to the floating
// buttons.
void DeliveryList::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitCounters();
    floating_->setBottomInset(counterBar_->height());
}

// The constructor has already started the first read; without the flag the first show would start
// a second one.
void DeliveryList::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    // Back from a stop: the round is read again, so a confirmation shows at once.
    if (shownBefore_) redraw();
    shownBefore_ = true;
}
