// A driver's round: one Delivery per stop, and the requests that read the round, confirm a stop,
// send the driver's note, upload the customer's signature and fetch the signed document's link.
#pragma once

#include "core_export.h"
#include "Models/productModel.h"
#include "Services/apiClient.h"
#include "Services/outbox.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// Shared by the list, the detail, the map and the signature screens of one stop: they change
// noteCorriere, nomeCognomeFirma and fileFirma in place.
struct CORE_EXPORT Delivery {
    QString id;
    double latitudine = 0;
    double longitudine = 0;
    QString ragioneSociale;
    QString nomeDestinazione;
    QString nomeAgente;
    QString indirizzo;
    QString cap;
    QString citta;
    QString telefonoAgente;
    QString telefonoCliente;
    QString prelievi;
    QString ddt;  // as received; requests send ddtOnTheWire()
    QString noteConsegna;
    QString noteDestinazione;
    QString noteCorriere;  // typed by the driver, never read from the server
    QString descrVett;
    QString nomeFileFirma;  // empty while not signed
    std::int64_t colli = 0;
    std::int64_t codPaga = 0;  // 2: payment on delivery
    std::int64_t codVett = 0;
    double peso = 0;
    bool consegnato = false;
    ProductList items;
    QString nomeCognomeFirma;
    std::optional<QString> fileFirma;  // local path of the signature picture, set just before the upload
    // A confirmation or a signature of this stop is still on this computer: the stop is shown
    // delivered, "in attesa di invio". Never read from the server.
    bool waitingToSend = false;

    // Strict: a required key missing, null or of another type, or a weight that is not a number,
    // is a DecodeError.
    static Delivery fromJson(const nlohmann::json &j);
    nlohmann::ordered_json toJson() const;
    // The server's key for every update: blanks around removed, then every blank inside.
    QString ddtOnTheWire() const;
};

using DeliveryPtr = std::shared_ptr<Delivery>;

namespace deliveryModel {

// A JSON array of deliveries in the server's order; one bad element fails them all.
CORE_EXPORT QList<DeliveryPtr> parsedeliveryes(const QString &text);

// GET "api/elenco-consegne"; an empty list without a session or for another status.
CORE_EXPORT QCoro::Task<QList<DeliveryPtr>> fetchDeliveries();
// The round as the field screens read it: from the server when it answers (the answer kept on
// this computer for the account), or, when the server cannot be reached, the last one kept, with
// the time it was read. Either way a stop whose confirmation or signature waits in the outbox is
// shown delivered and marked waitingToSend.
struct CORE_EXPORT RoundRead {
    QList<DeliveryPtr> deliveries;
    std::optional<QDateTime> keptFrom;  // set when the list is the one kept
};
CORE_EXPORT QCoro::Task<RoundRead> fetchDeliveriesKept(std::shared_ptr<Outbox> outbox);
// What the outbox holds of each stop, written onto the stops: a confirmation or signature kept
// for later marks it waitingToSend and delivered; one that stopped waiting leaves it delivered,
// or open again when it was refused. True when a stop changed.
CORE_EXPORT bool markWaiting(const QList<DeliveryPtr> &deliveries, const Outbox &outbox);

// The stop is done; true on 200.
CORE_EXPORT QCoro::Task<bool> updateStatusDelivery(DeliveryPtr delivery);
// The driver's note, upper-cased on the wire only; true on 200.
CORE_EXPORT QCoro::Task<bool> updateInfoDelivery(DeliveryPtr delivery);
// The customer's signature (fileFirma must be set) with the signer's name; true on 200.
CORE_EXPORT QCoro::Task<bool> firmaDelivery(DeliveryPtr delivery);
// The link of the signed document, "" without a session or for another status.
CORE_EXPORT QCoro::Task<QString> getLinkDDT(DeliveryPtr delivery);

// The three writes as they go on the wire, without the session: the functions above send them
// at once, the outbox keeps them until they can go.
CORE_EXPORT api::Request statusRequest(const Delivery &delivery);
CORE_EXPORT api::Request noteRequest(const Delivery &delivery);
// fileFirma must be set.
CORE_EXPORT api::Request signatureRequest(const Delivery &delivery);

// The same writes as outbox work of the stop's group ("consegna:" + the document number as sent).
CORE_EXPORT QString outboxGroup(const Delivery &delivery);
CORE_EXPORT OutboxWork statusWork(const Delivery &delivery);
CORE_EXPORT OutboxWork noteWork(const Delivery &delivery);
CORE_EXPORT OutboxWork signatureWork(const Delivery &delivery);

}  // namespace deliveryModel
