/*
 * Fills the administrator's side menu and ties each entry to the screen it opens. Most entries
 * replace the whole stack of screens, so moving between areas leaves nothing to go back to, while
 * the account screen opens on top of the current one. Screens are built at the press, not with the
 * menu.
 */
#include "Screens/2_Admin/AdminNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "Screens/2_Admin/AccountScreen.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/homeScreens.h"

#include <QPushButton>

AdminNavDrawer::AdminNavDrawer(AppScreen *screen, const AppContext &context) : NavDrawer(screen, context) {
    screen->setDrawer(this);
    // Returns the handler for one entry. make is copied into it and called only when a navigator
    // is found, so no screen is created without a place to go.
    auto replaceAllWith = [this](auto make) {
        return [this, make] {
            if (Navigator *nav = Navigator::of(parentWidget())) nav->pushAndRemoveAll(make(), createRouteBTT());
        };
    };
    // The context is captured by value because the parameter is a reference, and the handler lives
    // as long as the entry.
    addScreenEntry(QStringLiteral("Home"), QStringLiteral("home"),
                   replaceAllWith([context] { return new AdminHomeScreen(context); }));
    // The drawer lets the administrator in without the version check the home tile makes.
    addScreenEntry(QStringLiteral("Clienti"), QStringLiteral("sell"),
                   replaceAllWith([context] { return new ClientHomeScreenWindows(context); }));
    addScreenEntry(QStringLiteral("Logistica"), QStringLiteral("truck"),
                   replaceAllWith([context] { return new WarehouseHomeScreen(context); }));
    addScreenEntry(QStringLiteral("Service"), QStringLiteral("service"),
                   replaceAllWith([context] { return new ServiceHomeScreen(context); }));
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
