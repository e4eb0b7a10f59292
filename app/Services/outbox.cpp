/*
 * Stores outgoing requests and copies of their files in an SQLite folder, then sends them group by
 * group, oldest first, until the server accepts or refuses them. submit() writes an entry through
 * enqueue() and starts drain(), which moves its row from waiting (0) to sending (1), then deletes
 * it, marks it refused (2) or puts it back with a pause. announce() carries the first outcome back
 * to the submit() that waits for it. Rows survive a restart; pauses, busy groups and awaited
 * outcomes live in memory only. Nothing is stored or sent without an account, so setAccount()
 * comes first.
 */
#include "Services/outbox.h"

#include "Models/errors.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "Platform/clock.h"
#include "Platform/wallClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Both directions go through UTF-8, the encoding nlohmann::json expects in its strings.
std::string ss(const QString &s) { return s.toStdString(); }
QString qs(const std::string &s) { return QString::fromStdString(s); }

// api::Request keeps the method as a bare pointer, so a stored name is mapped to a literal that
// lives as long as the program; a pointer into the parsed JSON would dangle. A name not listed
// becomes GET.
const char *methodLiteral(const std::string &m) {
    if (m == "POST") return "POST";
    if (m == "PUT") return "PUT";
    if (m == "DELETE") return "DELETE";
    if (m == "PATCH") return "PATCH";
    return "GET";
}

// An array of two-element arrays, not an object, so the order of the fields and repeated names
// survive: a=1, a=2 is stored as [["a","1"],["a","2"]].
json fieldsToJson(const api::Fields &fields) {
    json out = json::array();
    for (const auto &[k, v] : fields) out.push_back(json::array({ss(k), ss(v)}));
    return out;
}

// The at() and get() calls throw on a missing or mistyped element; query() catches that for the
// whole row.
api::Fields fieldsFromJson(const json &j) {
    api::Fields out;
    for (const auto &pair : j) out.append({qs(pair.at(0).get<std::string>()), qs(pair.at(1).get<std::string>())});
    return out;
}

// The request as stored: everything a direct send would put on the wire except the session,
// with the paths of the files relative to the outbox folder.
std::string requestToText(const api::Request &r, const QString &folder) {
    // accessToken is left out on purpose of the format: drain() puts a fresh one into its copy of
    // the request just before each send.
    json j;
    j["method"] = r.method;
    j["path"] = ss(r.path);
    json query = json::array();
    for (const api::QueryParam &p : r.query) {
        json values = json::array();
        for (const QString &v : p.values) values.push_back(ss(v));
        query.push_back({{"name", ss(p.name)}, {"values", values}});
    }
    j["query"] = query;
    // Stored as the enumerator's number, so the order of api::Headers is part of the file format:
    // inserting or moving a value there would change the headers of entries already on disk.
    j["headers"] = static_cast<int>(r.headers);
    // A request without a body matches none of the three branches and gets no "body" key, which
    // requestFromText() reads back as an empty variant.
    if (const auto *f = std::get_if<api::Fields>(&r.body)) {
        j["body"] = {{"type", "fields"}, {"fields", fieldsToJson(*f)}};
    } else if (const auto *b = std::get_if<api::JsonBody>(&r.body)) {
        // The body is raw bytes, and dump() throws on a string that is not valid UTF-8; base64
        // carries any bytes through unchanged.
        j["body"] = {{"type", "json"}, {"base64", b->utf8.toBase64().toStdString()}};
    } else if (const auto *m = std::get_if<api::Multipart>(&r.body)) {
        json files = json::array();
        const QDir base(folder);
        // enqueue() has already pointed localPath at the entry's own copy, so the stored path
        // looks like "files/<id>/photo.png". Being relative, it still holds when recoverFrom()
        // brings the entry into a new folder.
        for (const api::FilePart &f : m->files)
            files.push_back({{"field", ss(f.field)},
                             {"path", ss(base.relativeFilePath(f.localPath))},
                             {"mediaType", ss(f.mediaType)}});
        j["body"] = {{"type", "multipart"}, {"fields", fieldsToJson(m->fields)}, {"files", files}};
    }
    return j.dump();
}

// The inverse of requestToText(): file paths become absolute again under the given folder and
// accessToken stays empty. Malformed text or a missing key throws a JSON exception, so callers
// must be ready to catch it.
api::Request requestFromText(const QString &text, const QString &folder) {
    const json j = json::parse(text.toStdString());
    api::Request r;
    r.method = methodLiteral(j.at("method").get<std::string>());
    r.path = qs(j.at("path").get<std::string>());
    for (const json &p : j.at("query")) {
        api::QueryParam param;
        param.name = qs(p.at("name").get<std::string>());
        for (const json &v : p.at("values")) param.values.append(qs(v.get<std::string>()));
        r.query.append(param);
    }
    r.headers = static_cast<api::Headers>(j.at("headers").get<int>());
    if (j.contains("body")) {
        const json &b = j.at("body");
        const std::string type = b.at("type").get<std::string>();
        if (type == "fields") {
            r.body = fieldsFromJson(b.at("fields"));
        } else if (type == "json") {
            r.body = api::JsonBody{QByteArray::fromBase64(QByteArray::fromStdString(b.at("base64").get<std::string>()))};
        } else if (type == "multipart") {
            api::Multipart m;
            m.fields = fieldsFromJson(b.at("fields"));
            const QDir base(folder);
            for (const json &f : b.at("files"))
                m.files.append({qs(f.at("field").get<std::string>()),
                                base.filePath(qs(f.at("path").get<std::string>())),
                                qs(f.at("mediaType").get<std::string>())});
            r.body = std::move(m);
        }
    }
    return r;
}

// The codes are joined with commas, so 200 and 201 become "200,201", and an empty list becomes an
// empty text.
QString statusesToText(const QList<int> &statuses) {
    QStringList out;
    for (int s : statuses) out << QString::number(s);
    return out.join(QLatin1Char(','));
}

// SkipEmptyParts matters for an empty text: without it the split would give one empty part, and
// toInt() would turn that into a status 0.
QList<int> statusesFromText(const QString &text) {
    QList<int> out;
    for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << s.toInt();
    return out;
}

// Answers that a gateway gives for a server it cannot reach: the request did not get there.
bool gatewayFailure(int status) { return status == 502 || status == 503 || status == 504; }

