// The technician's side menu: "Home", "Storico service", "Logout" and "Info APP".
#pragma once

#include "app_export.h"
#include "Screens/areaNavDrawer.h"

class QPushButton;

class APP_EXPORT ServiceNavDrawer : public AreaNavDrawer {
    Q_OBJECT
public:
    // Becomes screen's drawer.
    ServiceNavDrawer(AppScreen *screen, const AppContext &context);
    QPushButton *historyEntry() const { return history_; }

private:
    QPushButton *history_;
};
