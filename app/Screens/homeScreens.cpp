#include "Screens/homeScreens.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/userModel.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *homeScreenFor(const User &user, const AppContext &context) {
    // Whoever enters an area is the account whose field work is shown and sent from now on.
    context.outbox->setAccount(outboxAccountOf(user));
    if (user.is_superuser) return new AdminHomeScreen(context);
    if (user.is_warehouse) return new WarehouseHomeScreen(context);
    if (user.is_service_user) return new ServiceHomeScreen(context);
    return new ClientHomeScreenWindows(context);
}
