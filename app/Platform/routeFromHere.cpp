#include "Platform/routeFromHere.h"

#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Platform/platform.h"

#include <QPointer>

namespace {
constexpr int kRouteNoticeMs = 2000;
}  // namespace

QCoro::Task<bool> startRouteFromHere(QWidget *context, Waypoint destination, NavigationOptions options) {
    QPointer<QWidget> screen(context);
    std::optional<GeoPosition> here;
    try {
        // Read when pressed: the driver moves between opening a stop and leaving for it.
        here = co_await readPositionOnce();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!screen) co_return false;
    if (!here) {
        CustomSnackBar::show(screen, QStringLiteral("Posizione non disponibile: navigazione non avviata."), kRouteNoticeMs);
        co_return false;
    }
    // Exactly two way points each time: a new route replaces the previous one.
    const QList<Waypoint> waypoints{Waypoint{QStringLiteral("La tua posizione"), here->latitude, here->longitude},
                                    destination};
    const bool started = routeHandOff::start(waypoints, options);
    if (!started) CustomSnackBar::show(screen, QStringLiteral("Impossibile avviare la navigazione."), kRouteNoticeMs);
    co_return started;
}
