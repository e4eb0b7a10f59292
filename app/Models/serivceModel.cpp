/*
 * Reads service calls, their articles, pick-lists and attachment names from the server's JSON, and
 * builds the requests that send reports, status changes, signatures and photos back. Reads refresh
 * the session and then send a GET, and the larger lists are decoded and parsed on a worker. Writes
 * go either directly or as OutboxWork, where a group text ties an entry to its call and a kind
 * text selects the checks that tell whether an interrupted send arrived. Reports already sent are
 * remembered in an in-memory ledger and in a list kept by the outbox, and both are consulted
 * together with the waiting entries to decide which report a call shows. The writer, the reader of
 * stored bodies, the comparison form and the field copy share one set of report fields and must
 * change together.
 */
#include "Models/serivceModel.h"

#include "Models/errors.h"
#include "Models/jsonread.h"
#include "config.h"
#include "Models/userModel.h"
#include "Platform/wallClock.h"
#include "Services/apiClient.h"

#include <QFileInfo>
#include <QHash>

using namespace jsonread;

namespace {

// A string of a decimal number, read strictly: anything else fails the whole answer.
double price(const json &j) {
    const QString text = requiredString(j, "prezzo");
    return values::parseDecimalOrThrow(text, "prezzo");
}

// A coordinate sent as text: not a number, null or missing gives 0; another JSON type fails.
double callCoordinate(const json &j, const char *key) {
    // Blanks around the number are dropped first, so " 45.5 " gives 45.5. The finite test comes
    // after the parse, so the stored coordinate can be used in arithmetic without a further check.
    const QString text = optionalString(j, key);
    const std::optional<double> value = values::parseDecimalStrict(text.trimmed());
    return value && std::isfinite(*value) ? *value : 0.0;
}

// A missing or unreadable date becomes defaultDate() instead of failing, so one bad date does not
// cost the whole list of calls.
values::DateTime date(const json &j, const char *key) {
    const QString text = optionalString(j, key);
    const std::optional<values::DateTime> value = values::parseIso(text);
    return value ? *value : serivceModel::defaultDate();
}

// Missing and null both mean false, but a value of another type, such as 1 or "true", throws
// instead of being converted.
bool optionalBool(const json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw DecodeError(std::string("chiave \"") + key + "\": atteso un booleano");
    return it->get<bool>();
}

// Missing and null give an empty list. A single element that is not a string, null included, fails
// the whole list, so no entry is dropped silently.
QStringList optionalStrings(const json &j, const char *key) {
    QStringList out;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_array()) throw DecodeError(std::string("chiave \"") + key + "\": attesa una lista");
    for (const json &item : *it) {
        if (!item.is_string()) throw DecodeError(std::string("chiave \"") + key + "\": attesi testi");
        out.append(qs(item.get<std::string>()));
    }
    return out;
}

}  // namespace

// The looser reader, used by parseArticoService(): quantity, type and action may be absent here,
// while code, description and price may not.
ArticoService ArticoService::fromJson(const json &j) {
    requireObject(j, "articolo");
    ArticoService a;
    a.codart = requiredString(j, "codart");
    a.descrizione = requiredString(j, "descrizione");
    a.quantita = optionalInt(j, "quantita");
    a.prezzo = price(j);
    a.tipo = optionalString(j, "tipo");
    a.azione = optionalString(j, "azione");
    return a;
}

// The strict reader for articles inside a call: all six keys must be there, and an exception from
// here also fails the call that holds the article.
ArticoService ArticoService::fromJsonApi(const json &j) {
    requireObject(j, "articolo");
    ArticoService a;
    a.codart = requiredString(j, "codart");
    a.descrizione = requiredString(j, "descrizione");
    a.quantita = requiredInt(j, "quantita");
    a.prezzo = price(j);
    a.tipo = requiredString(j, "tipo");
    a.azione = requiredString(j, "azione");
    return a;
}

// The price goes out as a JSON number, while price() accepts only text. The result therefore
// cannot be read back with fromJson() or fromJsonApi(); reportFromBody() has its own loop for it.
nlohmann::ordered_json ArticoService::toJson() const {
    return {{"codart", ss(codart)}, {"descrizione", ss(descrizione)}, {"quantita", quantita},
            {"prezzo", prezzo},     {"tipo", ss(tipo)},               {"azione", ss(azione)}};
}

