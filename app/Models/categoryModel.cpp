/*
 * Categories are fetched with a refreshed session and parsed in a worker job. No token or a status
 * other than 200 gives an empty list, and one unreadable category fails the whole list.
 */
#include "Models/categoryModel.h"

#include "Models/jsonread.h"
#include "Models/userModel.h"
#include "Services/apiClient.h"

using namespace jsonread;

Category Category::fromJson(const nlohmann::json &j) {
    requireObject(j, "categoria");
    Category c;
    c.id = requiredString(j, "codcat");
    c.position = optionalInt(j, "position");
    c.name = requiredString(j, "descrizione");
    // Category keeps no picture address, so the value read here is dropped.
    optionalString(j, "image_url");
    const auto it = j.find("active");
    // A missing or null "active" leaves the category inactive; a 1 or the text "true" is refused
    // instead of being converted.
    if (it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) throw DecodeError("chiave \"active\": atteso booleano o null");
        c.active = it->get<bool>();
    }
    c.countProd = requiredInt(j, "totale_articoli");
    return c;
}

nlohmann::ordered_json Category::toJson() const {
    return {{"id", ss(id)}, {"name", ss(name)}, {"position", position}, {"active", active}, {"countProd", countProd}};
}

namespace categoryModel {

QList<Category> parseCategories(const QString &text) {
    // Held in a named value so that the document outlives the loop walking through it.
    const nlohmann::json list = parse(text);
    QList<Category> out;
    for (const auto &item : requireArray(list, "categorie")) out.append(Category::fromJson(item));
    return out;
}

QCoro::Task<QList<Category>> fetchCategories() {
    const Token session = co_await userModel::refreshToken();
    if (session.access.isEmpty()) co_return QList<Category>{};
    auto request = [&] {
        return api::Request{.method = "GET",
                            .path = QStringLiteral("app/categorie"),
                            .headers = api::Headers::A,
                            .accessToken = session.access};
    }();
    const api::Response r = co_await api::send(std::move(request));
    if (r.status != 200) co_return QList<Category>{};
    // The job captures this copy of the text, so it needs nothing from the response.
    const QString text = r.text();
    auto job = [text] { return parseCategories(text); };
    co_return co_await api::onWorker(std::move(job));
}

}  // namespace categoryModel
