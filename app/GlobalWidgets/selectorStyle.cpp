#include "GlobalWidgets/selectorStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

void styleSelector(QComboBox *combo, const QString &boxCss) {
    // A style sheet on a combo box paints its list through the box's own rules (its white fill, its
    // border) and draws the current entry as a checked menu item in the highlight's text colour:
    // white on white. The list's entries are drawn as a view's items instead, with colours of
    // their own.
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setStyleSheet(QStringLiteral("QComboBox { %1 }"
                                        "QComboBox QAbstractItemView { background: white; color: #212121;"
                                        " border: 1px solid #BDBDBD; outline: none;"
                                        " selection-background-color: #E0DADB; selection-color: #212121; }"
                                        "QComboBox QAbstractItemView::item { min-height: 30px; padding: 0 8px; }")
                             .arg(boxCss));
}
