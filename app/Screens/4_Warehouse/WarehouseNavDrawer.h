// The driver's side menu: "Home", "Logout" and "Info APP".
#pragma once

#include "app_export.h"
#include "Screens/areaNavDrawer.h"

class APP_EXPORT WarehouseNavDrawer : public AreaNavDrawer {
    Q_OBJECT
public:
    // Becomes screen's drawer.
    WarehouseNavDrawer(AppScreen *screen, const AppContext &context);
};
