// Turn-by-turn navigation from one place to another. A desktop has no navigation view of its
// own, so the route goes to the system browser as a driving route between the two way points;
// the address comes from a template the installation can set (routeUrlTemplate). Every screen
// that navigates (a stop, a service call, a pin on the map) goes through here.
#pragma once

#include "core_export.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

struct CORE_EXPORT Waypoint {
    QString name;
    double latitude = 0;  // degrees
    double longitude = 0;
    bool silent = false;  // a silent way point is passed without an announcement
};

// What a navigation view is told besides the way points. A view of the platform honours what
// it can; the browser hand-off uses none of it.
struct CORE_EXPORT NavigationOptions {
    QString language = QStringLiteral("it");
    bool driving = true;
    bool traffic = false;
    bool metricUnits = true;
    bool voiceInstructions = true;
    bool simulateRoute = false;
    bool uTurnsAtWaypoints = true;
    bool refreshRoute = false;
    // "cellNumberCustomer" and "cellNumberSales", each only when there is a number.
    QMap<QString, QString> extras;
};

namespace routeHandOff {

// The options every navigation starts with; an empty number is left out.
CORE_EXPORT NavigationOptions optionsFor(const QString &customerNumber, const QString &salesNumber);

// The template with its place holders replaced by the way points' degrees (always with a
// decimal point, whatever the system's language); an invalid address when the template does
// not give one.
CORE_EXPORT QUrl routeAddress(const QString &addressTemplate, const Waypoint &from, const Waypoint &to);

// Hands the route from the first to the last way point to the system's URL opener; false when
// there are fewer than two way points, the address is not valid or the opener refused it (the
// failure is written to the diagnostic log).
CORE_EXPORT bool start(const QList<Waypoint> &waypoints, const NavigationOptions &options);

}  // namespace routeHandOff