// A required key that is missing throws, and the list readers do not catch it: one malformed call
// fails the whole answer instead of leaving a gap in the list.
ServiceCs ServiceCs::fromJsonApi(const json &j) {
    requireObject(j, "chiamata");
    ServiceCs s;
    const auto articles = j.find("articoli");
    // No "articoli" key, or null, is a call without articles. Anything else that is not an array
    // is an error.
    if (articles != j.end() && !articles->is_null()) {
        if (!articles->is_array()) throw DecodeError("chiave \"articoli\": attesa una lista");
        for (const json &a : *articles) s.articoli.append(ArticoService::fromJsonApi(a));
    }
    s.codchia = requiredInt(j, "codchia");
    s.codditta = requiredString(j, "codditta");
    s.conto = requiredInt(j, "conto");
    s.ragsoc = requiredString(j, "ragsoc");
    s.oggetto = requiredString(j, "oggetto");
    s.coddest = requiredInt(j, "coddest");
    s.nomedest = requiredString(j, "nomedest");
    s.inddest = requiredString(j, "inddest");
    s.citta = requiredString(j, "citta");
    s.cap = optionalString(j, "cap");
    s.latitudine = callCoordinate(j, "latitudine");
    s.longitudine = callCoordinate(j, "longitudine");
    s.telefonoAgente = optionalString(j, "telefonoAgente");
    s.telefonoCliente = optionalString(j, "telefonoCliente");
    s.datachia_apertura = date(j, "datachia_apertura");
    s.datachia_chiusura = date(j, "datachia_chiusura");
    s.nostriprod = optionalBool(j, "nostriprod");
    // Read as "multi_tecnico" but written by toJsonApi() as "multitec": the two directions use
    // different keys for the same field.
    s.multiTecnico = optionalBool(j, "multi_tecnico");
    s.tecnico = requiredString(j, "tecnico");
    s.tempo_impiegato = optionalInt(j, "tempo_impiegato");
    s.matricole = requiredString(j, "matricole");
    s.duracqua = requiredString(j, "duracqua");
    s.phvasca = requiredString(j, "phvasca");
    s.pressrisciacquo = requiredString(j, "pressrisciacquo");
    s.articolotto = requiredString(j, "articolotto");
    s.articodosaggio = requiredString(j, "articodosaggio");
    s.probric = requiredBool(j, "probric");
    s.note = requiredString(j, "note");
    s.note_interne = requiredString(j, "note_interne");
    s.tipologia = requiredString(j, "tipologia");
    s.status = optionalString(j, "status");
    s.zona = requiredString(j, "zona");
    s.cucina = requiredString(j, "cucina");
    s.ambienti = requiredString(j, "ambienti");
    s.lavanderia = requiredString(j, "lavanderia");
    s.tipolavorazione = requiredString(j, "tipolavorazione");
    s.nomeCognome = optionalString(j, "nome_cognome");
    s.urlallegati = optionalStrings(j, "urlallegati");
    requiredString(j, "firma");  // checked, not kept
    return s;
}

// Besides being sent, this body is what reportFromBody() reads back from an outbox entry, so a key
// renamed here must be renamed there, and bodies already stored keep the old name. It is not the
// mirror of fromJsonApi(): coordinates, telephone numbers, the closing date, the signer's name and
// the attachment addresses are left out.
nlohmann::ordered_json ServiceCs::toJsonApi() const {
    nlohmann::ordered_json articles = nlohmann::ordered_json::array();
    for (const ArticoService &a : articoli) articles.push_back(a.toJson());
    nlohmann::ordered_json j;
    j["codchia"] = codchia;
    j["codditta"] = ss(codditta);
    j["ragsoc"] = ss(ragsoc);
    j["oggetto"] = ss(oggetto);
    j["coddest"] = coddest;
    j["nomedest"] = ss(nomedest);
    j["inddest"] = ss(inddest);
    j["citta"] = ss(citta);
    j["datachia_apertura"] = ss(values::dartToString(datachia_apertura));
    j["nostriprod"] = nostriprod;
    j["multitec"] = multiTecnico;
    j["conto"] = conto;
    j["tempo_impiegato"] = tempo_impiegato;
    j["tecnico"] = ss(tecnico);
    j["matricole"] = ss(matricole);
    j["duracqua"] = ss(duracqua);
    j["phvasca"] = ss(phvasca);
    j["pressrisciacquo"] = ss(pressrisciacquo);
    j["articolotto"] = ss(articolotto);
    j["articodosaggio"] = ss(articodosaggio);
    j["probric"] = probric;
    j["note"] = ss(note);
    j["note_interne"] = ss(note_interne);
    j["tipologia"] = ss(tipologia);
    j["zona"] = ss(zona);
    j["cucina"] = ss(cucina);
    j["ambienti"] = ss(ambienti);
    j["lavanderia"] = ss(lavanderia);
    j["tipolavorazione"] = ss(tipolavorazione);
    j["status"] = ss(status);
    j["articoli"] = std::move(articles);
    return j;
}

namespace serivceModel {

// Stands in for a date that is absent or unreadable, so a call really dated 1 January 2000 at
// midnight cannot be told apart from one without a date.
values::DateTime defaultDate() { return values::DateTime::local(2000, 1, 1); }

namespace {

// As parseServices(), but from UTF-8 bytes: callListKept() can then let go of its QString before
// the parse builds the document.
QList<ServiceCsPtr> readCalls(const std::string &utf8) {
    const json list = parse(utf8);
    QList<ServiceCsPtr> out;
    for (const json &item : requireArray(list, "chiamate"))
        out.append(std::make_shared<ServiceCs>(ServiceCs::fromJsonApi(item)));
    return out;
}

}  // namespace

// The calls keep the server's order, and each gets its own shared object. An exception from any
// record leaves the caller without a list.
QList<ServiceCsPtr> parseServices(const QString &text) {
    const json list = parse(text);
    QList<ServiceCsPtr> out;
    for (const json &item : requireArray(list, "chiamate"))
        out.append(std::make_shared<ServiceCs>(ServiceCs::fromJsonApi(item)));
    return out;
}

QList<ArticoService> parseArticoService(const QString &text) {
    const json list = parse(text);
    QList<ArticoService> out;
    for (const json &item : requireArray(list, "articoli")) out.append(ArticoService::fromJson(item));
    return out;
}

// Each element is an object and only its "descrizione" is kept; an element without it fails the
// whole list.
QStringList parseSelections(const QString &text) {
    const json list = parse(text);
    QStringList out;
    for (const json &item : requireArray(list, "selezioni")) out.append(requiredString(requireObject(item, "voce"), "descrizione"));
    return out;
}

// The key inside each element has the same name as the list, "allegati", but holds a single text.
// attachmentsCount() relies on getting one entry per attachment.
QStringList parseAttachments(const QString &text) {
    const json list = parse(text);
    QStringList out;
    for (const json &item : requireArray(list, "allegati")) out.append(requiredString(requireObject(item, "allegato"), "allegati"));
    return out;
}

namespace {

// GET with set A; the answer on 200, nullopt on another status or without a session.
QCoro::Task<std::optional<api::Response>> getA(QString path, api::Query query) {
    // The session is refreshed before each request, and an empty token ends here with nothing
    // sent. The caller gets the same nullopt as for a status other than 200 and cannot tell the
    // two apart; a network failure is different, as it arrives as an exception.
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return std::nullopt;
    // Built in an ordinary lambda called on the spot, so that no braced temporary stands inside
    // the co_await expression.
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = path,
                            .query = query,
                            .headers = api::Headers::A,
                            .accessToken = session.access};
    }();
    api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return std::nullopt;
    co_return r;
}

