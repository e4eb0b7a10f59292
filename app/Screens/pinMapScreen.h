// A map of places to go to, as the round and the service calls show theirs: framed on every pin
// and the start once it has its size, the device's own position, and a pin's dialog with its
// address and "Navigatore", which starts the route from where the device is. Places without
// coordinates are left off, and a line above the map says how many.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Platform/mapView.h"
#include "Platform/routeHandOff.h"

#include <QCoro/QCoroTask>

class QLabel;

class APP_EXPORT PinMapScreen : public AppScreen {
    Q_OBJECT
public:
    MapView *map() const { return map_; }
    // "2 consegne senza coordinate non sono sulla mappa"; hidden when every place is on it.
    QLabel *unplacedNotice() const { return unplaced_; }
    // The points the view is framed on: every pin, then the start.
    QList<GeoPosition> framedPoints() const;

signals:
    // A pin was pressed; index is its place's in the list handed to setPins.
    void pinOpened(int index);

protected:
    PinMapScreen(const QString &title, const GeoPosition &start, double zoom, QWidget *parent);
    // One pin per place with coordinates; one and many name the places in the notice
    // ("consegna", "consegne").
    void setPins(const QList<MapPin> &pins, const QString &one, const QString &many);
    // The pin's dialog: title, then each line (object name, text) centred, then "Navigatore", which leaves it open
    // (the address may be wanted again once on the way).
    QCoro::Task<void> openPinDialog(QString name, QString title, QList<QPair<QString, QString>> lines, int index);
    // The route from here to destination; a second press while one starts is ignored.
    QCoro::Task<void> routeTo(Waypoint destination, NavigationOptions options);
    virtual QCoro::Task<void> navigateTo(int index) = 0;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> readOwnPosition();

    GeoPosition start_;
    MapView *map_;
    QLabel *unplaced_;
    // For each pin on the map, its place's index in the list handed to setPins.
    QList<int> placeOfPin_;
    bool framed_ = false;
    bool navigating_ = false;
};
