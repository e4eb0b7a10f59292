// Invoices of a customer account.
#pragma once

#include "core_export.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

// fromJson requires a key for each field, so a record with one missing or null is rejected, not
// returned with defaults.
struct CORE_EXPORT Invoice {
    std::int64_t conto = 0;
    QString ragsoc;
    std::int64_t annodoc = 0;
    std::int64_t numdoc = 0;
    QString seriedoc;
    QString tipodoc;
    values::DateTime datadoc;
    double importo = 0;
    double saldo = 0;  // 0 means paid

    static Invoice fromJson(const nlohmann::json &j);
};

namespace invoiceModel {

CORE_EXPORT QList<Invoice> parseInvoices(const QString &text);
// An empty list can mean no session, a status other than 200 or no invoices.
CORE_EXPORT QCoro::Task<QList<Invoice>> fetchInvoices(std::int64_t conto);

}  // namespace invoiceModel
