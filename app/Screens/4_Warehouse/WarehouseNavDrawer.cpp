/*
 * Gives the shared area drawer a function that builds a new warehouse home, then finishes the menu
 * entries.
 */
#include "Screens/4_Warehouse/WarehouseNavDrawer.h"

#include "Screens/4_Warehouse/WarehouseHomeScreen.h"

WarehouseNavDrawer::WarehouseNavDrawer(AppScreen *screen, const AppContext &context)
    : AreaNavDrawer(screen, context, [](const AppContext &c) { return new WarehouseHomeScreen(c); }) {
    setObjectName(QStringLiteral("WarehouseNavDrawer"));
    finishEntries(6);
}
