// The distributor's catalogue: categories, articles, barcodes and product documents, generated
// once and identical on every run.
#pragma once

#include "Http.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demoapi {

enum class DocumentKind { Sds, Tds, Moca };

struct Article {
    nlohmann::json entry;  // exactly as /app/articoli answers it
    std::string codart;
    std::string name;
    std::string barcode;  // EAN-13
    int category = 0;  // index into Catalogue::categories
    std::string image;  // picture name, "" when the article has none
    std::string sds, tds, moca;  // document file names, "" when none
    std::optional<std::int64_t> cents;  // none when the price is unreadable legacy data
    int sold = 0;  // units sold, ranks the best sellers
    bool blocked = false;

    bool hasDocuments() const { return !sds.empty() || !tds.empty() || !moca.empty(); }
    const std::string &document(DocumentKind kind) const;
};

struct Category {
    nlohmann::json entry;  // exactly as /app/categorie answers it
    std::string code;
    std::string name;
    std::string image;  // picture name, "" when none
};

struct Catalogue {
    std::vector<Category> categories;
    std::vector<Article> articles;
    std::vector<std::size_t> bestSellers;  // indices into articles, best first
    std::vector<std::size_t> promoted;
    // The articles before this index are those the customers' habits and histories draw on.
    std::size_t established = 0;
};

const Catalogue &catalogue();

const Article *findArticle(std::string_view codart);
const Article *findBarcode(std::string_view barcode);
const Article *findDocument(DocumentKind kind, std::string_view file);
std::optional<DocumentKind> documentKind(std::string_view tipo);  // "SDS", "TDS", "MOCA"
std::string documentTitle(DocumentKind kind);

// Articles a customer of the registry orders again and again; empty for anyone else.
std::vector<const Article *> regularArticles(std::int64_t conto);

// The category a picture name belongs to (an article's or a category's picture).
std::optional<int> pictureCategory(std::string_view name);

// A category of `articles` generated articles ("MAG00001" on), each with its photo: the catalogue
// at the scale of a large distributor, for measuring the client. Never part of the sample data.
inline constexpr std::string_view kLargeCategoryCode = "MAG";
Category largeCategory(int articles);
std::vector<nlohmann::json> largeCategoryArticles(int articles);
// The index of the large category's article a picture name belongs to; nullopt for any other name.
std::optional<int> largeCategoryPicture(std::string_view name, int articles);

// "12.50" from 1250.
std::string money(std::int64_t cents);

class Customers;

// The "app/" routes of the catalogue: articles, categories and product documents.
class Shop {
public:
    Shop(const Options &options, const Customers &customers);
    // Makes the large category's answers once the options are known.
    void prepare();

    void articles(const Call &call, httplib::Response &res) const;
    void categories(const Call &call, httplib::Response &res) const;
    void download(const Call &call, httplib::Response &res) const;

private:
    const Options &options_;
    const Customers &customers_;
    // The large category's answers, made once (Options::largeCategoryArticles).
    std::string largeArticles_;
    std::string largeMostSold_;
};

// What the picture server answers for a path: product and category pictures, the logo, and the
// map tiles; nullopt for a path it does not know.
struct Picture {
    std::string bytes;
    const char *type;
};
std::optional<Picture> picture(const std::string &path, int largeCategoryArticles);

}  // namespace demoapi
