#include "Screens/3_Clients/Order/OrderListScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/pages.h"
#include "Screens/3_Clients/Documents/documentTable.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "OrderApp.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLongPressMs = 500;

QString dateCell(const std::optional<values::DateTime> &dt) { return dt ? values::dayMonthYear(*dt) : QString(); }

// A press held on a row opens that row, as a long press does on a touch screen.
class LongPress : public QObject {
public:
    LongPress(QTableView *view, std::function<void(int)> onRow) : QObject(view), view_(view), onRow_(std::move(onRow)) {
        timer_.setSingleShot(true);
        timer_.setInterval(kLongPressMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (row_ >= 0) onRow_(row_);
            row_ = -1;
        });
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton) break;
            row_ = view_->rowAt(mouse->position().toPoint().y());
            if (row_ >= 0) timer_.start();
            break;
        }
        case QEvent::MouseButtonRelease:
            timer_.stop();
            row_ = -1;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTableView *view_;
    std::function<void(int)> onRow_;
    QTimer timer_;
    int row_ = -1;
};

}  // namespace

// --- model ------------------------------------------------------------------------------------

void OrdersTableModel::setOrders(QList<OrderPtr> orders) {
    beginResetModel();
    orders_ = std::move(orders);
    endResetModel();
}

OrderPtr OrdersTableModel::orderAt(int row) const { return row >= 0 && row < orders_.size() ? orders_.at(row) : nullptr; }

int OrdersTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(orders_.size()); }

int OrdersTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 5; }

QVariant OrdersTableModel::data(const QModelIndex &index, int role) const {
    const OrderPtr o = orderAt(index.row());
    if (!o || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    switch (index.column()) {
    case 0: return o->id;
    case 1: return dateCell(o->createdOn);
    case 2: return dateCell(o->deliveryOn);
    case 3: return values::shortestDecimal(o->total);
    case 4: return o->status;
    default: return {};
    }
}

QVariant OrdersTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titles{QStringLiteral("# Id"), QStringLiteral("data ordine"), QStringLiteral("Data Consegna"),
                                    QStringLiteral("Totale ord."), QStringLiteral("Status")};
    return section >= 0 && section < titles.size() ? titles.at(section) : QVariant();
}

// --- screen -----------------------------------------------------------------------------------

OrderListScreen::OrderListScreen(QWidget *parent) : AppScreen(parent) {
    setObjectName(QStringLiteral("OrderListScreen"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &OrderListScreen::redraw);
    setTitle(QStringLiteral("Elenco Ordini"), {refresh});

    model_ = new OrdersTableModel(this);
    pages_ = new QStackedWidget(this);
    table_ = new QTableView(pages_);
    table_->setObjectName(QStringLiteral("orders"));
    table_->setModel(model_);
    setUpDocumentTable(table_);
    table_->setToolTip(QStringLiteral("Tenere premuto o premere Invio per il dettaglio"));
    message_ = styledLabel(QString(), TEXTSTYLE_FORM_FIELD, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    loader_ = inlineLoader(QStringLiteral("Caricamento..."), pages_);
    pages_->addWidget(table_);
    pages_->addWidget(message_);
    pages_->addWidget(loader_);
    body()->setContentsMargins(24, 12, 24, 8);
    body()->addWidget(pages_, 1);
    connect(table_, &QTableView::activated, this, [this](const QModelIndex &i) { showDetail(i.row()); });
    new LongPress(table_, [this](int row) { showDetail(row); });
    setFocusProxy(table_);

    redraw();
    readCustomer();
}

QString OrderListScreen::message() const { return pages_->currentWidget() == message_ ? message_->text() : QString(); }

bool OrderListScreen::loading() const { return pages_->currentWidget() == loader_; }

void OrderListScreen::redraw() { load(); }

QCoro::Task<void> OrderListScreen::readCustomer() {
    QPointer<OrderListScreen> self(this);
    Anagra customer;
    try {
        customer = co_await anagraModel::fetchAnagraFromPref();
    } catch (const std::exception &e) {
        logError(e);
        co_return;
    }
    if (!self) co_return;
    customer_ = customer;
    redraw();
}

QCoro::Task<void> OrderListScreen::load() {
    QPointer<OrderListScreen> self(this);
    const int generation = ++generation_;
    // What is on screen stays while a refresh runs; only a screen with nothing yet shows the loader.
    if (model_->rowCount() == 0 && message_->text().isEmpty()) pages_->setCurrentWidget(loader_);
    const QString conto = QString::number(customer_.conto);
    QList<OrderPtr> orders;
    bool failed = false;
    try {
        orders = co_await orderModel::fetchOrders(conto);
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    // The newest request wins: the customer's list must not be replaced by the answer for "0".
    if (!self || generation != generation_) co_return;
    if (failed) {
        model_->setOrders({});
        message_->setText(QStringLiteral("errore"));
        pages_->setCurrentWidget(message_);
    } else if (orders.isEmpty()) {
        model_->setOrders({});
        message_->setText(QStringLiteral("Non sono presenti ordini"));
        pages_->setCurrentWidget(message_);
    } else {
        message_->clear();
        model_->setOrders(std::move(orders));
        pages_->setCurrentWidget(table_);
    }
    emit ordersShown();
}

QCoro::Task<void> OrderListScreen::showDetail(int row) {
    QPointer<OrderListScreen> self(this);
    const OrderPtr order = model_->orderAt(row);
    if (!order) co_return;
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(QStringLiteral("OrderDetailDialog"));
    dialog->cardLayout()->addWidget(styledLabel(QStringLiteral("Dettaglio ordine"), TextStyle{blackText, 17, 700}, dialog->card()));
    const ProductList lines = order->productList ? *order->productList : ProductList{};
    auto *table = new QTableWidget(std::max<int>(1, int(lines.size())), 3, dialog->card());
    table->setObjectName(QStringLiteral("lines"));
    table->setHorizontalHeaderLabels({QStringLiteral("Articolo"), QStringLiteral("Quant."), QStringLiteral("Prezzo")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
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
    auto *duplicate = new QPushButton(QStringLiteral("Duplica ordine"), dialog->card());
    duplicate->setObjectName(QStringLiteral("duplicate"));
    duplicate->setAutoDefault(true);
    duplicate->setCursor(Qt::PointingHandCursor);
    duplicate->setMinimumHeight(40);
    duplicate->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; padding: 6px 22px; %2 }"
                                            "QPushButton:focus { border: 2px solid %3; }")
                                 .arg(redLogo.name(), txtWhite18Bold.css(), blackText.name()));
    auto *close = greyButton(QStringLiteral("Chiudi"), dialog->card());
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(true);
    buttons->addStretch();
    buttons->addWidget(duplicate);
    buttons->addWidget(close);
    dialog->cardLayout()->addLayout(buttons);
    enum Answer { Close = 1, Duplicate = 2 };
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(int(Close)); });
    connect(duplicate, &QPushButton::clicked, dialog, [dialog] { dialog->finish(int(Duplicate)); });
    const QVariant answer = co_await dialog->exec();
    if (!self) co_return;
    if (answer.toInt() == Close) {
        redraw();
    } else if (answer.toInt() == Duplicate) {
        sharedCart(this).duplicateOrder(*order);
        redraw();
        // The summary works on the past order itself, whose lines are now also the cart's.
        if (Navigator *nav = Navigator::of(this)) nav->open(new ProcessBillWindows(order), createRouteBTT());
    }
}
