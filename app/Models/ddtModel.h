// Transport documents (delivery notes) of a customer account and the addresses of their copies.
#pragma once

#include "core_export.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

struct CORE_EXPORT DDTDelivery {
    std::int64_t conto = 0;
    QString keydoc;
    QString nomefilefirma;  // empty until the document is signed at delivery
    QString nomeCognome;
    std::int64_t annodoc = 0;
    std::int64_t numdoc = 0;
    QString seriedoc;
    bool consegnato = false;
    values::DateTime datadoc;
    values::DateTime datacons;  // the year 2000 marks a document not delivered yet
    double importo = 0;

    static DDTDelivery fromJson(const nlohmann::json &j);
};

namespace ddtModel {

// A JSON array of transport documents, in the server's order; one bad element fails them all.
CORE_EXPORT QList<DDTDelivery> parseDDT(const QString &text);
CORE_EXPORT QCoro::Task<QList<DDTDelivery>> fetchDDT(std::int64_t conto);
// The link of the signed copy, "" when the server does not hand one out.
CORE_EXPORT QCoro::Task<QString> getLinkDDT(DDTDelivery ddt);
// The same for any signed document by its file name (customers' notes and drivers' stops alike).
CORE_EXPORT QCoro::Task<QString> linkOfSignedFile(QString nomeFileFirma);
// The answer of "api/documenti": an object whose "link" is a string.
CORE_EXPORT QString parseDocumentLink(const QString &text);

// "https://apiHost/api/documenti/get/" + link
CORE_EXPORT QString signedDocumentUrl(const QString &link);
// "https://apiHost/app/ddt/get/" + keydoc
CORE_EXPORT QString unsignedDocumentUrl(const QString &keydoc);
// "https://apiHost/app/ddt/get/periodo/yyyy-MM-dd/yyyy-MM-dd/conto"
CORE_EXPORT QString periodDocumentUrl(const values::DateTime &first, const values::DateTime &last, std::int64_t conto);

}  // namespace ddtModel
