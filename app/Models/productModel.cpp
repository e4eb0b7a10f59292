#include "Models/productModel.h"

#include "Models/anagraModel.h"
#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "Services/apiClient.h"
#include "config.h"

#include <charconv>
#include <optional>
#include <simdjson.h>

using namespace jsonread;

namespace {

QString documentLinkOrEmpty(const char *kind, const QString &file) {
    return file.isEmpty() ? QString() : productModel::documentLink(kind, file);
}

// Stock and price texts: a decimal number with a point; anything else reads as 0.
double lenientDecimal(std::string_view text) {
    // Plain digits with an optional sign and point, the usual case, without leaving UTF-8.
    bool plain = !text.empty() && text.size() < 32;
    for (char c : text) plain = plain && ((c >= '0' && c <= '9') || c == '.' || c == '-');
    if (plain) {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && end == text.data() + text.size()) return v;
    }
    return values::parseDecimalLenient(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

[[noreturn]] void keyFail(const char *key, const char *expected) {
    throw DecodeError(std::string("chiave \"") + key + "\": atteso " + expected);
}

// One catalogue entry from the parsed document: every key's type is checked, and the required
// keys must all be there.
Product readEntry(simdjson::dom::object obj) {
    using T = simdjson::dom::element_type;
    if (obj.size() == 0) return Product{};
    Product p;
    auto field = [&](const char *key) -> std::optional<simdjson::dom::element> {
        simdjson::dom::element e;
        if (obj.at_key(key).get(e) != simdjson::SUCCESS) return std::nullopt;
        return e;
    };
    auto required = [&](const char *key) -> std::string_view {
        const auto e = field(key);
        if (!e || e->type() != T::STRING) keyFail(key, "testo");
        return std::string_view(*e);
    };
    auto optional = [&](const char *key) -> QString {
        const auto e = field(key);
        if (!e || e->type() == T::NULL_VALUE) return {};
        if (e->type() != T::STRING) keyFail(key, "testo o null");
        return fromView(std::string_view(*e));
    };
    p.codart = fromView(required("codart"));
    p.name = fromView(required("descrizione"));
    p.description = optional("descrizione_estesa");
    p.imageUrl = optional("immagine");
    p.esistenza = lenientDecimal(required("esistenza"));
    p.price = lenientDecimal(required("listino"));
    p.sds = fromView(required("sds"));
    p.tds = fromView(required("tds"));
    p.moca = fromView(required("moca"));
    if (const auto b = field("bloccato"); b && b->type() != T::NULL_VALUE) {
        if (b->type() != T::BOOL) keyFail("bloccato", "booleano o null");
        p.bloccato = bool(*b);
    }
    p.category.id = fromView(required("codcla"));
    p.category.name = fromView(required("desccla"));
    p.sdsUrl = documentLinkOrEmpty("SDS", p.sds);
    p.tdsUrl = documentLinkOrEmpty("TDS", p.tds);
    p.mocaUrl = documentLinkOrEmpty("MOCA", p.moca);
    return p;
}

}  // namespace

Product Product::fromJson(const nlohmann::json &j) {
    // One entry through the same reader as whole lists, so the two can never disagree.
    ProductList one =
        productModel::parseProducts(QByteArray::fromStdString("[" + requireObject(j, "articolo").dump() + "]"));
    return *one.front();
}

Product Product::fromJsonOrder(const nlohmann::json &j) {
    requireObject(j, "riga");
    Product p;
    p.codart = requiredString(j, "codart");
    p.name = requiredString(j, "descrizione");
    p.quantita = values::truncatedIntegerOrThrow(requiredString(j, "quantita"), "quantita");
    p.price = values::parseDecimalOrThrow(requiredString(j, "listino"), "listino");
    return p;
}

nlohmann::ordered_json Product::toJsonInsertOrder() const {
    nlohmann::ordered_json j;
    j["codart"] = ss(codart);
    j["descrizione"] = ss(name);
    j["prezzo"] = price;  // a JSON number always written with a fractional part (12.0)
    j["quantita"] = quantita;
    return j;
}

nlohmann::ordered_json Product::toJsonOrder() const {
    nlohmann::ordered_json j;
    j["codart"] = ss(codart);
    j["name"] = ss(name);
    j["price"] = price;
    j["quantita"] = quantita;
    return j;
}

nlohmann::ordered_json Product::toJson() const {
    nlohmann::ordered_json j;
    j["codart"] = ss(codart);
    j["name"] = ss(name);
    j["description"] = ss(description);
    j["image_url"] = ss(imageUrl);
    j["price"] = price;
    return j;
}

// imageUrl comes from the server: encoded segment by segment so it stays a path on the picture host.
QString Product::pictureUrl() const {
    return api::addressUnder(QStringLiteral("http"), config().imageHost, QString(), imageUrl);
}

QString Product::pictureUrlOrLogo() const {
    return imageUrl.isEmpty() ? QStringLiteral("http://%1/logoFD.png").arg(config().imageHost) : pictureUrl();
}

QString Product::pictureUrlIpad() const {
    return imageUrl.isEmpty()
               ? QStringLiteral("http://%1/logoFD.png").arg(config().imageHost)
               : api::addressUnder(QStringLiteral("http"), config().imageHost, QStringLiteral("ipad/"), imageUrl);
}

namespace productModel {

QString documentLink(const char *kind, const QString &fileName) {
    // The name is one query value: a "&", "#" or blank in it must not end or cut the address.
    api::Query query;
    query.append({QStringLiteral("tipo"), {QString::fromLatin1(kind)}});
    query.append({QStringLiteral("file"), {fileName}});
    return api::addressUnder(QStringLiteral("https"), config().apiHost, QStringLiteral("app/download/"), QString(),
                             query);
}

ProductList parseProducts(const QByteArray &utf8) {
    if (utf8.size() > api::kMaxBodyBytes) throw DecodeError("risposta troppo grande");
    // A byte-order mark is not part of the JSON text.
    const qsizetype skip = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The DOM parser picks the fastest kernel for this processor at run time; it also rejects
    // malformed UTF-8, so the body needs no separate decoding pass.
    thread_local simdjson::dom::parser parser;
    ProductList out;
    try {
        const simdjson::dom::element doc = parser.parse(utf8.constData() + skip, size_t(utf8.size() - skip));
        if (doc.type() != simdjson::dom::element_type::ARRAY) throw DecodeError("articoli: atteso un array JSON");
        const simdjson::dom::array list = doc;
        out.reserve(qsizetype(list.size()));
        for (simdjson::dom::element item : list) {
            if (item.type() != simdjson::dom::element_type::OBJECT)
                throw DecodeError("articolo: atteso un oggetto JSON");
            out.append(std::make_shared<Product>(readEntry(simdjson::dom::object(item))));
        }
    } catch (const simdjson::simdjson_error &e) {
        throw DecodeError(std::string("JSON non valido: ") + e.what());
    }
    return out;
}

namespace {

QCoro::Task<ProductList> fetchList(api::Query query, api::Headers headers) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return ProductList{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/articoli"),
                            .query = query,
                            .headers = headers,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return ProductList{};
    const QByteArray body = r.body;
    auto job = [body] { return parseProducts(body); };
    co_return co_await api::onWorker(std::move(job));
}

api::Query one(const char *name, const QString &value) { return {{QString::fromLatin1(name), {value}}}; }

}  // namespace

QCoro::Task<ProductList> fetchProducts() {
    api::Query q = one("restaurant_pk", QString());
    co_return co_await fetchList(std::move(q), api::Headers::C);
}

QCoro::Task<ProductList> fetchProductsByCategory(Category category) {
    api::Query q = one("categoria", category.id);
    co_return co_await fetchList(std::move(q), api::Headers::A);
}

QCoro::Task<ProductList> fetchProductsMostSold() {
    api::Query q = one("top_sold", QStringLiteral("top_sold"));
    co_return co_await fetchList(std::move(q), api::Headers::C);
}

QCoro::Task<ProductList> fetchProductsPromo() {
    api::Query q = one("promo", QStringLiteral("promo"));
    co_return co_await fetchList(std::move(q), api::Headers::C);
}

QCoro::Task<ProductList> fetchRecurringProducts() {
    const Token session = co_await userModel::refreshToken();
    const Anagra customer = co_await anagraModel::fetchAnagraFromPref();
    if (session.access.isEmpty() || customer.conto <= 0) co_return ProductList{};
    api::Query q = one("conto", QString::number(customer.conto));
    q.append({QStringLiteral("type"), {QStringLiteral("ricorrenti")}});
    co_return co_await fetchList(std::move(q), api::Headers::C);
}

QCoro::Task<ProductList> fetchProductsByDocs(QString conto) {
    api::Query q = one("conto", conto);
    q.append({QStringLiteral("documenti"), {QStringLiteral("documenti")}});
    co_return co_await fetchList(std::move(q), api::Headers::C);
}

QCoro::Task<Product> fetchProductByBarcode(QString barcode) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return Product{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/articoli"),
                            .query = one("barcode", barcode),
                            .headers = api::Headers::A,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return Product{};
    const QString text = api::decodeUtf8Strict(r.body);
    if (text.isEmpty()) co_return Product{};
    // Only the first match counts: whatever follows it, broken or not, is not read.
    const nlohmann::json answer = parse(text);
    if (!answer.is_array()) throw DecodeError("ricerca per codice a barre: attesa una lista");
    if (answer.empty()) co_return Product{};
    co_return Product::fromJson(answer.front());
}

}  // namespace productModel
