/*
 * Lists the customer registry, filters it while the user types and stores the chosen customer.
 * load() fetches the rows and may show a first part ahead of the whole answer; the model keeps all
 * customers plus the indices of those matching the filter, and the delegate paints them. A long
 * press, a double click or Enter leads to store(), which saves the choice, confirms it in a dialog
 * and emits selectionConfirmed. loading_ and again_ keep requests one after another, and request_
 * tells their early rows apart.
 */
#include "Screens/2_Admin/AnagraListScreen.h"
#include "GlobalWidgets/rowAccess.h"

#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "Models/errors.h"
#include "Platform/clock.h"
#include "GlobalWidgets/filteredRows.h"
#include "constants.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowPadding = 10;
constexpr int kNameFadeWidth = 48;

const QString kDestPrefix = QStringLiteral("Dest: ");

}  // namespace

// --- model ------------------------------------------------------------------------------------

void AnagraListModel::setCustomers(QList<Anagra> customers) {
    // The whole registry after its first rows: only the new rows are inserted.
    const qsizetype had = all_.size();
    // On this path the entries already held stay as they are, so their lower-cased texts and their
    // indices in visible_ remain valid, and the view keeps its place and selection. had is read
    // beforehand because all_ is replaced next.
    const bool extends = extendsShown(all_, customers);
    if (extends) {
        all_ = std::move(customers);
        const QString needle = filter_.toLower();
        QVector<int> added;
        for (qsizetype i = had; i < all_.size(); ++i) {
            lowerRagSoc_.append(all_[i].ragSoc.toLower());
            lowerDestination_.append(all_[i].nomeDestinazione.toLower());
            if (needle.isEmpty() || lowerRagSoc_[i].contains(needle) || lowerDestination_[i].contains(needle))
                added.append(int(i));
        }
        // An empty range must not be announced to the view. The new customers are in all_ all the
        // same, and a later filter will find them.
        if (added.isEmpty()) return;
        // Rows count positions in visible_, and the last one is inclusive: with 20 rows shown and
        // 5 added, the range is 20 to 24.
        beginInsertRows({}, int(visible_.size()), int(visible_.size() + added.size() - 1));
        visible_.append(added);
        endInsertRows();
        return;
    }
    beginResetModel();
    all_ = std::move(customers);
    // Lower-cased once per answer, so a keystroke only compares.
    lowerRagSoc_.clear();
    lowerDestination_.clear();
    lowerRagSoc_.reserve(all_.size());
    lowerDestination_.reserve(all_.size());
    for (const Anagra &a : all_) {
        lowerRagSoc_.append(a.ragSoc.toLower());
        lowerDestination_.append(a.nomeDestinazione.toLower());
    }
    // Needs all_ and both lower-cased lists complete and of equal length, since it reads them by
    // the same index.
    refilter();
    endResetModel();
}

void AnagraListModel::setFilter(const QString &text) {
    beginResetModel();
    filter_ = text;
    refilter();
    endResetModel();
}

// Rebuilds visible_, which maps a row to an index in all_ and keeps the registry's order. With the
// names "Rossi", "Bianchi" and "Da Rosa" and the filter "Ros", visible_ becomes 0 and 2, so row 1
// is the third customer, provided no destination matches. It sends no signals itself and has to
// run inside a model reset.
void AnagraListModel::refilter() {
    visible_.clear();
    visible_.reserve(all_.size());
    const QString needle = filter_.toLower();
    for (int i = 0; i < all_.size(); ++i) {
        if (needle.isEmpty() || lowerRagSoc_[i].contains(needle) || lowerDestination_[i].contains(needle))
            visible_.append(i);
    }
}

// Does not check the row; callers do. The reference points into all_ and lasts only until the next
// setCustomers(), so whoever waits must take a copy.
const Anagra &AnagraListModel::customerAt(int row) const { return all_[visible_[row]]; }

// A flat list: a valid parent is a row, and rows have no children.
int AnagraListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

