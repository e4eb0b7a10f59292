/*
 * Transport documents are fetched per customer account, and the addresses of their copies are
 * built here. A signed copy takes two steps: linkOfSignedFile asks the server for a link by file
 * name, then signedDocumentUrl turns that link into an address. Unsigned copies and period
 * summaries need no lookup, since their addresses follow from the document key or from the dates
 * and the account.
 */
#include "Models/ddtModel.h"

#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"
#include "config.h"

using namespace jsonread;

DDTDelivery DDTDelivery::fromJson(const nlohmann::json &j) {
    requireObject(j, "ddt");
    DDTDelivery d;
    d.conto = requiredInt(j, "conto");
    d.annodoc = requiredInt(j, "annodoc");
    d.numdoc = requiredInt(j, "numdoc");
    d.seriedoc = requiredString(j, "seriedoc");
    // Present even when unsigned (as ""): a missing key means the export is not the expected one.
    d.nomefilefirma = requiredString(j, "nomefilefirma");
    d.nomeCognome = optionalString(j, "nomeCognome");
    d.keydoc = requiredString(j, "keydoc");
    // The amount arrives as text, and one that is not a decimal number fails the document instead
    // of counting as 0.
    d.importo = values::parseDecimalOrThrow(requiredString(j, "importo"), "importo");
    // The back office writes "S"/"N"; any other value, a boolean included, is not a delivery.
    const auto cons = j.find("cons");
    // The type is tested before get_ref, which throws on a value that is not a string. "S" gives
    // true; "N", "s", true and a missing key give false.
    d.consegnato = cons != j.end() && cons->is_string() && cons->get_ref<const std::string &>() == "S";
    d.datadoc = values::parseIsoOrThrow(requiredString(j, "datadoc"), "datadoc");
    // Required even for a document not delivered yet, which carries a date in the year 2000
    // instead of leaving the key out.
    d.datacons = values::parseIsoOrThrow(requiredString(j, "datacons"), "datacons");
    return d;
}

namespace ddtModel {

QList<DDTDelivery> parseDDT(const QString &text) {
    const nlohmann::json list = parse(text);
    QList<DDTDelivery> out;
    for (const auto &item : requireArray(list, "ddt")) out.append(DDTDelivery::fromJson(item));
    return out;
}

// An empty list can mean no session, a refused request or an account without documents; the caller
// cannot tell these apart.
QCoro::Task<QList<DDTDelivery>> fetchDDT(std::int64_t conto) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<DDTDelivery>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/ddt"),
                            .query = {{QStringLiteral("conto"), {QString::number(conto)}}},
                            .headers = api::Headers::C,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<DDTDelivery>{};
    const QString text = r.utf8();
    auto job = [text] { return parseDDT(text); };
    co_return co_await api::onWorker(std::move(job));
}

// Not a coroutine itself: it passes on the task of linkOfSignedFile, whose by-value parameter
// keeps the name alive after ddt is gone.
QCoro::Task<QString> getLinkDDT(DDTDelivery ddt) { return linkOfSignedFile(ddt.nomefilefirma); }

QCoro::Task<QString> linkOfSignedFile(QString nomeFileFirma) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QString();
    // Sent exactly as stored: the server looks the file up by this very name.
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("api/documenti"),
                            .query = {{QStringLiteral("nomeFileFirma"), {nomeFileFirma}}},
                            .headers = api::Headers::B,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // A refusal gives an empty link, but a 200 answer without a readable "link" throws from
    // parseDocumentLink, so callers have both outcomes to handle.
    if (r.status != 200) co_return QString();
    co_return parseDocumentLink(r.text());
}

QString parseDocumentLink(const QString &text) {
    const nlohmann::json answer = parse(text);
    return requiredString(requireObject(answer, "documento"), "link");
}

// The link and the key come from the server: built part by part so that any text gives a
// working address inside its folder.
QString signedDocumentUrl(const QString &link) {
    return api::addressUnder(QStringLiteral("https"), config().apiHost, QStringLiteral("api/documenti/get/"), link);
}

QString unsignedDocumentUrl(const QString &keydoc) {
    return api::addressUnder(QStringLiteral("https"), config().apiHost, QStringLiteral("app/ddt/get/"), keydoc);
}

// For 1 to 31 March 2024 and account 1234 the tail is "2024-03-01/2024-03-31/1234". The order
// first, last, account is part of the address.
QString periodDocumentUrl(const values::DateTime &first, const values::DateTime &last, std::int64_t conto) {
    return api::addressUnder(QStringLiteral("https"), config().apiHost, QStringLiteral("app/ddt/get/periodo/"),
                             values::yyyyMMdd(first) + QLatin1Char('/') + values::yyyyMMdd(last) + QLatin1Char('/') +
                                 QString::number(conto));
}

}  // namespace ddtModel
