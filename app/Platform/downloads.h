// The background download manager the compact product detail relies on, the records of one
// download and of one row, the message ports through which progress reaches a screen, and the
// progress relay between the two.
#pragma once

#include "core_export.h"
#include "Platform/fileSaver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class QThread;

// The codes are the ones carried in progress messages.
enum class DownloadTaskStatus : int {
    Undefined = 0,
    Enqueued = 1,
    Running = 2,
    Complete = 3,
    Failed = 4,
    Canceled = 5,
    Paused = 6,
};

CORE_EXPORT DownloadTaskStatus downloadStatusFromCode(int code);

// The server's headers on a download. The name a Content-Disposition offers
// ("attachment; filename="x.pdf"" -> x.pdf), empty when there is none; it still goes through
// safeDownloadName before it names a file.
CORE_EXPORT QString dispositionName(const QByteArray &header);
// Start of a Content-Range "bytes START-END/TOTAL"; -1 when it cannot be read.
CORE_EXPORT qint64 rangeStart(const QByteArray &header);

struct CORE_EXPORT TaskInfo {
    QString link;
    QString name;
    std::int64_t progress = 0;
    DownloadTaskStatus status = DownloadTaskStatus::Undefined;
    std::optional<QString> taskId;
};
// A row and the screen's task list share one record, so a progress message shows in the row.
using TaskPtr = std::shared_ptr<TaskInfo>;

struct CORE_EXPORT ItemHolder {
    QString name;
    TaskPtr task;
};

// One download as the manager keeps it.
struct CORE_EXPORT DownloadTask {
    QString taskId;
    DownloadTaskStatus status = DownloadTaskStatus::Undefined;
    int progress = 0;
    QString url;
    QString filename;  // the name the finished file has (or will have) in savedDir
    QString savedDir;
};

// --- message ports --------------------------------------------------------------------------

// Receives messages on the thread it lives on, whichever thread sent them.
class CORE_EXPORT MessagePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MessagePort() override;

signals:
    void received(const QString &taskId, int status, int progress);
};

inline constexpr char kDownloaderPortName[] = "downloader_send_port";

namespace portRegistry {
// False when the name is already taken.
CORE_EXPORT bool registerPortWithName(MessagePort *port, const QString &name);
// False when nothing was registered under the name.
CORE_EXPORT bool removePortNameMapping(const QString &name);
CORE_EXPORT MessagePort *lookupPortByName(const QString &name);
// Delivers the message to the port registered under name; false (message dropped) when none is.
CORE_EXPORT bool send(const QString &name, const QString &taskId, int status, int progress);
}  // namespace portRegistry

// The progress relay: logs the report and forwards it to the "downloader_send_port" port.
CORE_EXPORT void downloadCallback(const QString &taskId, int status, int progress);

// --- the manager ----------------------------------------------------------------------------

using DownloadCallback = void (*)(const QString &taskId, int status, int progress);

class DownloadWorker;

// Downloads run on the manager's own thread, at most three at a time, the rest waiting in the
// order they were queued. The task table (no headers: they hold the bearer) is kept in an INI file
// so a later opening of the screen, or a later run, finds the tasks again; downloads under way at
// the end of a run come back paused. The operations may be called from any other thread.
class CORE_EXPORT DownloadManager {
public:
    // storeFile: the INI file of the task table; empty picks one in the application's data folder.
    explicit DownloadManager(const QString &storeFile = {});
    ~DownloadManager();
    DownloadManager(const DownloadManager &) = delete;
    DownloadManager &operator=(const DownloadManager &) = delete;

    QList<DownloadTask> loadTasks() const;
    std::optional<DownloadTask> task(const QString &taskId) const;
    // Queues the download of link into savedDir; answers the new task's identifier, "" when the
    // link is not an https address.
    QString enqueue(const QString &link, const HeaderList &headers, const QString &savedDir);
    // Stops a queued or running download and keeps what has arrived.
    void pause(const QString &taskId);
    // Continues a paused download under a new identifier (from where it stopped when the server
    // honours a range request, from the start otherwise); "" when the task is not paused.
    // Headers replace the remembered ones when given: after a restart none are remembered.
    QString resume(const QString &taskId, const HeaderList &headers = {});
    // Starts a failed or canceled download again from the start under a new identifier.
    QString retry(const QString &taskId, const HeaderList &headers = {});
    // Stops the download if needed and forgets it; removeContent also deletes its file.
    void remove(const QString &taskId, bool removeContent = true);
    // Hands the finished file to the system through urlOpener(); false when the task is not
    // complete, the file is missing, is not a document or picture (isSafeToOpen) or the system
    // refused it.
    bool open(const QString &taskId);
    // The finished file of a complete task that is still on disk.
    std::optional<QString> savedFile(const QString &taskId) const;
    // Called on the manager's thread at every change of a task.
    void registerCallback(DownloadCallback callback);

private:
    template <typename F>
    auto onWorker(F f) const;
    QThread *thread_;
    DownloadWorker *worker_;
};

// The installed manager; created on first use with the default task table.
CORE_EXPORT DownloadManager &downloadManager();
CORE_EXPORT void setDownloadManager(std::unique_ptr<DownloadManager> manager);
