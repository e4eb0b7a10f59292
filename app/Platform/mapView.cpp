/*
 * Draws a tile map in a Qt widget that can be dragged and zoomed, and does the web-mercator
 * arithmetic behind it. Positions pass through one pixel space, the square of the whole world at
 * the current zoom: project turns degrees into it, unproject turns it back, and the screen is that
 * square shifted so the centre falls in the middle of the widget. Mouse, wheel, keys and buttons
 * change the view through setZoom and setCenter, which store it, ask for a repaint and emit
 * viewChanged. Painting works out the visible tiles from centre and zoom and lays own position,
 * pins and attribution over them.
 */
#include "Platform/mapView.h"

#include "Platform/imageCache.h"
#include "config.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Mercator sends the poles to infinity. Cut at this latitude the world becomes a square, so one
// side length serves both axes.
constexpr double kMercatorLimit = 85.05112878;
constexpr double kPi = 3.14159265358979323846;
constexpr int kPinWidth = 28;
constexpr int kPinHeight = 40;
constexpr int kButtonSide = 44;

// Fractions of a level are allowed: 256 pixels at zoom 0, about 362 at 0.5, 1024 at 2.
double worldSide(double zoom) { return mapMath::kTileSide * std::pow(2.0, zoom); }

QToolButton *mapButton(const QString &text, const QString &tip, const QString &name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(kButtonSide, kButtonSide);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #BDBDBD; border-radius: 8px;"
                                    " font-size: 22px; color: #424242; }"
                                    "QToolButton:hover, QToolButton:focus { background: #F0F0F0; }"
                                    "QToolButton:disabled { color: #C8C8C8; }"));
    return b;
}

}  // namespace

namespace mapMath {

bool hasCoordinates(double latitude, double longitude) { return latitude != 0 && longitude != 0; }

GeoPosition normalised(double latitude, double longitude) {
    const double lat = std::clamp(latitude, -90.0, 90.0);
    // fmod keeps the sign of its first operand, hence the correction below: -190 gives -10, then
    // 350, and ends as 170. Exactly 180 comes out as -180.
    double rest = std::fmod(longitude + 180.0, 360.0);
    if (rest < 0) rest += 360.0;
    return {lat, rest - 180.0};
}

QPointF project(const GeoPosition &p, double zoom) {
    const double side = worldSide(zoom);
    // At 90 degrees the tangent and the cosine below would run out of range.
    const double lat = std::clamp(p.latitude, -kMercatorLimit, kMercatorLimit) * kPi / 180.0;
    const double x = (p.longitude + 180.0) / 360.0 * side;
    // Y grows southwards: the northern limit gives 0, the equator, where the logarithm is 0, gives
    // half the side.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kPi) / 2.0 * side;
    return {x, y};
}

// The half difference of the exponentials is the hyperbolic sine, which undoes the logarithm in
// project. An x outside the square gives a longitude beyond 180 degrees, which setCenter brings
// back into range.
GeoPosition unproject(const QPointF &world, double zoom) {
    const double side = worldSide(zoom);
    const double lon = world.x() / side * 360.0 - 180.0;
    const double n = kPi - 2.0 * kPi * world.y() / side;
    const double lat = 180.0 / kPi * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
    return {lat, lon};
}

std::pair<GeoPosition, double> framing(const QList<GeoPosition> &points, QSize view, int margin) {
    if (points.isEmpty()) return {GeoPosition{}, kMinZoom};
    // Measured at zoom 0, where the world is one tile.
    // By hand: QRectF::united drops rectangles of no size, and a point is one.
    QPointF low = project(points.first(), 0), high = low;
    for (const GeoPosition &p : points) {
        const QPointF at = project(p, 0);
        low = QPointF(std::min(low.x(), at.x()), std::min(low.y(), at.y()));
        high = QPointF(std::max(high.x(), at.x()), std::max(high.y(), at.y()));
    }
    const QRectF box(low, high);
    // A view smaller than its margins would hand log2 a zero or negative number: 100 wide with
    // margins of 60 leaves -48, taken as 1.
    const double roomX = std::max(1, view.width() - 2 * margin - kPinWidth);
    // A pin stands above its point: the top needs the pin's height as well.
    const double roomY = std::max(1, view.height() - 2 * margin - kPinHeight);
    double zoom = kMaxZoom;
    // Each level doubles the distances, so the logarithm of the ratio is the zoom that just fits:
    // a box 64 wide in a room of 512 gives 3. A side of no length sets no bound and would divide
    // by zero.
    if (box.width() > 0) zoom = std::min(zoom, std::log2(roomX / box.width()));
    if (box.height() > 0) zoom = std::min(zoom, std::log2(roomY / box.height()));
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // A single place, or several at the same spot, would otherwise be shown at the highest zoom.
    if (box.width() == 0 && box.height() == 0) zoom = std::min(zoom, 16.0);
    // The middle of the box, moved up by half a pin so the pins, not only their tips, are centred.
    QPointF middle = box.center() * std::pow(2.0, zoom);
    // A smaller y is further north, so the points themselves appear 20 pixels lower on the screen.
    middle.ry() -= kPinHeight / 2.0;
    return {unproject(middle, zoom), zoom};
}

}  // namespace mapMath