// Qt finds database connections by a name shared across the process, and adding one under a name
// in use replaces the older. The counter gives each Outbox a name of its own.
std::atomic<int> connections{0};

// No room left where the outbox keeps its files.
bool diskFull(const QString &folder) {
    // Less than 64 KiB (65536 bytes) free counts as full. A volume that cannot be queried counts
    // as not full, so the failure is reported as an ordinary error and submit() does not switch to
    // sending without keeping.
    QStorageInfo disk(folder);
    disk.refresh();
    return disk.isValid() && disk.bytesAvailable() < 64 * 1024;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute permission on Unix to be entered at all, hence the extra bit over the
// one for files.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

}  // namespace

// The standard location is built from the application's and organization's names, so these must be
// set before the call or the folder ends up elsewhere.
QString defaultOutboxFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("outbox"));
}

// Does not throw when the store cannot be used: open_ stays false and openError_ keeps the reason.
// Reads then answer empty, and enqueue() throws with that text.
Outbox::Outbox(const QString &folder, QObject *parent)
    : QObject(parent), folder_(folder), connection_(QStringLiteral("fieldora-outbox-%1").arg(++connections)),
      retry_(std::make_unique<ClockTimer>(0)) {
    // Not forced, so a timer that fires for one entry leaves the others' pauses in place.
    connect(retry_.get(), &ClockTimer::timeout, this, [this] { drainAll(false); });
    QDir dir;
    if (!dir.mkpath(folder_) || !dir.mkpath(QDir(folder_).filePath(QStringLiteral("files")))) {
        openError_ = QStringLiteral("cartella non creabile: ") + folder_;
        return;
    }
    bool damaged = false;
    // The flag separates a store whose content is unreadable, which is set aside and replaced,
    // from one that cannot be opened for now, which is left where it is with openError_ set.
    openError_ = openStore(&damaged);
    if (damaged) {
        // A store that cannot be read blocks no work: it is kept whole beside the new one, never
        // deleted, and what can still be read of it is copied over.
        closeStore();
        const QString kept =
            folder_ + QStringLiteral("-danneggiato-") + wallNow().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // The whole folder is renamed, so the database, its log and the entries' files stay
        // together. closeStore() has to come first, since Windows does not rename a folder with an
        // open file in it. If the rename fails, the outbox stays closed with the first error still
        // in openError_.
        if (!QDir().rename(folder_, kept)) {
            logError(QStringLiteral("archivio locale danneggiato, non spostabile in ") + kept);
            return;
        }
        setAside_ = kept;
        logError(QStringLiteral("archivio locale danneggiato (") + openError_ + QStringLiteral("), conservato in ") +
                 kept);
        // The rename took both folders away, so they are made again before a new store is opened
        // in them.
        if (!dir.mkpath(folder_) || !dir.mkpath(QDir(folder_).filePath(QStringLiteral("files")))) {
            openError_ = QStringLiteral("cartella non creabile: ") + folder_;
            return;
        }
        damaged = false;
        openError_ = openStore(&damaged);
        if (!openError_.isEmpty()) return;
        // Set before the recovery and whatever its result: a new store into which nothing could be
        // copied is still usable.
        open_ = true;
        recovered_ = recoverFrom(kept);
        return;
    }
    if (!openError_.isEmpty()) return;
    open_ = true;
}

namespace {

// What SQLite says of a file that is not a readable database (as opposed to one it cannot open
// for a reason of the moment: permissions, a full disk, a lock).
bool damagedStore(const QSqlError &error) {
    // 11 and 26 are SQLite's codes for a corrupt file and for a file that is not a database. The
    // message is matched too, because an extended result code is a different number.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26") ||
           error.text().contains(QLatin1String("not a database")) || error.text().contains(QLatin1String("malformed"));
}

}  // namespace

// Returns an empty text when the store is ready, otherwise the reason. *damaged is set only when
// the content itself is at fault. A failure after addDatabase() leaves the connection registered,
// so closeStore() must run before the folder is moved or opened again.
QString Outbox::openStore(bool *damaged) {
    // The folders are closed to others before SQLite creates anything in them, which also covers
    // the log it keeps beside the database.
    QFile::setPermissions(folder_, kOwnerFolder);
    QFile::setPermissions(QDir(folder_).filePath(QStringLiteral("files")), kOwnerFolder);
    const QString file = QDir(folder_).filePath(QStringLiteral("outbox.sqlite"));
    // An empty file beside a write-ahead log that holds data is a store cut short, not a new one:
    // opened, SQLite would drop the log and the entries in it.
    const QFileInfo wal(file + QStringLiteral("-wal"));
    if (QFileInfo::exists(file) && QFileInfo(file).size() == 0 && wal.exists() && wal.size() > 0) {
        *damaged = true;
        // Returned before any connection is added, which is why closeStore() first asks whether
        // there is one.
        return QStringLiteral("archivio vuoto con un registro di %1 byte").arg(wal.size());
    }
    // Registered under connection_; the other methods fetch the same connection by that name
    // instead of keeping a handle as a member.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(file);
    if (!db.open()) {
        *damaged = damagedStore(db.lastError());
        return db.lastError().text();
    }
    // Comes after open(), since on a first run opening is what creates the file.
    QFile::setPermissions(file, kOwnerOnly);
    QSqlQuery q(db);
    // The write-ahead log with a sync at every commit: an entry that was committed is there
    // after a power cut, and a reader never blocks the writer.
    const char *const setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS entries ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " account TEXT NOT NULL, grp TEXT NOT NULL, kind TEXT NOT NULL,"
        " what TEXT NOT NULL, subject TEXT NOT NULL, created TEXT NOT NULL,"
        " state INTEGER NOT NULL DEFAULT 0, refused_status INTEGER NOT NULL DEFAULT 0,"
        " reason TEXT NOT NULL DEFAULT '', attempts INTEGER NOT NULL DEFAULT 0,"
        " may_have_arrived INTEGER NOT NULL DEFAULT 0,"
        " request TEXT NOT NULL, success TEXT NOT NULL, files TEXT NOT NULL DEFAULT '',"
        " check_data TEXT NOT NULL DEFAULT '')",
        "CREATE TABLE IF NOT EXISTS lists ("
        " account TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL, read_at TEXT NOT NULL,"
        " PRIMARY KEY (account, name))",
        // A send that a crash or a kill cut short may have reached the server.
        "UPDATE entries SET state = 0, may_have_arrived = 1 WHERE state = 1",
    };
    // The whole list runs at each start, so every statement must do no harm when repeated. The
    // order counts too: the last one updates a table that an earlier one may just have created.
    // The first failure ends the opening.
    for (const char *statement : setup) {
        if (!q.exec(QString::fromLatin1(statement))) {
            *damaged = damagedStore(q.lastError());
            return q.lastError().text();
        }
    }
    // A file cut short may still open and answer the statements above; the check reads every page.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok")) {
        *damaged = true;
        // When the check itself ran but did not answer "ok", there is no SQL error to report, and
        // its first row describes the problem instead.
        return q.lastError().isValid() ? q.lastError().text() : q.value(0).toString();
    }
    q.finish();
    // A file made before entries carried their check's notes gets the column, empty.
    bool hasCheckData = false;
    // Column 1 of table_info is the column's name.
    if (q.exec(QStringLiteral("PRAGMA table_info(entries)")))
        while (q.next()) hasCheckData = hasCheckData || q.value(1).toString() == QLatin1String("check_data");
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a new column has to be
    // added here as well. SQLite accepts a NOT NULL column on an existing table only with a
    // default that is not null.
    if (!hasCheckData &&
        !q.exec(QStringLiteral("ALTER TABLE entries ADD COLUMN check_data TEXT NOT NULL DEFAULT ''"))) {
        *damaged = damagedStore(q.lastError());
        return q.lastError().text();
    }
    return {};
}

