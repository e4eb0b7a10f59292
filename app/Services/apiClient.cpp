#include "Services/apiClient.h"

#include "Models/values.h"
#include "config.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMutex>
#include <QWaitCondition>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <atomic>
#include <memory>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>

#include <memory>

namespace api {
namespace {

// Nothing the server sets may follow the user from one request to the next.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Network transfers plus the work counted by hand through beginWork(). Atomic, since each thread
// has its own manager and they all count here.
std::atomic<int> underWay{0};

// Counts one transfer from its creation until it finishes or its reply is destroyed, whichever
// comes first. A child of the reply, so even a reply whose connections were all cut (a download
// abandoned half way) is counted out when it goes.
class TransferToken : public QObject {
public:
    explicit TransferToken(QNetworkReply *reply) : QObject(reply) {
        ++underWay;
        connect(reply, &QNetworkReply::finished, this, &TransferToken::done);
    }
    ~TransferToken() override { done(); }

private:
    // An ordinary reply comes here twice, when it finishes and when it is destroyed. counted_ lets
    // only the first subtract, or the total would fall below the real number.
    void done() {
        if (!counted_) return;
        counted_ = false;
        --underWay;
    }
    bool counted_ = true;
};

// QNetworkAccessManager passes its gets, posts and custom requests through createRequest(), so
// overriding this one method counts them without help from the callers.
class CountingManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        // The reply owns the token, so nothing here keeps or deletes it.
        new TransferToken(reply);
        return reply;
    }
};

// One manager per thread so connections are reused.
QNetworkAccessManager &manager() {
    // A guarded pointer, because on the main thread the application object owns the manager and
    // deletes it; the pointer then reads null instead of dangling.
    thread_local QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        // A QObject cannot have a parent that lives in another thread, so only the main thread's
        // manager is given the application as owner.
        QObject *owner =
            (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                ? QCoreApplication::instance()
                : nullptr;
        nam = newNetworkManager(owner);
    }
    return *nam;
}

}  // namespace

QNetworkAccessManager *newNetworkManager(QObject *parent) {
    auto *nam = new CountingManager(parent);
    nam->setCookieJar(new NoCookies(nam));
    // Redirects are followed only to the same scheme, host and port, so a request's bearer token
    // does not travel to another server.
    nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return nam;
}

int workUnderWay() { return underWay.load(); }

// For work that is not a network reply. Each call needs one endWork(), on failure paths too, or
// workUnderWay() does not come back to zero.
void beginWork() { ++underWay; }
void endWork() { --underWay; }

namespace {

// A barrier that can hold worker threads at a chosen point. The mutex guards both held and
// waiting.
struct WorkerGate {
    QMutex mutex;
    QWaitCondition opened;
    bool held = false;
    int waiting = 0;
};

WorkerGate &workerGate() {
    static WorkerGate gate;
    return gate;
}

// A copy of held that can be read without the lock, so passing an open gate costs one atomic load.
std::atomic<bool> gateHeld{false};
std::atomic<bool> finishFirst{false};

}  // namespace

void passWorkerGate() {
    if (!gateHeld.load()) return;
    WorkerGate &g = workerGate();
    // The quick test above may be out of date by now, so held is read again under the lock. The
    // loop also covers a wake-up that comes while the gate is still shut.
    QMutexLocker lock(&g.mutex);
    ++g.waiting;
    while (g.held) g.opened.wait(&g.mutex);
    --g.waiting;
}

bool workerFinishesBeforeAwait() { return finishFirst.load(); }

namespace workerTesting {

// The flag and its copy change under one lock. Opening wakes all the waiting threads, not just
// one.
void setHeld(bool held) {
    WorkerGate &g = workerGate();
    QMutexLocker lock(&g.mutex);
    g.held = held;
    gateHeld.store(held);
    if (!held) g.opened.wakeAll();
}

// Gives the number of threads waiting at the gate, not whether it is shut, so a test can tell when
// a worker has arrived.
int held() {
    WorkerGate &g = workerGate();
    QMutexLocker lock(&g.mutex);
    return g.waiting;
}

void setFinishBeforeAwait(bool finish) { finishFirst.store(finish); }

}  // namespace workerTesting

