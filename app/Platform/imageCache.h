// The disk cache of network pictures.
#pragma once

#include "app_export.h"

#include <QString>

namespace imageCache {

// Folder of the cached picture files.
APP_EXPORT QString directory();
// Removes every cached picture file.
APP_EXPORT void clear();

}  // namespace imageCache
