// Assigning transport documents to a driver, a round and a day by scanning their QR codes: the
// drivers' list, the assignment request, and the reading of a document's code.
#pragma once

#include "core_export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// A driver with his van; code 0 is "no driver chosen".
struct CORE_EXPORT Camion {
    QString autista;
    std::int64_t codice = 0;
};

// One assignment, as the server takes it.
struct CORE_EXPORT DDT {
    QString type;
    QString serie;
    QString nomeAutista;
    QString nGiro;  // the round's whole label, "Giro 2"
    QString datCons;  // yyyyMMdd
    std::int64_t year = 0;
    std::int64_t numDoc = 0;
    std::int64_t autista = 0;
};

// What a document's QR code says: "kind|year|series|number", fields after the fourth ignored.
struct CORE_EXPORT DocumentCode {
    QString kind;
    std::int64_t year = 0;
    QString serie;
    std::int64_t number = 0;
};

namespace documentiScansioniModel {

// A JSON array of {"codice": integer, "autista": string}; anything else is a DecodeError.
CORE_EXPORT QList<Camion> parseCamion(const QString &text);
// GET "api/elenco-autisti/" without a session, read whatever the status.
CORE_EXPORT QCoro::Task<QList<Camion>> getAutisti();
// POST "api/aggiorna-truck-no-auth/" without a session; true on 200.
CORE_EXPORT QCoro::Task<bool> updateAutistaDDT(DDT ddt);

// nullopt for fewer than four fields or a year or number that is not a base-10 integer.
CORE_EXPORT std::optional<DocumentCode> parseDocumentCode(const QString &text);
// "dd-MM-yyyy" to "yyyyMMdd".
CORE_EXPORT QString deliveryDateOnTheWire(const QString &ddMMyyyy);

}  // namespace documentiScansioniModel
