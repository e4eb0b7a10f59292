/*
 * Shows an order as a list of lines with a footer of totals, and lets the user change quantities,
 * remove lines, abandon the order or go on to the destination step. BillModel keeps a copied list
 * of the order's product pointers, BillRowDelegate paints each row with its two buttons and turns
 * clicks on them into signals, and LineKeys offers the same two actions from the keyboard. Both
 * routes end in editLine or deleteLine, which change the product itself, hand it to the cart and
 * then call redraw. Nothing here updates by itself: redraw has to run after a change, since it
 * reloads the model, refreshes the totals and refits the footer.
 */
#include "Screens/3_Clients/Order/ProcessBillWindows.h"

#include "GlobalWidgets/clampedLabel.h"
#include "GlobalWidgets/rowAccess.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/values.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Order/DestinationOrder.h"
#include "constants.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// --- model ------------------------------------------------------------------------------------

BillModel::BillModel(OrderPtr order, QObject *parent) : QAbstractListModel(parent), order_(std::move(order)) {
    reload();
}

// Only the list is copied; its entries are the same product objects the order holds, so a quantity
// changed through productAt also shows in the order. A null order or a null product list gives an
// empty model. The reset makes attached views forget their current row, which is why redraw
// restores it.
void BillModel::reload() {
    beginResetModel();
    lines_ = order_ && order_->productList ? *order_->productList : ProductList{};
    endResetModel();
}

// Rows out of range give null, including the -1 of an invalid index, so data, deleteLine and
// editLine need just one null check.
ProductPtr BillModel::productAt(int row) const { return row >= 0 && row < lines_.size() ? lines_.at(row) : nullptr; }

// The list is flat: a row has no children, so a valid parent must report 0.
int BillModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

QVariant BillModel::data(const QModelIndex &index, int role) const {
    const ProductPtr p = productAt(index.row());
    if (!p) return {};
    switch (role) {
    // The record keeps the whole name for the order; a screen gets what it can show.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return values::shownText(p->name);
    case CategoryRole: return p->category.name.isEmpty() ? QStringLiteral("-----") : p->category.name;
    // The line total is worked out on each request from the current quantity, so it can't lag
    // behind it: 3 pieces at 2.50 give 7.50 before formatting.
    case LineTotalRole: return values::euroCurrency(double(p->quantita) * p->price);
    case QuantityRole: return QVariant::fromValue<qlonglong>(p->quantita);
    default: return {};
    }
}

// --- row painter ------------------------------------------------------------------------------

namespace {

// Gives the cell of column 0 to 3 inside a row, with 16 pixels kept free at either end. A row 1032
// wide starting at 0 leaves 1000 to share, so the columns start at 16, 466, 666 and 816 and are
// 450, 200, 150 and 200 wide. Integer division can drop a fraction of a pixel per column.
QRect column(const QRect &row, int which) {
    int left = row.left() + 16;
    const int width = row.width() - 32;
    for (int i = 0; i < which; ++i) left += width * BillRowDelegate::kShares[i] / 100;
    return QRect(left, row.top(), width * BillRowDelegate::kShares[which] / 100, row.height());
}

// Any symbol other than "edit" draws the bin. The pen is left changed, so the caller has to save
// and restore the painter.
void paintButton(QPainter *p, const QRect &r, const QColor &fill, const QString &symbol) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 8, 8);
    p->fillPath(path, fill);
    p->setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An inset of 11 on each side leaves a 16 pixel square for the symbol in a 38 pixel button.
    const QRectF in = QRectF(r).adjusted(11, 11, -11, -11);
    if (symbol == QLatin1String("edit")) {
        // A pencil: a slanted shaft with its tip at the bottom left.
        p->drawLine(in.bottomLeft(), in.topRight());
        p->drawLine(in.bottomLeft(), in.bottomLeft() + QPointF(5, 0));
        p->drawLine(in.bottomLeft(), in.bottomLeft() - QPointF(0, 5));
    } else {
        // A bin: lid and body.
        p->drawLine(QPointF(in.left(), in.top() + 2), QPointF(in.right(), in.top() + 2));
        p->drawRect(QRectF(in.left() + 2, in.top() + 5, in.width() - 4, in.height() - 5));
    }
}

}  // namespace

