// The customer area's side menu, carried by the customer home and the catalogue lists.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/userModel.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppScreen;
class QLabel;
class VersionGate;

class APP_EXPORT ClientNavDrawer : public NavDrawer {
    Q_OBJECT
public:
    // Becomes screen's drawer. gate: the screen's own version check, so a screen asks the server
    // only once; without one the drawer keeps its own.
    ClientNavDrawer(AppScreen *screen, const AppContext &context, VersionGate *gate = nullptr);

    VersionGate *gate() const { return gate_; }
    // The profile stored on the device, read when the drawer was created.
    const User &storedUser() const { return user_; }
    bool userRead() const { return userRead_; }
    // What the cart entry shows, as plain text: "Carrello" or "Carrello +2".
    QString cartEntryText() const { return cartText_; }
    // Reads the cart again; opening the drawer does it.
    void refreshCartEntry();

signals:
    void userArrived();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *addScreenEntry(const QString &text, const QString &icon, bool versionGated,
                                std::function<void()> open);
    // Opens screen on top of the drawer's screen with the plain transition.
    void openScreen(QWidget *screen);
    void openDocumentation();
    QCoro::Task<void> readUser();
    void goHome();

    VersionGate *gate_;
    User user_;
    bool userRead_ = false;
    QLabel *cartLabel_ = nullptr;
    QString cartText_;
};