MapView::MapView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mapView"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change over a pin.
    setMouseTracking(true);
    setMinimumSize(200, 200);
    setAccessibleName(QStringLiteral("Mappa"));
    zoomIn_ = mapButton(QStringLiteral("+"), QStringLiteral("Ingrandisci"), QStringLiteral("zoomIn"), this);
    zoomOut_ = mapButton(QStringLiteral("−"), QStringLiteral("Riduci"), QStringLiteral("zoomOut"), this);
    centreOnMe_ = mapButton(QStringLiteral("◎"), QStringLiteral("La mia posizione"), QStringLiteral("ownPosition"), this);
    centreOnMe_->setEnabled(false);
    connect(zoomIn_, &QToolButton::clicked, this, [this] { setZoom(zoom_ + 1); });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { setZoom(zoom_ - 1); });
    connect(centreOnMe_, &QToolButton::clicked, this, [this] {
        if (own_) setCenter(*own_);
    });
    // A tile that arrives is drawn at the next paint.
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, [this](const QUrl &, bool ok) {
        // The loader is shared, so this also fires for pictures that are not tiles. The paint
        // looks its tiles up afresh, so the address is not needed here.
        if (ok) update();
    });
}

QColor MapView::ground() { return QColor(0xE6, 0xE2, 0xDA); }

// Emits viewChanged even when the centre stays the same, as setZoom does for the zoom, so a slot
// that calls either one back directly would recurse.
void MapView::setCenter(const GeoPosition &centre) {
    centre_ = mapMath::normalised(centre.latitude, centre.longitude);
    update();
    emit viewChanged();
}

// The centre stays put. A button goes grey at its end of the range, so 19.5 is kept as 19 and
// disables zooming in.
void MapView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, mapMath::kMinZoom, mapMath::kMaxZoom);
    zoomIn_->setEnabled(zoom_ < mapMath::kMaxZoom);
    zoomOut_->setEnabled(zoom_ > mapMath::kMinZoom);
    update();
    emit viewChanged();
}

// The order is kept: pinAt and pinClicked give indexes into this list, and later pins are painted
// over earlier ones.
void MapView::setPins(const QList<MapPin> &pins) {
    pins_.clear();
    for (MapPin pin : pins) {
        const GeoPosition at = mapMath::normalised(pin.latitude, pin.longitude);
        pin.latitude = at.latitude;
        pin.longitude = at.longitude;
        pins_.append(pin);
    }
    update();
}

// An empty value removes the dot and disables the button that centres on it.
void MapView::setOwnPosition(std::optional<GeoPosition> position) {
    own_ = position;
    centreOnMe_->setEnabled(own_.has_value());
    update();
}

// Uses the size the widget has now; a later resize does not frame the points again. viewChanged is
// emitted twice, the first time with the new zoom and the old centre.
void MapView::frame(const QList<GeoPosition> &points, int margin) {
    const auto [centre, zoom] = mapMath::framing(points, size(), margin);
    setZoom(zoom);
    setCenter(centre);
}

// World pixels and screen pixels have the same size, so a shift is enough: in a widget of 800 x
// 600 the centre lands at 400, 300.
QPointF MapView::screenPoint(const GeoPosition &p) const {
    const QPointF world = mapMath::project(p, zoom_);
    const QPointF middle = mapMath::project(centre_, zoom_);
    return world - middle + QPointF(width() / 2.0, height() / 2.0);
}

// The tip is the middle of the lower edge: a tip at 100, 100 gives a box from 86, 60 to 114, 100.
QRectF MapView::pinRect(const QPointF &tip) const {
    return {tip.x() - kPinWidth / 2.0, tip.y() - kPinHeight, double(kPinWidth), double(kPinHeight)};
}

