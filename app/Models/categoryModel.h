// Product categories.
#pragma once

#include "core_export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

// One category as the server lists it. Equality compares all the fields, so a change of position
// or article count alone makes two values differ.
struct CORE_EXPORT Category {
    QString id;
    std::int64_t position = 0;
    QString name;
    bool active = false;
    std::int64_t countProd = 0;

    static Category fromJson(const nlohmann::json &j);
    // Writes "id" and "name" where fromJson expects "codcat" and "descrizione", so its output
    // cannot be read back with fromJson.
    nlohmann::ordered_json toJson() const;
    bool operator==(const Category &) const = default;
};

namespace categoryModel {

CORE_EXPORT QList<Category> parseCategories(const QString &text);
CORE_EXPORT QCoro::Task<QList<Category>> fetchCategories();

}  // namespace categoryModel
