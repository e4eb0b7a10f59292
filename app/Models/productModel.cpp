#include "Models/productModel.h"

#include "Models/anagraModel.h"
#include "Models/domread.h"
#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "Services/apiClient.h"
#include "config.h"

#include <QHash>
#include <QUrl>
#include <charconv>
#include <optional>

using namespace jsonread;

namespace {

// What every entry of one list shares: the start of the document links for the API host of the
// moment, and the category texts, which repeat across thousands of articles and are kept once
// (the records hold equal texts, sharing one copy).
struct ListContext {
    QString linkBase = productModel::documentLinkBase();
    QHash<QByteArray, QString> texts;

    QString shared(std::string_view s) {
        const QByteArray key = QByteArray::fromRawData(s.data(), qsizetype(s.size()));
        if (const auto it = texts.constFind(key); it != texts.cend()) return *it;
        return *texts.insert(QByteArray(s.data(), qsizetype(s.size())), domread::text(s));
    }
    QString link(const char *kind, const QString &file) const {
        return file.isEmpty() ? QString() : productModel::documentLinkUnder(linkBase, kind, file);
    }
};

// Stock and price texts: a finite decimal number with a point; anything else reads as 0.
double lenientDecimal(std::string_view text) {
    // Plain digits with an optional sign and point, the usual case, without leaving UTF-8. Fewer
    // than 32 of them cannot overflow; a zero loses its sign as in the shared reader.
    bool plain = !text.empty() && text.size() < 32;
    for (char c : text) plain = plain && ((c >= '0' && c <= '9') || c == '.' || c == '-');
    if (plain) {
        double v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && end == text.data() + text.size()) return v == 0 ? 0.0 : v;
    }
    return values::parseDecimalLenient(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// One catalogue entry from the parsed document: every key's type is checked, and the required
// keys must all be there.
Product readEntry(domread::Element item, ListContext &list) {
    using namespace domread;
    const Object obj = requireObject(item, "articolo");
    if (obj.size() == 0) return Product{};
    Product p;
    p.codart = requiredString(obj, "codart");
    p.name = requiredString(obj, "descrizione");
    // The name goes back to the server in an order and is kept whole; the screens bound it
    // where they show it. What is only shown is bounded here.
    p.description = values::shownText(optionalString(obj, "descrizione_estesa"));
    p.imageUrl = optionalString(obj, "immagine");
    p.esistenza = lenientDecimal(requiredView(obj, "esistenza"));
    p.price = lenientDecimal(requiredView(obj, "listino"));
    p.sds = requiredString(obj, "sds");
    p.tds = requiredString(obj, "tds");
    p.moca = requiredString(obj, "moca");
    p.bloccato = optionalBool(obj, "bloccato");
    p.category.id = list.shared(requiredView(obj, "codcla"));
    p.category.name = values::shownText(list.shared(requiredView(obj, "desccla")));
    p.sdsUrl = list.link("SDS", p.sds);
    p.tdsUrl = list.link("TDS", p.tds);
    p.mocaUrl = list.link("MOCA", p.moca);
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

QString documentLinkBase() {
    return api::addressUnder(QStringLiteral("https"), config().apiHost, QStringLiteral("app/download/"), QString());
}

QString documentLinkUnder(const QString &base, const char *kind, const QString &fileName) {
    // The name is one query value: a "&", "#" or blank in it must not end or cut the address.
    // Blanks as %20 rather than "+", as every address of the client writes them.
    return base + QLatin1String("?tipo=") + QLatin1String(kind) + QLatin1String("&file=") +
           QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

QString documentLink(const char *kind, const QString &fileName) {
    return documentLinkUnder(documentLinkBase(), kind, fileName);
}

Product parseBarcodeAnswer(const QByteArray &utf8) {
    if (api::decodeUtf8Strict(utf8).isEmpty()) return Product{};
    // The answer's own structure, read as the catalogue reads it: an article that repeats a key
    // is the same article in both.
    simdjson::dom::parser parser;
    const domread::Element answer = domread::parse(parser, utf8);
    if (answer.type() != simdjson::dom::element_type::ARRAY)
        throw DecodeError("ricerca per codice a barre: attesa una lista");
    const domread::Array list(answer);
    if (list.begin() == list.end()) return Product{};
    // Only the first match counts: whatever follows it, broken or not, is not read.
    ListContext context;
    return readEntry(*list.begin(), context);
}

namespace {

ProductList readProducts(QByteArray &utf8, bool release, const FirstProducts &first) {
    // One parser per worker thread: its buffers grow to the largest catalogue once and stay.
    thread_local simdjson::dom::parser parser;
    const domread::Array list = domread::requireArray(domread::parse(parser, utf8), "articoli");
    if (release) utf8 = QByteArray();
    ProductList out;
    out.reserve(qsizetype(list.size()));
    ListContext context;
    const bool early = first.wanted(qsizetype(list.size()));
    for (const domread::Element item : list) {
        out.append(std::make_shared<Product>(readEntry(item, context)));
        if (early && out.size() == first.count) first.deliver(out);
    }
    return out;
}

}  // namespace

ProductList parseProducts(const QByteArray &utf8, const FirstProducts &first) {
    QByteArray shared = utf8;
    return readProducts(shared, false, first);
}

ProductList parseProducts(QByteArray &&utf8, const FirstProducts &first) {
    QByteArray own = std::move(utf8);
    return readProducts(own, true, first);
}

namespace {

QCoro::Task<ProductList> fetchList(api::Query query, api::Headers headers, FirstProducts first = {}) {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return ProductList{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/articoli"),
                            .query = query,
                            .headers = headers,
                            .accessToken = session.access};
    }();
    api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return ProductList{};
    // Handed over whole: the worker lets the bytes go once its parser holds them.
    auto job = [body = std::move(r.body), first]() mutable { return parseProducts(std::move(body), first); };
    co_return co_await api::onWorker(std::move(job));
}

api::Query one(const char *name, const QString &value) { return {{QString::fromLatin1(name), {value}}}; }

}  // namespace

QCoro::Task<ProductList> fetchProducts(FirstProducts first) {
    api::Query q = one("restaurant_pk", QString());
    co_return co_await fetchList(std::move(q), api::Headers::C, std::move(first));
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

QCoro::Task<ProductList> fetchRecurringProducts(FirstProducts first) {
    const Token session = co_await userModel::refreshToken();
    const Anagra customer = co_await anagraModel::fetchAnagraFromPref();
    if (session.access.isEmpty() || customer.conto <= 0) co_return ProductList{};
    api::Query q = one("conto", QString::number(customer.conto));
    q.append({QStringLiteral("type"), {QStringLiteral("ricorrenti")}});
    co_return co_await fetchList(std::move(q), api::Headers::C, std::move(first));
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
    co_return parseBarcodeAnswer(r.body);
}

}  // namespace productModel
