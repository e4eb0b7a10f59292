// The signed copy's link ("api/documenti?nomeFileFirma="): parseDocumentLink over
// Response::text(). The link goes into the address the browser opens and must stay in its
// folder on the API host.
#include "fuzzing.h"

#include "Models/ddtModel.h"
#include "config.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        const QString link = ddtModel::parseDocumentLink(text);
        expectInsideFolder(ddtModel::signedDocumentUrl(link), config().apiHost, "/api/documenti/get/");
    });
}
