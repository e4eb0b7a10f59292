// The administrator's first screen: the ways into the customer, warehouse and service areas and
// into the administrator's own account.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"

class AdminNavDrawer;
class QGridLayout;
class QPushButton;
class VersionGate;

class APP_EXPORT AdminHomeScreen : public AppScreen {
    Q_OBJECT
public:
    explicit AdminHomeScreen(const AppContext &context, QWidget *parent = nullptr);

    VersionGate *gate() const { return gate_; }
    AdminNavDrawer *adminDrawer() const { return drawer_; }
    // Tiles by object name: "customersTile", "accountTile", "warehouseTile", "serviceTile".
    QPushButton *customersTile() const { return customers_; }
    QPushButton *accountTile() const { return account_; }
    QPushButton *warehouseTile() const { return warehouse_; }
    QPushButton *serviceTile() const { return service_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *makeTile(const QString &text, const QString &icon, const QString &name);
    void fitTiles();

    AppContext context_;
    VersionGate *gate_;
    AdminNavDrawer *drawer_;
    QPushButton *customers_;
    QPushButton *account_;
    QPushButton *warehouse_;
    QPushButton *service_;
    QGridLayout *grid_;
    int columns_ = 4;
};
