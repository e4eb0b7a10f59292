/*
 * Turns a TextStyle into a font, a label's colours or a style sheet fragment; styledLabel makes a
 * label and applies one.
 */
#include "constants.h"

#include <QLabel>

namespace {

// Rounds down to the nearest named weight: 650 gives DemiBold, anything under 500 Normal.
QFont::Weight qtWeight(int w) {
    if (w >= 700) return QFont::Bold;
    if (w >= 600) return QFont::DemiBold;
    if (w >= 500) return QFont::Medium;
    return QFont::Normal;
}

}  // namespace

QFont TextStyle::font() const {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(size);
    f.setWeight(qtWeight(weight));
    return f;
}

void TextStyle::apply(QLabel *label) const {
    label->setFont(font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

QString TextStyle::css() const {
    // HexArgb writes alpha first, the order Qt style sheets read: greyLogo gives #ff838787.
    return QStringLiteral("color: %1; font-family: \"%2\"; font-size: %3px; font-weight: %4;")
        .arg(color.name(QColor::HexArgb), QString::fromLatin1(kFontFamily))
        .arg(size)
        .arg(weight);
}

QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    style.apply(label);
    return label;
}
