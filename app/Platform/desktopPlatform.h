// The desktop implementations of the platform facilities that need the graphical side of Qt:
// the system browser / dialer hand-off and the position source. Registered with the core's
// registry when the UI library loads.
#pragma once

#include "app_export.h"
#include "Platform/platform.h"

// The desktop has no per-application location permission: what Qt Positioning can deliver is
// what the application may use. The service is on when a position source with a positioning
// method exists or a fixed position is configured; every permission is then granted, otherwise
// denied.
class APP_EXPORT DesktopLocationServices : public LocationServices {
public:
    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<PermissionStatus> status(Permission p) override;
    QCoro::Task<PermissionStatus> request(Permission p) override;
    // The position source's reading; where there is none (or it fails) the configured fixed
    // position, if any.
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override;
};

class APP_EXPORT DesktopUrlOpener : public UrlOpener {
public:
    bool canLaunch(const QUrl &url) override;
    bool launch(const QUrl &url) override;
};
