/*
 * Keeps a cart of product lines with its total, turns server JSON into past orders and delivery
 * destinations, and sends a new order. Cart edits change the line list, bring the total up to date
 * and then emit changed(), so a listener reads finished state. The request coroutines obtain the
 * session before they send; the two that fetch lists pass the answer's bytes or text to a worker
 * for parsing. Line lists are held through shared pointers, so two orders can work on the same
 * one.
 */
#include "Models/orderModel.h"

#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>

using namespace jsonread;

// A null list becomes a new empty one, which is why the loops below dereference productList
// without a check.
Order::Order(Destination destination, std::shared_ptr<ProductList> list, QObject *parent)
    : QObject(parent),
      productList(list ? std::move(list) : std::make_shared<ProductList>()),
      destination(std::move(destination)) {}

// Summed afresh rather than adjusted, so rounding errors do not build up over many edits. Lines of
// 3 at 2.50 and 2 at 1.25 give 7.50 + 2.50 = 10.
void Order::recomputeTotal() {
    total = 0;
    for (const ProductPtr &p : *productList) total += double(p->quantita) * p->price;
}

// Lines are matched by codart, not by pointer, and a replaced line keeps its position. The list
// stores the caller's pointer, so a later change to that product's quantity shows in the line at
// once, while total waits for the next recompute.
void Order::addProductQuantity(const ProductPtr &product) {
    ProductList &lines = *productList;
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i]->codart == product->codart) {
            at = i;
            break;
        }
    }
    if (at < 0)
        lines.append(product);
    else if (product->quantita != 0)
        lines[at] = product;
    else
        lines.removeAt(at);
    recomputeTotal();
    emit changed();
}

// Only the pointer is copied: editing lines here afterwards edits them in past too. The total is
// worked out from the lines, not taken from past.total.
void Order::duplicateOrder(const Order &past) {
    productList = past.productList;
    conto = past.conto;
    codpaga = past.codpaga;
    tipobf = past.tipobf;
    recomputeTotal();
    emit changed();
}

void Order::resetOrder() {
    // A new list, not a clear() of the old one, which may also belong to a past order and would
    // lose its lines there. The account and payment fields are kept.
    productList = std::make_shared<ProductList>();
    destinazione = 0;
    total = 0;
    note.clear();
    emit changed();
}

std::shared_ptr<Order> Order::fromJson(const nlohmann::json &j) {
    requireObject(j, "ordine");
    auto order = std::make_shared<Order>();
    const auto righe = j.find("righe");
    // Without lines the order comes back with its defaults and no other key is checked.
    if (righe == j.end() || righe->is_null()) return order;
    // The document's own total is kept as sent; it is not compared with the sum of the lines.
    order->total = values::parseDecimalOrThrow(requiredString(j, "totdoc"), "totdoc");
    order->conto = optionalInt(j, "conto");
    order->status = requiredString(j, "evaso");
    order->destination.codiceDestinazione = optionalInt(j, "codice_destinazione");
    // Year, series and number may each arrive as text or as a number: 2024, "A" and 15 give
    // "2024#A#15".
    order->id = scalarText(j, "annoord") + QLatin1Char('#') + scalarText(j, "serieord") + QLatin1Char('#') +
                scalarText(j, "numord");
    order->createdOn = values::parseIsoOrThrow(requiredString(j, "dataord"), "dataord");
    order->deliveryOn = values::parseIsoOrThrow(requiredString(j, "datacons"), "datacons");
    for (const auto &line : requireArray(*righe, "righe")) {
        order->productList->append(std::make_shared<Product>(Product::fromJsonOrder(line)));
    }
    return order;
}

nlohmann::ordered_json Order::toJsonInsertOrder() const {
    nlohmann::ordered_json j;
    auto lines = nlohmann::ordered_json::array();
    for (const ProductPtr &p : *productList) lines.push_back(p->toJsonInsertOrder());
    j["product_list"] = std::move(lines);
    j["total"] = ss(values::twoDecimals(total));
    j["destinazione"] = destinazione;
    j["codpaga"] = codpaga;
    j["tipobf"] = tipobf;
    j["note"] = ss(note);
    j["payment_type"] = ss(paymentType);
    j["conto"] = conto;
    j["ragsoc"] = ss(ragsoc);
    // A missing delivery date goes out as the four-letter text "null", not as a JSON null.
    j["datacons"] = deliveryOn ? ss(values::localDateTimeText(*deliveryOn)) : std::string("null");
    return j;
}

nlohmann::ordered_json Order::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = ss(id);
    auto lines = nlohmann::ordered_json::array();
    for (const ProductPtr &p : *productList) lines.push_back(p->toJsonOrder());
    j["product_list"] = std::move(lines);
    j["conto"] = conto;
    j["total"] = ss(values::twoDecimals(total));
    j["status"] = ss(status);
    // Taken from the destination record that fromJson fills, whereas the insert form sends the
    // separate destinazione field.
    j["destinazione"] = destination.codiceDestinazione;
    j["codpaga"] = codpaga;
    j["tipobf"] = tipobf;
    j["note"] = ss(note);
    return j;
}

