// The customer's invoices; open balances stand out in red.
#pragma once

#include "app_export.h"
#include "Models/invoiceModel.h"
#include "Screens/3_Clients/Documents/documentTable.h"

class APP_EXPORT InvoiceListScreen : public CustomerTableScreen {
    Q_OBJECT
public:
    explicit InvoiceListScreen(QWidget *parent = nullptr);

    // A row of the table for one invoice: red when something is still to be paid.
    static TableRow rowFor(const Invoice &invoice);

protected:
    QCoro::Task<std::function<int()>> fetch(std::int64_t conto) override;
};