QCoro::Task<QList<ServiceCsPtr>> callList(QString path, api::Query query) {
    const std::optional<api::Response> r = co_await getA(path, query);
    if (!r) co_return QList<ServiceCsPtr>{};
    // The decoding runs here, before the worker is involved, so text that is not valid UTF-8 fails
    // without starting a job. The job captures the text by value and owns what it reads while this
    // coroutine is suspended.
    const QString text = api::decodeUtf8Strict(r->body);
    auto job = [text] { return parseServices(text); };
    co_return co_await api::onWorker(std::move(job));
}

QCoro::Task<QStringList> selection(QString path) {
    // Arguments built before the co_await: g++ 12 mishandles braced temporaries inside it.
    const api::Query none;
    const std::optional<api::Response> r = co_await getA(path, none);
    if (!r) co_return QStringList{};
    co_return parseSelections(r->text());
}

// The save requests read the answer as JSON whatever the status, and look at the status after.
QCoro::Task<int> saveCall(const char *method, ServiceCsPtr service) {
    const Token session = co_await userModel::refreshToken();
    // 0 is not an HTTP status, so without a session both insertService() and updateService() come
    // out as false.
    if (session.access.isEmpty()) co_return 0;
    // The call is turned into text here, after the session wait: edits made to the shared object
    // during that wait are included, later ones are not.
    auto request = [&] {
        return api::Request{.method = method,
                            .path = QStringLiteral("service/salva-service/"),
                            .headers = api::Headers::B,
                            .accessToken = session.access,
                            .body = api::JsonBody{QByteArray::fromStdString(service->toJsonApi().dump())}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // The status alone says whether the report was saved; the body is not read, so an answer
    // without one (or not in JSON) cannot turn a saved report into one sent again.
    co_return r.status;
}

}  // namespace

QUrl pictureUrl(const QString &entry) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // setAuthority() rather than setHost(), since it also accepts a host followed by a port.
    url.setAuthority(config().apiHost);
    // In decoded mode the entry is taken as a plain name: a percent sign in "50%.jpg" is encoded
    // as %25, and a "?" or "#" stays part of the path instead of starting a query or a fragment.
    url.setPath(QStringLiteral("/media/") + entry, QUrl::DecodedMode);
    return url;
}

QCoro::Task<QList<ServiceCsPtr>> fetchOpenServices() {
    // Not a coroutine itself: it passes on callList()'s task, whose by-value parameters live in
    // that coroutine's own frame.
    return callList(QStringLiteral("service/elenco-chiamate-aperte"), {});
}

// A list of calls from the server, kept on this computer under name; the kept one when the
// server cannot be reached.
QCoro::Task<CallsRead> callListKept(std::shared_ptr<Outbox> outbox, QString path, api::Query query, QString name) {
    // Exactly one source gets filled: answer when the server replied, keptText and keptFrom when
    // it could not be reached.
    std::optional<QByteArray> answer;
    QString keptText;
    std::optional<QDateTime> keptFrom;
    try {
        const std::optional<api::Response> r = co_await getA(path, query);
        // A status other than 200, or no session, gives an empty result and does not fall back on
        // the kept list. That list is left as it was.
        if (!r) co_return CallsRead{};
        answer = r->body;
    } catch (const NetworkError &e) {
        // Only a network failure leads here. The handler just notes what to read, because C++ does
        // not allow co_await inside a catch block; the parse follows after it, on the same path
        // for both sources.
        const Outbox::KeptList kept = outbox->keptInsteadOf(e, name);
        keptText = kept.text;
        keptFrom = kept.readAt;
    }
    // Decoded on the worker too: a large answer's text costs as much as its parse.
    // The bytes go once decoded, and a text too long to be kept goes once read.
    auto job = [answer = std::move(answer), keptText]() mutable {
        QString text = answer ? api::decodeUtf8Strict(*answer) : keptText;
        answer.reset();
        keptText.clear();
        const std::string utf8 = text.toStdString();
        // An emptied text tells the code after the worker that the answer was too long to keep. It
        // cannot be confused with a real answer, since even an empty JSON array has the two
        // characters "[]". The limit counts QString characters, not bytes.
        if (text.size() > Outbox::kKeptListMaxChars) text = QString();
        QList<ServiceCsPtr> read = readCalls(utf8);
        return std::pair{std::move(read), std::move(text)};
    };
    CallsRead read;
    // If decoding or parsing throws, the coroutine ends here, before keepList(): an unreadable
    // answer does not replace the last good list.
    auto [calls, body] = co_await api::onWorker(std::move(job));
    read.calls = std::move(calls);
    read.keptFrom = keptFrom;
    // Only a fresh answer is stored. When keptFrom has a value the list came from the outbox
    // already and is not written back.
    if (!keptFrom && body.isEmpty())
        logError(QStringLiteral("archivio locale: %1 non conservata, troppo grande").arg(name));
    else if (!keptFrom)
        outbox->keepList(name, body);
    co_return read;
}

