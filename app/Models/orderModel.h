// The shared cart (also the record of a past order), past orders and sending a new order.
#pragma once

#include "core_export.h"
#include "Models/destinationModel.h"
#include "Models/productModel.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class CORE_EXPORT Order : public QObject {
    Q_OBJECT
public:
    explicit Order(Destination destination = {}, std::shared_ptr<ProductList> productList = nullptr,
                   QObject *parent = nullptr);

    // The lines; a duplicated order and the cart share one list.
    std::shared_ptr<ProductList> productList;
    double total = 0;
    QString note;
    QString ragsoc;
    QString status;
    QString paymentType;
    std::int64_t codpaga = 0;
    std::int64_t destinazione = 0;
    std::int64_t conto = 0;
    std::int64_t tipobf = 0;
    QString id;
    std::optional<values::DateTime> createdOn;
    std::optional<values::DateTime> deliveryOn;
    Destination destination;

    // Records the product's current quantity: appends it when its codart is new, replaces the
    // line when the quantity is not 0, removes the line when it is 0; then notifies.
    void addProductQuantity(const ProductPtr &product);
    // Takes over a past order's very list and its account fields; then notifies.
    void duplicateOrder(const Order &past);
    // After a send: no lines, no destination code, no total, no note; then notifies.
    void resetOrder();
    // Sum of quantity x price over the lines, in line order.
    void recomputeTotal();
    int lineCount() const { return productList ? int(productList->size()) : 0; }

    static std::shared_ptr<Order> fromJson(const nlohmann::json &j);
    nlohmann::ordered_json toJsonInsertOrder() const;
    nlohmann::ordered_json toJson() const;

signals:
    // After every cart operation; screens that show the cart redraw.
    void changed();
};

using OrderPtr = std::shared_ptr<Order>;

namespace orderModel {

CORE_EXPORT QList<OrderPtr> parseOrders(const QByteArray &utf8);
CORE_EXPORT QCoro::Task<QList<OrderPtr>> fetchOrders(QString conto);
// The new order's number, "" when the server did not create it.
CORE_EXPORT QCoro::Task<QString> insertOrder(const Order &order);
// The answer to a new order: its number on 201, "" for another status.
CORE_EXPORT QString parseOrderAnswer(int status, const QString &text);

}  // namespace orderModel

namespace destinationModel {

// The single-entry list returned when the destinations cannot be read.
CORE_EXPORT QList<Destination> placeholderDestinations();
CORE_EXPORT QList<Destination> parseDestinations(const QString &text);
CORE_EXPORT QCoro::Task<QList<Destination>> fetchDestinations(std::int64_t conto);

}  // namespace destinationModel
