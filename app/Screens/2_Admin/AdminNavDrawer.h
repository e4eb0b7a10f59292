// The administrator's side menu, carried by the administrator home.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/navDrawer.h"

#include <functional>

class AppScreen;

class APP_EXPORT AdminNavDrawer : public NavDrawer {
    Q_OBJECT
public:
    // Becomes screen's drawer.
    AdminNavDrawer(AppScreen *screen, const AppContext &context);

private:
    // open is empty for a screen that is not available yet: the entry then stays disabled.
    QPushButton *addScreenEntry(const QString &text, const QString &icon, std::function<void()> open);
};
