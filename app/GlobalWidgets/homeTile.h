// The square tiles of the area homes: a drawn symbol above a caption, greyed out when disabled.
#pragma once

#include "app_export.h"

#include <QString>

#include <initializer_list>

class QPushButton;
class QSize;
class QWidget;
struct TextStyle;

namespace homeTile {

// From this window width the homes show their large tiles (230 wide instead of 150).
inline constexpr int kLargeFrom = 640;

// text may hold "\n"; the accessible name reads it as one line. name becomes the object name.
APP_EXPORT QPushButton *make(QWidget *parent, const QString &text, const QString &symbol, const QString &name);
// Sizes the tile, its symbol and its caption; call again after enabling or disabling it.
APP_EXPORT void fit(QPushButton *tile, int side, int symbolSide, const TextStyle &caption);
// Every tile of a row at side: the large caption and symbol on a large window while the tiles
// stay roomy (200 or more), the small ones otherwise.
APP_EXPORT void fitRow(std::initializer_list<QPushButton *> tiles, int side, bool large);
// The side of count tiles of one row in room pixels, gap between two of them: the largest side up
// to largest that lets them all fit (a narrow window or a drawer pushing the home aside gives
// less room than the designed 230).
APP_EXPORT int sideFor(int room, int count, int gap, int largest);
// The window's size, which the homes size their tiles by (not the screen widget's own).
APP_EXPORT QSize windowSizeOf(const QWidget *screen);

}  // namespace homeTile
