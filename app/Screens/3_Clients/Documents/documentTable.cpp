/*
 * Draws a customer's rows in a table and runs the request that fills it. A subclass constructor
 * ends with start(), which launches load() and then reads the stored customer, whose arrival calls
 * redraw() for another round. load() awaits the subclass's fetch(), runs the function it returns,
 * which hands the rows to the model, and then picks the table or message page. running_ and again_
 * fold requests made meanwhile into one repeat. Clicks come in through triggerAt() and keys
 * through eventFilter(); both end in cellAction() for a cell with an icon. After a wait, the
 * coroutines check that the screen still exists before touching it.
 */
#include "Screens/3_Clients/Documents/documentTable.h"

#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/rowAccess.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Platform/clock.h"
#include "constants.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Action cells hold only an icon, drawn in the middle of the cell like a button; no cell draws the
// dotted focus frame, the selected row's band already shows where the keyboard is.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;
        // The light selection band keeps each cell's own text colour.
        const QVariant foreground = index.data(Qt::ForegroundRole);
        opt.palette.setColor(QPalette::HighlightedText,
                             foreground.isValid() ? foreground.value<QColor>() : opt.palette.color(QPalette::Text));
        const QVariant icon = index.data(Qt::DecorationRole);
        // Without a decoration the base class paints the text; it works from opt, so the focus and
        // colour changes above still count.
        if (!icon.isValid()) return QStyledItemDelegate::paint(painter, opt, index);
        // Fills opt from the index, as the base paint() would have done; the panel and the icon
        // size below depend on it.
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Draws just the cell's background and selection band, so an action cell's text does not
        // appear beside its icon.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const QRect area = QStyle::alignedRect(opt.direction, Qt::AlignCenter, opt.decorationSize, opt.rect);
        icon.value<QIcon>().paint(painter, area, Qt::AlignCenter,
                                  opt.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled);
    }
};

}  // namespace