int MapView::pinAt(const QPoint &pos) const {
    // Backwards, because the last pin is painted on top. The whole box counts, including the
    // corners outside the drawn shape.
    for (int i = int(pins_.size()) - 1; i >= 0; --i) {
        const MapPin &pin = pins_[i];
        if (pinRect(screenPoint({pin.latitude, pin.longitude})).contains(pos)) return i;
    }
    return -1;
}

// The address also serves as the key of the tile in the widget's cache.
QUrl MapView::tileUrl(int z, int x, int y) const {
    QString text = config().mapTileUrlTemplate;
    text.replace(QStringLiteral("{z}"), QString::number(z));
    text.replace(QStringLiteral("{x}"), QString::number(x));
    text.replace(QStringLiteral("{y}"), QString::number(y));
    return QUrl(text);
}

void MapView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ground());

    // Tiles of the whole zoom level below, scaled up to the fraction.
    const int tz = std::clamp(int(std::floor(zoom_)), 0, int(mapMath::kMaxZoom));
    // At zoom 14.5 the tiles are those of level 14, drawn about 1.41 times as large, 362 pixels a
    // side.
    const double scale = std::pow(2.0, zoom_ - tz);
    const double tileOnScreen = mapMath::kTileSide * scale;
    const QPointF middle = mapMath::project(centre_, zoom_);
    const QPointF topLeft = middle - QPointF(width() / 2.0, height() / 2.0);
    const int count = 1 << tz;
    // Floor, not a plain cast, which rounds towards zero: a left edge at -100 must give column -1,
    // or a strip would stay empty.
    const int firstX = int(std::floor(topLeft.x() / tileOnScreen));
    const int firstY = int(std::floor(topLeft.y() / tileOnScreen));
    const int lastX = int(std::floor((topLeft.x() + width()) / tileOnScreen));
    const int lastY = int(std::floor((topLeft.y() + height()) / tileOnScreen));
    tilesDrawn_ = 0;
    tilesMissing_ = 0;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rows stop at the top and bottom of the world, while columns run on and repeat it sideways.
    for (int ty = std::max(0, firstY); ty <= std::min(count - 1, lastY); ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            // The remainder of a negative number is negative in C++: with 4 columns, -1 gives -1,
            // then 3, the last column.
            const int wrapped = ((tx % count) + count) % count;
            const QUrl url = tileUrl(tz, wrapped, ty);
            const QRectF target(tx * tileOnScreen - topLeft.x(), ty * tileOnScreen - topLeft.y(), tileOnScreen,
                                tileOnScreen);
            QPixmap *tile = tiles_.object(url);
            if (!tile) {
                QPixmap picture;
                // A tile that is not ready counts as missing in this paint; the loader's finished
                // signal brings the next one.
                if (ImageLoader::instance().request(url, &picture) == ImageLoader::State::Ready) {
                    ImageLoader::instance().forget(url);
                    tile = new QPixmap(picture);
                    // Four bytes a pixel: a tile of 256 x 256 costs 256 KiB. The minimum of 1
                    // keeps a tiny picture from being free.
                    const qsizetype kib = std::max<qsizetype>(1, qsizetype(tile->width()) * tile->height() * 4 / 1024);
                    tiles_.insert(url, tile, kib);
                    // The cache owns the tile after insert and may delete it at once when it costs
                    // more than the cache holds, so the pointer is fetched again rather than
                    // reused.
                    tile = tiles_.object(url);
                }
            }
            if (tile) {
                // The whole picture is fitted into the target, so tiles with more pixels than 256
                // a side also land in the right place.
                p.drawPixmap(target, *tile, QRectF(tile->rect()));
                ++tilesDrawn_;
            } else {
                ++tilesMissing_;
            }
        }
    }

    p.setRenderHint(QPainter::Antialiasing);
    if (own_) {
        const QPointF at = screenPoint(*own_);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0x1E, 0x88, 0xE5));
        p.drawEllipse(at, 9, 9);
    }
    for (const MapPin &pin : pins_) {
        const QPointF tip = screenPoint({pin.latitude, pin.longitude});
        const QRectF box = pinRect(tip);
        if (!box.intersects(rect())) continue;
        QPainterPath shape;
        const double r = kPinWidth / 2.0;
        shape.moveTo(tip);
        // One outline in three parts: up the left side from the tip, clockwise over the round
        // head, and down the right side back to the tip.
        shape.cubicTo(tip.x() - r * 0.3, tip.y() - r * 1.1, box.left(), box.top() + r * 1.6, box.left(), box.top() + r);
        shape.arcTo(QRectF(box.left(), box.top(), kPinWidth, kPinWidth), 180, -180);
        shape.cubicTo(box.right(), box.top() + r * 1.6, tip.x() + r * 0.3, tip.y() - r * 1.1, tip.x(), tip.y());
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        // The hue is in degrees and must lie within 0 to 360, since Qt takes a fraction: 120
        // becomes a third, green.
        p.setBrush(QColor::fromHsvF(pin.hue / 360.0, 0.85, 0.9));
        p.drawPath(shape);
        p.setBrush(QColor(0, 0, 0, 70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(tip.x(), box.top() + r), r * 0.35, r * 0.35);
    }

    // The tile server's attribution, as its terms ask.
    const QString attribution = config().mapAttribution;
    if (!attribution.isEmpty()) {
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        const QRect text = QFontMetrics(f).boundingRect(attribution).adjusted(-6, -3, 6, 3);
        // Only the size of the measured text is used; the box is moved into the lower right
        // corner.
        const QRect place(width() - text.width(), height() - text.height(), text.width(), text.height());
        p.fillRect(place, QColor(255, 255, 255, 200));
        p.setPen(QColor(0x42, 0x42, 0x42));
        p.drawText(place, Qt::AlignCenter, attribution);
    }
}

