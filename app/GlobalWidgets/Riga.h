// A line of the round and service screens: a label in grey regular type directly followed by its
// value in dark bold type, both 16 px, in one paragraph of at most maxLines lines; text that does
// not fit fades out at the end instead of being cut mid-letter.
#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace riga {

APP_EXPORT QFont labelFont();
APP_EXPORT QFont valueFont();
// The height of one line of a Riga.
APP_EXPORT int lineHeight();
// Paints the paragraph into rect (top-aligned); background is what the fade blends into.
// pitch, when given, is the distance from one line to the next (a card that must fit more
// lines than the font's own spacing allows); the glyphs of the last line may reach past rect by
// the difference. Returns whether all of the text fitted.
APP_EXPORT bool paint(QPainter *painter, const QRect &rect, const QString &label, const QString &value, int maxLines,
                      const QColor &background, qreal pitch = 0);
// How many lines, up to maxLines, the paragraph takes at width.
APP_EXPORT int linesNeeded(int width, const QString &label, const QString &value, int maxLines);

}  // namespace riga

class APP_EXPORT Riga : public QWidget {
    Q_OBJECT
public:
    Riga(const QString &label, const QString &value, int maxLines = 1, QWidget *parent = nullptr);
    QString label() const { return label_; }
    QString value() const { return value_; }
    QString text() const { return label_ + value_; }
    void setValue(const QString &value);
    // How many lines the paragraph may take (at least one); the widget asks for their height.
    void setMaxLines(int lines);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int maxLines() const { return maxLines_; }
    // The colour under the text, for the fade.
    void setBackground(const QColor &colour);
    // Whether the whole text showed at the last paint.
    bool fitted() const { return fitted_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QString value_;
    int maxLines_;
    QColor background_ = Qt::white;
    bool fitted_ = true;
};
