// The administrator's account screen, and the way to the customer registry for a superuser.
#pragma once

#include "app_export.h"
#include "Screens/3_Clients/Account/accountForm.h"

class APP_EXPORT AdminAccountScreenWindows : public AccountForm {
    Q_OBJECT
public:
    explicit AdminAccountScreenWindows(QWidget *parent = nullptr);
    QPushButton *changeCustomerButton() const { return changeCustomer_; }

    // Opens the registry on top and redraws once it has closed.
    QCoro::Task<void> changeCustomer();

protected:
    void profileDrawn(const User &user) override;

private:
    QPushButton *changeCustomer_;
};
