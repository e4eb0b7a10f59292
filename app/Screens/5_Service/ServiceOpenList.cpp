/*
 * Loads the service calls, narrows them by a filter and paints one card for each call that passes.
 * redraw() is the path for data: it fetches, sets the banner, fills the model and then chooses
 * between cards and message. The filter dialog, the refresh button and a lost connection all lead
 * back to it. The model holds the full list beside the visible rows, and the delegate reads each
 * call from it through CallRole. The detail screen works on the same call objects, so coming back
 * from it needs only a new pass of the filter, not a new fetch.
 */
#include "Screens/5_Service/ServiceOpenList.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Riga.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/tickDialog.h"
#include "Models/errors.h"
#include "Platform/platform.h"
#include "Screens/5_Service/DetailService.h"
#include "Screens/5_Service/MapsService.h"
#include "Screens/5_Service/ServiceNavDrawer.h"
#include "constants.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPadding = 10;
constexpr int kListNoticeMs = 2000;
const QColor kRefreshColour(0xED, 0x1C, 0x24);

// "Via Roma 1", "Torino" and "10100" give "VIA ROMA 1,", a line break, then "TORINO, 10100". The
// break suits the two lines the card allows; data() turns it into a blank for the accessible text.
QString addressOf(const ServiceCs &c) {
    return (c.inddest + QStringLiteral(",\n") + c.citta + QStringLiteral(", ") + c.cap).toUpper();
}

}  // namespace

// --- list rules -------------------------------------------------------------------------------

namespace serviceOpenList {

// Both ticks must be tested first: with the single tests ahead of it, two ticks would be taken for
// one.
std::optional<QString> filterFromTicks(bool aperte, bool chiuse) {
    if (aperte && chiuse) return kVisualizzaTutto;
    if (chiuse) return kChiuse;
    if (aperte) return kAperte;
    return std::nullopt;
}

bool passes(const ServiceCs &call, const QString &filtro) {
    if (filtro.isEmpty() || filtro == kVisualizzaTutto) return true;
    if (filtro == kAperte) return call.status == serviceStatus::kOpen;
    if (filtro == kChiuse) return call.status == serviceStatus::kClosed;
    // A word that is none of the known filters hides the calls instead of showing them all.
    return false;
}

QColor cardColour(const QString &status) {
    if (status == serviceStatus::kClosed) return QColor(0xA5, 0xD6, 0xA7);
    if (status == serviceStatus::kInProgress) return QColor(0xFF, 0xB3, 0x00);
    return QColor(0xEE, 0xEE, 0xEE);
}

QString closingText(const values::DateTime &closed) {
    const values::DateTime::Fields f = closed.fields();
    return QString::asprintf("%02d-%02d-%04d  %02d:%02d", f.day, f.month, f.year, f.hour, f.minute);
}

// The row is taller than the card by kGap: 125 + 7 = 132 for a plain card, 165 + 7 = 172 for a
// closed one. paint() starts the card at the top of the row, so the gap stays blank beneath it.
QSize ContainerList::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), cardHeight() + kGap};
}

