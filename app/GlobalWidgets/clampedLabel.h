// Text that wraps into a fixed number of lines and ends the last one with an ellipsis when there
// is more: the home's tiles, the catalogue's painted names, the article chooser's descriptions.
#pragma once

#include "app_export.h"
#include "constants.h"

#include <QLabel>
#include <QStringList>

class QFont;

// The start of text that lines of width can show, on the reckoning that no glyph is narrower
// than a pixel: laying out, measuring or eliding more costs time for nothing (a name of
// megabytes held the window for seconds at every paint). Whole when short; otherwise cut and
// ended with "…", so eliding what is left still shows that the text goes on.
APP_EXPORT QString paintablePart(const QString &text, int width, int lines = 1);

// The text wrapped into at most maxLines lines of width; the last one ends in an ellipsis when
// there is more, and a word longer than a line is broken anywhere.
APP_EXPORT QStringList clampedLines(const QString &text, const QFont &font, int width, int maxLines);

// A label that shows clampedLines() of its text, as high as its lines; text() keeps the whole
// text, and so do its tooltip and its name for assistive technology.
class APP_EXPORT ClampedLabel : public QLabel {
    Q_OBJECT
public:
    ClampedLabel(const QString &text, const TextStyle &style, int maxLines, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int maxLines_;
};
