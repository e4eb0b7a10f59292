/*
 * Turns a customer's orders into table rows and opens a dialog with the lines of one order, from
 * which the whole order can be copied into the cart. fetch() gets the orders and returns a
 * function that fills orders_ and the table model together, so a row number means the same order
 * in both. A held press, a double click and rowChosen() lead to showDetail(), which takes the
 * order from orders_ by its row. Duplicating asks first when the cart already has lines, then
 * fills the cart of the context and opens the summary. showDetail() waits on dialogs, so it checks
 * a QPointer to the screen before going on.
 */
#include "Screens/3_Clients/Order/OrderListScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/wrappedLabel.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "Platform/clock.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A missing date gives an empty cell, so the row still has a cell for each of the five headings.
QString dateCell(const std::optional<values::DateTime> &dt) { return dt ? values::dayMonthYear(*dt) : QString(); }

// Asks before the cart's lines give way to a past order's; the focus is on keeping them, so a
// reflex Enter loses nothing. True to replace them.
QCoro::Task<bool> confirmReplaceCart(QWidget *context, int lines) {
    // Italian changes the noun with the number: 1 gives "1 articolo", 3 gives "3 articoli".
    const QString held = lines == 1 ? QStringLiteral("1 articolo") : QStringLiteral("%1 articoli").arg(lines);
    return askBeforeLosing(
        context, QStringLiteral("ReplaceCartDialog"), QStringLiteral("Sostituire il carrello?"),
        QStringLiteral("Il carrello contiene già %1: saranno sostituiti dalle righe di questo ordine.").arg(held),
        QStringLiteral("Annulla"), QStringLiteral("Sostituisci"));
}

// A press held on a row opens that row, as a long press does on a touch screen.
class LongPress : public QObject {
public:
    // The view is the parent of this object and this object is the parent of the timer, so both go
    // when the view goes and nobody has to keep a pointer to them.
    LongPress(QTableView *view, std::function<void(int)> onRow)
        : QObject(view),
          view_(view),
          onRow_(std::move(onRow)),
          timer_(new ClockTimer(OrderListScreen::kLongPressMs, this)) {
        // row_ is the row under the original press. It goes back to -1 once used, so a timeout
        // with no press pending opens nothing.
        connect(timer_, &ClockTimer::timeout, this, [this] {
            if (row_ >= 0) onRow_(row_);
            row_ = -1;
        });
        // An item view receives its mouse events on the viewport, so a filter on the view itself
        // would not see them.
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton) break;
            // rowAt() expects viewport coordinates, which the event has because the filter sits on
            // the viewport. Below the last row it gives -1 and the timer is not started.
            row_ = view_->rowAt(mouse->position().toPoint().y());
            if (row_ >= 0) timer_->start();
            break;
        }
        // Letting go early cancels the opening: a release after 300 ms stops the timer before its
        // 500 ms are over.
        case QEvent::MouseButtonRelease:
            timer_->stop();
            row_ = -1;
            break;
        case QEvent::MouseButtonDblClick: {
            // A double click opens a row, as in every other list of the application.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The pending press is dropped first, so that the timer cannot open the row a second
            // time after the double click has done so.
            timer_->stop();
            row_ = -1;
            if (mouse->button() != Qt::LeftButton) break;
            const int row = view_->rowAt(mouse->position().toPoint().y());
            if (row >= 0) onRow_(row);
            // The event stops here, so the table does not also run its own double click handling.
            return true;
        }
        default: break;
        }
        // Presses and releases go on to the table, which still selects rows as usual.
        return false;
    }

private:
    QTableView *view_;
    std::function<void(int)> onRow_;
    ClockTimer *timer_;
    // The row of the press being timed, or -1 when there is none.
    int row_ = -1;
};

}  // namespace

OrderListScreen::OrderListScreen(const AppContext &context, QWidget *parent)
    : CustomerTableScreen(QStringLiteral("Elenco Ordini"), QStringLiteral("Non sono presenti ordini"),
                          {QStringLiteral("# Id"), QStringLiteral("data ordine"), QStringLiteral("Data Consegna"),
                           QStringLiteral("Totale ord."), QStringLiteral("Status")},
                          parent),
      context_(context) {
    setObjectName(QStringLiteral("OrderListScreen"));
    table()->setToolTip(QStringLiteral("Tenere premuto o premere Invio per il dettaglio"));
    setKeepShownWhileLoading(true);
    new LongPress(table(), [this](int row) { showDetail(row); });
    // Called from this constructor because, while the base part is still being built, a virtual
    // call would not reach this class's fetch().
    start();
}

