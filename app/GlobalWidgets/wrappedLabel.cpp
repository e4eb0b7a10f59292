/*
 * The label measures its widest unwrapped line, keeps that within its minimum and maximum width,
 * and derives its size hints and its height from that one figure, so the layout gets matching
 * answers.
 */
#include "GlobalWidgets/wrappedLabel.h"

#include <QFontMetrics>

#include <algorithm>

WrappedLabel::WrappedLabel(const QString &text, const TextStyle &style, int maxWidth, QWidget *parent)
    : QLabel(text, parent), maxWidth_(maxWidth) {
    style.apply(this);
    setWordWrap(true);
    setMaximumWidth(maxWidth);
}

int WrappedLabel::preferredWidth() const {
    const QFontMetrics fm(font());
    int natural = 0;
    for (const QString &line : text().split(QLatin1Char('\n'))) natural = std::max(natural, fm.horizontalAdvance(line));
    const QMargins m = contentsMargins();
    const int frame = m.left() + m.right() + 2 * margin() + 2;
    // With maxWidth_ 200 and no margins, a 150 pixel line gives 152 and a 500 pixel line gives
    // 200. The upper bound is raised to the minimum width because std::clamp needs low <= high.
    return std::clamp(natural + frame, std::max(minimumWidth(), 1), std::max(std::max(minimumWidth(), 1), maxWidth_));
}

QSize WrappedLabel::sizeHint() const {
    const int width = preferredWidth();
    return {width, QLabel::heightForWidth(width)};
}

int WrappedLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, preferredWidth())); }

// The layout may not squeeze it below the width its height was measured for.
QSize WrappedLabel::minimumSizeHint() const { return sizeHint(); }