namespace {

QSslConfiguration tlsConfiguration() {
    static QMutex mutex;
    static QString loadedFile;
    static QList<QSslCertificate> extra;
    const QString file = config().extraCaFile;
    {
        QMutexLocker lock(&mutex);
        if (file != loadedFile) {
            extra = file.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromPath(file, QSsl::Pem);
            if (!file.isEmpty() && extra.isEmpty()) {
                // Without the trust it names no server can be verified: nothing goes out.
                throw NetworkError("certificato CA non leggibile: " + file.toStdString(), NetworkError::Kind::Tls);
            }
            loadedFile = file;
            // Connections opened under the old trust must not carry on under the new one.
            manager().clearConnectionCache();
        }
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Verification stays on: a private CA is added to the trusted set, never waved through.
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extra.isEmpty()) conf.addCaCertificates(extra);
    return conf;
}

// The characters form encoding leaves as they are. The tilde is not among them and becomes %7E,
// and the bytes of non-ASCII letters fail the ranges too.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '*';
}

QByteArray quotedHeaderValue(const QString &s) {
    QByteArray out = s.toUtf8();
    // Backslashes are doubled first; done after the quotes, that step would also double the
    // backslash put before each quote. Line breaks are removed because they would end the header
    // line and start another.
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "").replace('\n', "");
    return out;
}

// Requests with other header sets go out without the access token, even if one was supplied.
bool carriesAuthorization(Headers h) {
    return h == Headers::A || h == Headers::B || h == Headers::C || h == Headers::D;
}

}  // namespace

// Works on UTF-8 bytes, not characters: "è" is C3 A8 and becomes %C3%A8, and a blank becomes "+".
QByteArray formEncode(const QString &value) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // char may be signed, and a byte such as C3 would then give a negative index into hex.
            const auto b = static_cast<unsigned char>(c);
            out.append('%').append(hex[b >> 4]).append(hex[b & 0xF]);
        }
    }
    return out;
}

// Order and repeated names are kept, and an empty value still yields "name=".
QByteArray encodeFields(const Fields &fields) {
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty()) out.append('&');
        out.append(formEncode(name)).append('=').append(formEncode(value));
    }
    return out;
}

namespace {

// name=value pairs joined by "&", a list value once per element, each text through encode.
template <typename Encode>
QByteArray joinQuery(const Query &query, Encode encode) {
    // A parameter without values adds nothing; one named id with the values 1 and 2 gives
    // id=1&id=2.
    QByteArray out;
    for (const QueryParam &p : query) {
        for (const QString &v : p.values) {
            if (!out.isEmpty()) out.append('&');
            out.append(encode(p.name)).append('=').append(encode(v));
        }
    }
    return out;
}

}  // namespace

QByteArray encodeQuery(const Query &query) { return joinQuery(query, formEncode); }

// The path is taken as already percent-encoded and without a leading slash; only the query is
// encoded here. Strict parsing turns a malformed address into an invalid QUrl, which send()
// refuses.
QUrl buildUrl(const QString &path, const Query &query) {
    QByteArray url = "https://" + config().apiHost.toUtf8() + "/" + path.toUtf8();
    const QByteArray q = encodeQuery(query);
    if (!q.isEmpty()) url += "?" + q;
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

// Encodes segment by segment, so the slashes stay separators. A ".." is dropped, not resolved:
// "a//./b c/../d" becomes "a/b%20c/d".
QByteArray encodeRelativePath(const QString &relative) {
    QByteArrayList segments;
    for (const QString &segment : relative.split(QLatin1Char('/'))) {
        if (segment.isEmpty()) continue;
        // A server that reads a backslash as a separator must not find a way up either.
        const QStringList parts = segment.split(QLatin1Char('\\'));
        // A segment with ".." between backslashes is dropped whole, while dots inside a name, as
        // in "a..b", are kept.
        if (parts.contains(QStringLiteral("..")) || segment == QLatin1String(".")) continue;
        segments.append(QUrl::toPercentEncoding(segment));
    }
    return segments.join('/');
}

QString addressUnder(const QString &scheme, const QString &host, const QString &folder, const QString &relative,
                     const Query &query) {
    // Nothing is put between folder and relative, so folder has to bring its own closing slash.
    // Its slashes are kept and its segments are not filtered as those of relative are.
    QByteArray url = scheme.toLatin1() + "://" + host.toUtf8() + "/" + QUrl::toPercentEncoding(folder, "/") +
                     encodeRelativePath(relative);
    // Blanks as %20 rather than "+": servers read both as a blank, while a reader of the address
    // itself (QUrlQuery, a browser's file name) takes "+" literally.
    const QByteArray q = joinQuery(query, [](const QString &text) { return QUrl::toPercentEncoding(text); });
    if (!q.isEmpty()) url += "?" + q;
    return QString::fromLatin1(url);
}

QByteArray charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> params = contentType.split(';');
    // Starts at 1 because part 0 is the media type. From text/html; Charset="UTF-8" the result is
    // utf-8, and without a charset it is empty.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
        return v.toLower();
    }
    return {};
}

