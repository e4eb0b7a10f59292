// The order summary: the lines of an order with their totals, quantities changed in a dialog,
// lines removed, then on to the delivery destination.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/orderModel.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStyledItemDelegate>

class QLabel;
class QListView;
class QPushButton;

class APP_EXPORT BillModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { CategoryRole = Qt::UserRole + 1, LineTotalRole, QuantityRole };
    explicit BillModel(OrderPtr order, QObject *parent = nullptr);
    // The lines are read again from the order (they change outside the model).
    void reload();
    ProductPtr productAt(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    OrderPtr order_;
    ProductList lines_;
};

// One summary row: category over name, line total, quantity, edit and delete buttons.
class APP_EXPORT BillRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 70;
    // Column shares, shared with the header row so the two line up.
    static constexpr int kShares[4] = {45, 20, 15, 20};
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QRect editRect(const QRect &row) const;
    QRect deleteRect(const QRect &row) const;

signals:
    void editClicked(const QModelIndex &index);
    void deleteClicked(const QModelIndex &index);
};

class APP_EXPORT ProcessBillWindows : public AppScreen {
    Q_OBJECT
public:
    // order: the one shown, the cart itself or a past order just copied into it; quantity changes
    // always go to the cart.
    ProcessBillWindows(const AppContext &context, OrderPtr order, QWidget *parent = nullptr);

    const OrderPtr &order() const { return order_; }
    BillModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *lineCountLabel() const { return lineCount_; }
    QLabel *totalLabel() const { return total_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *destinationButton() const { return next_; }

    void redraw();
    // The quantity dialog of one line; resumes when it has closed.
    QCoro::Task<void> editLine(int row);
    void deleteLine(int row);
    QCoro::Task<void> askCancel();
    QCoro::Task<void> goToDestination();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppContext context_;
    OrderPtr order_;
    BillModel *model_;
    QListView *list_;
    QLabel *lineCount_;
    QLabel *total_;
    QPushButton *cancel_;
    QPushButton *next_;
    class QBoxLayout *footRow_;
    void fitFooter();
};
