// A map of our own: web-mercator tiles from the tile server of the settings (cached on disk with
// the other pictures), a neutral ground where tiles are missing so pins always show, pins in a
// colour by hue anchored at their tip, the device's own position, zoom buttons, wheel zoom and
// drag. The warehouse and the service maps are both drawn with it.
#pragma once

#include "app_export.h"
#include "Platform/platform.h"

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <optional>

class QToolButton;

struct APP_EXPORT MapPin {
    double latitude = 0;
    double longitude = 0;
    double hue = 0;  // 0 red, 30 orange, 120 green
    QString title;
};

namespace mapMath {

inline constexpr double kTileSide = 256;
inline constexpr double kMinZoom = 1;
inline constexpr double kMaxZoom = 19;

// Latitude clamped to -90..90; longitude brought into -180..180 (180 added, the non-negative
// remainder of the division by 360 taken, 180 taken off).
APP_EXPORT GeoPosition normalised(double latitude, double longitude);
// Whether a place has coordinates to put on a map: a coordinate that could not be read arrives as
// 0, and a latitude or longitude of exactly 0 (the Gulf of Guinea, for a distributor's round) is
// taken as one that could not be read.
APP_EXPORT bool hasCoordinates(double latitude, double longitude);
// Position in pixels of the whole world's square at zoom.
APP_EXPORT QPointF project(const GeoPosition &p, double zoom);
APP_EXPORT GeoPosition unproject(const QPointF &world, double zoom);
// The largest zoom at which every point fits into view with margin pixels on every side, and
// the centre that frames them.
APP_EXPORT std::pair<GeoPosition, double> framing(const QList<GeoPosition> &points, QSize view, int margin);

}  // namespace mapMath

class APP_EXPORT MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);

    void setCenter(const GeoPosition &centre);
    GeoPosition center() const { return centre_; }
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

    void setPins(const QList<MapPin> &pins);
    const QList<MapPin> &pins() const { return pins_; }
    void setOwnPosition(std::optional<GeoPosition> position);
    std::optional<GeoPosition> ownPosition() const { return own_; }

    // Moves and zooms so every point shows with margin pixels around them.
    void frame(const QList<GeoPosition> &points, int margin = 60);
    // Where a place is drawn, in this widget's pixels.
    QPointF screenPoint(const GeoPosition &p) const;
    // The pin whose picture is under pos (the topmost), -1 when none.
    int pinAt(const QPoint &pos) const;

    QToolButton *zoomInButton() const { return zoomIn_; }
    QToolButton *zoomOutButton() const { return zoomOut_; }
    QToolButton *ownPositionButton() const { return centreOnMe_; }
    // Tiles drawn at the last paint, and tiles that were missing.
    int tilesDrawn() const { return tilesDrawn_; }
    int tilesMissing() const { return tilesMissing_; }
    static QColor ground();

signals:
    void pinClicked(int index);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QUrl tileUrl(int z, int x, int y) const;
    QRectF pinRect(const QPointF &tip) const;
    void placeButtons();
    void zoomAround(double zoom, const QPointF &anchor);

    GeoPosition centre_{44.2225, 12.0408};
    double zoom_ = 14;
    QList<MapPin> pins_;
    std::optional<GeoPosition> own_;
    // Bounded by memory (costs in KiB): about 250 tiles of 256 x 256, a few screens' worth.
    QCache<QUrl, QPixmap> tiles_{64 * 1024};
    QToolButton *zoomIn_;
    QToolButton *zoomOut_;
    QToolButton *centreOnMe_;
    QPoint pressAt_;
    QPointF pressCentreWorld_;
    bool dragging_ = false;
    int tilesDrawn_ = 0;
    int tilesMissing_ = 0;
};