// Invalid bytes raise an error instead of turning into replacement characters, so a damaged answer
// is not taken for real text.
QString decodeUtf8Strict(const QByteArray &body) {
    // The decoder keeps a leading mark, so exactly one is removed below: left to itself it drops
    // one and the removal a second, and a body with two marks read as JSON here while the
    // readers of raw bytes (the catalogue, the registry) refuse it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    if (decoder.hasError()) throw DecodeError("risposta non in UTF-8 valido");
    // A byte-order mark is not part of the JSON text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// Without a charset the body is read as Latin-1, which cannot fail but shows a UTF-8 "é" as "Ã©".
// A caller who knows the answer is UTF-8 whatever its header says uses Response::utf8().
QString decodeText(const QByteArray &body, const QByteArray &contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty() || charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" ||
        charset == "us-ascii" || charset == "ascii") {
        return QString::fromLatin1(body);
    }
    if (charset == "utf-8" || charset == "utf8") return decodeUtf8Strict(body);
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return QString::fromLatin1(body);  // unknown names read as Latin-1
    QString text = decoder.decode(body);
    if (decoder.hasError()) throw DecodeError("risposta non decodificabile con il charset " + charset.toStdString());
    return text;
}

NetworkError::Kind transportFailureKind(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError: return NetworkError::Kind::Unreachable;
    case QNetworkReply::RemoteHostClosedError: return NetworkError::Kind::Dropped;
    case QNetworkReply::TimeoutError:
    // A transfer time-out aborts the reply, which Qt reports as a cancelled operation, so both
    // count as timed out.
    case QNetworkReply::OperationCanceledError: return NetworkError::Kind::TimedOut;
    case QNetworkReply::SslHandshakeFailedError: return NetworkError::Kind::Tls;
    default: return NetworkError::Kind::Other;
    }
}

// Applies the same TLS, time-out and cache settings as send() repeats for its own requests; a
// change to one belongs in the other.
QNetworkRequest prepareRequest(const QUrl &url) {
    QNetworkRequest req(url);
    req.setSslConfiguration(tlsConfiguration());
    // Qt counts the time in which no bytes move, so a long transfer that keeps advancing is not
    // cut off.
    req.setTransferTimeout(config().requestTimeoutMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return req;
}

QNetworkAccessManager &networkManager() { return manager(); }

namespace {

// An answer's body, taken from the reply as it arrives rather than left to pile up in the reply
// whole: a length announced above the limit ends the transfer before a byte of the body is read,
// and a body that grows past the limit ends it there, so no answer ever costs more memory than
// the limit. The reply's own buffer is kept small, so a thread busy elsewhere slows the transfer
// instead of letting it fill memory behind its back. The whole request also has a deadline: a
// server that keeps it alive byte by byte never meets the inactivity time-out.
//
// Shared with the reply's connections, which may outlive the request's coroutine by the reply's
// deferred deletion.
class BodyReader {
public:
    static std::shared_ptr<BodyReader> attach(QNetworkReply *reply, int deadlineMs) {
        auto reader = std::shared_ptr<BodyReader>(new BodyReader(reply));
        reply->setReadBufferSize(kReplyBufferBytes);
        const std::weak_ptr<BodyReader> weak = reader;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
            if (const auto r = weak.lock()) r->checkAnnouncedLength();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak] {
            if (const auto r = weak.lock()) r->readAvailable();
        });
        // A child of the reply: it goes with it, and never fires for a reply that has finished.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [weak] {
            if (const auto r = weak.lock()) r->end(r->pastDeadline_);
        });
        QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
        deadline->start(deadlineMs);
        return reader;
    }

    // What the reply still holds once it has finished.
    void readRest() { readAvailable(); }
    bool tooLarge() const { return tooLarge_; }
    bool pastDeadline() const { return pastDeadline_; }
    QByteArray take() { return std::move(body_); }