void ContainerList::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto call = index.data(ServiceListModel::CallRole).value<ServiceCsPtr>();
    // Leaving here, before save(), keeps save() and restore() paired.
    if (!call) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left() + kSide, option.rect.top(), option.rect.width() - 2 * kSide, cardHeight());
    QColor background = cardColour(call->status);
    // The darker tone goes on to riga::paint as well, so the text is drawn for the background
    // really under it.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) background = background.darker(104);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    p->fillPath(shape, background);
    if (option.state & QStyle::State_HasFocus) {
        // The ring runs just inside the card: the card starts at the top of its row, and a line
        // on its edge would spill half its width into the row above.
        QPainterPath ring;
        // The pen is 2 wide and the path lies 1 inside the card, so the line covers the outermost
        // 2 pixels and no more. The radius drops from 12 to 11 to stay parallel with the card's
        // corner.
        ring.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 11, 11);
        p->setPen(QPen(greyLogo, 2));
        p->drawPath(ring);
    }
    const int line = riga::lineHeight();
    const QRect text = card.adjusted(kPadding + 6, kPadding, -(kPadding + 6), -kPadding);
    // Each part takes the lines it needs, the subject up to three. When they are more than the
    // card holds at the font's own spacing, the lines come closer (the capitals of the cards
    // leave room for it) rather than the subject losing the lines it may have.
    const QString address = addressOf(*call);
    const QString subject = call->oggetto.toUpper();
    const int addressLines = riga::linesNeeded(text.width(), QStringLiteral("Indirizzo: "), address, 2);
    const int subjectLines = riga::linesNeeded(text.width(), QStringLiteral("Oggetto: "), subject, 3);
    // The 1 is the destination; the 2 are the date and the technician. These counts must match the
    // row() calls below, or the last rows run past the card.
    const int lines = 1 + addressLines + subjectLines + (closed_ ? 2 : 0);
    // A plain card leaves 125 - 20 = 105 pixels for text. With two address lines and three of
    // subject there are 6 lines, so at most 17.5 each: a font line of 20 is squeezed to 17.5, one
    // of 16 keeps its 16.
    const qreal pitch = std::min<qreal>(line, qreal(text.height()) / lines);
    qreal top = text.top();
    // Draws one labelled part and moves top down by its lines. top stays fractional so that
    // rounding does not add up from row to row; only the rectangle is rounded, its height upwards
    // so as not to cut the last line. A pitch of 0 is passed when nothing had to be squeezed.
    const auto row = [&](const QString &label, const QString &value, int count) {
        const QRect rect(text.left(), int(top), text.width(), int(std::ceil(count * pitch)));
        riga::paint(p, rect, label, value, count, background, pitch < line ? pitch : 0);
        top += count * pitch;
    };
    row(QStringLiteral("Dest: "), call->nomedest.toUpper(), 1);
    row(QStringLiteral("Indirizzo: "), address, addressLines);
    row(QStringLiteral("Oggetto: "), subject, subjectLines);
    if (closed_) {
        row(QStringLiteral("Data: "), closingText(call->datachia_chiusura), 1);
        row(QStringLiteral("Operatore: "), call->tecnico, 1);
    }
    p->restore();
}

}  // namespace serviceOpenList

// --- model ------------------------------------------------------------------------------------

void ServiceListModel::setCalls(QList<ServiceCsPtr> calls) {
    // The reset encloses both the new list and the new visible rows, so a view never reads one
    // without the other. The filter and search in force apply to the new calls too.
    beginResetModel();
    rows_.setAll(std::move(calls));
    refilter();
    endResetModel();
}

// Runs the filter again even when the word is unchanged: openCall() relies on this after a call's
// status has changed.
void ServiceListModel::setFilter(const QString &filtro) {
    beginResetModel();
    filtro_ = filtro;
    refilter();
    endResetModel();
}

void ServiceListModel::setSearch(const QString &text) {
    beginResetModel();
    // Lowered once here, because refilter() compares it with the lowered destination.
    search_ = text.toLower();
    refilter();
    endResetModel();
}

// Sends no signal of its own, so it must be called between beginResetModel() and endResetModel().
// A call has to pass both the filter and the search.
void ServiceListModel::refilter() {
    rows_.refilter([this](const ServiceCs &c) {
        return serviceOpenList::passes(c, filtro_) && (search_.isEmpty() || c.nomedest.toLower().contains(search_));
    });
}

// The row counts the visible rows, not the full list; callers test the result for null.
ServiceCsPtr ServiceListModel::callAt(int row) const { return rows_.at(row); }

// A flat list: the rows have no children.
int ServiceListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.count(); }

