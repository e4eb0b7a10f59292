/*
 * Runs downloads on a thread of their own and reports their progress. DownloadManager passes its
 * operations through onWorker to a DownloadWorker, which keeps the task table in records_ and the
 * transfers under way in active_. There pump starts queued records, onData collects the body in a
 * partial file, and onFinished moves that file to its final name or marks the task failed or
 * paused, then pumps again. Status changes are written to an INI file and handed to the registered
 * callback. downloadCallback can serve as that callback: it posts the report to a port found by
 * name in a table guarded by a mutex.
 */
#include "Platform/downloads.h"

#include "Platform/platform.h"
#include "Services/apiClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUrlQuery>
#include <QUuid>

#include <filesystem>
#include <map>
#include <optional>
#include <type_traits>

// The bounds mirror the enum's codes 0 to 6, so a new status needs both changed. load() passes
// stored numbers through here: a damaged 9 becomes Undefined instead of an enum value without a
// name.
DownloadTaskStatus downloadStatusFromCode(int code) {
    if (code < 0 || code > 6) return DownloadTaskStatus::Undefined;
    return static_cast<DownloadTaskStatus>(code);
}

// --- message ports --------------------------------------------------------------------------

namespace {

QMutex &portMutex() {
    static QMutex m;
    return m;
}

// To be touched only while portMutex() is held; the table itself does no locking. It holds plain
// pointers and does not own the ports.
QHash<QString, MessagePort *> &ports() {
    static QHash<QString, MessagePort *> p;
    return p;
}

}  // namespace

MessagePort::~MessagePort() {
    // Taken before QObject's own destructor runs, so a sender holding the lock never posts to a
    // port that is half gone.
    QMutexLocker lock(&portMutex());
    // Searches by value, since nothing stops one port from being registered under several names,
    // and each of those entries would otherwise dangle.
    for (auto it = ports().begin(); it != ports().end();) {
        if (it.value() == this)
            it = ports().erase(it);
        else
            ++it;
    }
}

namespace portRegistry {

bool registerPortWithName(MessagePort *port, const QString &name) {
    QMutexLocker lock(&portMutex());
    // The first registration wins. To put another port under the name, remove the mapping first.
    if (ports().contains(name)) return false;
    ports().insert(name, port);
    return true;
}

bool removePortNameMapping(const QString &name) {
    QMutexLocker lock(&portMutex());
    return ports().remove(name) > 0;
}

// The lock is released on return, so the pointer is good only while the caller knows the port is
// alive. send() keeps the lock until its message is posted and does not depend on that.
MessagePort *lookupPortByName(const QString &name) {
    QMutexLocker lock(&portMutex());
    return ports().value(name, nullptr);
}

bool send(const QString &name, const QString &taskId, int status, int progress) {
    QMutexLocker lock(&portMutex());
    MessagePort *port = ports().value(name, nullptr);
    if (!port) return false;
    // Queued, so the signal is emitted later on the port's thread and the sender does not wait for
    // the receiver. The port is also the context object: if it is destroyed first, the pending
    // call is dropped with it.
    QMetaObject::invokeMethod(
        port, [port, taskId, status, progress] { emit port->received(taskId, status, progress); },
        Qt::QueuedConnection);
    return true;
}

}  // namespace portRegistry

void downloadCallback(const QString &taskId, int status, int progress) {
    qInfo().noquote() << QStringLiteral("Callback on background isolate: task (%1) is in status (%2) and process (%3)")
                             .arg(taskId)
                             .arg(status)
                             .arg(progress);
    portRegistry::send(QString::fromLatin1(kDownloaderPortName), taskId, status, progress);
}

// --- the worker -----------------------------------------------------------------------------

namespace {

constexpr int kParallel = 3;

}  // namespace

// Takes the first part that starts with "filename=" in any letter case. The extended form
// "filename*=" does not match, because the equals sign must follow the word directly.
QString dispositionName(const QByteArray &header) {
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        if (!part.toLower().startsWith("filename=")) continue;
        // 9 is the length of "filename=". The cut is made in the untouched part, not the
        // lower-cased copy, so the name keeps its capitals.
        QByteArray v = part.mid(9).trimmed();
        // The size test keeps a lone quote, which both starts and ends the value, from being taken
        // for a pair.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
        return QString::fromUtf8(v);
    }
    return {};
}

