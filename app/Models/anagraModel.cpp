/*
 * Customer records are read from JSON in two forms, fetched from the server and kept in the local
 * store. Server answers go through readAnagra, whether one record or the whole registry; the
 * stored form has its own reader, the counterpart of toJson. The fetches refresh the session first
 * and return an empty result without a token or on a status other than 200, while an answer that
 * arrives but cannot be read throws.
 */
#include "Models/anagraModel.h"

#include "Models/domread.h"
#include "Models/errors.h"
#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Platform/store.h"
#include "Services/apiClient.h"

using namespace jsonread;

namespace {

// The server form of a customer record, for the own record and for each entry of the registry.
Anagra readAnagra(domread::Element value) {
    using namespace domread;
    const Object j = requireObject(value, "anagrafica");
    Anagra a;
    a.conto = requiredInt(j, "conto");
    a.ragSoc = requiredString(j, "descrizione");
    a.email = optionalString(j, "email");
    a.indir = optionalString(j, "indirizzo");
    a.citta = optionalString(j, "citta");
    a.cap = optionalString(j, "cap");
    a.parIva = optionalString(j, "piva");
    a.telefono = optionalString(j, "telefono");
    a.codPaga = requiredInt(j, "codpaga");
    a.descPaga = optionalString(j, "descpaga");
    a.tipoBF = requiredInt(j, "tipobf");
    a.nomeAgente = requiredString(j, "nome_agente");
    a.emailAgente = requiredString(j, "email_agente");
    a.nomeDestinazione = optionalString(j, "nome_destinazione");
    // Anagra has no field for this address, so the value is dropped and only the reader's own
    // check of the key counts.
    optionalString(j, "indirizzo_destinazione");
    if (const auto list = optionalArray(j, "destinazioni")) {
        a.destinazioni.reserve(qsizetype(list->size()));
        for (const Element d : *list) a.destinazioni.append(destination(d));
    }
    return a;
}

}  // namespace

Anagra Anagra::fromJson(const nlohmann::json &j) {
    // One record through the same reader as the registry, so the two can never disagree.
    simdjson::dom::parser parser;
    // The parsed element refers to memory owned by the parser, so the parser must live until
    // readAnagra has copied the fields out.
    return readAnagra(domread::parse(parser, QByteArray::fromStdString(j.dump())));
}

// Stricter than the server form: email, telefono, descpaga and destinazioni are required here
// because toJson writes them each time, empty or not. The list of destinations also uses its own
// stored form.
Anagra Anagra::fromJsonShared(const nlohmann::json &j) {
    requireObject(j, "anagrafica salvata");
    Anagra a;
    a.conto = requiredInt(j, "conto");
    a.ragSoc = requiredString(j, "descrizione");
    a.email = requiredString(j, "email");
    a.indir = optionalString(j, "indirizzo");
    a.citta = optionalString(j, "citta");
    a.cap = optionalString(j, "cap");
    a.parIva = optionalString(j, "piva");
    a.telefono = requiredString(j, "telefono");
    a.codPaga = requiredInt(j, "codpaga");
    a.descPaga = requiredString(j, "descpaga");
    a.tipoBF = requiredInt(j, "tipobf");
    a.nomeAgente = requiredString(j, "nome_agente");
    a.emailAgente = requiredString(j, "email_agente");
    for (const auto &d : requiredArray(j, "destinazioni")) a.destinazioni.append(Destination::fromJsonShared(d));
    return a;
}

// The keys must stay in step with fromJsonShared: renaming one here makes records already in the
// store unreadable.
nlohmann::ordered_json Anagra::toJson() const {
    nlohmann::ordered_json j;
    j["conto"] = conto;
    j["descrizione"] = ss(ragSoc);
    j["email"] = ss(email);
    j["indirizzo"] = ss(indir);
    j["citta"] = ss(citta);
    j["cap"] = ss(cap);
    j["telefono"] = ss(telefono);
    j["codpaga"] = codPaga;
    j["piva"] = ss(parIva);
    j["descpaga"] = ss(descPaga);
    j["tipobf"] = tipoBF;
    j["nome_agente"] = ss(nomeAgente);
    j["email_agente"] = ss(emailAgente);
    auto dest = nlohmann::ordered_json::array();
    for (const Destination &d : destinazioni) dest.push_back(d.toJson());
    j["destinazioni"] = std::move(dest);
    return j;
}

