#include "Screens/homeScreens.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/userModel.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The common frame of a home: drawer with the area's "Home" entry, title, logo at the bottom.
template <typename Home>
NavDrawer *frameHome(AppScreen *screen, const QString &title, const AppContext &context) {
    auto *drawer = new NavDrawer(screen, context);
    QPushButton *home = drawer->addEntry(QStringLiteral("Home"), symbolIcon(QStringLiteral("home")));
    QObject::connect(home, &QPushButton::clicked, screen, [screen, context] {
        if (Navigator *nav = Navigator::of(screen)) nav->pushAndRemoveAll(new Home(context), createRouteBTT());
    });
    screen->setDrawer(drawer);
    screen->setTitle(title);
    screen->body()->addStretch();
    screen->body()->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 150, screen), 0,
                              Qt::AlignHCenter);
    screen->body()->addSpacing(20);
    return drawer;
}

}  // namespace

ServiceHomeScreen::ServiceHomeScreen(const AppContext &context, QWidget *parent) : AppScreen(parent) {
    setObjectName(QStringLiteral("ServiceHomeScreen"));
    NavDrawer *drawer = frameHome<ServiceHomeScreen>(this, QStringLiteral("Assistenza clienti"), context);
    for (int i = 0; i < 7; ++i) drawer->addBlank();
    drawer->addSignOutAndInfo();
    drawer->finish();
}

QWidget *homeScreenFor(const User &user, const AppContext &context) {
    if (user.is_superuser) return new AdminHomeScreen(context);
    if (user.is_warehouse) return new WarehouseHomeScreen(context);
    if (user.is_service_user) return new ServiceHomeScreen(context);
    return new ClientHomeScreenWindows(context);
}