QVariant ServiceListModel::data(const QModelIndex &index, int role) const {
    const ServiceCsPtr c = index.isValid() ? rows_.at(index.row()) : ServiceCsPtr();
    if (!c) return {};
    switch (role) {
    case Qt::DisplayRole: return c->nomedest.toUpper();
    case Qt::ToolTipRole: return c->oggetto;
    case Qt::AccessibleTextRole:
        return QStringLiteral("Dest: ") + c->nomedest.toUpper() + QStringLiteral(", Indirizzo: ") +
               addressOf(*c).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(", Oggetto: ") +
               c->oggetto.toUpper();
    // Hands out the pointer to the call, which the delegate paints from.
    case CallRole: return QVariant::fromValue(c);
    default: return {};
    }
}

// --- screen -----------------------------------------------------------------------------------

ServiceOpenList::ServiceOpenList(const AppContext &context, QWidget *parent) : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("ServiceOpenList"));
    drawer_ = new ServiceNavDrawer(this, context_);
    map_ = appbarButton(symbolIcon(QStringLiteral("my_location"), Qt::white), QStringLiteral("Mappa delle assistenze"),
                        QStringLiteral("map"));
    // Created without an icon: paintFilterIcon() sets it, in the colour the ticks call for.
    filter_ = appbarButton(QIcon(), QStringLiteral("Filtra assistenze"), QStringLiteral("filter"));
    setTitle(QStringLiteral("Assistenze aperte"), {map_, filter_});
    paintFilterIcon();
    connect(filter_, &QToolButton::clicked, this, [this] { openFilter(); });
    connect(map_, &QToolButton::clicked, this, [this] { openMap(); });

    model_ = new ServiceListModel(this);
    // False gives the shorter card, without closing date and technician.
    cards_ = new serviceOpenList::ContainerList(false, this);
    pages_ = new CardList(model_, cards_);
    pages_->view()->setAccessibleName(QStringLiteral("Assistenze aperte"));
    // The technician's lists write "errore" in bold.
    pages_->setMessageWeight(700);
    connect(pages_, &CardList::opened, this, [this](int row) { openCall(row); });
    connect(pages_, &CardList::loaded, this, &ServiceOpenList::loaded);

    monitor_ = new ConnectionMonitor(pages_, this);
    // The calls read last stay readable in a dead spot, as the round does: read again when the
    // network goes, the list falls back on them with the time they were read.
    const std::shared_ptr<Outbox> outbox = context_.outbox;
    // The closure holds its own share of the outbox and does not reach through the screen for it.
    monitor_->setReadableOffline(
        [outbox] { return outbox->keptList(serivceModel::kOpenCallsKept).has_value(); });
    // Only a loss of connection with the content showing reads again; a return of the network
    // leaves the list as it is.
    connect(monitor_, &ConnectionMonitor::onlineChanged, this, [this](bool online) {
        if (!online && monitor_->showsContent()) redraw();
    });
    keptBanner_ = keptListBanner(this);
    body()->setContentsMargins(0, 8, 0, 0);
    body()->addWidget(keptBanner_);
    body()->addWidget(monitor_, 1);

    floating_ = new FloatingButtons(this, 80);
    refresh_ = floating_->addButton(symbolIcon(QStringLiteral("refresh"), Qt::white), QStringLiteral("aggiorna"),
                                    QStringLiteral("aggiorna"), kRefreshColour, QColor(0xEE, 0xEE, 0xEE));
    connect(refresh_, &QToolButton::clicked, this, &ServiceOpenList::redraw);
    // Comes last because it uses the pages, the model and the banner made above.
    redraw();
}

QString ServiceOpenList::bodyState() const { return pages_->state(); }
QListView *ServiceOpenList::list() const { return pages_->view(); }
QLabel *ServiceOpenList::messageLabel() const { return pages_->message(); }

QColor ServiceOpenList::filterColour() const { return showAperte_ && showChiuse_ ? Qt::white : redLogo; }

void ServiceOpenList::paintFilterIcon() {
    filter_->setIcon(symbolIcon(QStringLiteral("filter"), filterColour()));
    filter_->setProperty("alert", filterColour() == redLogo);
}

