#include "Models/destinationModel.h"

#include "Models/jsonread.h"

using namespace jsonread;

Destination Destination::fromJson(const nlohmann::json &j) {
    requireObject(j, "destinazione");
    Destination d;
    d.codiceDestinazione = optionalInt(j, "coddest");
    d.descrizione = optionalString(j, "nomedest");
    d.indirizzo = optionalString(j, "inddest");
    d.citta = optionalString(j, "locdest");
    d.cap = optionalString(j, "capdest");
    d.telefono = optionalString(j, "telefono");
    d.email = optionalString(j, "email");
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
