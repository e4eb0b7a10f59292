// The customer record: the signed-in customer's own, the whole registry for administrators, and
// the stored choice every customer screen reads.
#pragma once

#include "core_export.h"
#include "Models/destinationModel.h"
#include "Services/apiClient.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>

struct CORE_EXPORT Anagra {
    std::int64_t conto = 0;
    QString ragSoc;
    QString email;
    QString indir;
    QString citta;
    QString cap;
    QString parIva;
    QString telefono;
    std::int64_t codPaga = 0;
    QString descPaga;
    std::int64_t tipoBF = 0;
    QString nomeAgente;
    QString emailAgente;
    QString nomeDestinazione;
    QList<Destination> destinazioni;

    static Anagra fromJson(const nlohmann::json &j);  // server form
    static Anagra fromJsonShared(const nlohmann::json &j);  // stored form
    nlohmann::ordered_json toJson() const;  // stored form
    bool operator==(const Anagra &) const = default;
};

namespace anagraModel {

// The registry's bytes as the server sends them (UTF-8, no charset declared).
// The signed-in customer's own record: the answer's text, a list whose first entry is the record.
CORE_EXPORT Anagra parseAnagra(const QString &text);
using FirstCustomers = api::FirstRows<QList<Anagra>>;
CORE_EXPORT QList<Anagra> parseAnagraAll(const QByteArray &utf8, const FirstCustomers &first = {});

CORE_EXPORT QCoro::Task<Anagra> fetchAnagra();
CORE_EXPORT QCoro::Task<QList<Anagra>> fetchAnagraAll(FirstCustomers first = {});
CORE_EXPORT QCoro::Task<Anagra> fetchAnagraFromPref();
// What screens use: the stored record, or nullopt (the reason logged) when it cannot be read.
CORE_EXPORT QCoro::Task<std::optional<Anagra>> readStoredAnagra();
CORE_EXPORT QCoro::Task<bool> saveAnagraPrefs(Anagra anagra);

}  // namespace anagraModel
