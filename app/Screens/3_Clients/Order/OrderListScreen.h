// The customer's past orders as a table; one order's lines on request, and copying an order into
// the cart to order the same goods again.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/anagraModel.h"
#include "Models/orderModel.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>

class QLabel;
class QStackedWidget;
class QTableView;

class APP_EXPORT OrdersTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setOrders(QList<OrderPtr> orders);
    const QList<OrderPtr> &orders() const { return orders_; }
    OrderPtr orderAt(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<OrderPtr> orders_;
};

class APP_EXPORT OrderListScreen : public AppScreen {
    Q_OBJECT
public:
    explicit OrderListScreen(QWidget *parent = nullptr);

    OrdersTableModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    // "errore" or "Non sono presenti ordini"; empty while the table or the loader shows.
    QString message() const;
    bool loading() const;
    const Anagra &customer() const { return customer_; }

    // Asks for the orders again and shows the answer.
    void redraw();
    // The dialog with the lines of one order; resumes when it has closed.
    QCoro::Task<void> showDetail(int row);

signals:
    // A list request has ended and its outcome is on screen.
    void ordersShown();

private:
    QCoro::Task<void> readCustomer();
    QCoro::Task<void> load();

    Anagra customer_;
    OrdersTableModel *model_;
    QTableView *table_;
    QStackedWidget *pages_;
    QLabel *message_;
    QWidget *loader_;
    int generation_ = 0;
};