qint64 rangeStart(const QByteArray &header) {
    QByteArray v = header.trimmed();
    if (!v.startsWith("bytes ")) return -1;
    v = v.mid(6);
    const qsizetype dash = v.indexOf('-');
    bool ok = false;
    const qint64 start = v.left(dash).toLongLong(&ok);
    return ok ? start : -1;
}

// Once moved to the manager's thread, the tables are used there alone and need no lock. records_
// is keyed by the task's own identifier, and active_ holds an entry from start() until
// onFinished() takes it out. Aborting a reply runs onFinished() inside the call, so iterators into
// either table must not be used after an abort().
class DownloadWorker : public QObject {
public:
    struct Record {
        DownloadTask task;
        HeaderList headers;  // memory only
        QString partial;  // where the body collects until it is complete
        // Rank in the queue and in the list handed out, needed because the hash has no order of
        // its own. A smaller number starts first.
        qint64 order = 0;
    };
    // State of one transfer, dropped when it finishes. What has to outlast it belongs in Record.
    struct Active {
        QPointer<QNetworkReply> reply;
        std::unique_ptr<QFile> file;
        QString partial;
        // Bytes already on disk when the request was made; set back to 0 when the server sends the
        // whole file instead of the rest.
        qint64 offset = 0;
        bool headersSeen = false;
        // Set when the answer is unusable or the file cannot be opened or written. The transfer
        // runs on to its end, where onFinished() turns this into Failed.
        bool broken = false;
        // Tells onFinished() that the abort was asked for, so the result is Paused and not Failed.
        bool stopping = false;
        bool removed = false;
    };

    explicit DownloadWorker(QString storeFile) : store_(std::move(storeFile)) { load(); }

    // Atomic because registerCallback() stores it directly from the caller's thread while the
    // worker may be reading it.
    std::atomic<DownloadCallback> callback{nullptr};

    // Sorts pointers so that records are not copied twice. They stay valid because nothing changes
    // records_ in between.
    QList<DownloadTask> tasks() const {
        std::vector<const Record *> sorted;
        for (const Record &r : records_) sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(), [](const Record *a, const Record *b) { return a->order < b->order; });
        QList<DownloadTask> out;
        for (const Record *r : sorted) out << r->task;
        return out;
    }

    std::optional<DownloadTask> task(const QString &id) const {
        const auto it = records_.constFind(id);
        if (it == records_.constEnd()) return std::nullopt;
        return it->task;
    }

    QString enqueue(const QString &link, const HeaderList &headers, const QString &savedDir) {
        const QUrl url = documentRequestUrl(link);
        // An empty identifier is the only sign of refusal; no record is made and nothing is
        // reported.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || savedDir.isEmpty()) return {};
        // The name until the answer offers its own: the link's "file", else its last segment.
        std::optional<QString> name =
            safeDownloadName(QUrlQuery(url).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded));
        // For a path ending in "/get/doc.pdf" with the query "file=a.pdf" the name is "a.pdf";
        // without a usable "file" it is "doc.pdf"; when neither passes safeDownloadName() it is
        // "download".
        if (!name) name = safeDownloadName(url.fileName());
        Record r;
        r.task.taskId = newId();
        r.task.status = DownloadTaskStatus::Enqueued;
        r.task.url = link;
        r.task.filename = name.value_or(QStringLiteral("download"));
        // Made absolute now, because the stored path may be read again by a run with another
        // working directory.
        r.task.savedDir = QDir(savedDir).absolutePath();
        r.headers = headers;
        // The identifier makes the name unique, so two downloads of the same document do not write
        // into one partial file. It sits in the target folder, so the final rename stays within
        // that folder.
        r.partial =
            QDir(r.task.savedDir).absoluteFilePath(QStringLiteral(".") + r.task.taskId + QStringLiteral(".part"));
        r.order = ++lastOrder_;
        const QString id = r.task.taskId;
        records_.insert(id, r);
        // The callback therefore hears of the identifier, and perhaps of the Running state set by
        // pump(), before the caller of enqueue() has received it.
        changed(id);
        pump();
        return id;
    }

    void pause(const QString &id) {
        auto it = records_.find(id);
        if (it == records_.end()) return;
        if (auto a = active_.find(id); a != active_.end()) {
            // Set before abort(), which runs onFinished() at once; that is where the record
            // becomes Paused, and the entry behind "a" is gone afterwards.
            a->second->stopping = true;
            if (a->second->reply) a->second->reply->abort();
        } else if (it->task.status == DownloadTaskStatus::Enqueued) {
            it->task.status = DownloadTaskStatus::Paused;
            changed(id);
        }
    }

    QString resume(const QString &id, const HeaderList &headers) {
        return requeue(id, DownloadTaskStatus::Paused, headers, false);
    }

    QString retry(const QString &id, const HeaderList &headers) {
        auto it = records_.find(id);
        if (it == records_.end()) return {};
        if (it->task.status != DownloadTaskStatus::Failed && it->task.status != DownloadTaskStatus::Canceled) return {};
        return requeue(id, it->task.status, headers, true);
    }

    void remove(const QString &id, bool removeContent) {
        auto it = records_.find(id);
        if (it == records_.end()) return;
        // A copy, since the record is erased next while its paths are still needed. Erasing it
        // before the abort also keeps onFinished() from reporting a task that has been forgotten.
        const Record r = *it;
        records_.erase(it);
        if (auto a = active_.find(id); a != active_.end()) {
            // The partial file goes once the transfer has let go of it.
            a->second->stopping = true;
            a->second->removed = true;
            if (a->second->reply) a->second->reply->abort();
        } else {
            QFile::remove(r.partial);
        }
        // Until the task is complete, a file of that name in the folder is not this download's
        // work and must stay.
        if (removeContent && r.task.status == DownloadTaskStatus::Complete) {
            if (const auto path = pathInsideFolder(r.task.savedDir, r.task.filename)) QFile::remove(*path);
        }
        persist();
        pump();
    }

    void stopAll() {
        // abort() finishes the transfer at once, which takes it out of active_: collect first.
        QList<QPointer<QNetworkReply>> replies;
        for (auto &[id, a] : active_) {
            a->stopping = true;
            replies << a->reply;
        }
        for (const QPointer<QNetworkReply> &r : replies) {
            if (r) r->abort();
        }
    }

