// The look of a drop-down selector and of the list it opens.
#pragma once

#include "app_export.h"

#include <QString>

class QComboBox;

// boxCss: the rules of the closed box (the body of a "QComboBox { ... }" rule). The open list
// shows every entry, the current one too, in dark text: the current entry on a light fill, the
// one under the pointer or the arrow keys in the accent colour.
APP_EXPORT void styleSelector(QComboBox *combo, const QString &boxCss);
