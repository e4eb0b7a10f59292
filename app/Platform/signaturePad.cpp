/*
 * Collects mouse, pen and touch input into strokes painted straight onto an in-memory image, which
 * paintEvent() then copies to the screen. Each input handler reduces its events to begin(),
 * extend() and end(), in that order; the last two do nothing unless a stroke is open. The image
 * can be larger than the widget after shrinking but not smaller, and both painting and export rely
 * on that.
 */
#include "Platform/signaturePad.h"

#include "Platform/clock.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>

namespace {

// Layout units per millisecond at which the line reaches its thinnest.
constexpr qreal kFastSpeed = 2.5;

// At least 1 by 1 pixel, since a painter cannot work on a null image. RGB32 has no transparency,
// so the ground stays opaque.
QImage blank(const QSize &size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

SignaturePad::SignaturePad(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signaturePad"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt does not erase the background under this attribute, so paintEvent() has to cover its
    // whole rectangle from ink_.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("Area firma"));
    setMinimumSize(200, 120);
    ink_ = blank(size());
}

void SignaturePad::clear() {
    ink_ = blank(size());
    strokes_ = 0;
    drawing_ = false;
    update();
}

QImage SignaturePad::toImage() const {
    // The ink image always has the widget's size in layout units, whatever the screen's scale.
    return ink_.copy(QRect(QPoint(0, 0), size()));
}

QByteArray SignaturePad::toPng() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    toImage().save(&buffer, "PNG");
    return bytes;
}

void SignaturePad::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.drawImage(event->rect(), ink_, event->rect());
}

void SignaturePad::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Growing keeps what was drawn; the part that falls outside a smaller pad is kept too, so
    // growing back shows it again.
    if (ink_.width() >= width() && ink_.height() >= height()) return;
    // Each dimension takes the larger value: ink of 600 x 260 in a widget of 400 x 300 becomes 600
    // x 300.
    QImage larger = blank(ink_.size().expandedTo(size()));
    QPainter p(&larger);
    p.drawImage(0, 0, ink_);
    // The painter is ended first, so the image is no longer being painted on when ink_ takes it
    // over.
    p.end();
    ink_ = larger;
}

void SignaturePad::begin(const QPointF &at) {
    drawing_ = true;
    last_ = at;
    lastWidth_ = kMaxWidth;
    lastPointAt_ = appClock().now();
    // A tap leaves a dot.
    QPainter p(&ink_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(at, lastWidth_ / 2, lastWidth_ / 2);
    // The dot has a radius of 2, so a square reaching 4 units each way also covers its smoothed
    // edge.
    update(QRectF(at.x() - 4, at.y() - 4, 8, 8).toAlignedRect());
}

void SignaturePad::extend(const QPointF &to) {
    if (!drawing_) return;
    const qint64 now = appClock().now();
    // At least one millisecond, so two events with the same clock reading do not divide by zero.
    const qreal elapsed = std::max<qreal>(1, qreal(now - lastPointAt_));
    lastPointAt_ = now;
    const qreal speed = QLineF(last_, to).length() / elapsed;
    // For 10 units in 8 ms the speed is 1.25, half of kFastSpeed, so the target is 4 - 3 * 0.5 =
    // 2.5. Coming from width 4, the eased width below is 4 * 0.6 + 2.5 * 0.4 = 3.4.
    const qreal target = kMaxWidth - (kMaxWidth - kMinWidth) * std::min<qreal>(1, speed / kFastSpeed);
    // Eased towards the speed's width, so the line does not jump between two points.
    const qreal width = std::clamp(lastWidth_ * 0.6 + target * 0.4, kMinWidth, kMaxWidth);
    QPainter p(&ink_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(last_, to);
    update(QRectF(last_, to).normalized().adjusted(-kMaxWidth, -kMaxWidth, kMaxWidth, kMaxWidth).toAlignedRect());
    last_ = to;
    lastWidth_ = width;
}

// Counts a stroke once, even a single tap; a release without an open stroke neither counts nor
// emits.
void SignaturePad::end() {
    if (!drawing_) return;
    drawing_ = false;
    ++strokes_;
    emit strokeCompleted();
}

void SignaturePad::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    begin(event->position());
    event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event) {
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) extend(event->position());
    event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    extend(event->position());
    end();
    event->accept();
}

void SignaturePad::tabletEvent(QTabletEvent *event) {
    switch (event->type()) {
    case QEvent::TabletPress: begin(event->position()); break;
    case QEvent::TabletMove: extend(event->position()); break;
    case QEvent::TabletRelease:
        extend(event->position());
        end();
        break;
    default: break;
    }
    // Accepted, so the same stroke does not arrive a second time as mouse events.
    event->accept();
}

// Touch events arrive here because QWidget has no separate handler for them. TouchBegin must be
// accepted, or Qt would not deliver the updates that follow. Only the first point of each event is
// drawn.
bool SignaturePad::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->points().isEmpty()) return true;
        const QPointF at = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            begin(at);
        else
            extend(at);
        if (event->type() == QEvent::TouchEnd) end();
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        // A cancelled touch keeps its ink and still counts as a stroke.
        end();
        return true;
    default: return QWidget::event(event);
    }
}
