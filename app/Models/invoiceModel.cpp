/*
 * Fetches the invoices of one account and turns them into records. fetchInvoices obtains the
 * session first because the request carries its token, then hands the body to parseInvoices in a
 * worker job. A missing session or a status other than 200 gives an empty list, but a 200 whose
 * body cannot be read throws.
 */
#include "Models/invoiceModel.h"

#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"

using namespace jsonread;

Invoice Invoice::fromJson(const nlohmann::json &j) {
    requireObject(j, "fattura");
    Invoice i;
    i.conto = requiredInt(j, "conto");
    i.annodoc = requiredInt(j, "annodoc");
    i.numdoc = requiredInt(j, "numdoc");
    i.seriedoc = requiredString(j, "seriedoc");
    i.tipodoc = requiredString(j, "tipodoc");
    i.ragsoc = requiredString(j, "ragsoc");
    // Amounts must arrive as JSON strings: "12.5" goes on to the decimal parser, while a bare 12.5
    // is refused by requiredString.
    i.importo = values::parseDecimalOrThrow(requiredString(j, "importo"), "importo");
    i.saldo = values::parseDecimalOrThrow(requiredString(j, "saldo"), "saldo");
    i.datadoc = values::parseIsoOrThrow(requiredString(j, "datadoc"), "datadoc");
    return i;
}

namespace invoiceModel {

QList<Invoice> parseInvoices(const QString &text) {
    const nlohmann::json list = parse(text);
    QList<Invoice> out;
    // A single bad invoice throws and no partial list is returned.
    for (const auto &item : requireArray(list, "fatture")) out.append(Invoice::fromJson(item));
    return out;
}

QCoro::Task<QList<Invoice>> fetchInvoices(std::int64_t conto) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<Invoice>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/fatture"),
                            .query = {{QStringLiteral("conto"), {QString::number(conto)}}},
                            .headers = api::Headers::C,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<Invoice>{};
    const QString text = r.utf8();
    // The job captures the text by value, so it does not depend on this function's locals.
    auto job = [text] { return parseInvoices(text); };
    co_return co_await api::onWorker(std::move(job));
}

}  // namespace invoiceModel
