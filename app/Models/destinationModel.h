// A delivery destination of a customer, in the server form and in the stored form.
#pragma once

#include "core_export.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

struct CORE_EXPORT Destination {
    QString descrizione;
    std::int64_t codiceDestinazione = 0;
    std::int64_t contoDestinazione = 0;
    QString indirizzo;
    QString citta;
    QString cap;
    QString telefono;
    QString email;
    QString note;

    // Server form (destinations answer and the customer record's "destinazioni").
    static Destination fromJson(const nlohmann::json &j);
    // Stored form, written inside the stored customer record.
    nlohmann::ordered_json toJson() const;
    static Destination fromJsonShared(const nlohmann::json &j);

    bool operator==(const Destination &) const = default;
};
