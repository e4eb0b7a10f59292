// What every request to the distributor's API shares: the address, the header sets, the body
// encodings, the decoding of answers and the hand-off of parsing to a worker thread.
#pragma once

#include "core_export.h"
#include "Models/errors.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>
#include <QFuture>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

class QNetworkAccessManager;
class QObject;

namespace api {

// The fixed header sets of the API.
enum class Headers {
    A,  // authorization
    B,  // authorization + JSON content type
    C,  // authorization + the literal content type the list endpoints expect
    D,  // authorization + multipart content type with its boundary
    E,  // nothing
    F,  // JSON content type only
};

// The content-type value of set C, byte for byte as the server has always received it.
inline constexpr char kSetCContentType[] = "'Accept': 'application/json; charset=UTF-8';";

using Fields = QList<QPair<QString, QString>>;

struct QueryParam {
    QString name;
    QStringList values;  // one value normally; a list is sent once per element
};
using Query = QList<QueryParam>;

struct FilePart {
    QString field;
    QString localPath;
    QString mediaType;  // "image/png", "image/jpeg"
};

struct Multipart {
    Fields fields;
    QList<FilePart> files;
};

struct JsonBody {
    QByteArray utf8;
};

struct Request {
    const char *method = "GET";  // a plain pointer: g++ 12 miscompiles array members in coroutine aggregates
    QString path;  // relative, as the endpoint lists it, never rewritten
    Query query;
    Headers headers = Headers::E;
    QString accessToken;  // used by the sets that carry "authorization"
    std::variant<std::monostate, Fields, JsonBody, Multipart> body;
};

struct Response {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    // Decoded by the declared charset, ISO-8859-1 when none is declared.
    QString text() const;
    // Strict UTF-8 whatever the answer declares; malformed bytes are a DecodeError.
    QString utf8() const;
};

// Form rules: unreserved bytes as they are, space as "+", everything else %XX (upper case).
CORE_EXPORT QByteArray formEncode(const QString &value);
CORE_EXPORT QByteArray encodeFields(const Fields &fields);
CORE_EXPORT QByteArray encodeQuery(const Query &query);
// https://apiHost/path?query
CORE_EXPORT QUrl buildUrl(const QString &path, const Query &query = {});
// A server-given relative path made safe to put after a folder of ours: each segment is
// percent-encoded (a blank, "#", "%", "?", quotes and braces become part of the name), and
// empty, "." and ".." segments are dropped, so no server text can leave the folder, reach another
// host or add a query or fragment.
CORE_EXPORT QByteArray encodeRelativePath(const QString &relative);
// A fully encoded address "scheme://host/" + folder + the encoded relative path + the
// percent-encoded query. folder is ours (a literal such as "app/ddt/get/"); relative comes from the server.
CORE_EXPORT QString addressUnder(const QString &scheme, const QString &host, const QString &folder,
                                 const QString &relative, const Query &query = {});
// Charset named in a content type ("text/plain; charset=utf-8" -> "utf-8"), empty when none.
CORE_EXPORT QByteArray charsetOf(const QByteArray &contentType);
CORE_EXPORT QString decodeText(const QByteArray &body, const QByteArray &contentType);
CORE_EXPORT QString decodeUtf8Strict(const QByteArray &body);

// How a transport failure of Qt's network layer counts for whoever may send the request again.
CORE_EXPORT NetworkError::Kind transportFailureKind(QNetworkReply::NetworkError error);

// Sends one request and waits for its answer without blocking the thread. Any answer with a
// status comes back, whatever the status; transport failures, time-outs included, throw
// NetworkError.
CORE_EXPORT QCoro::Task<Response> send(Request request);

// A request to an absolute address (a document link) with the client's trust, time-out and cache
// rules; the caller adds its own headers.
CORE_EXPORT QNetworkRequest prepareRequest(const QUrl &url);
// The calling thread's network manager (no cookies, no cache, same-origin redirects only).
CORE_EXPORT QNetworkAccessManager &networkManager();
// Every network manager of the client comes from here: no cookies, same-origin redirects only,
// and its transfers counted, so whoever must know that nothing is under way any more (a test
// between two cases, a shutdown) can wait for it instead of guessing a time.
CORE_EXPORT QNetworkAccessManager *newNetworkManager(QObject *parent = nullptr);
// Transfers and worker jobs (onWorker) that have not ended yet.
CORE_EXPORT int workUnderWay();
CORE_EXPORT void beginWork();
CORE_EXPORT void endWork();

// Largest answer the client reads; anything longer is refused as undecodable.
inline constexpr qint64 kMaxBodyBytes = 256LL * 1024 * 1024;

// Coroutines here never build an aggregate or a lambda in the operand of co_await (Token{},
// api::Request{...}, [x] { ... }): g++ 12 destroys such temporaries twice. Build a named local
// first and pass it, moved or as an lvalue. Objects made by constructors (QString(...)) are fine.

// The first entries of a long list, shown while the reader is still on the rest: on a first
// opening, reading thousands of records costs a few times what it costs warm, and the rows a
// window can show are ready long before. The reader calls deliver() from its worker with the
// first `count` entries (only when the list is longer); `show` runs on the main thread, unless
// `guard` has gone by then. The whole list still arrives as the request's result.
template <typename List>
struct FirstRows {
    QPointer<QObject> guard;
    std::function<void(List)> show;
    qsizetype count = 100;

