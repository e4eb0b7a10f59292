// The side menu of the driver's and the technician's screens: "Home" at the top (the
// administrator home for an administrator who came in through the area), the area's own
// entries, then "Logout" and "Info APP". It reads the profile as it opens.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/userModel.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppScreen;
class Outbox;
class QToolButton;

// A small red count on a title bar's menu button while field work waits on this computer.
APP_EXPORT void attachOutboxBadge(QToolButton *menu, Outbox *box);

class APP_EXPORT AreaNavDrawer : public NavDrawer {
    Q_OBJECT
public:
    using HomeFactory = std::function<QWidget *(const AppContext &)>;

    // Becomes screen's drawer. The area adds its entries, then calls finishEntries().
    AreaNavDrawer(AppScreen *screen, const AppContext &context, HomeFactory areaHome);
    // The profile read at opening; the empty user until it arrives.
    const User &user() const { return user_; }

signals:
    void userLoaded();

protected:
    // blanks empty entries, then "Logout", "Info APP" and the logo.
    void finishEntries(int blanks);

private:
    QCoro::Task<void> loadUser();
    HomeFactory areaHome_;
    User user_;
};