QCoro::Task<CallsRead> fetchOpenServicesKept(std::shared_ptr<Outbox> outbox) {
    // The open calls come from the server or the kept list, and then any status change still in
    // the outbox is laid over them. Otherwise a call set to in progress while offline would go
    // back to its old status on the next reading.
    const api::Query none;
    const QString path = QStringLiteral("service/elenco-chiamate-aperte");
    CallsRead read = co_await callListKept(outbox, path, none, kOpenCallsKept);
    // The technician's last "In corso" or "aperta" still on this computer is what the call shows.
    const QList<OutboxEntry> entries = outbox->entries();
    for (const ServiceCsPtr &call : read.calls) {
        const QString group = outboxGroup(*call);
        for (const OutboxEntry &e : entries) {
            // A refused change is skipped, so the call keeps the status in the list. The kind is
            // the text that statusWork() writes and must stay equal to it.
            if (e.group != group || e.kind != QLatin1String("chiamata.stato") || e.state == OutboxEntry::State::Refused)
                continue;
            // The status is read from the form fields that statusRequest() built. If several
            // entries for one call match, the last one in the outbox's order wins.
            if (const auto *fields = std::get_if<api::Fields>(&e.request.body))
                for (const auto &[key, value] : *fields)
                    if (key == QLatin1String("status")) call->status = value;
        }
    }
    co_return read;
}

QCoro::Task<CallsRead> fetchClosedServicesKept(std::shared_ptr<Outbox> outbox, QList<int> years) {
    // Years 2023 and 2024 are kept under "chiamate-chiuse:2023,2024". The order counts, so 2024
    // and 2023 make another list, and no years at all gives "chiamate-chiuse:" and a request
    // without the parameter.
    api::Query query;
    QStringList texts;
    for (int y : years) texts.append(QString::number(y));
    if (!years.isEmpty()) query.append(api::QueryParam{QStringLiteral("years"), texts});
    // One kept list per choice of years: another choice is another answer.
    const QString name = QStringLiteral("chiamate-chiuse:") + texts.join(QLatin1Char(','));
    co_return co_await callListKept(outbox, QStringLiteral("service/elenco-chiamate-chiuse/"), query, name);
}

QCoro::Task<QList<ServiceCsPtr>> fetchClosedServices(QList<int> years) {
    // The same request as fetchClosedServicesKept(), without the outbox: a network failure reaches
    // the caller as an exception, and nothing is stored.
    api::Query query;
    if (!years.isEmpty()) {
        QStringList texts;
        for (int y : years) texts.append(QString::number(y));
        query.append(api::QueryParam{QStringLiteral("years"), texts});
    }
    return callList(QStringLiteral("service/elenco-chiamate-chiuse/"), query);
}

QCoro::Task<QList<ArticoService>> fetchArticoService(QString tipo) {
    api::Query query;
    query.append(api::QueryParam{QStringLiteral("tipo"), {tipo}});
    const std::optional<api::Response> r = co_await getA(QStringLiteral("service/elenco-articoli"), query);
    if (!r) co_return QList<ArticoService>{};
    // Copied out of the response so that the job owns its text while it runs on the worker.
    const QString text = r->text();
    auto job = [text] { return parseArticoService(text); };
    co_return co_await api::onWorker(std::move(job));
}

QCoro::Task<QStringList> fetchAllegatiServices(ServiceCsPtr service) {
    api::Query query;
    query.append(api::QueryParam{QStringLiteral("codchia"), {QString::number(service->codchia)}});
    const std::optional<api::Response> r = co_await getA(QStringLiteral("service/allegati-service"), query);
    if (!r) co_return QStringList{};
    co_return parseAttachments(r->text());
}

// These six look-ups differ only in their path. An empty result may mean an empty list, no session
// or a status other than 200, so it does not prove that the server has no choices to offer.
QCoro::Task<QStringList> fetchCucinaSelections() { return selection(QStringLiteral("service/elenco-cucina")); }
QCoro::Task<QStringList> fetchAmbientiSelections() { return selection(QStringLiteral("service/elenco-ambienti")); }
QCoro::Task<QStringList> fetchLavanderiaSelections() { return selection(QStringLiteral("service/elenco-lavanderia")); }
QCoro::Task<QStringList> fetchTipologiaIntServices() { return selection(QStringLiteral("service/elenco-lavorazioni")); }
QCoro::Task<QStringList> fetchTipoMacchinaServices() { return selection(QStringLiteral("service/elenco-macchine")); }
QCoro::Task<QStringList> fetchZoneServices() { return selection(QStringLiteral("service/elenco-zone")); }

QCoro::Task<bool> insertService(ServiceCsPtr service) {
    const int status = co_await saveCall("POST", service);
    // Creating a report answers 201 and changing one answers 200. Each function takes only its own
    // status as success, so a 200 to the POST counts as not saved.
    co_return status == 201;
}

