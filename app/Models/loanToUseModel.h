// Goods lent to a customer account (its installed base).
#pragma once

#include "core_export.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

struct CORE_EXPORT LoanToUse {
    QString codart;
    QString descrizione;
    // The only plain integer here, so it needs its initializer: without one a default-built
    // LoanToUse would hold an indeterminate count, while the QString members start out empty by
    // themselves.
    std::int64_t quantita = 0;
    values::DateTime ultagg;

    static LoanToUse fromJson(const nlohmann::json &j);
};

namespace loanToUseModel {

CORE_EXPORT QList<LoanToUse> parseLoanToUses(const QString &text);
CORE_EXPORT QCoro::Task<QList<LoanToUse>> fetchLoanToUses(std::int64_t conto);

}  // namespace loanToUseModel
