// The version the server asks for ("app/version"): parseVersion over Response::text().
#include "fuzzing.h"

#include "Services/versionAppRequests.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) { versionAppServiceWindows::parseVersion(text); });
}