    bool wanted(qsizetype total) const { return show && total > count; }
    void deliver(List first) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = guard, show = show, first = std::move(first)]() mutable {
                if (guard) show(std::move(first));
            },
            Qt::QueuedConnection);
    }
};

// Worker jobs pass this at their start; it returns at once unless a test holds the workers.
CORE_EXPORT void passWorkerGate();
// Whether the caller waits for a job to end before awaiting it (tests only: the order a UI thread
// busy with something else meets when the job is quicker than it).
CORE_EXPORT bool workerFinishesBeforeAwait();

// Test seams of the worker pool: hold every job at its start (so a test sees the work handed over
// and chooses when it ends), or let every job end before its caller awaits it.
namespace workerTesting {
CORE_EXPORT void setHeld(bool held);
// Jobs waiting at the gate now.
CORE_EXPORT int held();
CORE_EXPORT void setFinishBeforeAwait(bool finish);
}  // namespace workerTesting

// Resumes a coroutine from its thread's event queue, behind every event already posted there.
// Used after a worker job: first rows a reader posted during the job are then always handled
// before the job's result, whether or not the job had ended when its caller came to await it.
struct ResumeFromEventQueue {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        QObject *queue = QCoreApplication::instance();
        if (!queue || queue->thread() != QThread::currentThread()) {
            h.resume();
            return;
        }
        QMetaObject::invokeMethod(queue, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// Runs a pure function on the worker pool and hands back its result, or rethrows its error on
// the caller's thread.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> onWorker(F f) {
    using R = std::invoke_result_t<F>;
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    // Counted until the caller has resumed: the step after a parse (often the next request) is
    // under way before the count drops.
    struct Counted {
        Counted() { beginWork(); }
        ~Counted() { endWork(); }
        Counted(const Counted &) = delete;
        Counted &operator=(const Counted &) = delete;
    };
    const Counted counted;
    QFuture<Outcome> future = QtConcurrent::run([fn = std::move(f)]() mutable {
        Outcome o;
        passWorkerGate();
        try {
            o.value.emplace(fn());
        } catch (...) {
            o.error = std::current_exception();
        }
        return o;
    });
    if (workerFinishesBeforeAwait()) future.waitForFinished();
    Outcome o = co_await future;
    const ResumeFromEventQueue behindPostedEvents;
    co_await behindPostedEvents;
    if (o.error) std::rethrow_exception(o.error);
    co_return std::move(*o.value);
}

}  // namespace api
