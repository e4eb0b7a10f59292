/*
 * Wraps a text into a limited number of lines and paints them in a label of fixed height. The text
 * is first cut to a length that could possibly show, then laid out line by line, with whatever
 * remains elided into the last line. The label stores no wrapped lines: each paint computes them
 * again from its current text, font and width, so a resize needs no extra step.
 */
#include "GlobalWidgets/clampedLabel.h"

#include "Models/values.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

QString paintablePart(const QString &text, int width, int lines) {
    // Lines below one count as one and a negative width as zero, so the limit is at least 16. Two
    // lines of width 100 allow 2 * (100 + 16) = 232 UTF-16 units.
    const qsizetype most = qsizetype(std::max(1, lines)) * (std::max(0, width) + 16);
    if (text.size() <= most) return text;
    qsizetype cut = most;
    // A cut between the two halves of a surrogate pair would leave a broken character before the
    // ellipsis.
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.first(cut) + QChar(0x2026);
}

QStringList clampedLines(const QString &whole, const QFont &font, int width, int maxLines) {
    QStringList out;
    if (width <= 0 || maxLines <= 0) return out;
    const QString text = paintablePart(whole, width, maxLines);
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just its wrapped part; otherwise
        // elidedText would see no overflow and add no ellipsis.
        if (out.size() == maxLines - 1) {
            out << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

ClampedLabel::ClampedLabel(const QString &text, const TextStyle &style, int maxLines, QWidget *parent)
    : QLabel(text, parent), maxLines_(maxLines) {
    // It ends its last line with an ellipsis itself: a text longer than its lines is expected.
    setProperty("elidesOnPurpose", true);
    // Comes before the height, which is computed from font().
    style.apply(this);
    setFixedHeight(QFontMetrics(font()).lineSpacing() * maxLines_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(values::shownText(text));
    setAccessibleName(values::shownText(text));
    // From the top unless told otherwise; AlignVCenter centres the lines it shows.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QSize ClampedLabel::sizeHint() const {
    // The label's own hint measures its whole text; past what any line can show the width is
    // that of a text much wider than any screen anyway.
    if (text().size() > values::kShownTextLimit)
        return {QFontMetrics(font()).horizontalAdvance(paintablePart(text(), 4000)), height()};
    return {QLabel::sizeHint().width(), height()};
}

QSize ClampedLabel::minimumSizeHint() const { return {0, height()}; }

void ClampedLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics fm(font());
    const QRect area = contentsRect();
    const QStringList lines = clampedLines(text(), font(), area.width(), maxLines_);
    int y = area.top();
    // With a height of 60 and one line of 20, y moves down by 20.
    if (alignment() & Qt::AlignVCenter) y += (area.height() - int(lines.size()) * fm.lineSpacing()) / 2;
    for (const QString &line : lines) {
        const QRect lineRect(area.left(), y, area.width(), fm.lineSpacing());
        p.drawText(lineRect, (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}
