/*
 * Lists the drivers, sends the assignment of a document to one of them, and reads scanned codes
 * and delivery dates. Both requests go out without an access token. Text that parseDocumentCode or
 * deliveryDateOnTheWire cannot use is reported through the return value, whereas a malformed
 * drivers' list throws a DecodeError.
 */
#include "Models/documentiScansioniModel.h"

#include "Models/jsonread.h"
#include "Services/apiClient.h"

#include <QStringList>

using namespace jsonread;

namespace documentiScansioniModel {

QList<Camion> parseCamion(const QString &text) {
    const nlohmann::json list = parse(text);
    QList<Camion> out;
    // One bad element throws, and the drivers read before it are dropped with the list.
    for (const auto &item : requireArray(list, "autisti")) {
        const auto &obj = requireObject(item, "autista");
        out.append(Camion{requiredString(obj, "autista"), requiredInt(obj, "codice")});
    }
    return out;
}

QCoro::Task<QList<Camion>> getAutisti() {
    auto request = [] {
        return api::Request{.method = "GET", .path = QStringLiteral("api/elenco-autisti/"), .headers = api::Headers::F};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // Read whatever the status: the server answers its list, or something that is not one.
    const QString text = r.text();
    auto job = [text] { return parseCamion(text); };
    co_return co_await api::onWorker(std::move(job));
}

// Taken by value so that the coroutine keeps its own copy while it is suspended; a reference could
// outlive the caller's object.
QCoro::Task<bool> updateAutistaDDT(DDT ddt) {
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("api/aggiorna-truck-no-auth/"),
                            .headers = api::Headers::E,
                            .body = api::Fields{{QStringLiteral("tipo"), ddt.type},
                                                {QStringLiteral("anno"), QString::number(ddt.year)},
                                                {QStringLiteral("serie"), ddt.serie},
                                                {QStringLiteral("numdoc"), QString::number(ddt.numDoc)},
                                                {QStringLiteral("autista"), QString::number(ddt.autista)},
                                                {QStringLiteral("ngiro"), ddt.nGiro},
                                                {QStringLiteral("datcons"), ddt.datCons}}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return r.status == 200;
}

std::optional<DocumentCode> parseDocumentCode(const QString &text) {
    // Empty fields are kept, so "B|2024||15" still has four fields and reads as kind "B", year
    // 2024, an empty series and number 15.
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < 4) return std::nullopt;
    // Base 10 only, digits with an optional sign: "0x10", "1e3" and "15.5" are not numbers here.
    auto integer = [](const QString &t) -> std::optional<std::int64_t> {
        // toLongLong returns 0 on failure as well, so only ok tells a real 0 from bad or
        // overflowing text.
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok, 10);
        if (!ok) return std::nullopt;
        return std::int64_t(v);
    };
    const auto year = integer(fields[1]);
    const auto number = integer(fields[3]);
    if (!year || !number) return std::nullopt;
    return DocumentCode{fields[0], *year, fields[2], *number};
}

QString deliveryDateOnTheWire(const QString &ddMMyyyy) {
    const QStringList parts = ddMMyyyy.split(QLatin1Char('-'));
    if (parts.size() != 3) return QString();
    // "05-03-2024" becomes "20240305". The parts are joined as they stand, so day and month must
    // already have two digits.
    return parts[2] + parts[1] + parts[0];
}

}  // namespace documentiScansioniModel
