#include "Screens/2_Admin/AdminNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "Screens/2_Admin/AccountScreen.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/homeScreens.h"

#include <QPushButton>

AdminNavDrawer::AdminNavDrawer(AppScreen *screen) : NavDrawer(screen) {
    screen->setDrawer(this);
    auto replaceAllWith = [this](auto make) {
        return [this, make] {
            if (Navigator *nav = Navigator::of(parentWidget())) nav->pushAndRemoveAll(make(), createRouteBTT());
        };
    };
    addScreenEntry(QStringLiteral("Home"), QStringLiteral("home"), replaceAllWith([] { return new AdminHomeScreen; }));
    // The drawer lets the administrator in without the version check the home tile makes.
    addScreenEntry(QStringLiteral("Clienti"), QStringLiteral("sell"),
                   replaceAllWith([] { return new ClientHomeScreenWindows; }));
    addScreenEntry(QStringLiteral("Logistica"), QStringLiteral("truck"),
                   replaceAllWith([] { return new WarehouseHomeScreen; }));
    addScreenEntry(QStringLiteral("Service"), QStringLiteral("service"),
                   replaceAllWith([] { return new ServiceHomeScreen; }));
    addScreenEntry(QStringLiteral("Account"), QStringLiteral("account"), [this] {
        if (Navigator *nav = Navigator::of(parentWidget())) nav->open(new AccountScreen);
    });
    addBlank();
    addSignOutAndInfo();
    finish();
}

QPushButton *AdminNavDrawer::addScreenEntry(const QString &text, const QString &icon, std::function<void()> open) {
    QPushButton *b = addEntry(text, symbolIcon(icon));
    connect(b, &QPushButton::clicked, this, std::move(open));
    return b;
}