void setUpDocumentTable(QTableView *table) {
    rowAccess::exposeRowsThatOpen(table);
    // The view does not take ownership of a delegate, so the table is made its parent.
    table->setItemDelegate(new CellDelegate(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setIconSize(QSize(28, 28));
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(48);
    // The shared starting point of fitColumns(), which leaves the header alone once a column has a
    // mode other than Stretch or Interactive.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Selection keeps the cell's own colour (red rows stay red), marked by a light band.
    table->setStyleSheet(QStringLiteral("QTableView { %1 color: %2; border: none; background: white; "
                                        "selection-background-color: #EEEEEE; }"
                                        "QTableView::item { padding: 0 10px; border-bottom: 1px solid #F0F0F0; }"
                                        "QHeaderView::section { %3 padding: 6px 10px; border: none; "
                                        "border-bottom: 1px solid #E2E2E2; background: white; }")
                             .arg(TEXTSTYLE_FORM_FIELD.css(), TEXTSTYLE_FORM_FIELD.color.name(), txtGrey18Bold.css()));
}

// --- model ------------------------------------------------------------------------------------

DocumentTableModel::DocumentTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

// The reset makes the view drop its selection and current cell, and invalidates persistent
// indexes. lastTriggered_ is one of them, so a click just after new rows arrive is not taken for
// the second half of a double click.
void DocumentTableModel::setRows(QVector<TableRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Answers an empty string for a position outside the rows or a row's cells, whereas rowAt() needs
// a valid row.
QString DocumentTableModel::textAt(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_.at(row).cells.size()) return {};
    return rows_.at(row).cells.at(column).text;
}

int DocumentTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int DocumentTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(headers_.size());
}

// Columns are counted from the headers, so a row may hold fewer cells than the table has columns;
// the missing ones answer an empty value.
QVariant DocumentTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const TableRow &row = rows_.at(index.row());
    if (index.column() >= row.cells.size()) return {};
    const TableCell &cell = row.cells.at(index.column());
    const TextStyle &style = row.red ? TEXTSTYLE_FORM_RED_FIELD : TEXTSTYLE_FORM_FIELD;
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    // The invalid value matters: CellDelegate tests validity, and a null icon wrapped in a
    // QVariant would make it skip the text.
    case Qt::DecorationRole: return cell.hasAction() ? QVariant(cell.icon) : QVariant();
    case Qt::ToolTipRole: return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    case Qt::AccessibleTextRole: return cell.hasAction() ? cell.toolTip : cell.text;
    case Qt::ForegroundRole: return style.color;
    case Qt::FontRole: return style.font();
    case Qt::TextAlignmentRole:
        return centred_.contains(index.column()) || cell.hasAction() ? QVariant(Qt::AlignCenter)
                                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant DocumentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
    switch (role) {
    case Qt::DisplayRole: return headers_.at(section);
    case Qt::TextAlignmentRole:
        return centred_.contains(section) ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

// --- screen -----------------------------------------------------------------------------------

CustomerTableScreen::CustomerTableScreen(const QString &title, QString emptyText, const QStringList &headers,
                                         QWidget *parent)
    : AppScreen(parent), emptyText_(std::move(emptyText)) {
    refresh_ = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh_, &QToolButton::clicked, this, &CustomerTableScreen::redraw);
    setTitle(title, {refresh_});

    model_ = new DocumentTableModel(headers, this);
    pages_ = new QStackedWidget(this);
    table_ = new QTableView(pages_);
    table_->setObjectName(QStringLiteral("table"));
    table_->setAccessibleName(title);
    table_->setModel(model_);
    setUpDocumentTable(table_);
    // Lets eventFilter() see Enter and Space before the table handles them.
    table_->installEventFilter(this);
    connect(table_, &QTableView::clicked, this, &CustomerTableScreen::triggerAt);

    message_ = styledLabel(QString(), TextStyle{greyLogo, 17, 600}, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    loader_ = inlineLoader(QStringLiteral("Caricamento..."), pages_);
    pages_->addWidget(table_);
    pages_->addWidget(message_);
    pages_->addWidget(loader_);
    // The current page doubles as the screen's state: message() and loading() read it rather than
    // a flag.
    pages_->setCurrentWidget(loader_);
    body()->setContentsMargins(24, 12, 24, 8);
    body()->addWidget(pages_, 1);
    setFocusProxy(table_);
}

// Widths set by fitColumns() in a narrow window are fixed numbers that would not follow the window
// by themselves.
void CustomerTableScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitColumns();
}

void CustomerTableScreen::fitColumns() {
    // Equal shares suit the designed width. In a narrower window a column of long texts (an
    // invoice's document type) would be cut while its neighbours' short numbers leave room
    // free: each column then gets what its texts and heading need, and the rest shared out.
    QHeaderView *header = table_->horizontalHeader();
    // Goes on only if every column is in one of the two modes set below. A subclass that picks
    // another, as LoanListScreen does with ResizeToContents, keeps its own layout.
    const int columns = model_->columnCount();
    bool shared = true;
    for (int c = 0; c < columns && shared; ++c) {
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(c);
        shared = mode == QHeaderView::Stretch || mode == QHeaderView::Interactive;
    }
    if (!shared || columns == 0) return;
    if (room() >= 1100) {
        header->setSectionResizeMode(QHeaderView::Stretch);
        return;
    }
    const QMargins m = body()->contentsMargins();
    // The vertical scroll bar's width is set aside even when the bar is hidden, so its appearing
    // does not push the last column out of view. With a room of 900, side margins of 24, a bar of
    // 16 and a frame of 1, 834 is left.
    const int scrollBar = table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table_);
    const int available = room() - m.left() - m.right() - scrollBar - 2 * table_->frameWidth();
    QList<int> wanted;
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        // QTableView makes sizeHintForColumn() protected; through the base class it is public. The
        // heading's hint keeps titles readable when the cells are narrower or there are no rows.
        const int want = std::max(static_cast<QAbstractItemView *>(table_)->sizeHintForColumn(c), header->sectionSizeHint(c));
        wanted << want;
        total += want;
    }
    // Sections in Stretch mode ignore resizeSection(), so the mode has to change before the widths
    // are set.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        // With 600 available and wants of 100, 200 and 150, the spare 150 gives 50 to each: 150,
        // 250 and 200. With 800 available and wants of 300, 600 and 300, the widths shrink in
        // proportion to 200, 400 and 200. The last column takes what remains, which absorbs the
        // rounding of the divisions.
        const int width = c + 1 == columns ? available - used
                          : total <= available ? wanted[c] + (available - total) / columns
                                               : wanted[c] * available / std::max(1, total);
        header->resizeSection(c, std::max(40, width));
        // Counts the width really given, including the minimum of 40, so the last column makes up
        // for earlier ones that were raised to it.
        used += std::max(40, width);
    }
}

// Kept out of the base constructor because load() calls the pure virtual fetch(). The first
// request uses customer_ as constructed; if the stored customer arrives while it runs, its answer
// is dropped and fetch() is called again with the new account.
void CustomerTableScreen::start() {
    redraw();
    readCustomer();
}

// aboveTable_ is the next layout position: the first widget goes to 0, the second to 1, so they
// stack in call order above the pages.
void CustomerTableScreen::addAboveTable(QWidget *w) { body()->insertWidget(aboveTable_++, w); }

