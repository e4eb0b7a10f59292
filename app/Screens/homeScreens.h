// The first screen of each area. Each area fills its home and drawer with its own entries; the
// shell gives every home its title bar, its drawer with "Logout" and "Info APP", and its logo.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"

class APP_EXPORT ServiceHomeScreen : public AppScreen {
    Q_OBJECT
public:
    explicit ServiceHomeScreen(const AppContext &context, QWidget *parent = nullptr);
};

struct User;
// The home screen of a user's role: superuser, then warehouse, then service, else customer.
APP_EXPORT QWidget *homeScreenFor(const User &user, const AppContext &context);
