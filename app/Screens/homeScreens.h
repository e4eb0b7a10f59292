// The first screen of each role.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "Screens/5_Service/ServiceHomeScreen.h"

struct User;
// The home screen of a user's role: superuser, then warehouse, then service, else customer.
APP_EXPORT QWidget *homeScreenFor(const User &user, const AppContext &context);
