// The customer's past orders as a table; one order's lines on request, and copying an order into
// the cart to order the same goods again.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/Documents/documentTable.h"

class APP_EXPORT OrderListScreen : public CustomerTableScreen {
    Q_OBJECT
public:
    explicit OrderListScreen(const AppContext &context, QWidget *parent = nullptr);

    // The order shown on a row; nullptr outside the table.
    OrderPtr orderAt(int row) const;
    // The dialog with the lines of one order; resumes when it has closed.
    QCoro::Task<void> showDetail(int row);

    // How long a press is held on a row before it opens that row.
    static constexpr int kLongPressMs = 500;

protected:
    QCoro::Task<std::function<int()>> fetch(std::int64_t conto) override;
    void rowChosen(int row) override;

private:
    AppContext context_;
    QList<OrderPtr> orders_;
};