private:
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Shared end of resume() and retry(). The record moves to a new identifier and the old one
    // stops being known. It keeps its order, so it goes ahead of downloads queued after it was
    // first added, and its partial path, which still carries the first identifier and lets start()
    // find the bytes already there.
    QString requeue(const QString &id, DownloadTaskStatus from, const HeaderList &headers, bool fresh) {
        auto it = records_.find(id);
        if (it == records_.end() || it->task.status != from || active_.count(id)) return {};
        Record r = *it;
        records_.erase(it);
        r.task.taskId = newId();
        r.task.status = DownloadTaskStatus::Enqueued;
        // An empty list keeps the remembered headers, which are themselves empty for a record read
        // back from the INI file.
        if (!headers.isEmpty()) r.headers = headers;
        if (fresh) {
            QFile::remove(r.partial);
            r.task.progress = 0;
        }
        const QString newTask = r.task.taskId;
        records_.insert(newTask, r);
        changed(newTask);
        pump();
        return newTask;
    }

    // Made at the first transfer, so it comes into being on the worker's thread, where its
    // requests are issued, and is then reused.
    QNetworkAccessManager *nam() {
        if (!nam_) nam_ = api::newNetworkManager(this);
        return nam_;
    }

    // Fills the free slots with the lowest-ordered queued records. The loop ends because start()
    // always takes a record out of Enqueued, to Running or to Failed. Call it whenever a record is
    // queued or a slot comes free, or waiting downloads stay where they are.
    void pump() {
        while (int(active_.size()) < kParallel) {
            const Record *next = nullptr;
            for (const Record &r : records_) {
                if (r.task.status == DownloadTaskStatus::Enqueued && (!next || r.order < next->order)) next = &r;
            }
            if (!next) return;
            start(next->task.taskId);
        }
    }

    void start(const QString &id) {
        // The record must exist: operator[] would silently add a blank one for an unknown
        // identifier.
        Record &r = records_[id];
        QNetworkRequest req;
        try {
            req = api::prepareRequest(documentRequestUrl(r.task.url));
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("ERRORE download: %1").arg(QString::fromStdString(e.what()));
            r.task.status = DownloadTaskStatus::Failed;
            changed(id);
            return;
        }
        for (const auto &[name, value] : r.headers) req.setRawHeader(name, value);
        auto a = std::make_unique<Active>();
        a->partial = r.partial;
        const QFileInfo partial(r.partial);
        // The size on disk decides, not the stored percentage. With 600 bytes present the request
        // asks for "bytes=600-"; with none, no Range header is sent.
        a->offset = partial.exists() ? partial.size() : 0;
        if (a->offset > 0) req.setRawHeader("Range", "bytes=" + QByteArray::number(a->offset) + "-");
        QNetworkReply *reply = nam()->get(req);
        a->reply = reply;
        // Entered before the signals are connected, because each handler looks its transfer up by
        // identifier and returns when it finds none.
        active_[id] = std::move(a);
        r.task.status = DownloadTaskStatus::Running;
        changed(id);
        connect(reply, &QNetworkReply::readyRead, this, [this, id] { onData(id); });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, id](qint64 got, qint64 total) { onProgress(id, got, total); });
        connect(reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
    }

    void onData(const QString &id) {
        auto it = active_.find(id);
        if (it == active_.end()) return;
        Active &a = *it->second;
        if (!a.reply) return;
        // The first data settles how the file is opened, as the status and headers are known by
        // then. Later chunks go straight to the write.
        if (!a.headersSeen) {
            a.headersSeen = true;
            const int status = a.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QIODevice::OpenMode mode = QIODevice::WriteOnly;
            // Appending is right only if the server resumes at the very byte where the file ends.
            // A 206 with another start, or an unreadable one, falls through to broken, as joining
            // the pieces would corrupt the document.
            if (status == 206 && rangeStart(a.reply->rawHeader("Content-Range")) == a.offset) {
                // Without Append, opening a QFile as WriteOnly alone would empty it and lose the
                // earlier bytes.
                mode |= QIODevice::Append;
            } else if (status >= 200 && status < 300 && status != 206) {
                // The server sends the whole file again: start over.
                a.offset = 0;
                mode |= QIODevice::Truncate;
                auto rec = records_.find(id);
                const std::optional<QString> offered =
                    safeDownloadName(dispositionName(a.reply->rawHeader("Content-Disposition")));
                // Replaces the name guessed from the link. A continued transfer keeps the name it
                // already has.
                if (rec != records_.end() && offered) rec->task.filename = *offered;
            } else {
                a.broken = true;
            }
            if (!a.broken) {
                QDir().mkpath(QFileInfo(a.partial).absolutePath());
                a.file = std::make_unique<QFile>(a.partial);
                if (!a.file->open(mode)) a.broken = true;
            }
        }
        // Read even when broken, so the unwanted body does not pile up in the reply.
        const QByteArray chunk = a.reply->readAll();
        if (a.broken) return;
        if (a.file->write(chunk) != chunk.size()) a.broken = true;
    }

    // Both numbers cover this request only, so the offset is added to each: with 600 bytes on
    // disk, 100 received of 400 gives 700 * 100 / 1000 = 70. Qt passes a total of -1 when the
    // length is unknown, and then the last percentage stands.
    void onProgress(const QString &id, qint64 got, qint64 total) {
        auto act = active_.find(id);
        auto rec = records_.find(id);
        if (act == active_.end() || rec == records_.end() || total <= 0 || act->second->broken) return;
        const qint64 offset = act->second->offset;
        const int percent = int(std::min<qint64>(100, (offset + got) * 100 / (offset + total)));
        // Limits reports to one per whole percent. They go out through report() and not changed(),
        // so the INI file is not rewritten at every step.
        if (percent == rec->task.progress) return;
        rec->task.progress = percent;
        report(id);
    }

    void onFinished(const QString &id) {
        auto act = active_.find(id);
        if (act == active_.end()) return;
        // Taken out of the table first, which frees the slot for the pump() calls below.
        std::unique_ptr<Active> a = std::move(act->second);
        active_.erase(act);
        if (a->reply) {
            if (!a->stopping) onData(id);
            a->reply->disconnect(this);
            // Deletion waits for the event loop, so the status and error can still be read from
            // the reply below.
            a->reply->deleteLater();
        }
        const int status = a->reply ? a->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        // Qt numbers network-layer errors below ProxyConnectionRefusedError. An HTTP refusal such
        // as 404 has a higher code and is caught by the status test instead.
        const bool transportError = a->reply && a->reply->error() != QNetworkReply::NoError &&
                                    a->reply->error() < QNetworkReply::ProxyConnectionRefusedError;
        // Closed before any rename or removal: buffered bytes are written out, and Windows does
        // not rename a file that is still open.
        if (a->file) a->file->close();
        auto rec = records_.find(id);
        if (a->removed || rec == records_.end()) {
            QFile::remove(a->partial);
            pump();
            return;
        }
        Record &r = *rec;
        // Must come before the failure test. abort() leaves OperationCanceledError on the reply,
        // which counts as a transport error and would delete the partial file a pause is meant to
        // keep.
        if (a->stopping) {
            r.task.status = DownloadTaskStatus::Paused;
        } else if (transportError || a->broken || status < 200 || status >= 300 || !a->file) {
            QFile::remove(a->partial);
            r.task.status = DownloadTaskStatus::Failed;
            r.task.progress = 0;
        } else {
            // The folder and name are checked again here, since the name may have come from the
            // response or from the INI file.
            const std::optional<QString> target = pathInsideFolder(r.task.savedDir, r.task.filename);
            std::error_code ec;
            if (target) {
                if (QFileInfo(*target).isSymLink()) QFile::remove(*target);
                // rename replaces an earlier file of the same name in one step.
                std::filesystem::rename(std::filesystem::path(r.partial.toStdU16String()),
                                        std::filesystem::path(target->toStdU16String()), ec);
            }
            // A refused name or a failed rename ends like a failed transfer: the partial file
            // goes, and a retry fetches everything again.
            if (!target || ec) {
                QFile::remove(r.partial);
                r.task.status = DownloadTaskStatus::Failed;
                r.task.progress = 0;
            } else {
                r.task.status = DownloadTaskStatus::Complete;
                r.task.progress = 100;
            }
        }
        changed(id);
        pump();
    }

    // Saves before reporting, so a listener never hears of a status that has not yet been handed
    // to the store.
    void changed(const QString &id) {
        persist();
        report(id);
    }

    void report(const QString &id) {
        const auto it = records_.constFind(id);
        if (it == records_.constEnd()) return;
        // Runs on the worker's thread, often while a caller is blocked in onWorker(). A callback
        // that waited for that caller would deadlock; downloadCallback() only posts a message.
        if (DownloadCallback cb = callback.load()) cb(id, int(it->task.status), it->task.progress);
    }

    // Runs in the constructor, before the move to the other thread. Order is not stored: persist()
    // writes the tasks sorted, so numbering them as they are read restores it.
    void load() {
        QSettings s(store_, QSettings::IniFormat);
        const int n = s.beginReadArray(QStringLiteral("tasks"));
        for (int i = 0; i < n; ++i) {
            s.setArrayIndex(i);
            Record r;
            r.task.taskId = s.value(QStringLiteral("id")).toString();
            r.task.status = downloadStatusFromCode(s.value(QStringLiteral("status")).toInt());
            r.task.progress = s.value(QStringLiteral("progress")).toInt();
            r.task.url = s.value(QStringLiteral("url")).toString();
            r.task.filename = s.value(QStringLiteral("filename")).toString();
            r.task.savedDir = s.value(QStringLiteral("savedDir")).toString();
            r.partial = s.value(QStringLiteral("partial")).toString();
            r.order = ++lastOrder_;
            if (r.task.taskId.isEmpty()) continue;
            // A transfer cut off by the end of the previous run can only go on when asked to.
            if (r.task.status == DownloadTaskStatus::Running || r.task.status == DownloadTaskStatus::Enqueued) {
                r.task.status = DownloadTaskStatus::Paused;
            }
            records_.insert(r.task.taskId, r);
        }
        s.endArray();
    }

    // Rewrites the whole table each time. The old array is removed first, or entries beyond the
    // new length would linger after a task is forgotten.
    void persist() {
        QSettings s(store_, QSettings::IniFormat);
        s.remove(QStringLiteral("tasks"));
        s.beginWriteArray(QStringLiteral("tasks"));
        int i = 0;
        const QList<DownloadTask> all = tasks();
        for (const DownloadTask &t : all) {
            s.setArrayIndex(i++);
            s.setValue(QStringLiteral("id"), t.taskId);
            s.setValue(QStringLiteral("status"), int(t.status));
            s.setValue(QStringLiteral("progress"), t.progress);
            s.setValue(QStringLiteral("url"), t.url);
            s.setValue(QStringLiteral("filename"), t.filename);
            s.setValue(QStringLiteral("savedDir"), t.savedDir);
            // Looked up in the record because DownloadTask does not carry the path. Without it a
            // later run could not find the bytes to continue from.
            s.setValue(QStringLiteral("partial"), records_.value(t.taskId).partial);
        }
        s.endArray();
        s.sync();
    }

    QString store_;
    QHash<QString, Record> records_;
    std::map<QString, std::unique_ptr<Active>> active_;
    qint64 lastOrder_ = 0;
    QNetworkAccessManager *nam_ = nullptr;
};

