/*
 * Turns the server's answer about a driver's round into shared stops, and turns changes to a stop
 * into requests. Reading goes from session to GET to JSON text to one Delivery per array element,
 * with the parsing done on a worker. Each write is built once as an api::Request, then either sent
 * at once or wrapped as outbox work. The outbox group, derived from the document number as sent,
 * ties a queued write back to its stop: markWaiting looks stops up by it after a round is read, so
 * both sides must build it the same way.
 */
#include "Models/deliveryModel.h"

#include "Models/ddtModel.h"
#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "Services/apiClient.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

using namespace jsonread;

namespace {

// A coordinate that is not a number puts the stop at 0 rather than failing the round.
double deliveryCoordinate(const nlohmann::json &j, const char *key) {
    // The leniency covers the text's content alone: the key must still be there and hold a string,
    // or the whole round fails.
    return values::parseDecimalLenient(requiredString(j, key));
}

// The weight is printed on the documents: a text not written as a number fails the round. One
// written as a number too large to hold ("1e400") is no number either, but the stop is real and
// stays, with the weight 0 that a price out of range gets.
double weight(const nlohmann::json &j) {
    const QString text = requiredString(j, "peso");
    // Tested before the strict parse, so "1e400" returns 0.0 here and never reaches the call that
    // can fail the round; "12.5" passes this test and is parsed below.
    if (values::isNonFiniteDecimal(text)) return 0.0;
    return values::parseDecimalOrThrow(text, "peso");
}

// The texts a stop only shows are bounded as they are read; those the updates send back (the
// document number, the signed file's name) stay whole.
QString shown(const QString &text) { return values::shownText(text); }

// Fills the code, description and quantity; the product's other fields keep their defaults. The
// code stays whole, while the description is bounded for display.
ProductPtr article(const nlohmann::json &j) {
    requireObject(j, "articolo");
    auto p = std::make_shared<Product>();
    p->codart = requiredString(j, "codArt");
    p->name = shown(requiredString(j, "descrizione"));
    p->quantita = requiredInt(j, "quantita");
    return p;
}

}  // namespace

// Builds a new stop from the server's form, and an exception from one field or article abandons it
// entirely. noteCorriere, fileFirma and waitingToSend are not read, so they start at their
// defaults on every read: a note typed on an earlier object does not carry over, and the waiting
// mark has to be put back by markWaiting.
Delivery Delivery::fromJson(const nlohmann::json &j) {
    requireObject(j, "consegna");
    Delivery d;
    for (const auto &item : requiredArray(j, "articoli")) d.items.append(article(item));
    d.id = optionalString(j, "id");
    d.latitudine = deliveryCoordinate(j, "latitudine");
    d.longitudine = deliveryCoordinate(j, "longitudine");
    d.codVett = requiredInt(j, "codVett");
    d.descrVett = shown(requiredString(j, "descrVett"));
    d.ragioneSociale = shown(requiredString(j, "ragioneSociale"));
    d.nomeDestinazione = shown(requiredString(j, "nomeDestinazione"));
    d.nomeAgente = shown(requiredString(j, "nomeAgente"));
    d.citta = shown(requiredString(j, "citta"));
    d.cap = shown(requiredString(j, "cap"));
    d.indirizzo = shown(requiredString(j, "indirizzo"));
    d.noteConsegna = shown(optionalString(j, "noteConsegna"));
    d.telefonoAgente = shown(requiredString(j, "telefonoAgente"));
    d.telefonoCliente = shown(requiredString(j, "telefonoCliente"));
    d.noteDestinazione = shown(optionalString(j, "noteDestinazione"));
    // Left whole because signatureRequest sends this name back as "nomeCognome"; the file name
    // below is likewise what getLinkDDT asks the server for.
    d.nomeCognomeFirma = optionalString(j, "nomeCognomeFirma");
    d.nomeFileFirma = optionalString(j, "nomeFileFirma");
    d.consegnato = requiredBool(j, "consegnato");
    d.prelievi = shown(requiredString(j, "prelievi"));
    // Neither bounded nor stripped here: ddtOnTheWire() derives both the server's key and the
    // outbox group from it, so a shortened text would name another document.
    d.ddt = requiredString(j, "ddt");
    d.colli = requiredInt(j, "colli");
    d.peso = weight(j);
    d.codPaga = requiredInt(j, "codPaga");
    return d;
}