QString CustomerTableScreen::message() const {
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

bool CustomerTableScreen::loading() const { return pages_->currentWidget() == loader_; }

// Does nothing by default, so a list without action cells, such as InvoiceListScreen, need not
// override it.
void CustomerTableScreen::cellAction(int, int) {}

void CustomerTableScreen::rowChosen(int) {}

void CustomerTableScreen::triggerAt(const QModelIndex &index) {
    if (!index.isValid() || index.row() >= model_->rowCount()) return;
    // The view reports both clicks of a double click; the second one is not a new request.
    const bool sameCell = lastTriggered_ == QPersistentModelIndex(index);
    // With an interval of 400 ms, a click at 1000 runs, one on the same cell at 1250 is dropped
    // and one at 1500 runs. A dropped click does not move lastTriggerAt_, so repeated clicking
    // cannot hold the action off for good.
    const qint64 now = appClock().now();
    if (sameCell && lastTriggerAt_ && now - *lastTriggerAt_ < QApplication::doubleClickInterval()) return;
    lastTriggered_ = index;
    lastTriggerAt_ = now;
    const TableRow &row = model_->rowAt(index.row());
    if (index.column() < row.cells.size() && row.cells.at(index.column()).hasAction())
        cellAction(index.row(), index.column());
}

bool CustomerTableScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        // A key held down would repeat the action many times over.
        if (keyEvent->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // Without a current cell the key falls through to the base class. With one it is
            // consumed, whether or not the row has an action.
            const QModelIndex current = table_->currentIndex();
            if (current.isValid()) {
                // With row selection the current cell may be a plain one: use the row's first
                // action then, so a keyboard user reaches it without a mouse.
                const TableRow &row = model_->rowAt(current.row());
                // The current cell's own action comes first. With icons in columns 2 and 3, Enter
                // on column 0 runs column 2, while Enter on column 3 runs column 3. A column of -1
                // means the row has no action.
                int column = current.column();
                if (column >= row.cells.size() || !row.cells.at(column).hasAction()) {
                    column = -1;
                    for (int c = 0; c < row.cells.size() && column < 0; ++c)
                        if (row.cells.at(c).hasAction()) column = c;
                }
                if (column >= 0)
                    cellAction(current.row(), column);
                else
                    rowChosen(current.row());
                return true;
            }
        }
    }
    return AppScreen::eventFilter(watched, event);
}

// Three calls during one request set again_ three times but cause a single further fetch, made by
// the loop in load().
void CustomerTableScreen::redraw() {
    if (running_) {
        again_ = true;
        return;
    }
    load();
}

// Without a stored customer the first request stands and customerRead() is not emitted. Otherwise
// the signal follows the call to redraw() without waiting for the new rows.
QCoro::Task<void> CustomerTableScreen::readCustomer() {
    QPointer<CustomerTableScreen> self(this);
    const std::optional<Anagra> customer = co_await anagraModel::readStoredAnagra();
    if (!self || !customer) co_return;
    customer_ = *customer;
    redraw();
    emit customerRead();
}

QCoro::Task<void> CustomerTableScreen::load() {
    QPointer<CustomerTableScreen> self(this);
    running_ = true;
    // Even a screen that keeps its content shows the loader while it has neither rows nor a
    // message, that is, before its first outcome.
    if (!keepShownWhileLoading_ || (model_->rowCount() == 0 && message_->text().isEmpty()))
        pages_->setCurrentWidget(loader_);
    for (;;) {
        // Cleared before the fetch so that a redraw() arriving during the wait is noticed. The
        // account is read anew in each round, so a repeat uses the latest customer.
        again_ = false;
        std::function<int()> apply;
        bool failed = false;
        try {
            apply = co_await fetch(customer_.conto);
        } catch (const std::exception &e) {
            logError(e);
            failed = true;
        }
        if (!self) co_return;
        // A newer request is due (another customer, a refresh): this answer is already stale.
        if (again_) continue;
        // After a failure apply is empty and calling it would throw, hence the test first. A
        // result of 0 selects the empty text.
        const int shown = failed ? 0 : apply();
        if (failed || shown == 0) {
            // apply() did not run, so the previous rows are still in the model and have to be
            // removed here.
            if (failed) model_->setRows({});
            message_->setText(failed ? QStringLiteral("errore") : emptyText_);
            pages_->setCurrentWidget(message_);
        } else {
            message_->clear();
            pages_->setCurrentWidget(table_);
        }
        break;
    }
    // Reset before the signal, so that a slot calling redraw() starts a new request instead of
    // setting again_ with no loop left to read it.
    running_ = false;
    // The widths depend on the texts, so they are worked out again once the new rows are in.
    fitColumns();
    emit tableShown();
}
