// The pictures attached to a call ("service/allegati-service"): parseAttachments over
// Response::text(); each becomes a picture address on the API host.
#include "fuzzing.h"

#include "Models/serivceModel.h"
#include "config.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        for (const QString &entry : serivceModel::parseAttachments(text)) {
            const QUrl url = serivceModel::pictureUrl(entry);
            expect(url.isValid() && url.authority() == config().apiHost && !url.hasQuery() && !url.hasFragment(),
                   "a picture address made from server text left the API host or gained a query");
        }
    });
}