// The shape differs from the one fromJson reads: coordinates and weight are numbers rather than
// texts, the articles are under "items" rather than "articoli", and the delivery note is under
// "note". The carrier's fields and the local state (noteCorriere, fileFirma, waitingToSend) are
// left out.
nlohmann::ordered_json Delivery::toJson() const {
    nlohmann::ordered_json articles = nlohmann::ordered_json::array();
    // Each pointer is dereferenced unchecked, so items must hold no null product; article() always
    // creates one.
    for (const ProductPtr &p : items) articles.push_back(p->toJsonOrder());
    return {{"id", ss(id)},
            {"latitudine", latitudine},
            {"longitudine", longitudine},
            {"ragioneSociale", ss(ragioneSociale)},
            {"nomeDestinazione", ss(nomeDestinazione)},
            {"nomeAgente", ss(nomeAgente)},
            {"citta", ss(citta)},
            {"cap", ss(cap)},
            {"indirizzo", ss(indirizzo)},
            {"note", ss(noteConsegna)},
            {"telefonoAgente", ss(telefonoAgente)},
            {"telefonoCliente", ss(telefonoCliente)},
            {"noteDestinazione", ss(noteDestinazione)},
            {"nomeCognomeFirma", ss(nomeCognomeFirma)},
            {"nomeFileFirma", ss(nomeFileFirma)},
            {"consegnato", consegnato},
            {"prelievi", ss(prelievi)},
            {"ddt", ss(ddt)},
            {"colli", colli},
            {"peso", peso},
            {"codPaga", codPaga},
            {"items", std::move(articles)}};
}

// Trimming takes any whitespace off the ends, then the plain spaces inside go: " 12 / A " becomes
// "12/A". The stored ddt is unchanged.
QString Delivery::ddtOnTheWire() const {
    QString out = ddt.trimmed();
    out.remove(QLatin1Char(' '));
    return out;
}