QVariant AnagraListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= visible_.size()) return {};
    const Anagra &a = customerAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RagSocRole: return a.ragSoc;
    case DestinationRole: return a.nomeDestinazione;
    case Qt::ToolTipRole: return a.ragSoc;
    // Joins both painted lines, as a screen reader cannot see the second one.
    case Qt::AccessibleTextRole: return a.ragSoc + QStringLiteral(", ") + kDestPrefix + a.nomeDestinazione;
    default: return {};
    }
}

// --- row painter ------------------------------------------------------------------------------

QSize AnagraRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // Adds up what paint() draws: padding, name, a gap of 4, destination, padding and 1 pixel for
    // the separator. With font heights of 30 and 20 that is 10 + 30 + 4 + 20 + 10 + 1 = 75. A
    // change to one of the two methods has to be made in the other.
    const int first = QFontMetrics(theme::headlineMedium.font()).height();
    const int second = QFontMetrics(theme::displayMedium.font()).height();
    return {option.rect.width(), kRowPadding + first + 4 + second + kRowPadding + 1};
}

void AnagraRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    p->save();
    // Only the texts are inset by 16; the highlight and the separator use the full width of the
    // row.
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const QColor background = option.palette.color(QPalette::Base);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        p->fillRect(option.rect, QColor(0xF4, 0xF3, 0xF3));

    const QFont nameFont = theme::headlineMedium.font();
    const QFontMetrics nameMetrics(nameFont);
    const QRect nameRect(r.left(), r.top() + kRowPadding, r.width(), nameMetrics.height());
    const QString name = index.data(AnagraListModel::RagSocRole).toString();
    p->setFont(nameFont);
    p->setPen(theme::headlineMedium.color);
    // Keeps a long name inside its rectangle. The clip is lifted right after, or it would also cut
    // the destination and the separator.
    p->setClipRect(nameRect);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    p->setClipping(false);
    // A long name fades out at the edge instead of being cut mid-letter.
    if (nameMetrics.horizontalAdvance(name) > nameRect.width()) {
        // right() is the last pixel inside the rectangle, hence the + 1. For a left edge of 16 and
        // a width of 400 it is 415, and the fade covers 368 to 415, exactly 48 pixels.
        const QRect fade(nameRect.right() - kNameFadeWidth + 1, nameRect.top(), kNameFadeWidth, nameRect.height());
        QLinearGradient g(fade.topLeft(), fade.topRight());
        QColor clear = background;
        clear.setAlpha(0);
        // Runs from the background at zero opacity to the colour really behind the row. On a
        // highlighted row that is the grey, otherwise a pale patch would show at the end of the
        // name.
        g.setColorAt(0, clear);
        g.setColorAt(1, option.state & (QStyle::State_Selected | QStyle::State_MouseOver) ? QColor(0xF4, 0xF3, 0xF3)
                                                                                          : background);
        p->fillRect(fade, g);
    }

    const QFont destFont = theme::displayMedium.font();
    const QFontMetrics destMetrics(destFont);
    // bottom() is one less than top plus height, so + 5 leaves the gap of 4 counted in sizeHint().
    const QRect destRect(r.left(), nameRect.bottom() + 5, r.width(), destMetrics.height());
    p->setFont(destFont);
    p->setPen(theme::displayMedium.color);
    const QString dest = kDestPrefix + index.data(AnagraListModel::DestinationRole).toString();
    p->drawText(destRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                destMetrics.elidedText(dest, Qt::ElideRight, destRect.width()));

    p->setPen(QColor(0xE0, 0xE0, 0xE0));
    p->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    p->restore();
}

// --- screen -----------------------------------------------------------------------------------