void MapView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

// A column at the right edge, with tops at 12, 62 and 124; the wider gap sets the position button
// apart from the zoom pair.
void MapView::placeButtons() {
    const int x = width() - kButtonSide - 12;
    zoomIn_->move(x, 12);
    zoomOut_->move(x, 12 + kButtonSide + 6);
    centreOnMe_->move(x, 12 + 2 * (kButtonSide + 6) + 12);
}

void MapView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position().toPoint();
    // Each move is measured from this centre and the press point, not from the move before, so
    // rounding does not add up during a drag.
    pressCentreWorld_ = mapMath::project(centre_, zoom_);
    dragging_ = false;
}

void MapView::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(pinAt(event->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::OpenHandCursor);
        return;
    }
    const QPoint delta = event->position().toPoint() - pressAt_;
    // A hand that trembles still clicks: 2 right and 1 down make 3, no drag. Once a drag has
    // begun, coming back near the start does not end it.
    if (!dragging_ && delta.manhattanLength() < 4) return;
    dragging_ = true;
    // Subtracted so the map follows the pointer: pulling 50 to the right moves the centre 50
    // pixels west.
    setCenter(mapMath::unproject(pressCentreWorld_ - QPointF(delta), zoom_));
}

void MapView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    // A drag that ends over a pin is not a click on it.
    if (!dragging_) {
        const int pin = pinAt(event->position().toPoint());
        if (pin >= 0) emit pinClicked(pin);
    }
    dragging_ = false;
}

void MapView::zoomAround(double zoom, const QPointF &anchor) {
    // Clamped before the arithmetic, because setZoom clamps too and the centre must be worked out
    // for the zoom that is really set.
    const double next = std::clamp(zoom, mapMath::kMinZoom, mapMath::kMaxZoom);
    // The place under the pointer stays under it.
    const QPointF offset = anchor - QPointF(width() / 2.0, height() / 2.0);
    const GeoPosition under = mapMath::unproject(mapMath::project(centre_, zoom_) + offset, zoom_);
    const QPointF underNext = mapMath::project(under, next);
    setZoom(next);
    // With the centre at x 1000 and the pointer 100 to its right, the place is at 1100. One level
    // up it is at 2200, so the centre becomes 2100.
    setCenter(mapMath::unproject(underNext - offset, next));
}

void MapView::wheelEvent(QWheelEvent *event) {
    // A wheel notch is 120 units and changes the zoom by half a level; finer devices send less and
    // zoom in smaller steps.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomAround(zoom_ + steps * 0.5, event->position());
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event) {
    const QPointF middle = mapMath::project(centre_, zoom_);
    // In pixels, so a key press moves the picture equally far on the screen at every zoom.
    constexpr double kStep = 80;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoom(zoom_ + 1); break;
    case Qt::Key_Minus: setZoom(zoom_ - 1); break;
    case Qt::Key_Left: setCenter(mapMath::unproject(middle - QPointF(kStep, 0), zoom_)); break;
    case Qt::Key_Right: setCenter(mapMath::unproject(middle + QPointF(kStep, 0), zoom_)); break;
    case Qt::Key_Up: setCenter(mapMath::unproject(middle - QPointF(0, kStep), zoom_)); break;
    case Qt::Key_Down: setCenter(mapMath::unproject(middle + QPointF(0, kStep), zoom_)); break;
    // Returns before the accept below, so a key the map does not use can go on to the parent
    // widget.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}
