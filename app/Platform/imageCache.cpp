#include "Platform/imageCache.h"

#include <QDir>
#include <QStandardPaths>

namespace imageCache {

QString directory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

void clear() {
    QDir dir(directory());
    if (dir.exists()) dir.removeRecursively();
}

}  // namespace imageCache
