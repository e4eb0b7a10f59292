// The answer to a new order ("app/ordini/"): parseOrderAnswer over Response::text(), for the
// created status and for a refusal.
#include "fuzzing.h"

#include "Models/orderModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        const QString refused = orderModel::parseOrderAnswer(400, text);
        expect(refused.isEmpty(), "an order refused by the server has a number");
        orderModel::parseOrderAnswer(201, text);
    });
}