// The form in which reportArrived() compares the server's report with the one sent. It holds only
// what the technician fills in; customer data and status are left out, so a change there does not
// make the reports differ. The articles are compared in order: the same ones in another order
// count as a different report.
nlohmann::ordered_json reportOf(const ServiceCs &c) {
    nlohmann::ordered_json articles = nlohmann::ordered_json::array();
    // Code, action and quantity: the price and the description are the catalogue's, and travel
    // back as text.
    for (const ArticoService &a : c.articoli)
        articles.push_back({{"codart", ss(a.codart)}, {"azione", ss(a.azione)}, {"quantita", a.quantita}});
    nlohmann::ordered_json j;
    j["cucina"] = ss(c.cucina);
    j["ambienti"] = ss(c.ambienti);
    j["lavanderia"] = ss(c.lavanderia);
    j["multitec"] = c.multiTecnico;
    j["nostriprod"] = c.nostriprod;
    j["tempo_impiegato"] = c.tempo_impiegato;
    j["note"] = ss(c.note);
    j["note_interne"] = ss(c.note_interne);
    j["matricole"] = ss(c.matricole);
    j["duracqua"] = ss(c.duracqua);
    j["phvasca"] = ss(c.phvasca);
    j["pressrisciacquo"] = ss(c.pressrisciacquo);
    j["articolotto"] = ss(c.articolotto);
    j["articodosaggio"] = ss(c.articodosaggio);
    j["probric"] = c.probric;
    j["articoli"] = std::move(articles);
    return j;
}

// Copies the same fields that reportOf() compares, with the articles whole, price and description
// included. The number, customer, address and status of the target stay its own, so a remembered
// report can be laid over a freshly read call.
void copyReport(const ServiceCs &from, ServiceCs &to) {
    to.cucina = from.cucina;
    to.ambienti = from.ambienti;
    to.lavanderia = from.lavanderia;
    to.multiTecnico = from.multiTecnico;
    to.nostriprod = from.nostriprod;
    to.tempo_impiegato = from.tempo_impiegato;
    to.note = from.note;
    to.note_interne = from.note_interne;
    to.matricole = from.matricole;
    to.duracqua = from.duracqua;
    to.phvasca = from.phvasca;
    to.pressrisciacquo = from.pressrisciacquo;
    to.articolotto = from.articolotto;
    to.articodosaggio = from.articodosaggio;
    to.probric = from.probric;
    to.articoli = from.articoli;
}

QCoro::Task<bool> updateService(ServiceCsPtr service) {
    const int status = co_await saveCall("PUT", service);
    co_return status == 200;
}

// No access token is set: the request goes either straight to sendWithSession() or into an
// OutboxWork, where it may wait.
api::Request statusRequest(const ServiceCs &service) {
    return api::Request{.method = "POST",
                        .path = QStringLiteral("service/aggiorna-status/"),
                        .headers = api::Headers::A,
                        .body = api::Fields{{QStringLiteral("codchia"), QString::number(service.codchia)},
                                            {QStringLiteral("status"), service.status}}};
}

api::Request signatureRequest(const ServiceCs &service) {
    // A signature file is a precondition. Without one this throws before a request exists, and so
    // do signatureWork() and firmaService().
    if (!service.fileFirma) throw std::logic_error("firmaService: nessun file di firma");
    api::Multipart body;
    body.fields = {{QStringLiteral("codchia"), QString::number(service.codchia)},
                   {QStringLiteral("nomeCognome"), service.nomeCognome}};
    body.files = {{QStringLiteral("file"), *service.fileFirma, QStringLiteral("image/png")}};
    return api::Request{.method = "POST",
                        .path = QStringLiteral("service/firma-service/"),
                        .headers = api::Headers::D,
                        .body = std::move(body)};
}

// Call 1234 gives "chiamata:1234". The entries of one call are found by this text, and
// callOfGroup() reads the number back from behind the colon, so the two must keep the same form.
QString outboxGroup(const ServiceCs &service) { return QStringLiteral("chiamata:") + QString::number(service.codchia); }

// Any status other than kInProgress is labelled as an open call, so a third status would need its
// own text here.
OutboxWork statusWork(const ServiceCs &service) {
    return OutboxWork{.group = outboxGroup(service),
                      .kind = QStringLiteral("chiamata.stato"),
                      .what = service.status == serviceStatus::kInProgress ? QStringLiteral("Chiamata in corso")
                                                                           : QStringLiteral("Chiamata aperta"),
                      .subject = service.ragsoc,
                      .request = statusRequest(service)};
}

OutboxWork signatureWork(const ServiceCs &service) {
    return OutboxWork{.group = outboxGroup(service),
                      .kind = QStringLiteral("chiamata.firma"),
                      .what = QStringLiteral("Firma cliente"),
                      .subject = service.ragsoc,
                      .request = signatureRequest(service)};
}

// The same path and body as saveCall(), without the token. Creating and changing a report differ
// in the method alone.
api::Request reportRequest(const ServiceCs &service, bool update) {
    return api::Request{.method = update ? "PUT" : "POST",
                        .path = QStringLiteral("service/salva-service/"),
                        .headers = api::Headers::B,
                        .body = api::JsonBody{QByteArray::fromStdString(service.toJsonApi().dump())}};
}

// An outbox entry carries its kind as text and is matched by it: with another value, entries
// already stored would no longer be recognised by isReport() or reach their checks.
const QString kReportUpdateKind = QStringLiteral("chiamata.rapporto.modifica");
const QString kPhotosKind = QStringLiteral("chiamata.foto");

// The success status goes with the method, 200 for the PUT and 201 for the POST, as in
// updateService() and insertService().
OutboxWork reportWork(const ServiceCs &service, bool update) {
    return OutboxWork{.group = outboxGroup(service),
                      .kind = update ? kReportUpdateKind : kReportKind,
                      .what = update ? QStringLiteral("Modifica rapporto") : QStringLiteral("Rapporto intervento"),
                      .subject = service.ragsoc,
                      .request = reportRequest(service, update),
                      .successStatuses = {update ? 200 : 201}};
}