void ServiceOpenList::redraw() {
    pages_->showLoader();
    pages_->load(serivceModel::fetchOpenServicesKept(context_.outbox), [this](serivceModel::CallsRead read) {
        showKeptFrom(keptBanner_, QStringLiteral("assistenze"), read.keptFrom);
        // The filter goes in before the calls, so the new list is filtered by the current word as
        // it arrives.
        model_->setFilter(filtro_);
        model_->setCalls(std::move(read.calls));
        // Every call filtered out leaves the list blank: the message is for an empty answer only.
        if (model_->calls().isEmpty())
            pages_->showMessage(QStringLiteral("Non sono presenti assistenze"));
        else
            pages_->showCards();
    });
}

QCoro::Task<void> ServiceOpenList::openFilter() {
    // The screen may be destroyed while the dialog is open; the guard is tested before any member
    // is touched after the wait.
    QPointer<ServiceOpenList> self(this);
    auto *dialog = new TickDialog(this, QStringLiteral("Filtra assistenze"), [self]() -> std::optional<QString> {
        if (!self) return std::nullopt;
        return serviceOpenList::filterFromTicks(self->showAperte_, self->showChiuse_);
    });
    QCheckBox *aperte = dialog->addTick(QStringLiteral("Aperte"), showAperte_);
    QCheckBox *chiuse = dialog->addTick(QStringLiteral("Chiuse"), showChiuse_);
    aperte->setObjectName(QStringLiteral("aperte"));
    chiuse->setObjectName(QStringLiteral("chiuse"));
    // Each tick is written to the screen at once, so the dialog's function above works out the
    // filter from the ticks as they stand when it is called.
    connect(aperte, &QCheckBox::toggled, this, [this](bool on) { showAperte_ = on; });
    connect(chiuse, &QCheckBox::toggled, this, [this](bool on) { showChiuse_ = on; });
    const QVariant value = co_await dialog->exec();
    if (!self) co_return;
    // Repainted before the value is tested, since the ticks may have changed even when the dialog
    // gives no value.
    paintFilterIcon();
    // No value leaves both the filter and the list as they were.
    if (!value.isValid()) co_return;
    filtro_ = value.toString();
    redraw();
}

QCoro::Task<void> ServiceOpenList::openMap() {
    // A second click while the position or the calls are awaited does nothing.
    if (mapOpening_) co_return;
    QPointer<ServiceOpenList> self(this);
    mapOpening_ = true;
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Caricamento..."), false);
    QPointer<CustomLoader> loading(loader);
    std::optional<GeoPosition> here;
    QList<ServiceCsPtr> calls;
    QString failure;
    try {
        // The position comes first: without it no map opens, and the calls are not requested.
        here = co_await readPositionOnce();
        if (!here)
            failure = QStringLiteral("Posizione non disponibile: mappa non aperta.");
        else
            calls = co_await serivceModel::fetchOpenServices();
    } catch (const std::exception &e) {
        logError(e);
        failure = QStringLiteral("Impossibile caricare le assistenze per la mappa.");
    }
    // The loader cannot be closed by a click: it closes here whatever happened.
    if (loading) loading->finish();
    if (!self) co_return;
    // Cleared before the failure notice, so the map can be tried again at once.
    mapOpening_ = false;
    if (!failure.isEmpty()) {
        CustomSnackBar::show(this, failure, kListNoticeMs);
        co_return;
    }
    // An empty failure means here holds a position, since the branch without one sets the text.
    if (Navigator *nav = Navigator::of(this)) nav->open(new MapsService(*here, std::move(calls)));
}

QCoro::Task<void> ServiceOpenList::openCall(int row) {
    const ServiceCsPtr call = model_->callAt(row);
    Navigator *nav = Navigator::of(this);
    if (!call || !nav) co_return;
    // The screen may be gone by the time the detail returns. If not, a call changed from "A" to
    // "C" under the filter "aperte" drops out of the visible rows but stays in the full list.
    QPointer<ServiceOpenList> self(this);
    co_await nav->push(new DetailService(context_, call), createRouteBTT());
    // The detail works on the list's own call: a status changed there may take it out of the
    // filter in force.
    if (self) model_->setFilter(filtro_);
}
