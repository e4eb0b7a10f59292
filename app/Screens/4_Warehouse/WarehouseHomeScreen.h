// The driver's first screen: the round of deliveries, the parcel scan and the assignment of
// documents to carriers.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/userModel.h"

#include <QCoro/QCoroTask>

class QPushButton;
class WarehouseNavDrawer;

class APP_EXPORT WarehouseHomeScreen : public AppScreen {
    Q_OBJECT
public:
    explicit WarehouseHomeScreen(const AppContext &context, QWidget *parent = nullptr);

    // The drawer is created by the constructor, so this is set for the whole life of the screen.
    WarehouseNavDrawer *warehouseDrawer() const { return drawer_; }
    // "deliveriesTile", "scanTile", "assignTile".
    QPushButton *deliveriesTile() const { return deliveries_; }
    QPushButton *scanTile() const { return scan_; }
    QPushButton *assignTile() const { return assign_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *makeTile(const QString &text, const QString &icon, const QString &name);
    // Reads all three tile pointers, so it must not run before they are made.
    void fitTiles();
    // Leaves user_ at its default when the read fails; the error is only logged.
    QCoro::Task<void> readUser();

    // Passed on to the drawer, the parcel scan and the delivery list.
    AppContext context_;
    WarehouseNavDrawer *drawer_;
    QPushButton *deliveries_;
    QPushButton *scan_;
    QPushButton *assign_;
    User user_;
};
