// Saving a document from the API into the user's downloads folder, and the rule that keeps a
// file name chosen by the server from deciding where the file goes.
#pragma once

#include "core_export.h"
#include "Models/errors.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// The answer had an error status, or the file could not be stored.
class CORE_EXPORT DownloadError : public AppError {
public:
    using AppError::AppError;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The last component of a server-sent name (either separator), or nullopt when that component
// cannot be a plain file on every system: empty, "." or "..", control or reserved characters,
// a trailing dot or blank, a device name such as "CON" or "lpt1.txt", or longer than 255 bytes.
CORE_EXPORT std::optional<QString> safeDownloadName(const QString &serverName);

// folder + the safe name, checked to sit directly inside folder; nullopt when the name is refused.
CORE_EXPORT std::optional<QString> pathInsideFolder(const QString &folder, const QString &serverName);

// Whether a saved file may be handed to the system opener: only documents and pictures (pdf,
// office and OpenDocument files, plain text, images). Anything else, a program or a script above
// all (".exe", ".bat", ".lnk", ".js", ".desktop", ".sh"), would be run rather than shown, so it is
// kept where it was saved and the user is told where.
CORE_EXPORT bool isSafeToOpen(const QString &path);

// The request address of a document link. Links are built encoded; the tolerant reading also
// takes a link with raw blanks, as tasks stored by an earlier version carry them.
CORE_EXPORT QUrl documentRequestUrl(const QString &link);

// Fetches link with headers and stores the body in downloadsFolder() under fileName, replacing an
// earlier file of that name only once the whole body has arrived. Answers the stored file's path.
// Throws DownloadError for a refused name, an error status or a file that cannot be written (and
// leaves nothing behind), NetworkError when no answer arrives.
CORE_EXPORT QCoro::Task<QString> saveDocument(QString link, QString fileName, HeaderList headers);

// A folder of this process's own under the system's temporary folder, readable by this user only
// and removed when the process ends; empty when it cannot be made. Files the application writes
// for an upload (a signature, a photo) go here, never under a fixed name in the shared folder,
// where another user could have put a file or a link there first.
CORE_EXPORT QString privateTempFolder();
// Removes what earlier runs left of their private folders in parent (a run ended by a crash, a
// kill or a signal cannot remove its own): this user's folders whose process no longer runs, and
// unmarked ones, as earlier versions left them, last changed before unmarkedBefore. A running
// process's folder and our own stay. Answers how many went.
CORE_EXPORT int removeLeftTempFolders(const QString &parent, const QDateTime &unmarkedBefore);
// The same in the system's temporary folder, at the application's start.
CORE_EXPORT int removeLeftTempFolders();

// Writes bytes to path, readable by this user only, through a temporary file that replaces path
// only once complete; false (and nothing changed) when it cannot.
CORE_EXPORT bool writeFileAtomically(const QString &path, const QByteArray &bytes);
