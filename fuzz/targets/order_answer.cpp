// The answer to a new order ("app/ordini/"): parseOrderAnswer over Response::text(), for the
// created status and for a refusal.
#include "fuzzing.h"

#include "Models/orderModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        orderModel::parseOrderAnswer(400, text);
        orderModel::parseOrderAnswer(201, text);
    });
}