namespace deliveryModel {

namespace {

// Same reading as parsedeliveryes, but from UTF-8 bytes, so fetchDeliveriesKept can let go of a
// large QString before the parse begins.
QList<DeliveryPtr> readRound(const std::string &utf8) {
    const nlohmann::json list = parse(utf8);
    QList<DeliveryPtr> out;
    for (const auto &item : requireArray(list, "consegne"))
        out.append(std::make_shared<Delivery>(Delivery::fromJson(item)));
    return out;
}

}  // namespace

QList<DeliveryPtr> parsedeliveryes(const QString &text) {
    const nlohmann::json list = parse(text);
    QList<DeliveryPtr> out;
    for (const auto &item : requireArray(list, "consegne"))
        out.append(std::make_shared<Delivery>(Delivery::fromJson(item)));
    return out;
}

namespace {

// The round as the driver's list asks for it, with the session's access token.
api::Request roundRequest(const QString &access) {
    // The token travels inside this request, unlike the writes below, which are built without one
    // and get their session from sendWithSession.
    return api::Request{.method = "GET",
                        .path = QStringLiteral("api/elenco-consegne"),
                        .headers = api::Headers::A,
                        .accessToken = access};
}

}  // namespace

// An empty list can mean no session, a refused request or a round with no stops; the caller cannot
// tell them apart. A network or decoding failure is not caught here and reaches whoever awaits the
// task.
QCoro::Task<QList<DeliveryPtr>> fetchDeliveries() {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<DeliveryPtr>{};
    api::Request request = roundRequest(session.access);
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<DeliveryPtr>{};
    const QString text = r.text();
    // Captures the text by value, since the job runs on another thread.
    auto job = [text] { return parsedeliveryes(text); };
    co_return co_await api::onWorker(std::move(job));
}

// Only a NetworkError, from the token refresh or from the request, leads to the kept list. A
// server that answers with another status, say 500, gives an empty round even if one is kept. The
// outbox is held by shared pointer so that it outlives the suspensions.
QCoro::Task<RoundRead> fetchDeliveriesKept(std::shared_ptr<Outbox> outbox) {
    const QString kRound = QStringLiteral("consegne");
    std::optional<api::Response> answer;
    QString keptText;
    std::optional<QDateTime> keptFrom;
    try {
        const Token session = co_await userModel::refreshToken();
        if (session.access.isEmpty()) co_return RoundRead{};
        api::Request request = roundRequest(session.access);
        api::Response r = co_await api::send(std::move(request));
        if (r.status != 200) co_return RoundRead{};
        answer = std::move(r);
    } catch (const NetworkError &e) {
        const Outbox::KeptList kept = outbox->keptInsteadOf(e, kRound);
        keptText = kept.text;
        keptFrom = kept.readAt;
    }
    // Decoded on the worker too: a large answer's text costs as much as its parse.
    // The bytes go once decoded, and a text too long to be kept goes once read.
    auto job = [answer = std::move(answer), keptText]() mutable {
        // Whether answer is set decides the source: the fresh response, or the text kept earlier.
        QString text = answer ? answer->text() : keptText;
        answer.reset();
        keptText.clear();
        const std::string utf8 = text.toStdString();
        // The emptied text is the signal, read after the job, that this round is too long to keep.
        // It is still parsed and shown, from the UTF-8 copy made above.
        if (text.size() > Outbox::kKeptListMaxChars) text = QString();
        QList<DeliveryPtr> read = readRound(utf8);
        return std::pair{std::move(read), std::move(text)};
    };
    RoundRead read;
    // A round that does not parse throws here, before keepList is reached.
    auto [deliveries, body] = co_await api::onWorker(std::move(job));
    read.deliveries = std::move(deliveries);
    read.keptFrom = keptFrom;
    // Kept only once it reads: an answer that cannot be shown must not replace the last good one.
    if (!keptFrom && body.isEmpty())
        logError(QStringLiteral("archivio locale: %1 non conservata, troppo grande").arg(kRound));
    else if (!keptFrom)
        outbox->keepList(kRound, body);
    // Done for fresh and kept lists alike: either may still show as open a stop whose confirmation
    // has not left this computer.
    markWaiting(read.deliveries, *outbox);
    co_return read;
}

// Recomputes each stop's mark from the outbox, so it can be run again on the same list. With a
// signature queued, a stop becomes waiting and delivered; if that signature is then refused, the
// next call finds before true and the mark gone, reopens the stop and returns true. If it was sent
// instead, the stop stays delivered.
bool markWaiting(const QList<DeliveryPtr> &deliveries, const Outbox &outbox) {
    const auto marksDelivered = [](const QStringList &kinds) {
        // A queued note does not count, as it says nothing about the delivery being done. The two
        // names must match those given in statusWork and signatureWork.
        return kinds.contains(QStringLiteral("consegna.stato")) || kinds.contains(QStringLiteral("consegna.firma"));
    };
    const QHash<QString, QStringList> waiting = outbox.waitingKindsByGroup();
    const QHash<QString, QStringList> refused = outbox.refusedKindsByGroup();
    bool changed = false;
    for (const DeliveryPtr &d : deliveries) {
        const bool before = d->waitingToSend;
        // A stop with nothing queued gets an empty list from value(), hence false.
        d->waitingToSend = marksDelivered(waiting.value(outboxGroup(*d)));
        if (d->waitingToSend)
            d->consegnato = true;
        else if (before && marksDelivered(refused.value(outboxGroup(*d))))
            d->consegnato = false;  // refused after all: open on the server, as the next read will say
        changed = changed || before != d->waitingToSend;
    }
    return changed;
}

api::Request statusRequest(const Delivery &delivery) {
    return api::Request{.method = "POST",
                        .path = QStringLiteral("api/aggiorna-status-consegna/"),
                        .headers = api::Headers::A,
                        .body = api::Fields{{QStringLiteral("ddt"), delivery.ddtOnTheWire()}}};
}

// Upper-cases a copy: "suonare" goes out as "SUONARE" while the shared stop keeps what the driver
// typed.
api::Request noteRequest(const Delivery &delivery) {
    return api::Request{.method = "POST",
                        .path = QStringLiteral("api/aggiorna-info-consegna/"),
                        .headers = api::Headers::A,
                        .body = api::Fields{{QStringLiteral("ddt"), delivery.ddtOnTheWire()},
                                            {QStringLiteral("noteCorriere"), delivery.noteCorriere.toUpper()}}};
}

// Goes to the same path as statusRequest, but as a multipart body with the picture and the
// signer's name. Without a picture path it throws instead of building a request, and so does
// signatureWork, which calls it.
api::Request signatureRequest(const Delivery &delivery) {
    if (!delivery.fileFirma) throw std::logic_error("firmaDelivery: nessun file di firma");
    api::Multipart body;
    body.fields = {{QStringLiteral("ddt"), delivery.ddtOnTheWire()},
                   {QStringLiteral("nomeCognome"), delivery.nomeCognomeFirma},
                   {QStringLiteral("checkFirma"), QStringLiteral("1")}};
    body.files = {{QStringLiteral("file"), *delivery.fileFirma, QStringLiteral("image/png")}};
    return api::Request{.method = "POST",
                        .path = QStringLiteral("api/aggiorna-status-consegna/"),
                        .headers = api::Headers::D,
                        .body = std::move(body)};
}

// Uses the number as sent, so "12 / A" and "12/A" both give "consegna:12/A" and their writes share
// a group.
QString outboxGroup(const Delivery &delivery) { return QStringLiteral("consegna:") + delivery.ddtOnTheWire(); }

namespace {

// A write of the stop's group, as the outbox keeps it.
OutboxWork stopWork(const Delivery &delivery, const char *kind, const char *what, api::Request request) {
    // The request is built from the stop as it is now; text changed on the stop later does not
    // reach work already made.
    return OutboxWork{.group = outboxGroup(delivery),
                      .kind = QString::fromUtf8(kind),
                      .what = QString::fromUtf8(what),
                      .subject = delivery.nomeDestinazione,
                      .request = std::move(request)};
}

}  // namespace

OutboxWork statusWork(const Delivery &delivery) {
    return stopWork(delivery, "consegna.stato", "Conferma consegna", statusRequest(delivery));
}

OutboxWork noteWork(const Delivery &delivery) {
    return stopWork(delivery, "consegna.nota", "Nota consegna", noteRequest(delivery));
}

OutboxWork signatureWork(const Delivery &delivery) {
    return stopWork(delivery, "consegna.firma", "Firma cliente", signatureRequest(delivery));
}

// The shared pointer is taken by value to keep the stop alive while the task is suspended. The
// request is complete before the wait, so edits made meanwhile by a screen do not alter it. A
// missing status compares unequal to 200 and gives false.
QCoro::Task<bool> updateStatusDelivery(DeliveryPtr delivery) {
    const api::Request request = statusRequest(*delivery);
    const std::optional<int> status = co_await userModel::sendWithSession(request);
    co_return status == 200;
}

QCoro::Task<bool> updateInfoDelivery(DeliveryPtr delivery) {
    const api::Request request = noteRequest(*delivery);
    const std::optional<int> status = co_await userModel::sendWithSession(request);
    co_return status == 200;
}

QCoro::Task<bool> firmaDelivery(DeliveryPtr delivery) {
    const api::Request request = signatureRequest(*delivery);
    const std::optional<int> status = co_await userModel::sendWithSession(request);
    // Checked before the status is dereferenced for the log below.
    if (!status) co_return false;
    qInfo().noquote() << QString::number(*status);
    co_return status == 200;
}

// Hands over the file name and returns that task directly, without waiting on it here.
QCoro::Task<QString> getLinkDDT(DeliveryPtr delivery) { return ddtModel::linkOfSignedFile(delivery->nomeFileFirma); }

}  // namespace deliveryModel
