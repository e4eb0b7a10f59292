/*
 * Turns the first and last way points of a list into one web address and gives it to the system's
 * URL opener. start() checks the count, lets routeAddress() fill the configured template and stops
 * at the first step that fails, logging which one it was. optionsFor() stands apart and only fills
 * the extras; start() accepts the options without reading them.
 */
#include "Platform/routeHandOff.h"

#include "Platform/platform.h"
#include "config.h"

#include <QDebug>

namespace routeHandOff {

NavigationOptions optionsFor(const QString &customerNumber, const QString &salesNumber) {
    NavigationOptions options;
    if (!customerNumber.isEmpty()) options.extras.insert(QStringLiteral("cellNumberCustomer"), customerNumber);
    if (!salesNumber.isEmpty()) options.extras.insert(QStringLiteral("cellNumberSales"), salesNumber);
    return options;
}

QUrl routeAddress(const QString &addressTemplate, const Waypoint &from, const Waypoint &to) {
    // Only numbers go into the address, so nothing read from the server can change what it says.
    auto degrees = [](double value) { return QString::number(value, 'f', 6); };
    // Six decimals in fixed notation: a latitude of 45.5 is written as "45.500000", without an
    // exponent even for tiny values.
    QString text = addressTemplate;
    text.replace(QStringLiteral("{fromLat}"), degrees(from.latitude));
    text.replace(QStringLiteral("{fromLon}"), degrees(from.longitude));
    text.replace(QStringLiteral("{toLat}"), degrees(to.latitude));
    text.replace(QStringLiteral("{toLon}"), degrees(to.longitude));
    const QUrl url(text, QUrl::StrictMode);
    // A template without a scheme can still parse as a valid relative URL, so the scheme is tested
    // too. The empty QUrl returned here is itself invalid, which is what start() looks for.
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    return url;
}

bool start(const QList<Waypoint> &waypoints, const NavigationOptions &) {
    if (waypoints.size() < 2) {
        qWarning().noquote() << QStringLiteral("Route without a start or a destination");
        return false;
    }
    const QUrl url = routeAddress(config().routeUrlTemplate, waypoints.first(), waypoints.last());
    if (!url.isValid()) {
        qWarning().noquote() << QStringLiteral("Invalid route address template: ") + config().routeUrlTemplate;
        return false;
    }
    UrlOpener &opener = urlOpener();
    if (!opener.canLaunch(url) || !opener.launch(url)) {
        qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
        return false;
    }
    return true;
}

}  // namespace routeHandOff
