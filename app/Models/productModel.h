// Catalogue articles: the record, its picture and document addresses, and the catalogue requests.
#pragma once

#include "core_export.h"
#include "Models/categoryModel.h"

#include "Services/apiClient.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

struct CORE_EXPORT Product {
    QString name;
    QString description;
    QString imageUrl;
    QString codart;
    QString mocaUrl;
    QString sdsUrl;
    QString tdsUrl;
    QString moca;
    QString sds;
    QString tds;
    double esistenza = 0;
    double price = 0;
    std::int64_t quantita = 0;
    bool bloccato = false;
    Category category;

    static Product fromJson(const nlohmann::json &j);
    static Product fromJsonOrder(const nlohmann::json &j);
    nlohmann::ordered_json toJsonInsertOrder() const;
    nlohmann::ordered_json toJsonOrder() const;
    nlohmann::ordered_json toJson() const;

    // "http://imageHost/imageUrl"
    QString pictureUrl() const;
    // As pictureUrl(), but the host's logo when there is no image name.
    QString pictureUrlOrLogo() const;
    // The category grid's smaller pictures under "/ipad/".
    QString pictureUrlIpad() const;

    bool operator==(const Product &) const = default;
};

// Lists share their product objects with the cart, so a quantity typed in a list is the cart's.
using ProductPtr = std::shared_ptr<Product>;
using ProductList = QList<ProductPtr>;

namespace productModel {

// "https://apiHost/app/download/?tipo=KIND&file=" + file name as sent (no escaping).
CORE_EXPORT QString documentLink(const char *kind, const QString &fileName);
// The same link in two steps, for a whole list at once: the start for the API host of the moment,
// then each file's link under it.
CORE_EXPORT QString documentLinkBase();
CORE_EXPORT QString documentLinkUnder(const QString &base, const char *kind, const QString &fileName);

// A JSON array of catalogue entries, from the body's bytes (strict UTF-8), in the server's order.
// The barcode look-up's answer: a list whose first entry, if any, is the article.
CORE_EXPORT Product parseBarcodeAnswer(const QByteArray &utf8);
using FirstProducts = api::FirstRows<ProductList>;
CORE_EXPORT ProductList parseProducts(const QByteArray &utf8, const FirstProducts &first = {});
// The same, letting go of the bytes once the parser holds them: a large answer is not kept twice
// while its records are made.
CORE_EXPORT ProductList parseProducts(QByteArray &&utf8, const FirstProducts &first = {});

CORE_EXPORT QCoro::Task<ProductList> fetchProducts(FirstProducts first = {});
CORE_EXPORT QCoro::Task<ProductList> fetchProductsByCategory(Category category);
CORE_EXPORT QCoro::Task<ProductList> fetchProductsMostSold();
CORE_EXPORT QCoro::Task<ProductList> fetchProductsPromo();
CORE_EXPORT QCoro::Task<ProductList> fetchRecurringProducts(FirstProducts first = {});
CORE_EXPORT QCoro::Task<ProductList> fetchProductsByDocs(QString conto);
CORE_EXPORT QCoro::Task<Product> fetchProductByBarcode(QString barcode);

}  // namespace productModel
