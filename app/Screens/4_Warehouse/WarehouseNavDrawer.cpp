#include "Screens/4_Warehouse/WarehouseNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/errors.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"

#include <QPointer>
#include <QPushButton>

WarehouseNavDrawer::WarehouseNavDrawer(AppScreen *screen, const AppContext &context) : NavDrawer(screen, context) {
    setObjectName(QStringLiteral("WarehouseNavDrawer"));
    screen->setDrawer(this);
    addBlank(80);
    QPushButton *home = addEntry(QStringLiteral("Home"), symbolIcon(QStringLiteral("home")));
    connect(home, &QPushButton::clicked, this, [this] {
        Navigator *nav = Navigator::of(parentWidget());
        if (!nav) return;
        // An administrator who came in through the warehouse goes back to the administrator home.
        QWidget *next = user_.is_superuser ? static_cast<QWidget *>(new AdminHomeScreen(this->context()))
                                           : new WarehouseHomeScreen(this->context());
        nav->pushAndRemoveAll(next, createRouteBTT());
    });
    for (int i = 0; i < 7; ++i) addBlank();
    addSignOutAndInfo();
    finish();
    loadUser();
}

QCoro::Task<void> WarehouseNavDrawer::loadUser() {
    QPointer<WarehouseNavDrawer> self(this);
    User user;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
        co_return;
    }
    if (!self) co_return;
    user_ = user;
    emit userLoaded();
}