// Each photo is its own part, and all the parts are named "file". photosArrived() counts these
// parts to know how many attachments to expect. One photo is labelled without a number, three as
// "Foto intervento (3)".
OutboxWork photosWork(const ServiceCs &service) {
    api::Multipart body;
    body.fields = {{QStringLiteral("codchia"), QString::number(service.codchia)}};
    for (const QString &photo : service.immagini)
        body.files.append({QStringLiteral("file"), photo, QStringLiteral("image/jpeg")});
    return OutboxWork{.group = outboxGroup(service),
                      .kind = kPhotosKind,
                      .what = service.immagini.size() == 1 ? QStringLiteral("Foto intervento")
                                                           : QStringLiteral("Foto intervento (%1)").arg(service.immagini.size()),
                      .subject = service.ragsoc,
                      .request = api::Request{.method = "POST",
                                              .path = QStringLiteral("service/allegati-service/"),
                                              .headers = api::Headers::D,
                                              .body = std::move(body)},
                      .successStatuses = {201}};
}

QCoro::Task<Outbox::Result> submitPhotos(std::shared_ptr<Outbox> outbox, ServiceCsPtr call, bool behindKept) {
    // The starting value is also the answer after an exception: building, queuing or sending may
    // throw, and the caller then gets Refused with status 0 and a line in the log instead of the
    // exception.
    Outbox::Result result{Outbox::Outcome::Refused, 0};
    try {
        const OutboxWork work = photosWork(*call);
        // Behind something already kept for the call, the photos are only queued and no sending is
        // tried from here.
        if (behindKept) {
            outbox->enqueue(work);
            result = Outbox::Result{Outbox::Outcome::Queued, 0};
        } else {
            result = co_await outbox->submit(work);
            if (result.outcome == Outbox::Outcome::Refused) logError(QStringLiteral("foto service non accettate dal server"));
        }
    } catch (const std::exception &e) {
        logError(e);
    }
    co_return result;
}

