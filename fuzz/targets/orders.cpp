// The order history ("app/ordini"): parseOrders over the body's bytes, lines included. The
// history prints dates, totals and prices; a past order duplicated into the cart is summed again
// and sent as a new order.
#include "fuzzing.h"

#include "Models/orderModel.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        for (const OrderPtr &order : orderModel::parseOrders(input)) {
            if (order->createdOn) values::dayMonthYear(*order->createdOn);
            if (order->deliveryOn) values::dayMonthYear(*order->deliveryOn);
            expectPrintedDecimal(order->total);
            for (const ProductPtr &line : *order->productList) {
                expectPrintedDecimal(line->price);
                expectPrintedDecimal(double(line->quantita) * line->price);
            }
            Order cart;
            cart.duplicateOrder(*order);
            expectPrintedDecimal(cart.total);
            cart.toJsonInsertOrder().dump();
        }
    });
}
