// The headers of a background download: the first line of the input is Content-Disposition, the
// rest Content-Range. A name the server offers and safeDownloadName accepts names a file inside
// the downloads folder, under exactly that name.
#include "fuzzing.h"

#include "Platform/downloads.h"
#include "Platform/fileSaver.h"

#include <QFileInfo>

void fuzzing::readOne(const QByteArray &input) {
    const std::pair<QByteArray, QByteArray> parts = firstLineAndRest(input);
    const QByteArray &disposition = parts.first;
    const QByteArray &range = parts.second;
    rangeStart(range);
    const std::optional<QString> offered = safeDownloadName(dispositionName(disposition));
    if (!offered) return;
    const QString folder = QStringLiteral("/home/tecnico/Scaricati");
    const std::optional<QString> path = pathInsideFolder(folder, *offered);
    expect(path.has_value(), "a name accepted for a download has no place in the downloads folder");
    const QFileInfo file(*path);
    expect(file.absolutePath() == folder && file.fileName() == *offered,
           "a name accepted for a download lands elsewhere or under another name");
}
