/*
 * Fetches the loan-to-use records of one account and reads them strictly. The session comes first
 * because the request carries its access token, and the body is parsed in a worker job only after
 * a 200. Without a session or with another status the list is empty, just as when there are no
 * records.
 */
#include "Models/loanToUseModel.h"

#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"

using namespace jsonread;

LoanToUse LoanToUse::fromJson(const nlohmann::json &j) {
    requireObject(j, "comodato");
    LoanToUse l;
    l.codart = requiredString(j, "codart");
    l.descrizione = requiredString(j, "descrizione");
    // The quantity must be a JSON integer: 3 is accepted, 3.0 and "3" are refused.
    l.quantita = requiredInt(j, "quantita");
    l.ultagg = values::parseIsoOrThrow(requiredString(j, "ultagg"), "ultagg");
    return l;
}

namespace loanToUseModel {

QList<LoanToUse> parseLoanToUses(const QString &text) {
    const nlohmann::json list = parse(text);
    QList<LoanToUse> out;
    // One unreadable record makes the call throw, so a list that is returned is complete.
    for (const auto &item : requireArray(list, "comodati")) out.append(LoanToUse::fromJson(item));
    return out;
}

QCoro::Task<QList<LoanToUse>> fetchLoanToUses(std::int64_t conto) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<LoanToUse>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/comodati"),
                            .query = {{QStringLiteral("conto"), {QString::number(conto)}}},
                            .headers = api::Headers::C,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<LoanToUse>{};
    const QString text = r.utf8();
    auto job = [text] { return parseLoanToUses(text); };
    co_return co_await api::onWorker(std::move(job));
}

}  // namespace loanToUseModel
