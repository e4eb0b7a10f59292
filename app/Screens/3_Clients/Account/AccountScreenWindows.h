// The customer's own account: personal fields to correct and the selected customer's record.
#pragma once

#include "app_export.h"
#include "Screens/3_Clients/Account/accountForm.h"

class APP_EXPORT AccountScreenWindows : public AccountForm {
    Q_OBJECT
public:
    explicit AccountScreenWindows(QWidget *parent = nullptr);
};
