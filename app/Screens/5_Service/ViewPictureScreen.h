// The pictures attached to a call on the server, one under the other, each loaded through the
// image cache (the logo in place of one that cannot be loaded).
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"

class NetworkImage;

class APP_EXPORT ViewPictureScreen : public AppScreen {
    Q_OBJECT
public:
    explicit ViewPictureScreen(ServiceCsPtr call, QWidget *parent = nullptr);
    QList<NetworkImage *> pictures() const { return pictures_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ServiceCsPtr call_;
    QList<NetworkImage *> pictures_;
};
