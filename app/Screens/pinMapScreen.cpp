/*
 * Shows places as pins on a map and leads from a pin to its dialog and then to the route. Places
 * without coordinates are left off, so the map's pin numbers differ from the caller's list;
 * placeOfPin_ translates them back, and pinOpened() reports the caller's index. The index given to
 * openPinDialog() reaches the derived screen's navigateTo(), for which routeTo() is the guarded
 * way to start a route. The view is framed at the first show only.
 */
#include "Screens/pinMapScreen.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/wrappedLabel.h"
#include "Models/errors.h"
#include "Platform/routeFromHere.h"
#include "constants.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PinMapScreen::PinMapScreen(const QString &title, const GeoPosition &start, double zoom, QWidget *parent)
    : AppScreen(parent), start_(start) {
    setTitle(title);
    unplaced_ = new QLabel(this);
    unplaced_->setObjectName(QStringLiteral("unplaced"));
    unplaced_->setWordWrap(true);
    unplaced_->setAlignment(Qt::AlignCenter);
    unplaced_->setStyleSheet(QStringLiteral("QLabel { background: #FFF4D6; %1 padding: 8px 16px; }")
                                 .arg(TextStyle{blackText, 16, 600}.css()));
    unplaced_->hide();
    body()->addWidget(unplaced_);
    map_ = new MapView(this);
    map_->setCenter(start_);
    map_->setZoom(zoom);
    body()->addWidget(map_, 1);
    // The range check drops a pin number with no entry in placeOfPin_, which is empty until
    // setPins() runs.
    connect(map_, &MapView::pinClicked, this, [this](int pin) {
        if (pin >= 0 && pin < placeOfPin_.size()) emit pinOpened(placeOfPin_[pin]);
    });
    readOwnPosition();
}

void PinMapScreen::setPins(const QList<MapPin> &pins, const QString &one, const QString &many) {
    // A place whose coordinates could not be read would stand at 0, 0 and pull the framing
    // across half a continent: it stays in the list as it is, and off the map.
    QList<MapPin> placed;
    // Filled in step with placed: if the second of three places has no coordinates, this becomes
    // {0, 2}, and a click on map pin 1 reports place 2.
    placeOfPin_.clear();
    for (int i = 0; i < pins.size(); ++i) {
        if (!mapMath::hasCoordinates(pins[i].latitude, pins[i].longitude)) continue;
        placed.append(pins[i]);
        placeOfPin_.append(i);
    }
    map_->setPins(placed);
    // Three places with two on the map give 1 and the singular text. With 0 the plural text is
    // still written, but the label is hidden.
    const qsizetype off = pins.size() - placed.size();
    unplaced_->setText(off == 1 ? QStringLiteral("1 %1 senza coordinate non è sulla mappa").arg(one)
                                : QStringLiteral("%1 %2 senza coordinate non sono sulla mappa").arg(off).arg(many));
    unplaced_->setAccessibleName(unplaced_->text());
    unplaced_->setVisible(off > 0);
}

QList<GeoPosition> PinMapScreen::framedPoints() const {
    QList<GeoPosition> points;
    // Taken from the map, not from the caller's list, so a place left off cannot widen the view.
    // With the start added the result has at least one point.
    for (const MapPin &pin : map_->pins()) points.append({pin.latitude, pin.longitude});
    points.append(start_);
    return points;
}

void PinMapScreen::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    // Later shows keep the zoom and centre the user left.
    if (framed_) return;
    framed_ = true;
    // Framed once the map has its size on screen.
    QTimer::singleShot(0, this, [this] { map_->frame(framedPoints(), 60); });
}

QCoro::Task<void> PinMapScreen::readOwnPosition() {
    QPointer<PinMapScreen> self(this);
    std::optional<GeoPosition> here;
    try {
        here = co_await readPositionOnce();
    } catch (const std::exception &e) {
        logError(e);
    }
    // After a failed read here is still empty, and the map is told so. The screen may have closed
    // during the wait.
    if (self) map_->setOwnPosition(here);
}

// The arguments are copies because the coroutine stays suspended while the dialog is open, longer
// than a caller's temporaries may live.
QCoro::Task<void> PinMapScreen::openPinDialog(QString name, QString title, QList<QPair<QString, QString>> lines,
                                              int index) {
    auto *dialog = new Overlay(this, true);
    dialog->setObjectName(name);
    auto *heading = new WrappedLabel(title, TextStyle{blackText, 19, 700}, 480, dialog->card());
    heading->setObjectName(QStringLiteral("title"));
    heading->setAlignment(Qt::AlignCenter);
    dialog->cardLayout()->addWidget(heading);
    for (const auto &[lineName, line] : lines) {
        auto *text = new WrappedLabel(line, TextStyle{blackText, 17, 500}, 480, dialog->card());
        text->setObjectName(lineName);
        text->setAlignment(Qt::AlignCenter);
        dialog->cardLayout()->addWidget(text);
    }
    dialog->cardLayout()->addSpacing(20);
    auto *navigate = redButton(QStringLiteral("Navigatore"), dialog->card());
    navigate->setObjectName(QStringLiteral("navigatore"));
    navigate->setIcon(symbolIcon(QStringLiteral("navigation"), Qt::white));
    navigate->setFixedSize(230, 55);
    navigate->setFocus();
    dialog->actionsLayout()->addWidget(navigate, 0, Qt::AlignHCenter);
    connect(navigate, &QPushButton::clicked, this, [this, index] { navigateTo(index); });
    co_await dialog->exec();
}

QCoro::Task<void> PinMapScreen::routeTo(Waypoint destination, NavigationOptions options) {
    // The flag is raised before the first wait, so a second press finds it set and returns without
    // starting another route.
    if (navigating_) co_return;
    QPointer<PinMapScreen> self(this);
    navigating_ = true;
    co_await startRouteFromHere(this, destination, options);
    if (self) navigating_ = false;
}
