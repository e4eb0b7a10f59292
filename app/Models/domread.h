// Typed access to a document parsed by simdjson, with the same checks and the same messages as
// jsonread: the large lists (the catalogue, the customer registry) are read straight from the
// answer's bytes with it, several times faster than through a DOM of their own, and a record is
// still either read completely or rejected with an error that names the key.
#pragma once

#include "Models/errors.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <simdjson.h>
#include <string_view>

struct Destination;

namespace domread {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;

// The answer's bytes to its root. A byte-order mark is skipped; bytes that are not UTF-8, are
// not one complete JSON text, nest too deep or exceed the body limit are a DecodeError. The
// document lives in the parser until its next use.
Element parse(simdjson::dom::parser &parser, const QByteArray &utf8);

Object requireObject(Element value, const char *what);
Array requireArray(Element value, const char *what);

// Present and a string.
QString requiredString(Object obj, const char *key);
std::string_view requiredView(Object obj, const char *key);
// Missing or null: empty; otherwise must be a string.
QString optionalString(Object obj, const char *key);
// Present and a JSON integer that fits 64 signed bits.
std::int64_t requiredInt(Object obj, const char *key);
// Missing or null: 0; otherwise as requiredInt.
std::int64_t optionalInt(Object obj, const char *key);
// Missing or null: false; otherwise must be a boolean.
bool optionalBool(Object obj, const char *key);
// Missing or null: nothing; otherwise must be an array.
std::optional<Array> optionalArray(Object obj, const char *key);

inline QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The server form of a destination, shared by the destinations answer and the customer records.
Destination destination(Element value);

}  // namespace domread