AnagraListScreen::AnagraListScreen(QWidget *parent) : AppScreen(parent) {
    setObjectName(QStringLiteral("AnagraListScreen"));
    refresh_ = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    setTitle(QStringLiteral("Seleziona cliente"), {refresh_});
    connect(refresh_, &QToolButton::clicked, this, &AnagraListScreen::reload);

    model_ = new AnagraListModel(this);
    search_ = new CustomTextField(QStringLiteral("Ricerca cliente"), false, {}, this, searchIcon(greyLogo));
    search_->setObjectName(QStringLiteral("search"));
    // The rows already held are filtered at once, so typing feels immediate, and a fresh list is
    // then requested.
    connect(search_->edit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        model_->setFilter(text);
        reload();
    });

    pages_ = new QStackedWidget(this);
    list_ = new QListView(pages_);
    rowAccess::exposeRowsThatOpen(list_);
    list_->setObjectName(QStringLiteral("list"));
    list_->setAccessibleName(QStringLiteral("Clienti"));
    // Holds because sizeHint() takes its height from the fonts alone and not from the row, which
    // spares the view from measuring a long registry.
    list_->setUniformItemSizes(true);
    // Rows elide their texts, so the list never needs to scroll sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setModel(model_);
    list_->setItemDelegate(new AnagraRowDelegate(list_));
    // Mouse events arrive at the viewport and key events at the list itself, so both need the
    // filter.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    message_ = styledLabel(QString(), TEXTSTYLE_FORM_FIELD, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    loader_ = inlineLoader(QStringLiteral("Caricamento..."), pages_);
    pages_->addWidget(list_);
    pages_->addWidget(message_);
    pages_->addWidget(loader_);
    // The loader is in front until the first rows or the first answer arrive. Later requests leave
    // the current page up while they run.
    pages_->setCurrentWidget(loader_);
    setFocusProxy(search_);

    QVBoxLayout *col = body();
    col->setContentsMargins(24, 16, 24, 8);
    col->addWidget(search_);
    col->addSpacing(8);
    col->addWidget(pages_, 1);

    pressTimer_ = new ClockTimer(kLongPressMs, this);
    connect(pressTimer_, &ClockTimer::timeout, this, [this] {
        // Copied before cancelPress(), which empties pressed_.
        const std::optional<Anagra> customer = pressed_;
        const bool filtered = pressedFiltered_;
        cancelPress();
        if (customer) store(*customer, filtered);
    });

    // Comes last because the coroutine starts running at once and uses the model and the pages.
    load();
}

void AnagraListScreen::reload() {
    // One request at a time: changes that come in meanwhile are served by one more request.
    if (loading_) {
        // A flag and not a count: ten keystrokes during one request lead to a single further
        // request.
        again_ = true;
        return;
    }
    load();
}

void AnagraListScreen::showFirstCustomers(int request, QList<Anagra> rows) {
    // First rows of an earlier request, or of this one after its whole answer, would replace the
    // rows shown by fewer; and when a newer request is already due, its answer is what shows.
    if (request != request_ || requestAnswered_ || again_) return;
    model_->setCustomers(std::move(rows));
    showingFirstRows_ = true;
    pages_->setCurrentWidget(list_);
}

// Repeats the request as long as reload() was called during the previous round. Each round ends
// with either the list or the error message in front and one loaded signal.
QCoro::Task<void> AnagraListScreen::load() {
    QPointer<AnagraListScreen> self(this);
    loading_ = true;
    do {
        // Cleared before the request goes out, so that only calls made during this round cause
        // another.
        again_ = false;
        // The callback below keeps this number. If rows of request 4 arrive when request_ is
        // already 5, showFirstCustomers() drops them.
        const int request = ++request_;
        requestAnswered_ = false;
        QList<Anagra> customers;
        bool failed = false;
        anagraModel::FirstCustomers first;
        first.guard = this;
        first.show = [this, request](QList<Anagra> rows) { showFirstCustomers(request, std::move(rows)); };
        showingFirstRows_ = false;
        try {
            customers = co_await anagraModel::fetchAnagraAll(first);
        } catch (const std::exception &e) {
            logError(e);
            failed = true;
        }
        // The screen may have been closed during the wait, and every line from here on touches
        // members.
        if (!self) co_return;
        requestAnswered_ = true;
        everAnswered_ = true;
        // Rows shown ahead of an answer that then failed were never a list: they go.
        if (failed && showingFirstRows_) model_->setCustomers({});
        showingFirstRows_ = false;
        if (failed) {
            message_->setText(QStringLiteral("errore"));
            pages_->setCurrentWidget(message_);
        } else {
            // When the first rows are already shown and this answer continues them, the model only
            // appends the remainder.
            model_->setCustomers(std::move(customers));
            pages_->setCurrentWidget(list_);
        }
        // loading_ is still true here, so a receiver that calls reload() sets again_ and gets one
        // more round instead of a second loop beside this one.
        emit loaded();
    } while (again_);
    loading_ = false;
}

