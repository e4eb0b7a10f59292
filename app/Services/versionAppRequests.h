// The version check's requests; the gate and the update dialog on top of them are in
// versionAppServiceWindows.h.
#pragma once

#include "core_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

namespace versionAppServiceWindows {

// GET "app/version" without any header; the JSON string of the answer, "" for another status.
CORE_EXPORT QCoro::Task<QString> fetchUpdateVersionApp();
// The answer of "app/version": one JSON string.
CORE_EXPORT QString parseVersion(const QString &text);
// https://siteHost/media/app/Fieldora.exe
CORE_EXPORT QUrl installerUrl();

}  // namespace versionAppServiceWindows
