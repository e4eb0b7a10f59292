// Rows of a list or table that open something when pressed, as assistive technology sees them:
// each item of the view with the text of its row and a "press" action that does what Enter on
// that item does (the screens' lists and tables all open their item on Enter). Without it a
// reader finds the painted cards and the table rows but cannot act on them.
#pragma once

#include "app_export.h"

class QAbstractItemView;

namespace rowAccess {

// Call before the view is first shown; the view keeps the marking for its life.
APP_EXPORT void exposeRowsThatOpen(QAbstractItemView *view);

}  // namespace rowAccess