// Stops the timer and forgets the customer together, so that a late timeout finds nothing to
// store.
void AnagraListScreen::cancelPress() {
    pressTimer_->stop();
    pressed_.reset();
}

// Returns true only for a double click on a row and for Enter on the current row. Everything else
// goes on to the base class, so the list keeps its own selection and scrolling.
bool AnagraListScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *me = static_cast<QMouseEvent *>(event);
            cancelPress();
            if (me->button() == Qt::LeftButton) {
                pressPos_ = me->position().toPoint();
                const QModelIndex index = list_->indexAt(pressPos_);
                if (index.isValid()) {
                    // The customer and the filter state are copied at the press. An answer may
                    // replace the rows before the timer fires, and the same row number could then
                    // mean someone else.
                    pressed_ = model_->customerAt(index.row());
                    pressedFiltered_ = !model_->filter().isEmpty();
                    pressTimer_->start();
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto *me = static_cast<QMouseEvent *>(event);
            // A moving pointer is a drag, not a long press. The distance is the sum of both
            // directions: 6 across and 5 down make 11, which is over a limit of 10.
            if (pressTimer_->isActive() &&
                (me->position().toPoint() - pressPos_).manhattanLength() > QApplication::startDragDistance())
                cancelPress();
            break;
        }
        // A release before the timeout makes it a plain click, which stores nothing.
        case QEvent::MouseButtonRelease: cancelPress(); break;
        case QEvent::MouseButtonDblClick: {
            // A mouse has no natural long press, so the desktop's double click selects too.
            const auto *me = static_cast<QMouseEvent *>(event);
            cancelPress();
            const QModelIndex index = list_->indexAt(me->position().toPoint());
            if (me->button() == Qt::LeftButton && index.isValid()) {
                select(index.row());
                return true;
            }
            break;
        }
        default: break;
        }
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        // Qt::Key_Enter is the key on the numeric keypad, Qt::Key_Return the one on the main
        // block.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            select(list_->currentIndex().row());
            return true;
        }
    }
    return AppScreen::eventFilter(watched, event);
}

QCoro::Task<void> AnagraListScreen::select(int row) {
    if (row < 0 || row >= model_->rowCount()) co_return;
    // A copy, not a reference: the model may be refilled while the store is awaited.
    const Anagra customer = model_->customerAt(row);
    const bool filtered = !model_->filter().isEmpty();
    co_await store(customer, filtered);
}

// The wording follows the filter in force when the row was chosen, not when the store answers.
QCoro::Task<void> AnagraListScreen::store(Anagra customer, bool filtered) {
    QPointer<AnagraListScreen> self(this);
    bool stored = false;
    try {
        // An exception counts as not stored: it is logged, and neither the dialog nor the signal
        // follows.
        stored = co_await anagraModel::saveAnagraPrefs(customer);
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self || !stored) co_return;
    const QString text = (filtered ? QStringLiteral("cliente impostato\n") : QStringLiteral("Cliente impostato\n")) +
                         customer.ragSoc.toUpper();
    // The signal waits until the dialog has been closed. The screen can go away in that time as
    // well, hence the second check.
    co_await CustomAlertDialog::show(this, text, false);
    if (!self) co_return;
    emit selectionConfirmed(customer);
}
