// The goods lent to the customer (the installed base).
#pragma once

#include "app_export.h"
#include "Models/loanToUseModel.h"
#include "Screens/3_Clients/Documents/documentTable.h"

class APP_EXPORT LoanListScreen : public CustomerTableScreen {
    Q_OBJECT
public:
    explicit LoanListScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<std::function<int()>> fetch(std::int64_t conto) override;
};
