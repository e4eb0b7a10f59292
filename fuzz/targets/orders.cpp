// The order history ("app/ordini"): parseOrders over the body's bytes, lines included.
#include "fuzzing.h"

#include "Models/orderModel.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        for (const OrderPtr &order : orderModel::parseOrders(input)) {
            // A past order is shown with its total and may be duplicated into the cart, which
            // sums its lines again.
            order->recomputeTotal();
        }
    });
}
