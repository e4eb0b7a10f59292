#include "Platform/fileSaver.h"

#include "Models/values.h"
#include "Platform/platform.h"
#include "Services/apiClient.h"

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QLockFile>
#include <QDateTime>

#include <memory>

namespace {

bool reservedDeviceName(const QString &name) {
    // Windows maps these to devices whatever the extension, and ignores trailing blanks before it.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                   QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(stem)) return true;
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar d = stem.at(3);
        return d.isDigit() || d == QChar(0xB9) || d == QChar(0xB2) || d == QChar(0xB3);
    }
    return false;
}

}  // namespace

std::optional<QString> safeDownloadName(const QString &serverName) {
    const QString name = values::lastPathComponent(serverName);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c)) return std::nullopt;
    }
    // Windows drops these silently, so the stored file would not have the name asked for.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) return std::nullopt;
    if (reservedDeviceName(name)) return std::nullopt;
    if (name.toUtf8().size() > 255) return std::nullopt;
    return name;
}

std::optional<QString> pathInsideFolder(const QString &folder, const QString &serverName) {
    const std::optional<QString> name = safeDownloadName(serverName);
    if (!name) return std::nullopt;
    const QDir dir(folder);
    const QString path = dir.absoluteFilePath(*name);
    // The name has no separators left, but the check costs nothing and guards later changes.
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(dir.absolutePath())) return std::nullopt;
    return path;
}

bool isSafeToOpen(const QString &path) {
    static const QSet<QString> kShown{QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv"),
                                      QStringLiteral("rtf"),  QStringLiteral("doc"),  QStringLiteral("docx"),
                                      QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ppt"),
                                      QStringLiteral("pptx"), QStringLiteral("odt"),  QStringLiteral("ods"),
                                      QStringLiteral("odp"),  QStringLiteral("png"),  QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                      QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff")};
    // The last extension decides, as it does for the system: "scheda.pdf.exe" is a program.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    return kShown.contains(name.mid(dot + 1).toLower());
}

QUrl documentRequestUrl(const QString &link) { return QUrl(link, QUrl::TolerantMode); }

QCoro::Task<QString> saveDocument(QString link, QString fileName, HeaderList headers) {
    const QString folder = downloadsFolder();
    // An empty folder would mean the current directory, wherever that is.
    if (folder.isEmpty()) throw DownloadError("nessuna cartella dei download");
    const std::optional<QString> target = pathInsideFolder(folder, fileName);
    if (!target) throw DownloadError("nome di file non accettato");
    const QUrl url = documentRequestUrl(link);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        throw DownloadError("indirizzo del documento non valido");

    QNetworkRequest req = api::prepareRequest(url);
    for (const auto &[name, value] : headers) req.setRawHeader(name, value);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(api::networkManager().get(req),
                                                                          [](QNetworkReply *p) {
                                                                              p->disconnect();
                                                                              p->abort();
                                                                              p->deleteLater();
                                                                          });

    // The body goes to disk as it arrives; QSaveFile replaces the earlier file only at commit, so
    // a failed transfer leaves the old file as it was and no partial one behind.
    std::unique_ptr<QSaveFile> file;
    bool writeFailed = false;
    auto statusOk = [&reply] {
        const QVariant s = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return s.isValid() && s.toInt() >= 200 && s.toInt() < 300;
    };
    auto drain = [&] {
        if (writeFailed || !statusOk()) return;
        if (!file) {
            if (!QDir().mkpath(folder)) {
                writeFailed = true;
                return;
            }
            // A link planted under this name would carry the write elsewhere; replace the link itself.
            if (QFileInfo(*target).isSymLink()) QFile::remove(*target);
            file = std::make_unique<QSaveFile>(*target);
            if (!file->open(QIODevice::WriteOnly)) {
                writeFailed = true;
                return;
            }
        }
        const QByteArray chunk = reply->readAll();
        if (file->write(chunk) != chunk.size()) writeFailed = true;
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);

    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    if (!status.isValid() || (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)) {
        if (file) file->cancelWriting();
        throw NetworkError("errore di rete nel download: " + reply->errorString().toStdString());
    }
    if (!statusOk()) throw DownloadError("download rifiutato dal server (HTTP " + std::to_string(status.toInt()) + ")");
    drain();
    if (writeFailed || !file || !file->commit()) {
        if (file) file->cancelWriting();
        throw DownloadError("file non scrivibile nella cartella dei download");
    }
    co_return *target;
}

namespace {

constexpr QFileDevice::Permissions kPrivateFileOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Held by the process that uses the folder: a folder whose holder is gone (a crash, a kill, an end
// by signal) is a previous run's, and goes at the next start.
const QString kInUseName = QStringLiteral(".in-use");
const QString kFolderPrefix = QStringLiteral("fieldora-");

struct OwnTempFolder {
    QTemporaryDir folder{QDir::tempPath() + QLatin1Char('/') + kFolderPrefix + QStringLiteral("XXXXXX")};
    std::unique_ptr<QLockFile> inUse;
    OwnTempFolder() {
        if (!folder.isValid()) return;
        inUse = std::make_unique<QLockFile>(QDir(folder.path()).filePath(kInUseName));
        // Never taken for stale while this process lives, however long it runs.
        inUse->setStaleLockTime(0);
        inUse->tryLock(0);
    }
    // Members go in reverse: the lock is let go before the folder is removed.
};

}  // namespace

QString privateTempFolder() {
    // Made on first use and removed with the process; QTemporaryDir creates it with owner-only
    // permissions and a random name.
    static OwnTempFolder own;
    return own.folder.isValid() ? own.folder.path() : QString();
}

int removeLeftTempFolders(const QString &parent, const QDateTime &unmarkedBefore) {
    const QString own = QFileInfo(privateTempFolder()).canonicalFilePath();
    int removed = 0;
    const QFileInfoList found = QDir(parent).entryInfoList({kFolderPrefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : found) {
        // Only this user's own folders (another user's are not ours to judge), never through a link.
        if (info.isSymLink() || info.ownerId() != QFileInfo(parent).ownerId()) continue;
        if (info.canonicalFilePath() == own) continue;
        const QString path = info.absoluteFilePath();
        const QString lockPath = QDir(path).filePath(kInUseName);
        if (QFileInfo::exists(lockPath)) {
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            // Taken only when its holder no longer runs.
            if (!lock.tryLock(0)) continue;
            lock.unlock();
        } else if (!(info.lastModified().toUTC() < unmarkedBefore)) {
            // Unmarked: left by a version that did not mark its folder, or one made a moment ago
            // whose mark is on its way.
            continue;
        }
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}

int removeLeftTempFolders() {
    // The folders' times are the file system's, compared with our own new folder's, never with a
    // clock that may be set apart.
    const QFileInfo own(privateTempFolder());
    if (!own.exists()) return 0;
    return removeLeftTempFolders(QDir::tempPath(), own.lastModified().toUTC().addSecs(-60));
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Set on the file being written, so the complete one is never readable by others even briefly.
    file.setPermissions(kPrivateFileOnly);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