// Can be called with no connection, or twice: the first line then returns.
void Outbox::closeStore() {
    if (!QSqlDatabase::contains(connection_)) return;
    // The false keeps Qt from opening the connection just to close it. The handle is a temporary
    // that ends with this statement, because removeDatabase() must not find one still in use.
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
}

namespace {

// The caller makes sure that four bytes exist from that offset. Each byte is widened before its
// shift, so a high first byte does not overflow a signed int. Bytes 00 00 10 00 give 4096.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at) {
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

}  // namespace

// An emptied store whose log still holds its pages: SQLite drops a log beside an empty file, so
// the copy gets the log's latest first page as its file (the header that says the log is in use),
// and every other page is read from the log itself.
bool Outbox::firstPageFromLog(const QString &log, const QString &file) {
    // Each return false leaves the store unrecovered: the log cannot be read, is too short, does
    // not look like a log, holds no first page, or the page could not be written out.
    QFile in(log);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray wal = in.readAll();
    constexpr qsizetype kHeader = 32;
    constexpr qsizetype kFrameHeader = 24;
    // The fields read below lie within these 32 bytes, so this check also keeps bigEndian32()
    // inside the array.
    if (wal.size() < kHeader) return false;
    const quint32 magic = bigEndian32(wal, 0);
    if (magic != 0x377f0682 && magic != 0x377f0683) return false;
    // A stored 1 is taken as 65536. The range check below also keeps the loop's step positive and
    // of a sensible size.
    const qsizetype pageSize = bigEndian32(wal, 8) == 1 ? 65536 : qsizetype(bigEndian32(wal, 8));
    if (pageSize < 512 || pageSize > 65536) return false;
    QByteArray firstPage;
    // Walks the log one frame at a time; each frame is its header, which begins with the page
    // number, and then the page. With 4096-byte pages the frames start at 32, 4152, 8272 and so
    // on. A later copy of page 1 replaces an earlier one, and a frame cut off at the end of the
    // file is not read.
    for (qsizetype at = kHeader; at + kFrameHeader + pageSize <= wal.size(); at += kFrameHeader + pageSize)
        if (bigEndian32(wal, at) == 1) firstPage = wal.mid(at + kFrameHeader, pageSize);
    if (firstPage.isEmpty()) return false;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(firstPage) == firstPage.size();
}