// --- the manager ----------------------------------------------------------------------------

namespace {

QString defaultStoreFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QStringLiteral("downloads.ini"));
}

}  // namespace

// Runs f on the worker's thread and waits for its result. The waiting is what makes it sound for
// the callers' lambdas to capture arguments by reference.
template <typename F>
auto DownloadManager::onWorker(F f) const {
    using R = std::invoke_result_t<F, DownloadWorker &>;
    // A blocking queued call to one's own thread would wait for itself forever. This direct path
    // lets a download callback use the manager.
    if (QThread::currentThread() == thread_) return f(*worker_);
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            worker_, [&] { f(*worker_); }, Qt::BlockingQueuedConnection);
    } else {
        // The optional gives the result a place to be built from the other thread without
        // requiring a default constructor of R.
        std::optional<R> out;
        QMetaObject::invokeMethod(
            worker_, [&] { out.emplace(f(*worker_)); }, Qt::BlockingQueuedConnection);
        return std::move(*out);
    }
}

DownloadManager::DownloadManager(const QString &storeFile) {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("downloads"));
    worker_ = new DownloadWorker(storeFile.isEmpty() ? defaultStoreFile() : storeFile);
    // The worker has no parent, as Qt refuses to move an object that has one. From here on its
    // tables are reached only through onWorker().
    worker_->moveToThread(thread_);
    // The worker is deleted as its thread ends, so its destructor does not run on the caller's
    // thread.
    QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

