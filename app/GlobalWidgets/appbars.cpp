/*
 * Builds title bars and the parts that go into them. A bar lays out an optional leading widget,
 * the title and the actions in one row, and paints its own background with rounded lower corners.
 * The free functions make matching titles, buttons and search fields, and draw the icons with a
 * painter at run time. They return widgets without a parent; placing those in a bar's row makes
 * the bar their parent.
 */
#include "GlobalWidgets/appbars.h"

#include "constants.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

MainAppbar::MainAppbar(QWidget *leading, QWidget *title, const QList<QWidget *> &actions, QWidget *parent,
                       const QColor &background)
    : QWidget(parent), background_(background.isValid() ? background : greyLogo), title_(title) {
    setObjectName(QStringLiteral("appbar"));
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 10);
    row->setSpacing(8);
    if (leading) row->addWidget(leading);
    // Title or empty stretch, something always takes the spare width, which keeps the actions
    // against the right edge.
    if (title)
        row->addWidget(title, 1);
    else
        row->addStretch(1);
    for (QWidget *a : actions) row->addWidget(a);
}

void MainAppbar::setBackground(const QColor &colour) {
    background_ = colour.isValid() ? colour : greyLogo;
    update();
}

void MainAppbar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = 10;
    QPainterPath path;
    // The outline runs clockwise from the top left. The upper corners stay square; each lower one
    // is a curve that starts and ends 10 px from the corner and uses the corner itself as control
    // point.
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.closeSubpath();
    p.fillPath(path, background_);
}

MainColoredAppbar::MainColoredAppbar(const QString &title, const QList<QWidget *> &actions, const QColor &background,
                                     QWidget *parent)
    : MainAppbar(nullptr, appbarTitle(title), actions, parent, background) {}

QLabel *appbarTitle(const QString &text) {
    auto *l = styledLabel(text, txtWhite20Bold);
    l->setObjectName(QStringLiteral("appbarTitle"));
    return l;
}

QLineEdit *appbarSearchField(const QString &hint) {
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("search"));
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setClearButtonEnabled(true);
    field->setFixedHeight(40);
    field->addAction(searchIcon(), QLineEdit::LeadingPosition);
    // Has to follow the accessible name, the clear button and the search action: it copies the
    // first onto the search action and can only find buttons that already exist.
    nameFieldButtons(field);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent; border: 1px solid white;"
                                        " border-radius: 20px; padding: 0 10px; %1 }")
                             .arg(TextStyle{Qt::white, 17, 500}.css()));
    // The placeholder colour is set through the palette, since the style sheet above only gives
    // the colour of typed text. Alpha 170 of 255 makes the hint about two thirds opaque, so it
    // looks different from input.
    QPalette pal = field->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 170));
    field->setPalette(pal);
    return field;
}

void nameFieldButtons(QLineEdit *field) {
    for (QAction *action : field->actions()) {
        // An action that already has a text keeps it, so calling this again changes nothing.
        if (action->text().isEmpty()) action->setText(field->accessibleName());
    }
    // Qt's own clear button comes from an action of the field that is not among its actions().
    if (auto *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QStringLiteral("Cancella il testo"));
}

QToolButton *appbarButton(const QIcon &icon, const QString &toolTip, const QString &objectName) {
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setToolTip(toolTip);
    // An icon has no words: the tooltip's text is also what a screen reader says for the button.
    b->setAccessibleName(toolTip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // The radius of 20 is half of 28 px icon plus twice 6 px padding, which makes the hover and
    // focus highlight a circle.
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 6px; border-radius: 20px; }"
                       "QToolButton:hover, QToolButton:focus { background: rgba(255,255,255,40); }"));
    return b;
}

namespace {

// Runs draw on a transparent 64 by 64 pixmap, so the coordinates in the icon functions below are
// all on that grid. Buttons scale the result down, for instance to 28 px in appbarButton.
template <typename Draw>
QIcon drawnIcon(Draw draw) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

}  // namespace

QIcon menuIcon(const QColor &color) {
    return drawnIcon([&](QPainter &p) {
        p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
        for (int y : {16, 32, 48}) p.drawLine(10, y, 54, y);
    });
}

QIcon backIcon(const QColor &color) {
    return drawnIcon([&](QPainter &p) {
        p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(12, 32, 54, 32);
        // Both strokes of the head meet at (12, 32), the left end of the shaft; the round join
        // keeps that tip smooth.
        p.drawPolyline(QPolygon({QPoint(30, 14), QPoint(12, 32), QPoint(30, 50)}));
    });
}

QIcon refreshIcon(const QColor &color) {
    return drawnIcon([&](QPainter &p) {
        p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at 60 degrees and spans 290, ending at 350, which leaves a gap of 70 degrees
        // at the upper right for the arrowhead.
        p.drawArc(QRectF(12, 12, 40, 40), 60 * 16, 290 * 16);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(40, 4), QPoint(54, 16), QPoint(38, 22)}));
    });
}

QIcon searchIcon(const QColor &color) {
    return drawnIcon([&](QPainter &p) {
        p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(8, 8, 34, 34));
        p.drawLine(38, 38, 56, 56);
    });
}

QIcon gridIcon(const QColor &color) {
    return drawnIcon([&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Squares of 20 starting at 8 and 36 cover 8 to 28 and 36 to 56, so the gap and the outer
        // margins are all 8.
        for (int x : {8, 36})
            for (int y : {8, 36}) p.drawRoundedRect(QRectF(x, y, 20, 20), 4, 4);
    });
}