QSize BillRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // As wide as what the list shows (see ProductRowDelegate::sizeHint).
    return {0, kRowHeight};
}

// The base class handles the new size first, then the footer is fitted to it.
void ProcessBillWindows::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitFooter();
}

// Runs on each resize and at the end of each redraw, because both the available room and the width
// of the total's text decide the result.
void ProcessBillWindows::fitFooter() {
    // The two buttons keep their designed 200 where the footer has room for them beside the
    // totals; narrower, each is as wide as its words, so the total and "Vai alla destinazione"
    // both show whole.
    const int least = room() >= 1000 ? 200 : 0;
    for (QPushButton *b : {cancel_, next_}) b->setMinimumWidth(least);
    // A total too long to stand beside them (a very large order) puts them on a line of their own.
    const QMargins m = footRow_->contentsMargins();
    // Adds up one line of footer: margins, total, two layout gaps and both buttons. The 16 is the
    // spacing put between the buttons in the constructor, so the two must change together. With
    // margins of 24, gaps of 6, a total of 300 and buttons of 120 and 220, the sum is 716: a room
    // of 716 keeps one line, 715 stacks them.
    const int needed = m.left() + total_->sizeHint().width() + 2 * footRow_->spacing() + cancel_->sizeHint().width() +
                       16 + next_->sizeHint().width() + m.right();
    footRow_->setDirection(needed <= room() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// A 38 pixel square at the left of the actions column, centred in height: in a 70 pixel row it
// starts 16 below the top. Both paint and editorEvent take their rectangles from here, so the
// drawn button and the clickable area stay the same.
QRect BillRowDelegate::editRect(const QRect &row) const {
    const QRect actions = column(row, 3);
    return QRect(actions.left(), row.top() + (row.height() - 38) / 2, 38, 38);
}

// Shifting by 50 leaves a gap of 12 after the 38 pixel edit button.
QRect BillRowDelegate::deleteRect(const QRect &row) const { return editRect(row).translated(50, 0); }

void BillRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected) p->fillRect(r, QColor(0xF2, 0xF1, 0xF1));
    // The divider fills the row's last line of pixels; a smoothed line there would spread past
    // the row's ends and into the next row.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xE6, 0xE6, 0xE6));

    // The 8 pixels taken off the right keep a long description from touching the line total.
    const QRect desc = column(r, 0).adjusted(0, 8, -8, -8);
    p->setFont(txtGrey14.font());
    p->setPen(txtGrey14.color);
    const QFontMetrics small(p->font());
    p->drawText(QRect(desc.left(), desc.top(), desc.width(), small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                small.elidedText(paintablePart(index.data(BillModel::CategoryRole).toString(), desc.width()),
                                 Qt::ElideRight, desc.width()));
    p->setFont(txtBlack17.font());
    p->setPen(txtBlack17.color);
    const QFontMetrics big(p->font());
    p->drawText(QRect(desc.left(), desc.top() + small.height() + 2, desc.width(), big.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                big.elidedText(paintablePart(index.data().toString(), desc.width()), Qt::ElideRight, desc.width()));
    // The total and the quantity are drawn with the font and pen set for the name just above, so a
    // change of either there changes these columns too.
    p->drawText(column(r, 1), Qt::AlignLeft | Qt::AlignVCenter, index.data(BillModel::LineTotalRole).toString());
    p->drawText(column(r, 2), Qt::AlignLeft | Qt::AlignVCenter,
                QString::number(index.data(BillModel::QuantityRole).toLongLong()));
    paintButton(p, editRect(r), greyLogo, QStringLiteral("edit"));
    paintButton(p, deleteRect(r), redLogo, QStringLiteral("delete"));
    p->restore();
}

// The buttons are painted rather than real widgets, so their clicks are recognised here by
// position. Returning true tells the view the event has been used; anything else returns false and
// gets the normal handling.
bool BillRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    if (editRect(option.rect).contains(at)) {
        emit editClicked(index);
        return true;
    }
    if (deleteRect(option.rect).contains(at)) {
        emit deleteClicked(index);
        return true;
    }
    return false;
}

// --- screen -----------------------------------------------------------------------------------

namespace {

// Enter edits the current line and Delete removes it, so the list works without a mouse.
class LineKeys : public QObject {
public:
    // The view is the parent and so destroys this filter along with itself; nobody else needs to
    // keep the pointer.
    LineKeys(QListView *view, std::function<void(int)> edit, std::function<void(int)> remove)
        : QObject(view), view_(view), edit_(std::move(edit)), remove_(std::move(remove)) {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = view_->currentIndex();
        // Without a current line there is nothing to act on, and the key goes on to the list.
        if (!current.isValid()) return false;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            edit_(current.row());
        else if (key == Qt::Key_Delete)
            remove_(current.row());
        else
            return false;
        // Swallows the key so the list does not also react to it. Other keys, such as the arrows,
        // return false above and still move the current line.
        return true;
    }

private:
    QListView *view_;
    std::function<void(int)> edit_;
    std::function<void(int)> remove_;
};

QPushButton *coloredButton(const QString &text, const QColor &color, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    // Lets Enter press the focused button; outside a QDialog a push button does not do that by
    // default.
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    // The 200 width is just the starting value, as fitFooter sets the minimum again whenever it
    // runs.
    b->setMinimumSize(200, 48);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; padding: 6px 22px; %2 }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(color.name(), txtWhite18Bold.css(), blackText.name()));
    return b;
}

}  // namespace

