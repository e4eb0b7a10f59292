// A driver's round ("api/elenco-consegne"): parsedeliveryes over Response::text(). Every update
// of a stop sends its document number as ddtOnTheWire; a stop's place becomes a route.
#include "fuzzing.h"

#include "Models/deliveryModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        for (const DeliveryPtr &d : deliveryModel::parsedeliveryes(text)) {
            d->ddtOnTheWire();
            expectRouteTo(d->latitudine, d->longitudine);
        }
    });
}
