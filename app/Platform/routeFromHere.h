// Starting a route from where the device is to a destination, as every "naviga" and
// "Navigatore" button does: the position read when pressed (with its permission steps), the
// route handed off, and a short notice when either cannot be done.
#pragma once

#include "app_export.h"
#include "Platform/routeHandOff.h"

#include <QCoro/QCoroTask>

class QWidget;

// Notices appear over context's window; true when the route was handed off.
APP_EXPORT QCoro::Task<bool> startRouteFromHere(QWidget *context, Waypoint destination, NavigationOptions options);
