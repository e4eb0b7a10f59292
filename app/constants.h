// The named colours and text styles every screen draws with.
#pragma once

#include "app_export.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

inline const QColor greyLogo = QColor::fromRgba(0xFF838787);
inline const QColor redLogo = QColor::fromRgba(0xFFED1C24);
inline const QColor whiteText = QColor::fromRgba(0xFFE4E0E2);
inline const QColor blackText = QColor::fromRgba(0xFF2C2A2B);
inline const QColor greyFormText = QColor::fromRgba(0xFFADA4A5);
inline const QColor iconFormText = QColor::fromRgba(0xFF7B6F72);
inline const QColor primaryColor = QColor::fromRgba(0xFFADA4A5);

inline constexpr char kFontFamily[] = "Nunito";

struct APP_EXPORT TextStyle {
    QColor color;
    int size = 14;  // logical pixels
    int weight = 400;  // 400 regular, 500 medium, 600 semi-bold, 700 bold
    double lineHeight = 0;  // multiple of the size; 0 = the font's own

    QFont font() const;
    // Applies font and colour to a label.
    void apply(QLabel *label) const;
    // A style sheet fragment for widgets that take their look from style sheets.
    QString css() const;
};

inline const TextStyle TEXTSTYLE_FORM_FIELD{greyLogo, 18, 500, 1.0};
inline const TextStyle &TEXTSTYLE_NAVBAR_GREY = TEXTSTYLE_FORM_FIELD;
inline const TextStyle TEXTSTYLE_NAVBAR_GREY_BOLD{greyLogo, 18, 700, 1.0};
inline const TextStyle &txtGrey18Bold = TEXTSTYLE_NAVBAR_GREY_BOLD;
inline const TextStyle TEXTSTYLE_FORM_RED_FIELD{redLogo, 18, 500, 1.0};
inline const TextStyle &TEXTSTYLE_NAVBAR_RED = TEXTSTYLE_FORM_RED_FIELD;
inline const TextStyle TEXTSTYLE_RED_SMALL{redLogo, 17, 500, 1.0};
inline const TextStyle TEXT_FORM_FIELD_STYLE{greyLogo, 19, 600};
inline const TextStyle BTN_TEXT_RED_STYLE{redLogo, 19, 500};
inline const TextStyle BTN_TEXT_BLUE_STYLE{QColor::fromRgba(0xFF2196F3), 19, 500};
inline const TextStyle txtWhite17{whiteText, 17, 500, 0.9};
inline const TextStyle txtWhite18Bold{whiteText, 18, 700, 1.0};
inline const TextStyle txtWhite20Bold{whiteText, 20, 700, 1.0};
inline const TextStyle txtGrey14{greyFormText, 14, 400};
inline const TextStyle txtBlack17{blackText, 17, 500, 1.0};
inline const TextStyle txtBlack18{blackText, 18, 500};
inline const TextStyle txtBlack18Bold{blackText, 18, 700};
inline const TextStyle txtBlack19Bold{blackText, 19, 700};
inline const TextStyle txtBlack20Bold{blackText, 20, 700, 1.0};
inline const TextStyle txtBlack22Bold{blackText, 22, 700};
inline const TextStyle txtBlack26{blackText, 26, 500};

// Text roles of the theme.
namespace theme {
inline const TextStyle headlineLarge{blackText, 23, 700};
inline const TextStyle headlineMedium{blackText, 19, 700};
inline const TextStyle headlineSmall{blackText, 17, 500, 1.0};
inline const TextStyle bodyMedium{blackText, 17, 500};
inline const TextStyle bodySmall{greyFormText, 14, 400};
inline const TextStyle labelLarge{blackText, 26, 500};
inline const TextStyle labelMedium{whiteText, 17, 500, 0.9};
inline const TextStyle displayLarge{whiteText, 18, 700};
inline const TextStyle displayMedium{greyFormText, 17, 500};
}  // namespace theme

// A label with a text style, for building screens in few lines.
APP_EXPORT QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent = nullptr);

// Text from the server as the label of a button, menu entry, tab or tick: Qt reads a lone "&" as
// the mark of a keyboard shortcut and hides it ("Forno & piastre" would show as "Forno  piastre"),
// so each one is doubled to show as written. Labels and text fields need nothing of the kind.
inline QString controlText(const QString &serverText) {
    QString text = serverText;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