// Returns how many entries were copied into the new store. Every failure gives 0 and leaves the
// new store working, and the scratch folder is deleted when the function ends.
int Outbox::recoverFrom(const QString &kept) {
    // Read from a copy: opening a damaged store may change it (SQLite drops a log it cannot use),
    // and what was kept stays as it was found.
    QTemporaryDir scratch(QDir(folder_).filePath(QStringLiteral("recupero-XXXXXX")));
    if (!scratch.isValid()) return 0;
    const QString keptFile = QDir(kept).filePath(QStringLiteral("outbox.sqlite"));
    const QString copy = scratch.filePath(QStringLiteral("outbox.sqlite"));
    const QString keptLog = keptFile + QStringLiteral("-wal");
    // The log goes first because firstPageFromLog() reads this copy. It keeps the "-wal" ending
    // beside the database's name, as that is how SQLite finds it.
    if (QFileInfo::exists(keptLog)) QFile::copy(keptLog, copy + QStringLiteral("-wal"));
    if (QFileInfo(keptFile).size() > 0) {
        if (!QFile::copy(keptFile, copy)) return 0;
    } else if (!firstPageFromLog(copy + QStringLiteral("-wal"), copy)) {
        return 0;
    }
    // A second name, because the new store is open under connection_ at the same time.
    const QString name = connection_ + QStringLiteral("-recupero");
    int copied = 0;
    {
        // The inner block makes sure this handle is destroyed before removeDatabase(), which must
        // not run while one still exists.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        old.setDatabaseName(copy);
        if (old.open())
            copied = copyReadableRows(old, kept);
        else
            logError(QStringLiteral("archivio locale danneggiato, non leggibile: ") + old.lastError().text());
        old.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (copied > 0) emit changed();
    return copied;
}

// Copies entries only: kept lists are not brought over, and check_data is not selected, so it
// starts at its empty default. Rows are inserted in the order of their old ids and get new ones,
// which keeps the sending order within each group.
int Outbox::copyReadableRows(const QSqlDatabase &old, const QString &kept) {
    int copied = 0;
    {
        QSqlQuery rows(old);
        // A file cut short is refused whole unless SQLite is told to read what is there; this is
        // a copy, only read.
        rows.exec(QStringLiteral("PRAGMA writable_schema=ON"));
        // Rows are read one at a time and not cached, so those before a damaged page are already
        // copied when the reading stops.
        rows.setForwardOnly(true);
        // Row by row, as far as the file can still be read: a row past a damaged page ends it.
        if (rows.exec(QStringLiteral("SELECT account, grp, kind, what, subject, created, state, refused_status,"
                                     " reason, attempts, may_have_arrived, request, success, files FROM entries"
                                     " ORDER BY id"))) {
            QSqlDatabase db = QSqlDatabase::database(connection_);
            while (rows.next()) {
                const QString files = rows.value(13).toString();
                if (!files.isEmpty()) {
                    // The entry's files come with it, copied: the kept folder stays whole.
                    const QDir from(QDir(kept).filePath(files));
                    // The same relative folder as in the kept store, because both the files column
                    // and the paths inside the request text refer to it.
                    QDir().mkpath(QDir(folder_).filePath(files));
                    QFile::setPermissions(QDir(folder_).filePath(files), kOwnerFolder);
                    for (const QString &f : from.entryList(QDir::Files)) {
                        const QString to = QDir(QDir(folder_).filePath(files)).filePath(f);
                        QFile::copy(from.filePath(f), to);
                        QFile::setPermissions(to, kOwnerOnly);
                    }
                }
                QSqlQuery insert(db);
                insert.prepare(QStringLiteral(
                    "INSERT INTO entries (account, grp, kind, what, subject, created, state, refused_status,"
                    " reason, attempts, may_have_arrived, request, success, files)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                // The numbers follow the column order shared by the SELECT and the INSERT above: 6
                // is state and 10 is may_have_arrived. A column added to one statement must be
                // added to the other, and the count and these numbers adjusted.
                for (int c = 0; c < 14; ++c) {
                    QVariant v = rows.value(c);
                    // A send under way when the store was damaged may have reached the server.
                    if (c == 6 && v.toInt() == static_cast<int>(OutboxEntry::State::Sending)) v = 0;
                    // Looks at the row's original state, not at v, which was changed only in the
                    // pass for column 6. A row with state 1 therefore arrives as state 0 with
                    // may_have_arrived 1.
                    if (c == 10 && rows.value(6).toInt() == static_cast<int>(OutboxEntry::State::Sending)) v = 1;
                    insert.addBindValue(v.isNull() ? QVariant(QString()) : v);
                }
                // An entry that cannot be inserted is logged and skipped; the ones after it are
                // still tried.
                if (insert.exec())
                    ++copied;
                else
                    logError(QStringLiteral("archivio locale: voce non recuperata: ") + insert.lastError().text());
            }
        }
        // next() returns false both at the end of the rows and on a read error; only lastError()
        // tells the two apart.
        if (rows.lastError().isValid())
            logError(QStringLiteral("archivio locale danneggiato, lettura interrotta: ") + rows.lastError().text());
    }
    return copied;
}

Outbox::~Outbox() {
    // Whoever still awaits a first send hears that the work is kept.
    const QList<qint64> ids = awaited_.keys();
    // Outcomes already given are left alone by announce(). The waiting coroutines are resumed
    // later by the application, find the outbox gone and return Queued; the rows stay on disk for
    // the next start.
    for (qint64 id : ids) announce(id, Outcome::Queued, 0);
    closeStore();
}

// An empty account means signed out: the rows stay but nothing is sent. A drain() under way
// compares account_ with the account it began with and stops when they differ.
void Outbox::setAccount(const QString &account) {
    if (account == account_) return;
    account_ = account;
    emit changed();
    // A sign-in is a start: what waits for this account goes now, whatever pause it was in.
    if (!account_.isEmpty()) drainAll(true);
}

// Only stores the work and returns its row id; starting the send is up to the caller. Throws
// OutboxFullError when there is no room and AppError for other failures, in which case no row
// exists.
qint64 Outbox::enqueue(OutboxWork work) {
    if (!open_) throw AppError("archivio locale non disponibile: " + openError_.toStdString());
    if (account_.isEmpty()) throw AppError("nessun account per l'archivio locale");
    // The files first, each into a folder of this entry's own under its own name (the name goes on
    // the wire): a temporary folder cleaned meanwhile cannot take them.
    const QString entryFolder = QStringLiteral("files/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QDir base(folder_);
    // work is this function's own copy, so the new paths set below do not reach the caller.
    // submit() relies on that: its own copy still names the original files if it has to send them
    // without keeping.
    if (auto *m = std::get_if<api::Multipart>(&work.request.body)) {
        if (!base.mkpath(entryFolder)) {
            if (diskFull(folder_)) throw OutboxFullError("disco pieno: cartella non creabile nell'archivio locale");
            throw AppError("cartella non creabile nell'archivio locale");
        }
        QFile::setPermissions(base.filePath(entryFolder), kOwnerFolder);
        for (api::FilePart &f : m->files) {
            QFile source(f.localPath);
            if (!source.open(QIODevice::ReadOnly))
                throw AppError("file non leggibile: " + values::lastPathComponent(f.localPath).toStdString());
            const QString copy = base.filePath(entryFolder + QLatin1Char('/') + values::lastPathComponent(f.localPath));
            // QSaveFile writes to a temporary file and renames it on commit(), so a half-written
            // copy never stands under the final name.
            QSaveFile out(copy);
            if (!out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0 || !out.commit()) {
                // The free space is measured before the partial folder is removed, since removing
                // it could free enough room to hide the cause.
                const bool full = out.error() == QFileDevice::ResourceError || diskFull(folder_);
                QDir(base.filePath(entryFolder)).removeRecursively();
                if (full) throw OutboxFullError("disco pieno: file non copiabile nell'archivio locale");
                throw AppError("file non copiabile nell'archivio locale");
            }
            QFile::setPermissions(copy, kOwnerOnly);
            // From here on the request refers to the copy, which lets requestToText() store a path
            // relative to the outbox folder.
            f.localPath = copy;
        }
    }
    QSqlQuery q(QSqlDatabase::database(connection_));
    // A null QString is bound as SQL NULL, which these NOT NULL columns would reject; COALESCE
    // stores an empty text instead.
    q.prepare(QStringLiteral("INSERT INTO entries (account, grp, kind, what, subject, created, request, success, files)"
                             " VALUES (?, ?, ?, COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, COALESCE(?, ''))"));
    q.addBindValue(account_);
    q.addBindValue(work.group);
    q.addBindValue(work.kind);
    q.addBindValue(work.what);
    q.addBindValue(work.subject);
    // The same format with milliseconds that query() parses; a change here needs the same change
    // there.
    q.addBindValue(wallNow().toUTC().toString(Qt::ISODateWithMs));
    q.addBindValue(QString::fromStdString(requestToText(work.request, folder_)));
    q.addBindValue(statusesToText(work.successStatuses));
    // Left empty for a request without files, which tells finish() that there is no folder to
    // delete.
    q.addBindValue(std::holds_alternative<api::Multipart>(work.request.body) ? entryFolder : QString());
    if (!q.exec()) {
        QDir(base.filePath(entryFolder)).removeRecursively();
        // SQLITE_FULL: the file system (or the user's quota) has no room for the entry.
        if (q.lastError().nativeErrorCode() == QLatin1String("13") || diskFull(folder_))
            throw OutboxFullError("archivio locale pieno: " + q.lastError().text().toStdString());
        throw AppError("archivio locale non scrivibile: " + q.lastError().text().toStdString());
    }
    const qint64 id = q.lastInsertId().toLongLong();
    emit changed();
    return id;
}

// Waits for the first outcome only: Sent, Refused, or Queued when the entry is kept for a later
// attempt. Errors from enqueue() other than a full disk reach the caller as exceptions.
QCoro::Task<Outbox::Result> Outbox::submit(OutboxWork work) {
    const QString group = work.group;
    qint64 id = 0;
    // C++ does not allow co_await inside a catch block, so the handler only sets this flag and the
    // send without keeping happens after it.
    bool full = false;
    try {
        id = enqueue(work);
    } catch (const OutboxFullError &e) {
        logError(e);
        full = true;
    }
    // With nowhere to keep it, the work goes now or not at all.
    if (full) co_return co_await sendUnkept(std::move(work));
    // Must come before drain(): announce() ignores ids missing from this map, and the outcome
    // would be lost. An empty optional means that no outcome has come yet.
    awaited_.insert(id, std::nullopt);
    QPointer<Outbox> self(this);
    // The person is at the stop now: whatever of it waits goes first, pause or not.
    drain(group, true);
    // drain() runs at once up to its first real wait, so the outcome may already be here; there is
    // then nothing to wait for.
    if (!awaited_.value(id)) {
        const FirstOutcome outcome{this, id};
        co_await outcome;
    }
    // The outbox was destroyed during the wait. No member may be touched any more, and the entry
    // is still on disk, so Queued is the right answer.
    if (!self) co_return Result{Outcome::Queued, 0};
    // take() also removes the entry from the map; later attempts of the same work then find nobody
    // waiting, and announce() ignores them.
    const Result result = *awaited_.take(id);
    co_return result;
}

// Makes a single attempt with the caller's original files. It returns when the server accepts or
// refuses; with no session, an unreachable server or a network error it emits notKept and throws,
// because the work is then neither stored nor sent.
QCoro::Task<Outbox::Result> Outbox::sendUnkept(OutboxWork work) {
    QPointer<Outbox> self(this);
    QString failure;
    try {
        const Token session = co_await userModel::refreshToken();
        if (session.access.isEmpty()) {
            failure = QStringLiteral("nessuna sessione");
        } else {
            api::Request request = work.request;
            request.accessToken = session.access;
            const api::Response r = co_await api::send(std::move(request));
            if (work.successStatuses.contains(r.status)) co_return Result{Outcome::Sent, r.status};
            if (!gatewayFailure(r.status)) {
                logError(QStringLiteral("%1 non accettata dal server (%2)").arg(work.what).arg(r.status));
                co_return Result{Outcome::Refused, r.status};
            }
            failure = QStringLiteral("server non raggiungibile (%1)").arg(r.status);
        }
    } catch (const NetworkError &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The outbox may have gone during the waits, so only the signal depends on it; the text of the
    // exception comes from this coroutine's own copy of the work.
    if (self) emit notKept(work.what);
    throw OutboxFullError("disco pieno: " + work.what.toStdString() +
                          " non salvata su questo computer e non inviata (" + failure.toStdString() + ")");
}

// Only the first outcome of an id that submit() is waiting for counts. Entries left from an
// earlier run, or already answered, cause neither a resume nor a resolved signal.
void Outbox::announce(qint64 id, Outcome outcome, int status) {
    auto it = awaited_.find(id);
    if (it == awaited_.end() || it->has_value()) return;
    *it = Result{outcome, status};
    if (auto waiter = waiters_.find(id); waiter != waiters_.end()) {
        // Resumed from the event queue, never inside the send that is still under way; by the
        // application, so an outbox destroyed meanwhile still lets its caller go on.
        const std::coroutine_handle<> h = *waiter;
        // Erased before the resume is posted, so the same coroutine handle cannot be resumed
        // twice.
        waiters_.erase(waiter);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    emit resolved(id, outcome, status);
}

// where goes into the SQL as it is, so it must be fixed text from this file; anything variable
// belongs in values, in the order of the question marks. The oldest entry comes first, and drain()
// depends on that. A closed store or a failed query gives an empty list.
QList<OutboxEntry> Outbox::query(const QString &where, const QVariantList &values) const {
    QList<OutboxEntry> out;
    if (!open_) return out;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT id, account, grp, kind, what, subject, created, state, refused_status, reason,"
                             " attempts, may_have_arrived, request, success, check_data FROM entries WHERE ") +
              where + QStringLiteral(" ORDER BY id"));
    for (const QVariant &v : values) q.addBindValue(v);
    if (!q.exec()) {
        logError(QStringLiteral("archivio locale: ") + q.lastError().text());
        return out;
    }
    while (q.next()) {
        OutboxEntry e;
        e.id = q.value(0).toLongLong();
        e.account = q.value(1).toString();
        e.group = q.value(2).toString();
        e.kind = q.value(3).toString();
        e.what = q.value(4).toString();
        e.subject = q.value(5).toString();
        e.created = QDateTime::fromString(q.value(6).toString(), Qt::ISODateWithMs);
        e.state = static_cast<OutboxEntry::State>(q.value(7).toInt());
        e.refusedStatus = q.value(8).toInt();
        e.reason = q.value(9).toString();
        e.attempts = q.value(10).toInt();
        e.mayHaveArrived = q.value(11).toBool();
        try {
            e.request = requestFromText(q.value(12).toString(), folder_);
        } catch (const std::exception &err) {
            // A row this version cannot read stays where it is, shown as refused.
            e.state = OutboxEntry::State::Refused;
            e.reason = QStringLiteral("voce non leggibile: ") + QString::fromUtf8(err.what());
        }
        e.successStatuses = statusesFromText(q.value(13).toString());
        e.checkData = q.value(14).toString();
        out.append(std::move(e));
    }
    return out;
}

// Finds an entry of any account, so sendNow() and remove() compare its account themselves.
std::optional<OutboxEntry> Outbox::load(qint64 id) const {
    const QList<OutboxEntry> found = query(QStringLiteral("id = ?"), {id});
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

QList<OutboxEntry> Outbox::entries() const {
    if (account_.isEmpty()) return {};
    return query(QStringLiteral("account = ?"), {account_});
}

// where follows the same rule as in query(). A closed store or a failed query counts as 0.
int Outbox::count(const QString &where, const QVariantList &values) const {
    if (!open_) return 0;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM entries WHERE ") + where);
    for (const QVariant &v : values) q.addBindValue(v);
    if (!q.exec() || !q.next()) return 0;
    return q.value(0).toInt();
}

int Outbox::waitingCount() const { return waitingCount(account_); }

// Counts waiting entries and those being sent (states 0 and 1), but not refused ones.
int Outbox::waitingCount(const QString &account) const {
    if (account.isEmpty()) return 0;
    return count(QStringLiteral("account = ? AND state <> 2"), {account});
}

// Counts refused entries as well: everything of this account that is still in the store.
int Outbox::pendingCount() const {
    if (account_.isEmpty()) return 0;
    return count(QStringLiteral("account = ?"), {account_});
}

// may_have_arrived is combined with OR, so passing false does not clear it: once an attempt may
// have reached the server, the entry carries that mark until its row is deleted. attempts likewise
// only grows.
void Outbox::setState(qint64 id, OutboxEntry::State state, int status, const QString &reason, bool countAttempt,
                      bool mayHaveArrived) {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("UPDATE entries SET state = ?, refused_status = ?, reason = COALESCE(?, ''),"
                             " attempts = attempts + ?, may_have_arrived = (may_have_arrived OR ?) WHERE id = ?"));
    q.addBindValue(static_cast<int>(state));
    q.addBindValue(status);
    q.addBindValue(reason);
    q.addBindValue(countAttempt ? 1 : 0);
    q.addBindValue(mayHaveArrived ? 1 : 0);
    q.addBindValue(id);
    if (!q.exec()) logError(QStringLiteral("archivio locale: ") + q.lastError().text());
    emit changed();
}

void Outbox::finish(qint64 id) {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT files FROM entries WHERE id = ?"));
    q.addBindValue(id);
    // Read before the row is deleted, because the row is the only record of which folder belongs
    // to the entry.
    QString files;
    if (q.exec() && q.next()) files = q.value(0).toString();
    QSqlQuery del(QSqlDatabase::database(connection_));
    del.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"));
    del.addBindValue(id);
    if (!del.exec()) logError(QStringLiteral("archivio locale: ") + del.lastError().text());
    // The row goes first: a crash between the two leaves files without an entry, never an entry
    // without its files.
    if (!files.isEmpty()) QDir(QDir(folder_).filePath(files)).removeRecursively();
    emit changed();
}

// Doubles from one second and stops at five minutes: 1 attempt gives 1000 ms, 2 give 2000, 9 give
// 256000, and 10 would give 512000 but are cut to 300000. The limit of 20 doublings keeps the
// shift in range however many attempts there were.
qint64 Outbox::retryDelayMs(int attempts) {
    const int doublings = std::clamp(attempts - 1, 0, 20);
    return std::min<qint64>(1000LL << doublings, 5LL * 60 * 1000);
}

// drain() runs the check only for an entry that may have arrived; true means the server has it,
// and the entry is finished without another send. Having a check also changes how drain() treats
// an unexpected answer below 400.
void Outbox::setArrivalCheck(const QString &kind, ArrivalCheck check) { checks_.insert(kind, std::move(check)); }

// Awaited before every send of this kind. The text it returns is stored with the entry and reaches
// the arrival check as checkData on a later attempt.
void Outbox::setBeforeSend(const QString &kind, BeforeSend prepare) { beforeSend_.insert(kind, std::move(prepare)); }

// Throws where setState() only logs: in drain() the exception leaves before the request goes out,
// so nothing is sent whose notes could not be stored.
void Outbox::setCheckData(qint64 id, const QString &data) {
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("UPDATE entries SET check_data = COALESCE(?, '') WHERE id = ?"));
    q.addBindValue(data);
    q.addBindValue(id);
    if (!q.exec()) throw AppError("archivio locale non scrivibile: " + q.lastError().text().toStdString());
}

// The drains are started, not awaited: each runs up to its first wait and the groups then go on
// side by side. Order is kept within a group, not between groups.
void Outbox::drainAll(bool force) {
    if (account_.isEmpty()) return;
    const QStringList groups = kindsByGroup(QStringLiteral("state = 0")).keys();
    for (const QString &g : groups) drain(g, force);
}

void Outbox::sendNow() { drainAll(true); }

// An unknown id or one of another account is ignored. A refused entry is put back to waiting
// first, and then its whole group is sent oldest first, so entries before it go before it.
void Outbox::sendNow(qint64 id) {
    const std::optional<OutboxEntry> e = load(id);
    if (!e || e->account != account_ || account_.isEmpty()) return;
    if (e->state == OutboxEntry::State::Refused) setState(id, OutboxEntry::State::Waiting, 0, QString(), false, false);
    drain(e->group, true);
}

// Turns all refused entries of the account back into waiting ones in one statement. Their attempts
// and may_have_arrived stay, so an arrival check still runs where it is needed.
void Outbox::sendAllNow() {
    if (!open_ || account_.isEmpty()) return;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral(
        "UPDATE entries SET state = 0, refused_status = 0, reason = '' WHERE account = ? AND state = 2"));
    q.addBindValue(account_);
    if (!q.exec())
        logError(QStringLiteral("archivio locale: ") + q.lastError().text());
    else if (q.numRowsAffected() > 0)
        emit changed();
    drainAll(true);
}

// An entry being sent is refused here, because drain() holds it across its waits and its request
// may still be reading the files. Returns true once the entry has been dropped.
bool Outbox::remove(qint64 id) {
    const std::optional<OutboxEntry> e = load(id);
    if (!e || e->account != account_ || e->state == OutboxEntry::State::Sending) return false;
    finish(id);
    // Without this the retry timer would still be set for an entry that is gone.
    nextAttempt_.remove(id);
    return true;
}

// One timer serves all groups and is set for the earliest pause to end; a time already past gives
// a delay of 0. With no pause left the timer stops.
void Outbox::scheduleRetry() {
    qint64 earliest = -1;
    for (auto it = nextAttempt_.cbegin(); it != nextAttempt_.cend(); ++it)
        if (earliest < 0 || it.value() < earliest) earliest = it.value();
    if (earliest < 0) {
        retry_->stop();
        return;
    }
    retry_->start(static_cast<int>(std::max<qint64>(0, earliest - appClock().now())));
}

// Sends the waiting entries of one group, with at most one run per group at a time. force skips
// the pauses after failures. The group is taken by value, because the coroutine outlives the
// caller's string.
QCoro::Task<void> Outbox::drain(QString group, bool force) {
    // Only noted here and picked up at the end of the run. The force flags are combined, so an
    // unforced call does not cancel an earlier forced one.
    if (busyGroups_.contains(group)) {
        // The send under way looks again when it ends.
        againGroups_[group] = againGroups_.value(group) || force;
        co_return;
    }
    // Checked after each co_await before any member is used, since the outbox may be destroyed
    // during the wait.
    QPointer<Outbox> self(this);
    busyGroups_.insert(group);
    // The run belongs to the account it began with; comparing with account_ later shows a sign-out
    // or a change of user.
    const QString account = account_;
    // Queued: everyone awaiting an entry of the group that is still waiting hears it is kept.
    auto keepTheRest = [this, &group, &account] {
        for (const OutboxEntry &w : query(QStringLiteral("account = ? AND grp = ? AND state = 0"), {account, group}))
            announce(w.id, Outcome::Queued, 0);
    };
    bool failedHere = false;
    for (;;) {
        if (account_ != account || account.isEmpty()) {
            keepTheRest();
            break;
        }
        // Read again on every round, so entries added, removed or put back during the last send
        // are taken into account.
        const QList<OutboxEntry> waiting =
            query(QStringLiteral("account = ? AND grp = ? AND state = 0"), {account, group});
        if (waiting.isEmpty()) break;
        OutboxEntry entry = waiting.first();
        // In order: while the oldest waits for its pause to end, the later ones wait behind it.
        if (!force && nextAttempt_.value(entry.id, 0) > appClock().now()) {
            // An entry without a pause reads as 0 and is never held here. Pauses are not stored,
            // so after a restart every entry may go at once.
            keepTheRest();
            break;
        }
        // Written before the first wait: if the program dies during the send, the row is found
        // with state 1 at the next start, and openStore() marks it as possibly arrived.
        setState(entry.id, OutboxEntry::State::Sending, 0, entry.reason, false, false);
        bool transportFailed = false;
        bool mayHaveArrived = false;
        // Whether this attempt's request left: a failure before it (the session, a check) cannot
        // have brought anything to the server.
        bool wentOut = false;
        QString failure;
        try {
            bool done = false;
            int status = 0;
            if (entry.mayHaveArrived && checks_.contains(entry.kind)) {
                // A copy, so that setArrivalCheck() can replace the function while this one is
                // still running.
                const ArrivalCheck check = checks_.value(entry.kind);
                done = co_await check(entry);
                if (!self) co_return;
            }
            if (!done) {
                const Token session = co_await userModel::refreshToken();
                if (!self) co_return;
                if (session.access.isEmpty() || account_ != account) {
                    // The session has gone: the entry waits for its account to sign in again.
                    setState(entry.id, OutboxEntry::State::Waiting, 0, entry.reason, false, entry.mayHaveArrived);
                    keepTheRest();
                    break;
                }
                if (beforeSend_.contains(entry.kind)) {
                    const BeforeSend prepare = beforeSend_.value(entry.kind);
                    const QString noted = co_await prepare(entry);
                    if (!self) co_return;
                    // Stored before the send, so a crash during it leaves the check its notes.
                    setCheckData(entry.id, noted);
                }
                // A copy is moved into send(), while entry stays whole for the branches after the
                // answer.
                api::Request request = entry.request;
                request.accessToken = session.access;
                // Set before the wait, because an exception from send() would skip anything placed
                // after it.
                wentOut = true;
                const api::Response r = co_await api::send(std::move(request));
                if (!self) co_return;
                status = r.status;
                // The order of the tests decides. An expected status wins even if it is a gateway
                // code; 502, 503 and 504 mean a later retry. A 302 on a kind with an arrival check
                // is retried as possibly arrived, while a 302 without a check, or a 422, is a
                // refusal.
                if (entry.successStatuses.contains(r.status)) {
                    done = true;
                } else if (gatewayFailure(r.status)) {
                    transportFailed = true;
                    failure = QStringLiteral("server non raggiungibile (%1)").arg(r.status);
                } else if (r.status > 0 && r.status < 400 && checks_.contains(entry.kind)) {
                    logError(QStringLiteral("%1: risposta inattesa dal server (%2)").arg(entry.what).arg(r.status));
                    transportFailed = true;
                    mayHaveArrived = true;
                    failure = QStringLiteral("risposta inattesa dal server (%1)").arg(r.status);
                } else {
                    logError(QStringLiteral("%1 non accettata dal server (%2)").arg(entry.what).arg(r.status));
                    setState(entry.id, OutboxEntry::State::Refused, r.status,
                             QStringLiteral("rifiutato dal server (%1)").arg(r.status), true, false);
                    nextAttempt_.remove(entry.id);
                    announce(entry.id, Outcome::Refused, r.status);
                    // A refusal does not hold up the group: the next round no longer selects this
                    // entry and goes on to the one after it.
                    continue;
                }
            }
            // Reached after an accepted answer, or when the arrival check found the work on the
            // server; in that case status is still 0 and is announced as such.
            if (done) {
                // What the person sent again after a refusal takes the refused one's place.
                for (const OutboxEntry &old :
                     query(QStringLiteral("account = ? AND grp = ? AND kind = ? AND state = 2 AND id < ?"),
                           {account, group, entry.kind, entry.id}))
                    finish(old.id);
                finish(entry.id);
                nextAttempt_.remove(entry.id);
                announce(entry.id, Outcome::Sent, status);
                continue;
            }
        } catch (const NetworkError &e) {
            if (!self) co_return;
            logError(e);
            // A rejected certificate is not retried by the timer; the entry stays refused until it
            // is sent again by hand.
            if (e.kind() == NetworkError::Kind::Tls) {
                setState(entry.id, OutboxEntry::State::Refused, 0, QStringLiteral("certificato del server rifiutato"),
                         true, false);
                nextAttempt_.remove(entry.id);
                announce(entry.id, Outcome::Refused, 0);
                continue;
            }
            transportFailed = true;
            // A connection lost after the request left may have delivered it, so the next attempt
            // runs the arrival check first. An unreachable server, or an error while refreshing
            // the session, leaves the mark as it was.
            mayHaveArrived = wentOut && e.kind() != NetworkError::Kind::Unreachable;
            failure = QStringLiteral("connessione non disponibile");
        } catch (const std::exception &e) {
            if (!self) co_return;
            logError(e);
            // Must leave the waiting state: with state 0 the next round would select the same
            // entry again at once and repeat the failure without end.
            setState(entry.id, OutboxEntry::State::Refused, 0, QString::fromUtf8(e.what()), true, false);
            nextAttempt_.remove(entry.id);
            announce(entry.id, Outcome::Refused, 0);
            continue;
        }
        if (transportFailed) {
            setState(entry.id, OutboxEntry::State::Waiting, 0, failure, true, mayHaveArrived);
            // entry still holds the count from before this attempt, while setState() has added one
            // in the database; the + 1 brings them level. The first failure therefore gives a
            // pause of one second.
            nextAttempt_.insert(entry.id, appClock().now() + retryDelayMs(entry.attempts + 1));
            failedHere = true;
            keepTheRest();
            // Leaving the loop keeps the order: later entries of the group do not overtake the one
            // that failed.
            break;
        }
    }
    // Must come before the new drain() below, which would otherwise find the group busy and only
    // note itself again.
    busyGroups_.remove(group);
    // This is also how a group starts for an account that signed in during the send: the old run
    // stops, and the new one begins with the current account.
    if (againGroups_.contains(group)) {
        // Asked for during a send that just failed: the pause after the failure holds.
        const bool again = againGroups_.take(group) && !failedHere;
        drain(group, again);
        co_return;
    }
    // Reached when no new run was asked for; otherwise the new run gets here in its turn. Until
    // then the timer keeps its earlier setting.
    scheduleRetry();
}

// Each group gets one element per entry, oldest first, so a kind appears as often as it has
// entries. where must be fixed text, as in query().
QHash<QString, QStringList> Outbox::kindsByGroup(const QString &where) const {
    QHash<QString, QStringList> kinds;
    if (!open_ || account_.isEmpty()) return kinds;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT grp, kind FROM entries WHERE account = ? AND ") + where +
              QStringLiteral(" ORDER BY id"));
    q.addBindValue(account_);
    if (!q.exec()) return kinds;
    while (q.next()) kinds[q.value(0).toString()].append(q.value(1).toString());
    return kinds;
}

// An entry that is waiting or being sent counts only once an attempt has failed or may have
// arrived; work just added is left out.
QHash<QString, QStringList> Outbox::waitingKindsByGroup() const {
    return kindsByGroup(QStringLiteral("state <> 2 AND (attempts > 0 OR may_have_arrived = 1)"));
}

QHash<QString, QStringList> Outbox::refusedKindsByGroup() const { return kindsByGroup(QStringLiteral("state = 2")); }

// Holds one text per account and name, and a newer one replaces it. Does nothing when the store is
// closed or nobody is signed in.
void Outbox::keepList(const QString &name, const QString &text) {
    if (!open_ || account_.isEmpty()) return;
    // A round or a list of calls is a few hundred kilobytes at most; an answer far larger is not
    // the day's work, and writing it would hold the window for as long as the disk takes.
    if (text.size() > kKeptListMaxChars) {
        logError(QStringLiteral("archivio locale: %1 non conservata, troppo grande (%2 caratteri)")
                     .arg(name)
                     .arg(text.size()));
        return;
    }
    QSqlQuery q(QSqlDatabase::database(connection_));
    // The replacement relies on the table's primary key of account and name; without it every call
    // would add another row.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO lists (account, name, text, read_at) VALUES (?, ?, COALESCE(?, ''), ?)"));
    q.addBindValue(account_);
    q.addBindValue(name);
    q.addBindValue(text);
    q.addBindValue(wallNow().toUTC().toString(Qt::ISODateWithMs));
    if (!q.exec()) logError(QStringLiteral("archivio locale: ") + q.lastError().text());
}

// Nothing comes back both when no list was kept and when the store cannot be read. The time
// returned is that of keepList(), in UTC.
std::optional<Outbox::KeptList> Outbox::keptList(const QString &name) const {
    if (!open_ || account_.isEmpty()) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_));
    q.prepare(QStringLiteral("SELECT text, read_at FROM lists WHERE account = ? AND name = ?"));
    q.addBindValue(account_);
    q.addBindValue(name);
    if (!q.exec() || !q.next()) return std::nullopt;
    return KeptList{q.value(0).toString(), QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs)};
}

// Meant for the handler of a failed request: gives the kept list in place of the answer, or throws
// the same error when there is none. A certificate error is thrown in any case, so old data does
// not hide it.
Outbox::KeptList Outbox::keptInsteadOf(const NetworkError &error, const QString &name) const {
    if (error.kind() == NetworkError::Kind::Tls) throw error;
    const std::optional<KeptList> kept = keptList(name);
    if (!kept) throw error;
    // Logged only here, where the kept list hides the error from the caller; a thrown error is
    // left to whoever catches it.
    logError(error);
    return *kept;
}