namespace anagraModel {

Anagra parseAnagra(const QString &text) {
    // The text's own structure, not a JSON library's rebuilt copy of it: an object that repeats a
    // key reads as the registry reads it (the first value).
    if (text.startsWith(QChar(0xFEFF))) throw DecodeError("JSON non valido: segno di ordine dei byte nel testo");
    simdjson::dom::parser parser;
    const domread::Array list = domread::requireArray(domread::parse(parser, text.toUtf8()), "anagrafica");
    // Checked before begin() is dereferenced, which an empty list does not allow. "[]" therefore
    // throws, and of two entries only the first is read.
    if (list.begin() == list.end()) throw DecodeError("anagrafica: nessun cliente nella risposta");
    return readAnagra(*list.begin());
}

QList<Anagra> parseAnagraAll(const QByteArray &utf8, const FirstCustomers &first) {
    // One parser per worker thread: its buffers grow to the largest registry once and stay.
    thread_local simdjson::dom::parser parser;
    const domread::Array list = domread::requireArray(domread::parse(parser, utf8), "anagrafiche");
    QList<Anagra> out;
    out.reserve(qsizetype(list.size()));
    // Asked once, with the full size known, so the loop below only has to compare counts.
    const bool early = first.wanted(qsizetype(list.size()));
    for (const domread::Element item : list) {
        out.append(readAnagra(item));
        // The list grows by one per turn, so this holds at most once: with a count of 50 and 3000
        // customers, the first 50 are delivered after the 50th and the loop goes on to return all
        // 3000.
        if (early && out.size() == first.count) first.deliver(out);
    }
    return out;
}

QCoro::Task<Anagra> fetchAnagra() {
    const Token session = co_await userModel::refreshToken();
    const QString access = session.access;
    if (access.isEmpty()) co_return Anagra{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/anagrafica"),
                            .headers = api::Headers::C,
                            .accessToken = access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return Anagra{};
    co_return parseAnagra(r.text());
}

// Uses the same address as fetchAnagra; the query "type=all" asks for the registry. The early
// delivery is made from inside the parsing job, so first.deliver runs where that job runs and
// before this task has its result.
QCoro::Task<QList<Anagra>> fetchAnagraAll(FirstCustomers first) {
    const Token session = co_await userModel::refreshToken();
    const QString access = session.access;
    if (access.isEmpty()) co_return QList<Anagra>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/anagrafica"),
                            .query = {{QStringLiteral("type"), {QStringLiteral("all")}}},
                            .headers = api::Headers::C,
                            .accessToken = access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<Anagra>{};
    // The job captures its own handle on the bytes, so it does not depend on the response object.
    const QByteArray body = r.body;
    // The registry can hold thousands of customers: reading it stays off the UI thread.
    auto job = [body, first] { return parseAnagraAll(body, first); };
    co_return co_await api::onWorker(std::move(job));
}

// A missing or empty entry gives a default record with conto 0, while text that cannot be read
// throws.
QCoro::Task<Anagra> fetchAnagraFromPref() {
    const std::optional<QString> stored = co_await store().read(StoreKey::Anagra);
    if (!stored || stored->isEmpty()) co_return Anagra{};
    co_return Anagra::fromJsonShared(parse(*stored));
}

QCoro::Task<std::optional<Anagra>> readStoredAnagra() {
    try {
        // The co_await has to stay inside the try: a failed read is rethrown at that point, and
        // handing the task on unawaited would let it pass the catch. Nothing stored is no failure,
        // so the caller then gets a default record and not nullopt.
        co_return co_await fetchAnagraFromPref();
    } catch (const std::exception &e) {
        logError(e);
    }
    co_return std::nullopt;
}

// The record is taken by value because a reference could dangle while the write is awaited. The
// result is true whenever the write ends without throwing; false is not returned.
QCoro::Task<bool> saveAnagraPrefs(Anagra anagra) {
    const QString stored = qs(anagra.toJson().dump());
    co_await store().write(StoreKey::Anagra, stored);
    co_return true;
}

}  // namespace anagraModel
