// Field work kept on this computer until the server has it. Every write a driver or a technician
// makes (a stop confirmed, a note, a signature, a call's status, report, photos) is stored in an
// SQLite file with copies of the files it carries before it is sent, so a dead spot, a closed
// window or a crash loses nothing. A transport failure keeps the entry for later; a refusal is
// kept too, marked with the server's answer, and never sent again on its own.
#pragma once

#include "core_export.h"
#include "Services/apiClient.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// The outbox could not store the work because the disk of the data folder is full.
class CORE_EXPORT OutboxFullError : public AppError {
public:
    using AppError::AppError;
};

// What a screen hands to the outbox: one request as a direct send would make it (without the
// session, which is added when it goes), and what a person reads about it in the outbox.
struct CORE_EXPORT OutboxWork {
    // Entries of one group (one stop, one call) are sent in the order they were made; groups do not
    // wait for each other. "consegna:" + the document number, "chiamata:" + the call's id.
    QString group;
    QString kind;  // what the entry does, for the code that reads it: "consegna.stato", ...
    QString what;  // "Conferma consegna", "Firma cliente", ...
    QString subject;  // the stop's or the call's name
    api::Request request;
    // The statuses that mean the server took it.
    QList<int> successStatuses = {200};
};

struct CORE_EXPORT OutboxEntry {
    enum class State { Waiting, Sending, Refused };
    qint64 id = 0;
    QString account;
    QString group;
    QString kind;
    QString what;
    QString subject;
    QDateTime created;
    State state = State::Waiting;
    int refusedStatus = 0;  // the server's status of a refusal; 0 for a refused certificate
    QString reason;  // why it was refused, or the last transport failure while it waits
    int attempts = 0;
    // An earlier attempt may have reached the server (a time-out, a dropped connection, a crash
    // during the send).
    bool mayHaveArrived = false;
    api::Request request;
    QList<int> successStatuses;
    // What the kind's check before each send noted (see Outbox::setBeforeSend), for its arrival
    // check to compare with after an attempt that may have arrived.
    QString checkData;
};

class CORE_EXPORT Outbox : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Sent,  // the server took it
        Queued,  // kept on this computer; it goes when the server can be reached
        Refused,  // the server refused it; kept as refused
    };
    struct Result {
        Outcome outcome = Outcome::Queued;
        int status = 0;  // the answer's status when there was one
    };

    // Opens (or creates) the outbox in folder: the database file and the copies of the files the
    // entries carry, readable by this user only. An outbox that cannot be opened refuses work
    // with an AppError; isOpen() and openError() say why.
    explicit Outbox(const QString &folder, QObject *parent = nullptr);
    ~Outbox() override;

    bool isOpen() const { return open_; }
    QString openError() const { return openError_; }
    // A store found damaged (not a database, cut short, emptied beside its log) is kept whole,
    // renamed beside the new one with the date ("outbox-danneggiato-yyyyMMdd-HHmmss"), and the
    // outbox goes on with a new store holding the entries that could still be read from it.
    // The kept folder ("" when nothing was set aside) and how many entries were recovered.
    QString setAsideFolder() const { return setAside_; }
    int recoveredCount() const { return recovered_; }
    QString folder() const { return folder_; }

    // The account signed in on this computer (its e-mail address), "" when nobody is: entries are
    // sent, counted and listed only for their own account.
    void setAccount(const QString &account);
    QString account() const { return account_; }

    // Stores the work (its files copied into the outbox first) and sends it, after whatever of its
    // group is still waiting; resolves when it has been sent, refused, or kept for later. When the
    // disk is full and the work cannot be stored, it is sent directly while the server answers;
    // when it cannot be sent either, notKept() is emitted and an OutboxFullError thrown. Throws
    // AppError when the work cannot be stored for another reason.
    QCoro::Task<Result> submit(OutboxWork work);
    // Stores the work without sending it now; returns the new entry's id. Throws OutboxFullError
    // when the disk is full.
    qint64 enqueue(OutboxWork work);

    // The signed-in account's entries, oldest first.
    QList<OutboxEntry> entries() const;
    // Entries waiting to go (not refused) for the signed-in account, or for the one named.
    int waitingCount() const;
    int waitingCount(const QString &account) const;
    // Every entry of the signed-in account that is not yet on the server, refused ones included.
    int pendingCount() const;

    // Sends every waiting entry of the signed-in account now, whatever the pause after a failure.
    void sendNow();
    // Sends one entry now (a refused one too, once more, when the person asks for it).
    void sendNow(qint64 id);
    // What the person asks for with nothing chosen: every entry of the signed-in account now, the
    // refused ones once more too. An entry whose earlier attempt may have arrived is checked first,
    // as always.
    void sendAllNow();
    // Drops an entry and its files. False when there is no such entry of this account or it is
    // being sent.
    bool remove(qint64 id);
    // Whether sends are under way (tests wait for them to end).
    bool sending() const { return !busyGroups_.isEmpty(); }

    // The kinds of the signed-in account's entries kept for later, by group: waiting after a
    // failed try (or one that may have arrived), not the ones on their first way out; oldest first.
    QHash<QString, QStringList> waitingKindsByGroup() const;
    // The kinds of its refused entries, by group.
    QHash<QString, QStringList> refusedKindsByGroup() const;

    // The last answer of a list the field screens read (the round, the open and closed calls),
    // kept for the signed-in account with the time it was read, so that the list still opens
    // without a connection.
    struct KeptList {
        QString text;
        QDateTime readAt;
    };
    // A copy longer than this is not kept (the last one kept stays, with its date).
    static constexpr qsizetype kKeptListMaxChars = 8 * 1024 * 1024;
    void keepList(const QString &name, const QString &text);
    std::optional<KeptList> keptList(const QString &name) const;
    // For a list whose reading failed on the way: the one kept, or the error again when nothing
    // was kept or the server's certificate was refused (a setting to mend, not a dead spot, which no
    // old list may hide).
    KeptList keptInsteadOf(const NetworkError &error, const QString &name) const;

    // Before an entry whose earlier attempt may have reached the server is sent again, a check of
    // this kind asks the server whether it has it; true means it has (the entry is done).
    // A check that cannot tell throws: a NetworkError keeps the entry waiting, any other error
    // marks it refused, so it is never sent blindly a second time. For a kind with a check, an
    // answer that is neither a success nor an error (a 2xx or 3xx the server should not give)
    // may mean it arrived: the entry waits and the check decides on the next try.
    using ArrivalCheck = std::function<QCoro::Task<bool>(const OutboxEntry &)>;
    void setArrivalCheck(const QString &kind, ArrivalCheck check);
    // Run just before each send of an entry of this kind; what it returns is stored with the
    // entry (durably, before the send) as its checkData. A photo upload counts the call's
    // attachments there, since the server names the photos itself and only the count can tell
    // that they arrived. A NetworkError keeps the entry waiting.
    using BeforeSend = std::function<QCoro::Task<QString>(const OutboxEntry &)>;
    void setBeforeSend(const QString &kind, BeforeSend prepare);

    // The pause before the n-th new try after a transport failure (1 s, doubling, at most 5 min).
    static qint64 retryDelayMs(int attempts);

