// The technician's first screen: the open calls, the closed calls and the code scanner.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"

class QPushButton;
class ServiceNavDrawer;

class APP_EXPORT ServiceHomeScreen : public AppScreen {
    Q_OBJECT
public:
    explicit ServiceHomeScreen(const AppContext &context, QWidget *parent = nullptr);

    ServiceNavDrawer *serviceDrawer() const { return drawer_; }
    // "openTile", "closedTile", "scanTile".
    QPushButton *openTile() const { return open_; }
    QPushButton *closedTile() const { return closed_; }
    QPushButton *scanTile() const { return scan_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitTiles();

    AppContext context_;
    ServiceNavDrawer *drawer_;
    QPushButton *open_;
    QPushButton *closed_;
    QPushButton *scan_;
};
