/*
 * Builds and sizes square buttons whose picture and caption are two child labels. make() creates
 * the parts and stores the symbol's name on the picture; fit() finds them again by object name and
 * redraws them for the given side and the tile's enabled state. sideFor() works out a side that
 * fitRow() can apply to a whole row.
 */
#include "GlobalWidgets/homeTile.h"

#include <QLayout>

#include "GlobalWidgets/navDrawer.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace homeTile {

QPushButton *make(QWidget *parent, const QString &text, const QString &symbol, const QString &name) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    b->setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(b);
    col->setContentsMargins(8, 8, 8, 8);
    col->addStretch();
    auto *picture = new QLabel(b);
    picture->setObjectName(QStringLiteral("icon"));
    picture->setAlignment(Qt::AlignCenter);
    // Only the name is kept here; fit() draws the picture from it, since colour and size can
    // change later.
    picture->setProperty("symbol", symbol);
    // Presses on the labels fall through to the button under them.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *label = new QLabel(text, b);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(picture);
    col->addSpacing(8);
    col->addWidget(label);
    col->addStretch();
    return b;
}

void fit(QPushButton *tile, int side, int symbolSide, const TextStyle &caption) {
    tile->setFixedSize(side, side);
    // A tile shrunk below the designed sizes keeps its caption's longest word on one line.
    if (QLayout *col = tile->layout()) col->setContentsMargins(side < 150 ? QMargins(3, 8, 3, 8) : QMargins(8, 8, 8, 8));
    // The button's own text would be drawn under the labels; it only names the tile.
    tile->setStyleSheet(
        QStringLiteral("QPushButton { background: #EEEEEE; border: none; border-radius: 16px;"
                       " color: transparent; }"
                       "QPushButton:hover, QPushButton:focus { background: #E0E0E0; }"
                       "QPushButton:pressed { background: #D5D5D5; }"
                       "QPushButton:disabled { background: #F5F5F5; }"));
    // The tile must come from make(): both labels are used without a null test.
    auto *picture = tile->findChild<QLabel *>(QStringLiteral("icon"));
    const QColor colour = tile->isEnabled() ? greyLogo : QColor(0xC8, 0xC8, 0xC8);
    picture->setPixmap(symbolIcon(picture->property("symbol").toString(), colour).pixmap(symbolSide, symbolSide));
    auto *label = tile->findChild<QLabel *>(QStringLiteral("label"));
    caption.apply(label);
    if (!tile->isEnabled()) label->setStyleSheet(QStringLiteral("color: #B0B0B0;"));
}

void fitRow(std::initializer_list<QPushButton *> tiles, int side, bool large) {
    // At side 180 even a large window gets the 35 pixel symbol and the small caption.
    const bool roomy = large && side >= 200;
    for (QPushButton *tile : tiles)
        fit(tile, side, roomy ? 45 : 35, roomy ? theme::headlineMedium : theme::headlineSmall);
}

// With 500 pixels, three tiles and a gap of 10, (500 - 20) / 3 gives 160; with 800 it gives 260,
// and a largest of 230 wins. Rounding down keeps the row within room, and a room smaller than the
// gaps gives 0.
int sideFor(int room, int count, int gap, int largest) {
    if (count <= 0) return largest;
    return std::max(0, std::min(largest, (room - gap * (count - 1)) / count));
}

QSize windowSizeOf(const QWidget *screen) {
    const QWidget *w = screen->window();
    return w && w != screen ? w->size() : screen->size();
}

}  // namespace homeTile
