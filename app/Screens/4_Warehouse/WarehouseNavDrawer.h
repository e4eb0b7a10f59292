// The driver's side menu: "Home", "Logout" and "Info APP".
#pragma once

#include "app_export.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/userModel.h"

#include <QCoro/QCoroTask>

class AppScreen;

class APP_EXPORT WarehouseNavDrawer : public NavDrawer {
    Q_OBJECT
public:
    // Becomes screen's drawer.
    WarehouseNavDrawer(AppScreen *screen, const AppContext &context);
    // The profile read at opening; the empty user until it arrives.
    const User &user() const { return user_; }

signals:
    void userLoaded();

private:
    QCoro::Task<void> loadUser();
    User user_;
};
