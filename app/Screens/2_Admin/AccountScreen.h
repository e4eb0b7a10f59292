// The account screen of the administrator's drawer: the only one that can delete the account.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/Overlay.h"
#include "Screens/3_Clients/Account/accountForm.h"

#include <QPointer>

class APP_EXPORT AccountScreen : public AccountForm {
    Q_OBJECT
public:
    explicit AccountScreen(QWidget *parent = nullptr);
    QPushButton *deleteButton() const { return delete_; }

    // The confirmation dialog and, when confirmed, the deletion and sign-out.
    QCoro::Task<void> askDelete();

signals:
    // The account has been deleted; signedOut is the answer of the sign-out that followed.
    void deletionAnswered(bool signedOut);

private:
    QCoro::Task<void> confirmDelete(QPointer<Overlay> dialog);

    QPushButton *delete_;
    bool deleting_ = false;
};
