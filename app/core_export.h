#pragma once

#include <QtCore/qglobal.h>

// The widget-free core is a library of its own; the UI library and the tests import it.
#if defined(FIELDORA_CORE_LIBRARY)
#define CORE_EXPORT Q_DECL_EXPORT
#else
#define CORE_EXPORT Q_DECL_IMPORT
#endif