namespace {

// The report an entry carries, written into a copy of base (the call it was made for): the body
// is the call as a direct send writes it, whose report keys are those reportOf() reads. nullopt
// for a body this version cannot read.
std::optional<ServiceCs> reportFromBody(const QByteArray &utf8, ServiceCs base) {
    // The readers throw on a missing or mistyped key. The catch below then drops the half-filled
    // copy, so the caller gets a complete report or none.
    try {
        const json j = json::parse(utf8.toStdString());
        requireObject(j, "rapporto");
        // The number comes from the body, not from base: reportArrived() passes an empty base and
        // needs it to find the call.
        base.codchia = requiredInt(j, "codchia");
        base.cucina = requiredString(j, "cucina");
        base.ambienti = requiredString(j, "ambienti");
        base.lavanderia = requiredString(j, "lavanderia");
        base.multiTecnico = requiredBool(j, "multitec");
        base.nostriprod = requiredBool(j, "nostriprod");
        base.tempo_impiegato = requiredInt(j, "tempo_impiegato");
        base.note = requiredString(j, "note");
        base.note_interne = requiredString(j, "note_interne");
        base.matricole = requiredString(j, "matricole");
        base.duracqua = requiredString(j, "duracqua");
        base.phvasca = requiredString(j, "phvasca");
        base.pressrisciacquo = requiredString(j, "pressrisciacquo");
        base.articolotto = requiredString(j, "articolotto");
        base.articodosaggio = requiredString(j, "articodosaggio");
        base.probric = requiredBool(j, "probric");
        // The articles of base go first, or the call's own would be mixed with those of the stored
        // report.
        base.articoli.clear();
        // Written by toJson(): the price as a number, which the readers of the server's lists
        // (a decimal text) do not take.
        for (const json &a : requireArray(j.at("articoli"), "articoli")) {
            requireObject(a, "articolo");
            ArticoService article;
            article.codart = requiredString(a, "codart");
            article.descrizione = requiredString(a, "descrizione");
            article.quantita = requiredInt(a, "quantita");
            // at() throws on a missing key and get<double>() on a value that is not a number; both
            // end in the catch.
            article.prezzo = a.at("prezzo").get<double>();
            article.tipo = requiredString(a, "tipo");
            article.azione = requiredString(a, "azione");
            base.articoli.append(article);
        }
        return base;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<ServiceCs> reportBodyOf(const OutboxEntry &entry, ServiceCs base) {
    // Signature, status and photo entries carry another type of body and give nullopt.
    const auto *body = std::get_if<api::JsonBody>(&entry.request.body);
    if (!body) return std::nullopt;
    return reportFromBody(body->utf8, std::move(base));
}

// Refused with an answer of the server: it has no such report. A refusal without one (the arrival
// could not be checked, a certificate refused) says nothing of what the server holds.
bool refusedByServer(const OutboxEntry &e) { return e.state == OutboxEntry::State::Refused && e.refusedStatus > 0; }

bool isReport(const OutboxEntry &e) { return e.kind == kReportKind || e.kind == kReportUpdateKind; }

// The account's reports handed to the outbox, kept as a list of the outbox: by call, the body of
// the report as it went and when.
const QString kSavedReports = QStringLiteral("rapporti.salvati");
constexpr qint64 kSavedReportDays = 31;

json savedReports(const Outbox &outbox) {
    const std::optional<Outbox::KeptList> kept = outbox.keptList(kSavedReports);
    if (!kept) return json::object();
    // With exceptions turned off, damaged text gives a discarded value, which is not an object. It
    // then counts as nothing saved, and the next rememberSavedReport() writes a good list over it.
    json j = json::parse(kept->text.toStdString(), nullptr, false);
    return j.is_object() ? j : json::object();
}

std::int64_t callOfGroup(const QString &group) {
    // In "chiamata:1234" the colon is at 8, so the text from 9 on gives 1234. Text that is not a
    // number gives 0.
    return group.mid(group.indexOf(QLatin1Char(':')) + 1).toLongLong();
}

QCoro::Task<int> attachmentsCount(std::int64_t codchia) {
    api::Query query;
    query.append(api::QueryParam{QStringLiteral("codchia"), {QString::number(codchia)}});
    const std::optional<api::Response> r = co_await getA(QStringLiteral("service/allegati-service"), query);
    // Without a count nothing can be compared later: the upload is not risked blind.
    if (!r) throw AppError("allegati della chiamata non leggibili: impossibile verificare l'invio delle foto");
    co_return static_cast<int>(parseAttachments(r->text()).size());
}

// Three outcomes: true when the server holds the same report, false when it holds a different one,
// and an exception when neither can be established. An exception must not be read as "not
// arrived", since sending again could then repeat a report.
QCoro::Task<bool> reportArrived(const OutboxEntry &entry) {
    const std::optional<ServiceCs> sent = reportBodyOf(entry, ServiceCs{});
    if (!sent) throw AppError("rapporto non leggibile nell'archivio locale");
    const QString path = QStringLiteral("service/elenco-chiamate-aperte");
    const api::Query none;
    const std::optional<api::Response> r = co_await getA(path, none);
    if (!r) throw AppError("chiamate aperte non leggibili: impossibile verificare se il rapporto è arrivato");
    const QString text = api::decodeUtf8Strict(r->body);
    auto job = [text] { return parseServices(text); };
    const QList<ServiceCsPtr> calls = co_await api::onWorker(std::move(job));
    // Only the open calls are searched. A call missing from them may have been closed with the
    // report or without it, hence the exception and not false.
    for (const ServiceCsPtr &held : calls)
        if (held->codchia == sent->codchia) co_return reportOf(*held) == reportOf(*sent);
    throw AppError("chiamata non più tra le aperte: impossibile verificare se il rapporto è arrivato");
}

QCoro::Task<QString> countBeforePhotos(const OutboxEntry &entry) {
    // Counted before the upload and returned as text, the form in which photosArrived() reads it
    // from checkData.
    const int count = co_await attachmentsCount(callOfGroup(entry.group));
    co_return QString::number(count);
}

QCoro::Task<bool> photosArrived(const OutboxEntry &entry) {
    bool known = false;
    const int before = entry.checkData.toInt(&known);
    // toInt() reports failure on empty text too, so an entry never counted before its upload ends
    // here and is not compared with 0.
    if (!known) throw AppError("foto senza conteggio precedente: impossibile verificare se sono arrivate");
    const auto *body = std::get_if<api::Multipart>(&entry.request.body);
    const int photos = body ? static_cast<int>(body->files.size()) : 0;
    const int now = co_await attachmentsCount(callOfGroup(entry.group));
    // With 2 attachments before and 3 photos sent, 5 or more now means they arrived, while 4 means
    // they did not all get there.
    co_return now >= before + photos;
}

}  // namespace

// Ties the checks to entries by kind, so it has to run before the outbox needs them. Changes to an
// existing report get no arrival check here; photos get both the count before and the comparison
// after.
void installOutboxChecks(Outbox &outbox) {
    outbox.setArrivalCheck(kReportKind, reportArrived);
    outbox.setBeforeSend(kPhotosKind, countBeforePhotos);
    outbox.setArrivalCheck(kPhotosKind, photosArrived);
}

// The newest readable report still on its way for this call, written into a copy of it. An entry
// whose body cannot be read is passed over and does not hide an earlier one that can.
std::optional<ServiceCs> waitingReport(const Outbox &outbox, const ServiceCs &call) {
    const QString group = outboxGroup(call);
    std::optional<ServiceCs> latest;
    for (const OutboxEntry &e : outbox.entries()) {
        if (e.group != group || !isReport(e)) continue;
        // Refused, and known not to have arrived: the server does not have this report.
        if (e.state == OutboxEntry::State::Refused && !e.mayHaveArrived) continue;
        // An answer from the server settles it even when an earlier attempt might have arrived.
        // What remains is not refused, or was refused without an answer and may be on the server.
        if (refusedByServer(e)) continue;
        if (std::optional<ServiceCs> body = reportBodyOf(e, call)) latest = std::move(body);
    }
    return latest;
}

// The report the server has or is about to have, taken from the first source that knows: waiting
// entries, then the ledger of this run, then the list kept by the outbox. The order matters, as a
// waiting report is newer than what was remembered before it.
std::optional<ServiceCs> heldReport(const Outbox &outbox, const ServiceCs &call) {
    if (std::optional<ServiceCs> waiting = waitingReport(outbox, call)) return waiting;
    const QString group = outboxGroup(call);
    // A refusal by the server stops the search before the ledger and the kept list, which could
    // otherwise present a report as held.
    for (const OutboxEntry &e : outbox.entries())
        if (e.group == group && isReport(e) && refusedByServer(e)) return std::nullopt;
    if (const serviceReports::Entry known = serviceReports::entry(call.codchia);
        known.known == serviceReports::Known::Saved) {
        ServiceCs held = call;
        copyReport(known.sent, held);
        return held;
    }
    // The ledger is empty after a restart, so the kept list answers for reports sent in earlier
    // runs. An entry of another shape counts as absent.
    const json saved = savedReports(outbox);
    const auto it = saved.find(std::to_string(call.codchia));
    if (it == saved.end() || !it->is_object() || !it->contains("body") || !(*it)["body"].is_string())
        return std::nullopt;
    return reportFromBody(QByteArray::fromStdString((*it)["body"].get<std::string>()), call);
}

// What to fill the form with, which is more than what the server holds: a refused report is given
// back as well, so the technician's text is not lost.
std::optional<ServiceCs> formReport(const Outbox &outbox, const ServiceCs &call) {
    if (std::optional<ServiceCs> held = heldReport(outbox, call)) return held;
    // A Saved record is still found here only when a refused entry made heldReport() stop before
    // reaching the ledger.
    if (const serviceReports::Entry known = serviceReports::entry(call.codchia);
        known.known == serviceReports::Known::Saved) {
        ServiceCs refused = call;
        copyReport(known.sent, refused);
        return refused;
    }
    const QString group = outboxGroup(call);
    // Last resort: the newest readable report in the outbox, whatever its state.
    std::optional<ServiceCs> latest;
    for (const OutboxEntry &e : outbox.entries())
        if (e.group == group && isReport(e))
            if (std::optional<ServiceCs> body = reportBodyOf(e, call)) latest = std::move(body);
    return latest;
}

// Loads the kept list, drops what is too old, puts this report in and writes the whole list back.
// The key is the call number, so a second report for a call replaces the first.
void rememberSavedReport(Outbox &outbox, const ServiceCs &call) {
    json saved = savedReports(outbox);
    const QDateTime now = wallNow();
    for (auto it = saved.begin(); it != saved.end();) {
        const QDateTime at = it->is_object() && it->contains("at") && (*it)["at"].is_string()
                                 ? QDateTime::fromString(QString::fromStdString((*it)["at"].get<std::string>()), Qt::ISODate)
                                 : QDateTime();
        // A report dated 31 days ago stays and one of 32 goes, as does an entry without a readable
        // date. erase() returns the next element, so the iterator advances only in the other
        // branch.
        if (!at.isValid() || at.daysTo(now) > kSavedReportDays)
            it = saved.erase(it);
        else
            ++it;
    }
    // Only the body is used, so the method chosen by the second argument makes no difference. It
    // has the same form as an outbox entry's body, which lets reportFromBody() read both.
    const api::Request request = reportRequest(call, false);
    const auto *body = std::get_if<api::JsonBody>(&request.body);
    if (!body) return;
    saved[std::to_string(call.codchia)] = {{"at", now.toUTC().toString(Qt::ISODate).toStdString()},
                                           {"body", body->utf8.toStdString()}};
    outbox.keepList(kSavedReports, QString::fromStdString(saved.dump()));
}

QCoro::Task<bool> updateStatusService(ServiceCsPtr service) {
    const api::Request request = statusRequest(*service);
    const std::optional<int> status = co_await userModel::sendWithSession(request);
    // An empty optional compares unequal to 200, so no status at all also gives false.
    co_return status == 200;
}

QCoro::Task<bool> firmaService(ServiceCsPtr service) {
    // Throws when the call has no signature file, before the session is touched.
    const api::Request request = signatureRequest(*service);
    const std::optional<int> status = co_await userModel::sendWithSession(request);
    co_return status == 200;
}

QCoro::Task<bool> updloadImgService(ServiceCsPtr service) {
    // Every photo must still be there: a missing one fails the upload before anything is sent.
    for (const QString &photo : service->immagini)
        if (!QFileInfo(photo).isFile()) throw AppError("foto non trovata: " + values::lastPathComponent(photo).toStdString());
    const Token session = co_await userModel::refreshToken();
    // Without a session nothing is uploaded, and the result is the same false as for a status
    // other than 201.
    if (session.access.isEmpty()) co_return false;
    auto request = [&] {
        api::Multipart body;
        body.fields = {{QStringLiteral("codchia"), QString::number(service->codchia)}};
        for (const QString &photo : service->immagini)
            body.files.append({QStringLiteral("file"), photo, QStringLiteral("image/jpeg")});
        return api::Request{.method = "POST",
                            .path = QStringLiteral("service/allegati-service/"),
                            .headers = api::Headers::D,
                            .accessToken = session.access,
                            .body = std::move(body)};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 201;
}

}  // namespace serivceModel

namespace serviceReports {

namespace {
QHash<std::int64_t, Entry> &ledger() {
    // Created on first use and held in memory only, so it starts empty with each run. There is no
    // lock: the functions below must be called from one thread at a time.
    static QHash<std::int64_t, Entry> entries;
    return entries;
}
}  // namespace

// An unknown call gives a default-constructed Entry, and asking does not add it to the ledger. The
// result is a copy, so changing it has no effect until record() is called.
Entry entry(std::int64_t codchia) { return ledger().value(codchia); }

void record(std::int64_t codchia, const Entry &entry) {
    // Recording Nothing removes the entry, so the ledger holds only calls about which something is
    // known.
    if (entry.known == Known::Nothing)
        ledger().remove(codchia);
    else
        ledger().insert(codchia, entry);
}

// Clears the memory only: the list written by rememberSavedReport() stays in the outbox, and
// heldReport() can still find a report there.
void forgetAll() { ledger().clear(); }

}  // namespace serviceReports