DownloadManager::~DownloadManager() {
    // Transfers under way stop as paused, so their partial files stay usable for a later run.
    onWorker([](DownloadWorker &w) { w.stopAll(); });
    thread_->quit();
    // The thread must have ended before its object is deleted. For the same reason the manager
    // must not be destroyed from its own worker thread.
    thread_->wait();
    delete thread_;
}

QList<DownloadTask> DownloadManager::loadTasks() const {
    return onWorker([](DownloadWorker &w) { return w.tasks(); });
}

std::optional<DownloadTask> DownloadManager::task(const QString &taskId) const {
    return onWorker([&](DownloadWorker &w) { return w.task(taskId); });
}

QString DownloadManager::enqueue(const QString &link, const HeaderList &headers, const QString &savedDir) {
    return onWorker([&](DownloadWorker &w) { return w.enqueue(link, headers, savedDir); });
}

void DownloadManager::pause(const QString &taskId) {
    onWorker([&](DownloadWorker &w) { w.pause(taskId); });
}

QString DownloadManager::resume(const QString &taskId, const HeaderList &headers) {
    return onWorker([&](DownloadWorker &w) { return w.resume(taskId, headers); });
}

QString DownloadManager::retry(const QString &taskId, const HeaderList &headers) {
    return onWorker([&](DownloadWorker &w) { return w.retry(taskId, headers); });
}

