// Typed access to server JSON. Every reader checks the JSON type of each key it uses, so a
// record is either read completely or rejected with an error that names the key.
#pragma once

#include "core_export.h"
#include "Models/errors.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace jsonread {

using json = nlohmann::json;

// Text to JSON; anything that is not a complete JSON text, a byte-order mark before it included,
// is a DecodeError.
CORE_EXPORT json parse(const QString &text);
CORE_EXPORT json parse(const std::string &utf8);

CORE_EXPORT const json &requireObject(const json &value, const char *what);
CORE_EXPORT const json &requireArray(const json &value, const char *what);

// Present and a string.
CORE_EXPORT QString requiredString(const json &obj, const char *key);
// Missing or null: empty; otherwise must be a string.
CORE_EXPORT QString optionalString(const json &obj, const char *key);
// Present and a JSON integer.
CORE_EXPORT std::int64_t requiredInt(const json &obj, const char *key);
// Missing or null: 0; otherwise must be a JSON integer.
CORE_EXPORT std::int64_t optionalInt(const json &obj, const char *key);
// Present and a JSON boolean.
CORE_EXPORT bool requiredBool(const json &obj, const char *key);
// Present and an array (returned by reference into obj).
CORE_EXPORT const json &requiredArray(const json &obj, const char *key);
// Any scalar written as text: strings as they are, numbers in decimal, booleans as true/false.
CORE_EXPORT QString scalarText(const json &obj, const char *key);

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string ss(const QString &s) { return s.toStdString(); }

}  // namespace jsonread