OrderPtr OrderListScreen::orderAt(int row) const {
    // Rows outside the list, including the -1 that Qt uses for "no row", give nullptr, and
    // showDetail() then ends without a dialog.
    return row >= 0 && row < orders_.size() ? orders_.at(row) : nullptr;
}

void OrderListScreen::rowChosen(int row) { showDetail(row); }

QCoro::Task<std::function<int()>> OrderListScreen::fetch(std::int64_t conto) {
    QList<OrderPtr> orders = co_await orderModel::fetchOrders(QString::number(conto));
    // Nothing on the screen changes until this function runs. It uses the screen through this, so
    // it may run only while the screen exists, and it moves the orders out, so it is good for one
    // call.
    std::function<int()> apply = [this, orders = std::move(orders)]() mutable {
        QVector<TableRow> rows;
        rows.reserve(orders.size());
        for (const OrderPtr &o : orders) {
            TableRow r;
            r.cells = {{o->id},
                       {dateCell(o->createdOn)},
                       {dateCell(o->deliveryOn)},
                       {values::shortestDecimal(o->total)},
                       {o->status}};
            rows.append(std::move(r));
        }
        // The cells were built from the list above, so it can be moved only now. orders_ and the
        // model change in the same call and their rows keep matching.
        orders_ = std::move(orders);
        model()->setRows(std::move(rows));
        return int(orders_.size());
    };
    co_return apply;
}

QCoro::Task<void> OrderListScreen::showDetail(int row) {
    QPointer<OrderListScreen> self(this);
    // The order itself is kept across the waits below, not its row number: a reload while the
    // dialog is open could put another order on that row.
    const OrderPtr order = orderAt(row);
    if (!order) co_return;
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("OrderDetailDialog"));
    dialog->cardLayout()->addWidget(
        styledLabel(QStringLiteral("Dettaglio ordine"), TextStyle{blackText, 17, 700}, dialog->card()));
    const ProductList lines = order->productList ? *order->productList : ProductList{};
    // An order without lines still gets one blank row, since max(1, 0) is 1.
    auto *table = new QTableWidget(std::max<int>(1, int(lines.size())), 3, dialog->card());
    table->setObjectName(QStringLiteral("lines"));
    table->setAccessibleName(QStringLiteral("Dettaglio ordine"));
    table->setHorizontalHeaderLabels({QStringLiteral("Articolo"), QStringLiteral("Quant."), QStringLiteral("Prezzo")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table is only for reading, so it takes no focus and the keyboard stays with the buttons.
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    for (int r = 0; r < lines.size(); ++r) {
        const Product &p = *lines.at(r);
        table->setItem(r, 0, new QTableWidgetItem(p.name));
        table->setItem(r, 1, new QTableWidgetItem(QString::number(p.quantita)));
        table->setItem(r, 2, new QTableWidgetItem(values::shortestDecimal(p.price)));
    }
    table->setMinimumSize(620, 280);
    table->setMaximumHeight(460);
    dialog->cardLayout()->addWidget(table);
    auto *buttons = new QHBoxLayout;
    auto *duplicate = redButton(QStringLiteral("Duplica ordine"), dialog->card());
    duplicate->setObjectName(QStringLiteral("duplicate"));
    duplicate->setAutoDefault(true);
    auto *close = greyButton(QStringLiteral("Chiudi"), dialog->card());
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(true);
    buttons->addStretch();
    buttons->addWidget(duplicate);
    buttons->addWidget(close);
    dialog->actionsLayout()->addLayout(buttons);
    // The harmless button has the keyboard: a reflex Enter closes the dialog, it does not
    // replace the cart being built.
    close->setFocus();
    // The values start at 1 because an answer without a value converts to 0, which then matches
    // neither button.
    enum Answer { Close = 1, Duplicate = 2 };
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(int(Close)); });
    connect(duplicate, &QPushButton::clicked, dialog, [dialog] { dialog->finish(int(Duplicate)); });
    const QVariant answer = co_await dialog->exec();
    if (!self) co_return;
    if (answer.toInt() == Close) {
        redraw();
    } else if (answer.toInt() == Duplicate) {
        // An empty cart has nothing to lose, so the question is skipped and the order is copied at
        // once.
        if (const int held = context_.cart->lineCount(); held > 0) {
            const bool replace = co_await confirmReplaceCart(this, held);
            // The question was a second wait, so the screen is checked again. A refusal ends here
            // with the cart untouched.
            if (!self || !replace) co_return;
        }
        context_.cart->duplicateOrder(*order);
        redraw();
        // The summary works on the past order itself, whose lines are now also the cart's.
        if (Navigator *nav = Navigator::of(this)) nav->open(new ProcessBillWindows(context_, order), createRouteBTT());
    }
}