namespace {

// A price or total that is not a finite number has no text the server reads as an amount
// (JSON has no infinity: the line's price would go out as null and the total as "Infinity").
// The readers give only finite prices, but lines multiplied and summed can still overflow.
bool amountsFinite(const Order &order) {
    // Prices can all be finite while the total is not: 10 pieces at 1e308 exceed the range of a
    // double.
    if (!std::isfinite(order.total)) return false;
    return std::all_of(order.productList->cbegin(), order.productList->cend(),
                       [](const ProductPtr &p) { return std::isfinite(p->price); });
}

}  // namespace

namespace orderModel {

// One unreadable order throws and rejects the whole list.
QList<OrderPtr> parseOrders(const QByteArray &utf8) {
    const nlohmann::json list = parse(api::decodeUtf8Strict(utf8));
    QList<OrderPtr> out;
    // Without an application object there is no thread to move to, and the orders stay where they
    // were parsed.
    QThread *uiThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    for (const auto &item : requireArray(list, "ordini")) {
        OrderPtr order = Order::fromJson(item);
        // Built on a worker, used by the interface.
        if (uiThread && order->thread() != uiThread) order->moveToThread(uiThread);
        out.append(std::move(order));
    }
    return out;
}

QCoro::Task<QList<OrderPtr>> fetchOrders(QString conto) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<OrderPtr>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/ordini"),
                            .query = {{QStringLiteral("conto"), {conto}}},
                            .headers = api::Headers::C,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // A refused request gives the same empty list as a customer without orders; callers cannot
    // tell them apart.
    if (r.status != 200) co_return QList<OrderPtr>{};
    const QByteArray body = r.body;
    // The job holds its own QByteArray, which shares the bytes instead of copying them.
    auto job = [body] { return parseOrders(body); };
    co_return co_await api::onWorker(std::move(job));
}

QCoro::Task<QString> insertOrder(const Order &order) {
    // Nothing goes out that the server would read as another amount; the screen reports the
    // failure value as any refused order.
    if (!amountsFinite(order)) {
        logError(QStringLiteral("ordine non inviato: un importo non è un numero finito"));
        co_return QString();
    }
    // Sent whatever the session holds: the server's refusal is the answer.
    const QByteArray body = QByteArray::fromStdString(order.toJsonInsertOrder().dump());
    // order is a reference and is not touched from here on. The body was written before this first
    // suspension, so a cart changed or destroyed during the wait cannot alter what is sent.
    const Token session = co_await userModel::refreshToken();
    auto request = [&] {
        return api::Request{.method = "POST",
                            .path = QStringLiteral("app/ordini/"),
                            .headers = api::Headers::B,
                            .accessToken = session.access,
                            .body = api::JsonBody{body}};
    }();
    const api::Response r = co_await api::send(std::move(request));
    co_return parseOrderAnswer(r.status, r.text());
}

QString parseOrderAnswer(int status, const QString &text) {
    // Read as JSON whatever the status: an answer that is not JSON is an error, not a refusal.
    const nlohmann::json answer = parse(text);
    // A 400 with a JSON body gives "", while a 500 with an HTML page has already thrown above. On
    // 201, {"order":"77"} gives "77", but a numeric 77 throws because the key must hold text.
    if (status != 201) return QString();
    return requiredString(answer, "order");
}

}  // namespace orderModel

namespace destinationModel {

QList<Destination> placeholderDestinations() {
    Destination d;
    d.descrizione = QStringLiteral("Sede principale");
    d.indirizzo = QStringLiteral("Indirizzo della sede");
    d.telefono = QStringLiteral("111 222 333");
    return {d};
}

QList<Destination> parseDestinations(const QString &text) {
    const nlohmann::json list = parse(text);
    requireArray(list, "destinazioni");
    // Must come before front(), which is undefined on an empty array. Only the first customer in
    // the answer is read; if its own destinazioni array is empty, the result is an empty list.
    if (list.empty()) throw DecodeError("destinazioni: nessun cliente nella risposta");
    QList<Destination> out;
    for (const auto &d : requiredArray(list.front(), "destinazioni")) out.append(Destination::fromJson(d));
    return out;
}

QCoro::Task<QList<Destination>> fetchDestinations(std::int64_t conto) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return placeholderDestinations();
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/anagrafica"),
                            .query = {{QStringLiteral("conto"), {QString::number(conto)}}},
                            .headers = api::Headers::C,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // The placeholder covers a missing session and a refused request only. An answer with status
    // 200 that cannot be read makes parseDestinations throw instead.
    if (r.status != 200) co_return placeholderDestinations();
    const QString text = r.text();
    auto job = [text] { return parseDestinations(text); };
    co_return co_await api::onWorker(std::move(job));
}

}  // namespace destinationModel
