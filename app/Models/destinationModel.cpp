/*
 * Reads a destination from two JSON shapes and writes one of them. The server form has short keys
 * such as "coddest" and accepts missing or null values, while the stored form has long keys such
 * as "codice_destinazione". The names fromJsonShared requires must stay the ones toJson writes, or
 * records already stored stop reading.
 */
#include "Models/destinationModel.h"

#include "Models/domread.h"
#include "Models/jsonread.h"

using namespace jsonread;

Destination Destination::fromJson(const nlohmann::json &j) {
    // Through the same reader as the customer registry, so the two can never disagree.
    simdjson::dom::parser parser;
    // The parser owns the parsed document, so it has to stay alive until destination() has copied
    // the fields out.
    return domread::destination(domread::parse(parser, QByteArray::fromStdString(j.dump())));
}

Destination domread::destination(Element value) {
    const Object obj = requireObject(value, "destinazione");
    // contoDestinazione and note have no key in this form and keep their defaults, 0 and empty.
    Destination d;
    d.codiceDestinazione = optionalInt(obj, "coddest");
    d.descrizione = optionalString(obj, "nomedest");
    d.indirizzo = optionalString(obj, "inddest");
    d.citta = optionalString(obj, "locdest");
    d.cap = optionalString(obj, "capdest");
    d.telefono = optionalString(obj, "telefono");
    d.email = optionalString(obj, "email");
    return d;
}

nlohmann::ordered_json Destination::toJson() const {
    nlohmann::ordered_json j;
    j["codice_destinazione"] = codiceDestinazione;
    j["conto_destinazione"] = contoDestinazione;
    j["descrizione"] = ss(descrizione);
    j["indirizzo"] = ss(indirizzo);
    j["citta"] = ss(citta);
    j["cap"] = ss(cap);
    j["telefono"] = ss(telefono);
    j["email"] = ss(email);
    j["note"] = ss(note);
    return j;
}

Destination Destination::fromJsonShared(const nlohmann::json &j) {
    requireObject(j, "destinazione");
    Destination d;
    // Unlike in the server form, a missing or null key here throws a DecodeError.
    d.codiceDestinazione = requiredInt(j, "codice_destinazione");
    d.contoDestinazione = requiredInt(j, "conto_destinazione");
    d.descrizione = requiredString(j, "descrizione");
    d.indirizzo = requiredString(j, "indirizzo");
    d.citta = requiredString(j, "citta");
    d.cap = requiredString(j, "cap");
    d.telefono = requiredString(j, "telefono");
    d.email = requiredString(j, "email");
    return d;
}
