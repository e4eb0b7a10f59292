// A signature drawn with the mouse, a pen or a finger: black ink on an opaque white ground, the
// line thinner the faster the stroke moves (1 to 4 units). The warehouse and the service areas
// both take their customers' signatures on it.
#pragma once

#include "app_export.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>

class APP_EXPORT SignaturePad : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePad(QWidget *parent = nullptr);

    static constexpr qreal kMinWidth = 1;
    static constexpr qreal kMaxWidth = 4;

    // No stroke since the last clearing.
    bool isEmpty() const { return strokes_ == 0; }
    void clear();
    // The pad as it shows, one pixel per layout unit, white where nothing was drawn.
    QImage toImage() const;
    QByteArray toPng() const;

    QSize sizeHint() const override { return {600, 260}; }

signals:
    // The pen was lifted at the end of a stroke.
    void strokeCompleted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    bool event(QEvent *event) override;

private:
    void begin(const QPointF &at);
    void extend(const QPointF &to);
    void end();

    QImage ink_;  // what has been drawn, at the widget's size in layout units
    QPointF last_;
    qreal lastWidth_ = kMaxWidth;
    qint64 lastPointAt_ = 0;  // on appClock()
    bool drawing_ = false;
    int strokes_ = 0;
};