void DownloadManager::remove(const QString &taskId, bool removeContent) {
    onWorker([&](DownloadWorker &w) { w.remove(taskId, removeContent); });
}

bool DownloadManager::open(const QString &taskId) {
    const std::optional<QString> path = savedFile(taskId);
    // The extension is judged on the path on disk, whose name the server may have chosen.
    if (!path || !isSafeToOpen(*path)) return false;
    return urlOpener().launch(QUrl::fromLocalFile(*path));
}

std::optional<QString> DownloadManager::savedFile(const QString &taskId) const {
    const std::optional<DownloadTask> t = task(taskId);
    // The file is looked for only when the task is complete; before that, a file of the same name
    // could be an earlier one.
    if (!t || t->status != DownloadTaskStatus::Complete) return std::nullopt;
    const std::optional<QString> path = pathInsideFolder(t->savedDir, t->filename);
    if (!path || !QFileInfo::exists(*path)) return std::nullopt;
    return path;
}

// Bypasses onWorker(), so it does not wait for the worker. There is one callback: a new one
// replaces the last, and null turns reports off.
void DownloadManager::registerCallback(DownloadCallback callback) { worker_->callback.store(callback); }

namespace {
std::unique_ptr<DownloadManager> &installedManager() {
    static std::unique_ptr<DownloadManager> m;
    return m;
}
}  // namespace

DownloadManager &downloadManager() {
    auto &m = installedManager();
    if (!m) {
        m = std::make_unique<DownloadManager>();
        // Stopped while the application object still exists: its thread needs the event system.
        qAddPostRoutine([] { installedManager().reset(); });
    }
    return *m;
}

// The previous manager is destroyed here, which blocks until its thread has ended and leaves
// references from downloadManager() dangling. After a null, the next downloadManager() call
// creates a default one.
void setDownloadManager(std::unique_ptr<DownloadManager> manager) { installedManager() = std::move(manager); }