private:
    static constexpr qint64 kReplyBufferBytes = 1024 * 1024;

    explicit BodyReader(QNetworkReply *reply) : reply_(reply) {}

    void checkAnnouncedLength() {
        if (ended_) return;
        bool ok = false;
        const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > kMaxBodyBytes) return end(tooLarge_);
        // A length within the limit is room made once; the body still counts what it receives.
        if (ok && announced > 0 && body_.isEmpty()) body_.reserve(announced);
    }

    void readAvailable() {
        if (ended_ || !reply_) return;
        const qint64 available = reply_->bytesAvailable();
        if (available <= 0) return;
        if (body_.size() + available > kMaxBodyBytes) return end(tooLarge_);
        body_.append(reply_->read(available));
    }

    void end(bool &why) {
        if (ended_) return;
        ended_ = true;
        why = true;
        body_.clear();
        body_.squeeze();
        if (reply_ && reply_->isRunning()) reply_->abort();
    }

    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool ended_ = false;
    bool tooLarge_ = false;
    bool pastDeadline_ = false;
};

}  // namespace

QString Response::text() const { return decodeText(body, contentType); }
QString Response::utf8() const { return decodeUtf8Strict(body); }

QCoro::Task<Response> send(Request r) {
    QNetworkRequest req(buildUrl(r.path, r.query));
    if (!req.url().isValid()) throw NetworkError("indirizzo non valido per " + r.path.toStdString());
    req.setSslConfiguration(tlsConfiguration());
    req.setTransferTimeout(config().requestTimeoutMs);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    if (carriesAuthorization(r.headers)) req.setRawHeader("authorization", "Bearer " + r.accessToken.toUtf8());
    switch (r.headers) {
    case Headers::B:
    case Headers::F:
        req.setRawHeader("content-type", std::holds_alternative<JsonBody>(r.body) ? "application/json; charset=utf-8"
                                                                                  : "application/json");
        break;
    case Headers::C: req.setRawHeader("content-type", kSetCContentType); break;
    default: break;
    }

    QNetworkAccessManager &nam = manager();
    std::unique_ptr<QHttpMultiPart> multipart;
    QByteArray payload;
    if (const auto *fields = std::get_if<Fields>(&r.body)) {
        payload = encodeFields(*fields);
        req.setRawHeader("content-type", "application/x-www-form-urlencoded; charset=utf-8");
    } else if (const auto *json = std::get_if<JsonBody>(&r.body)) {
        payload = json->utf8;
        req.setRawHeader("content-type", "application/json; charset=utf-8");
    } else if (const auto *mp = std::get_if<Multipart>(&r.body)) {
        multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : mp->fields) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedHeaderValue(name) + "\"");
            part.setBody(value.toUtf8());
            multipart->append(part);
        }
        for (const FilePart &f : mp->files) {
            QFile file(f.localPath);
            if (!file.open(QIODevice::ReadOnly)) {
                throw NetworkError("file da inviare non leggibile: " + values::lastPathComponent(f.localPath).toStdString());
            }
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedHeaderValue(f.field) +
                                                         "\"; filename=\"" +
                                                         quotedHeaderValue(values::lastPathComponent(f.localPath)) + "\"");
            part.setRawHeader("Content-Type", f.mediaType.toUtf8());
            part.setBody(file.readAll());
            multipart->append(part);
        }
        req.setRawHeader("content-type", "multipart/form-data; boundary=" + multipart->boundary());
    }

    QNetworkReply *raw = nullptr;
    if (multipart) {
        raw = nam.sendCustomRequest(req, r.method, multipart.get());
    } else if (std::holds_alternative<std::monostate>(r.body) && qstrcmp(r.method, "GET") == 0) {
        raw = nam.sendCustomRequest(req, r.method);
    } else {
        raw = nam.sendCustomRequest(req, r.method, payload);
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(raw,
                                                                          [](QNetworkReply *p) { p->deleteLater(); });
    const std::shared_ptr<BodyReader> body = BodyReader::attach(reply.get(), config().answerDeadlineMs);

    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));

    body->readRest();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    if (body->pastDeadline()) {
        throw NetworkError("nessuna risposta completa dal server entro il tempo limite (" + std::string(r.method) + " " +
                               r.path.toStdString() + ")",
                           NetworkError::Kind::TimedOut);
    }
    if (body->tooLarge()) throw DecodeError("risposta troppo grande");
    // Errors below 100 are the transport's (connection, TLS, time-out, broken transfer); the
    // others only restate an HTTP status, which the caller judges itself.
    if (!status.isValid() || (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)) {
        const bool timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        throw NetworkError((timedOut ? std::string("nessuna risposta dal server entro il tempo limite")
                                     : "errore di rete: " + reply->errorString().toStdString()) +
                               " (" + std::string(r.method) + " " + r.path.toStdString() + ")",
                           transportFailureKind(error));
    }
    Response out;
    out.status = status.toInt();
    out.contentType = reply->rawHeader("content-type");
    out.body = body->take();
    co_return out;
}

}  // namespace api
