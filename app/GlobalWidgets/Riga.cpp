#include "GlobalWidgets/Riga.h"

#include "GlobalWidgets/clampedLabel.h"
#include "Models/values.h"
#include "constants.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSize = 16;
constexpr int kRowFadeWidth = 40;

const QColor kLabelColour(0x75, 0x75, 0x75);

}  // namespace

namespace riga {

QFont labelFont() {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(kSize);
    f.setWeight(QFont::Normal);
    return f;
}

QFont valueFont() {
    QFont f = labelFont();
    f.setWeight(QFont::Bold);
    return f;
}

int lineHeight() { return QFontMetrics(valueFont()).height(); }

namespace {

QTextLayout::FormatRange range(int start, qsizetype length, const QTextCharFormat &format) {
    return {start, int(length), format};
}

}  // namespace

bool paint(QPainter *p, const QRect &rect, const QString &label, const QString &whole, int maxLines,
           const QColor &background, qreal pitch) {
    // The last line is laid out unwrapped and fades out: only what the lines can show is laid out.
    const QString value = paintablePart(whole, rect.width(), std::max(1, maxLines));
    QString text = label + value;
    // A line break inside a value (an address) starts a new line of the same paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextCharFormat valueFormat;
    valueFormat.setFont(valueFont());
    valueFormat.setForeground(blackText);
    QTextCharFormat labelFormat;
    labelFormat.setForeground(kLabelColour);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int lines = std::max(1, maxLines);

    // Where the last line the paragraph may take begins: there the rest of the text goes on one
    // line, its own line breaks as spaces (the town after a long street), and fades out where it
    // overflows. No line is laid out that is not drawn in its place: a line left without a
    // position would be drawn at the top, over the first.
    int lastStart = 0;
    if (lines > 1) {
        QTextLayout probe(text, labelFont());
        probe.setFormats({range(0, label.size(), labelFormat), range(int(label.size()), value.size(), valueFormat)});
        probe.setTextOption(option);
        probe.beginLayout();
        for (int i = 0; i + 1 < lines; ++i) {
            QTextLine line = probe.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(rect.width());
            lastStart = line.textStart() + line.textLength();
        }
        probe.endLayout();
    }
    for (qsizetype i = lastStart; i < text.size(); ++i)
        if (text.at(i) == QChar::LineSeparator) text[i] = QLatin1Char(' ');

    QTextLayout layout(text, labelFont());
    layout.setFormats({range(0, label.size(), labelFormat), range(int(label.size()), value.size(), valueFormat)});
    layout.setTextOption(option);
    bool fitted = true;
    qreal y = 0;
    QTextLine last;
    layout.beginLayout();
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The last line takes the rest of the paragraph unwrapped; what overflows it fades out.
        line.setLineWidth(i + 1 == lines ? 1e6 : rect.width());
        line.setPosition(QPointF(0, y));
        y += pitch > 0 ? pitch : line.height();
        last = line;
    }
    layout.endLayout();
    if (last.isValid() && (last.textStart() + last.textLength() < text.size() || last.naturalTextWidth() > rect.width()))
        fitted = false;

    p->save();
    // Lines closer than the font's spacing: the last one's descenders may pass the rect's end.
    const int overhang = pitch > 0 && last.isValid() ? std::max(0, int(std::ceil(last.height() - pitch))) : 0;
    p->setClipRect(rect.adjusted(0, 0, 0, overhang));
    layout.draw(p, rect.topLeft());
    if (!fitted && last.isValid()) {
        const int top = rect.top() + int(last.y());
        const QRect fade(rect.right() - kRowFadeWidth + 1, top, kRowFadeWidth, int(std::ceil(last.height())));
        QLinearGradient g(fade.topLeft(), fade.topRight());
        QColor clear = background;
        clear.setAlpha(0);
        g.setColorAt(0, clear);
        g.setColorAt(1, background);
        p->fillRect(fade, g);
    }
    p->restore();
    return fitted;
}

int linesNeeded(int width, const QString &label, const QString &value, int maxLines) {
    QString text = label + paintablePart(value, width, std::max(1, maxLines));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, valueFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines < std::max(1, maxLines);
         line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

}  // namespace riga

Riga::Riga(const QString &label, const QString &value, int maxLines, QWidget *parent)
    : QWidget(parent), label_(label), value_(value), maxLines_(std::max(1, maxLines)) {
    setAccessibleName(label_ + values::shownText(value_));
    // As high as the lines its text needs at its width, up to maxLines: a line allowed a second
    // one takes it only when the text runs on.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(values::shownText(value_));
}

bool Riga::hasHeightForWidth() const { return maxLines_ > 1; }

int Riga::heightForWidth(int width) const {
    return riga::lineHeight() * riga::linesNeeded(width, label_, value_, maxLines_);
}

void Riga::setValue(const QString &value) {
    value_ = value;
    setAccessibleName(label_ + values::shownText(value_));
    setToolTip(values::shownText(value_));
    if (maxLines_ > 1) updateGeometry();
    update();
}

void Riga::setMaxLines(int lines) {
    // Clamped before the comparison, so passing 0 to a one-line widget changes nothing.
    lines = std::max(1, lines);
    if (lines == maxLines_) return;
    maxLines_ = lines;
    updateGeometry();
    update();
}

void Riga::setBackground(const QColor &colour) {
    background_ = colour;
    update();
}

QSize Riga::sizeHint() const {
    const int width = QFontMetrics(riga::labelFont()).horizontalAdvance(label_) +
                      QFontMetrics(riga::valueFont()).horizontalAdvance(paintablePart(value_, 600));
    return {std::min(width, 600), riga::lineHeight() * maxLines_};
}

QSize Riga::minimumSizeHint() const {
    // Both branches give one line, since maxLines_ is 1 whenever the height does not depend on the
    // width.
    return {40, riga::lineHeight() * (hasHeightForWidth() ? 1 : maxLines_)};
}

void Riga::paintEvent(QPaintEvent *) {
    QPainter p(this);
    fitted_ = riga::paint(&p, rect(), label_, value_, maxLines_, background_);
}