signals:
    // Entries were added, sent, refused or removed.
    void changed();
    // One entry's first send after submit() has an outcome.
    void resolved(qint64 id, Outbox::Outcome outcome, int status);
    // Work ("Conferma consegna", ...) that the full disk kept from being stored and that could not
    // be sent either: it is nowhere but on the screen that made it.
    void notKept(const QString &what);

private:
    QCoro::Task<void> drain(QString group, bool force);
    QCoro::Task<Result> sendUnkept(OutboxWork work);
    void drainAll(bool force);
    void scheduleRetry();
    std::optional<OutboxEntry> load(qint64 id) const;
    QList<OutboxEntry> query(const QString &where, const QVariantList &values) const;
    // Counts and kinds are read without the stored requests: the drawers and the round ask on
    // every change.
    int count(const QString &where, const QVariantList &values) const;
    QHash<QString, QStringList> kindsByGroup(const QString &where) const;
    void setState(qint64 id, OutboxEntry::State state, int status, const QString &reason, bool countAttempt,
                  bool mayHaveArrived);
    void finish(qint64 id);
    void announce(qint64 id, Outcome outcome, int status);

    QString openStore(bool *damaged);
    void closeStore();
    int recoverFrom(const QString &kept);
    static bool firstPageFromLog(const QString &log, const QString &file);
    int copyReadableRows(const class QSqlDatabase &old, const QString &kept);

    QString folder_;
    QString connection_;
    QString setAside_;
    int recovered_ = 0;
    bool open_ = false;
    QString openError_;
    QString account_;
    QSet<QString> busyGroups_;
    // Groups asked for while their send was under way, and whether the ask was forced.
    QHash<QString, bool> againGroups_;
    // When an entry that failed may be tried again, on the application clock; entries not in it
    // are due.
    QHash<qint64, qint64> nextAttempt_;
    QHash<qint64, std::optional<Result>> awaited_;
    // The callers of submit() waiting for an entry's first outcome.
    QHash<qint64, std::coroutine_handle<>> waiters_;
    struct FirstOutcome {
        Outbox *box;
        qint64 id;
        bool await_ready() const noexcept { return box->awaited_.value(id).has_value(); }
        void await_suspend(std::coroutine_handle<> h) const { box->waiters_.insert(id, h); }
        void await_resume() const noexcept {}
    };
    QHash<QString, ArrivalCheck> checks_;
    QHash<QString, BeforeSend> beforeSend_;
    void setCheckData(qint64 id, const QString &data);
    std::unique_ptr<class ClockTimer> retry_;
};

// The folder of the outbox of this user on this computer (the application's data folder).
CORE_EXPORT QString defaultOutboxFolder();
