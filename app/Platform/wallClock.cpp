#include "Platform/wallClock.h"

#include "Platform/platform.h"

WallClock::~WallClock() = default;

QDateTime SystemWallClock::now() const { return QDateTime::currentDateTime(); }

const WallClock &wallClock() {
    if (const WallClock *installed = platform().wallClock.get()) return *installed;
    static const SystemWallClock system;
    return system;
}

QDateTime wallNow() { return wallClock().now(); }

QDate today() { return wallNow().date(); }