ProcessBillWindows::ProcessBillWindows(const AppContext &context, OrderPtr order, QWidget *parent)
    : AppScreen(parent), context_(context), order_(std::move(order)) {
    setObjectName(QStringLiteral("ProcessBillWindows"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &ProcessBillWindows::redraw);
    setTitle(QStringLiteral("Riepilogo win"), {refresh});

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    // The side margins of 16 and the spacing of 0 mirror the arithmetic in column(); changing one
    // without the other moves the titles off their columns.
    headerRow->setContentsMargins(16, 10, 16, 6);
    headerRow->setSpacing(0);
    const QStringList titles{QStringLiteral("Descrizione"), QStringLiteral("Tot. riga"), QStringLiteral("Quantità"),
                             QStringLiteral("Azioni")};
    for (int i = 0; i < titles.size(); ++i) {
        QLabel *h = styledLabel(titles[i], txtGrey18Bold, header);
        h->setObjectName(QStringLiteral("header"));
        headerRow->addWidget(h, BillRowDelegate::kShares[i]);
    }
    body()->addWidget(header);

    model_ = new BillModel(order_, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("lines"));
    rowAccess::exposeRowsThatOpen(list_);
    list_->setAccessibleName(QStringLiteral("Articoli nel carrello"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Quantities change in the dialog, so no inline editor may open. Mouse events still reach the
    // delegate's editorEvent.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setModel(model_);
    auto *rows = new BillRowDelegate(list_);
    list_->setItemDelegate(rows);
    body()->addWidget(list_, 1);
    // The returned task is dropped on purpose-free terms: a QCoro task starts at once and keeps
    // running without being awaited.
    connect(rows, &BillRowDelegate::editClicked, this, [this](const QModelIndex &i) { editLine(i.row()); });
    connect(rows, &BillRowDelegate::deleteClicked, this, [this](const QModelIndex &i) { deleteLine(i.row()); });
    new LineKeys(
        list_, [this](int row) { editLine(row); }, [this](int row) { deleteLine(row); });

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#footer { background: #F3F3F3; border-top: 1px solid #E2E2E2; }"));
    auto *footRow = new QBoxLayout(QBoxLayout::LeftToRight, footer);
    footRow_ = footRow;
    footRow->setContentsMargins(24, 14, 24, 14);
    auto *totals = new QVBoxLayout;
    lineCount_ = styledLabel(QString(), txtGrey18Bold, footer);
    lineCount_->setObjectName(QStringLiteral("lineCount"));
    total_ = styledLabel(QString(), txtBlack22Bold, footer);
    total_->setObjectName(QStringLiteral("total"));
    totals->addWidget(lineCount_);
    totals->addWidget(total_);
    footRow->addLayout(totals);
    footRow->addStretch();
    cancel_ = coloredButton(QStringLiteral("Annulla"), redLogo, footer);
    cancel_->setObjectName(QStringLiteral("cancelOrder"));
    next_ = coloredButton(QStringLiteral("Vai alla destinazione"), greyLogo, footer);
    next_->setObjectName(QStringLiteral("toDestination"));
    // The buttons have a row of their own, so they stay side by side, pushed to the right, when
    // fitFooter stacks the footer.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addSpacing(16);
    buttons->addWidget(next_);
    footRow->addLayout(buttons);
    body()->addWidget(footer);
    connect(cancel_, &QPushButton::clicked, this, [this] { askCancel(); });
    connect(next_, &QPushButton::clicked, this, [this] { goToDestination(); });
    // Focus given to the screen lands on the list, where LineKeys listens.
    setFocusProxy(list_);
    // Has to come last, since it uses the list, the model, both labels and the footer widgets
    // created above.
    redraw();
}

// The current row is read before the reload, because the reset clears it, and is then clamped to
// what is left. Removing row 4 of five lines leaves rows 0 to 3, so row 3 becomes current; an
// empty list gets no current row.
void ProcessBillWindows::redraw() {
    const QModelIndex current = list_->currentIndex();
    model_->reload();
    if (current.isValid() && model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(std::min(current.row(), model_->rowCount() - 1)));
    // The order must not be null here, although BillModel itself accepts a null one.
    lineCount_->setText(QStringLiteral("Totale articoli: %1").arg(order_->lineCount()));
    total_->setText(QStringLiteral("Totale provvisorio: %1 €").arg(values::twoDecimals(order_->total)));
    // A new total can be wider or narrower than the old one, so the footer is measured again.
    fitFooter();
}

void ProcessBillWindows::deleteLine(int row) {
    const ProductPtr product = model_->productAt(row);
    if (!product) return;
    // Removal is expressed as a quantity of 0. It is set before the call because the cart receives
    // the product itself, with no separate quantity argument.
    product->quantita = 0;
    context_.cart->addProductQuantity(product);
    redraw();
}

// Each press of "-" or "+" goes to the cart at once, so closing the dialog only ends it and undoes
// nothing. The list behind is redrawn after the dialog has closed, not at each press.
QCoro::Task<void> ProcessBillWindows::editLine(int row) {
    // The screen can be destroyed while the coroutine waits for the dialog; this pointer then
    // turns null, and members must not be touched after the wait without checking it.
    QPointer<ProcessBillWindows> self(this);
    const ProductPtr product = model_->productAt(row);
    if (!product) co_return;
    // The button handlers capture this copy and the product by value, so they do not reach through
    // the screen.
    const OrderPtr cart = context_.cart;
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("EditQuantityDialog"));
    QVBoxLayout *card = dialog->cardLayout();
    card->addWidget(styledLabel(QStringLiteral("Modifica quantità"), TextStyle{blackText, 17, 700}, dialog->card()));
    auto *row_ = new QHBoxLayout;
    auto *minus = greyButton(QStringLiteral("-"), dialog->card());
    minus->setObjectName(QStringLiteral("minus"));
    minus->setAutoDefault(true);
    auto *quantity = styledLabel(QString(), txtBlack22Bold, dialog->card());
    quantity->setObjectName(QStringLiteral("quantity"));
    quantity->setAlignment(Qt::AlignCenter);
    quantity->setMinimumWidth(80);
    auto *plus = greyButton(QStringLiteral("+"), dialog->card());
    plus->setObjectName(QStringLiteral("plus"));
    plus->setAutoDefault(true);
    row_->addWidget(minus);
    row_->addWidget(quantity);
    row_->addWidget(plus);
    card->addLayout(row_);
    auto *close = textButton(QStringLiteral("Chiudi"), BTN_TEXT_RED_STYLE, dialog->card());
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(true);
    dialog->actionsLayout()->addWidget(close, 0, Qt::AlignRight);

    auto show = [minus, quantity, product] {
        quantity->setText(QString::number(product->quantita));
        // A line cannot reach 0 here; removing it is the delete button's job.
        minus->setEnabled(product->quantita >= 2);
    };
    show();
    connect(minus, &QPushButton::clicked, dialog, [=] {
        // Repeats the limit that show() applies to the button, so the quantity stays at 1 or more
        // whatever triggers the handler.
        if (product->quantita < 2) return;
        product->quantita -= 1;
        cart->addProductQuantity(product);
        show();
        // Focus would otherwise fall on nothing when "-" has just switched itself off.
        if (!minus->isEnabled()) plus->setFocus();
    });
    connect(plus, &QPushButton::clicked, dialog, [=] {
        product->quantita += 1;
        cart->addProductQuantity(product);
        show();
    });
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    // The result is ignored, because the changes have already been made however the dialog ends.
    co_await dialog->exec();
    if (!self) co_return;
    redraw();
}

QCoro::Task<void> ProcessBillWindows::askCancel() {
    QPointer<ProcessBillWindows> self(this);
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("CancelOrderDialog"));
    dialog->cardLayout()->addWidget(
        styledLabel(QStringLiteral("Attenzione"), TextStyle{blackText, 17, 700}, dialog->card()));
    QLabel *message =
        styledLabel(QStringLiteral("Vuoi annullare l'ordine?"), TextStyle{blackText, 18, 400}, dialog->card());
    message->setObjectName(QStringLiteral("message"));
    dialog->cardLayout()->addWidget(message);
    auto *row = new QHBoxLayout;
    auto *back = textButton(QStringLiteral("Indietro"), BTN_TEXT_RED_STYLE, dialog->card());
    back->setAutoDefault(true);
    auto *confirm = greyButton(QStringLiteral("Conferma"), dialog->card());
    confirm->setAutoDefault(true);
    row->addStretch();
    row->addWidget(back);
    row->addWidget(confirm);
    dialog->actionsLayout()->addLayout(row);
    connect(back, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    const QVariant answer = co_await dialog->exec();
    // Only an explicit confirmation goes on: "Indietro" gives false, and an invalid QVariant also
    // converts to false. The check on self comes first because the code below uses the screen.
    if (!self || !answer.toBool()) co_return;
    // The cart stays as it is: the drawer's "Carrello" leads back to it.
    if (Navigator *nav = Navigator::of(this))
        nav->pushAndRemoveAll(new ClientHomeScreenWindows(context_), createRouteBTT());
}

// An order without lines stops here with a notice. No member is used after that wait, so unlike
// editLine and askCancel this needs no guard pointer.
QCoro::Task<void> ProcessBillWindows::goToDestination() {
    if (order_->lineCount() == 0) {
        const QString message = QStringLiteral("Il carrello è vuoto.");
        co_await CustomAlertDialog::show(this, message, true);
        co_return;
    }
    // Passes on the same order object rather than a copy, so the next screen works with the
    // quantities as changed here.
    if (Navigator *nav = Navigator::of(this)) nav->open(new DestinationOrder(context_, order_), createRouteBTT());
}
