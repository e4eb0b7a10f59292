/*
 * Reads typed values out of nlohmann JSON, checking the type before converting and throwing a
 * DecodeError on a mismatch. The key readers go through find, which tells a missing key (null
 * pointer) from a JSON null (pointer to a null value). The required readers refuse both, and the
 * optional ones turn both into an empty or zero value. References returned by requireObject,
 * requireArray and requiredArray point into the caller's JSON, which must outlive them.
 */
#include "Models/jsonread.h"

namespace jsonread {
namespace {

[[noreturn]] void fail(const char *key, const char *expected) {
    throw DecodeError(std::string("chiave \"") + key + "\": atteso " + expected);
}

const json *find(const json &obj, const char *key) {
    // The library's find gives end() on a value that is not an object, so without this check an
    // array would look like an object lacking the key, and the optional readers would return
    // defaults.
    if (!obj.is_object()) throw DecodeError(std::string("atteso un oggetto JSON per la chiave \"") + key + "\"");
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

}  // namespace

json parse(const std::string &utf8) {
    // Decoding has already taken the answer's byte-order mark off; one left is text before the
    // JSON. The parser would skip it silently, and a body with two marks would read here while the
    // readers of raw bytes (the catalogue, the registry) refuse it.
    if (utf8.starts_with("\xEF\xBB\xBF")) throw DecodeError("JSON non valido: testo prima del JSON (U+FEFF)");
    try {
        // The library throws its own exception types, so they are converted here and callers need
        // to handle only DecodeError for bad text.
        return json::parse(utf8);
    } catch (const json::exception &e) {
        // The parser's message names the byte position, never the content.
        throw DecodeError(std::string("JSON non valido: ") + e.what());
    }
}

json parse(const QString &text) { return parse(text.toStdString()); }

const json &requireObject(const json &value, const char *what) {
    if (!value.is_object()) throw DecodeError(std::string(what) + ": atteso un oggetto JSON");
    return value;
}

const json &requireArray(const json &value, const char *what) {
    if (!value.is_array()) throw DecodeError(std::string(what) + ": atteso un array JSON");
    return value;
}

QString requiredString(const json &obj, const char *key) {
    const json *v = find(obj, key);
    // fail never returns, so v is not null below this line.
    if (!v || !v->is_string()) fail(key, "testo");
    return qs(v->get_ref<const std::string &>());
}

QString optionalString(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v || v->is_null()) return {};
    if (!v->is_string()) fail(key, "testo o null");
    return qs(v->get_ref<const std::string &>());
}

std::int64_t requiredInt(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v || !v->is_number_integer()) fail(key, "intero");
    // The parser stores non-negative integers as unsigned. 9223372036854775807 passes, but
    // 9223372036854775808 would turn negative in the signed conversion, so it is refused first.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) fail(key, "intero a 64 bit");
    return v->get<std::int64_t>();
}

std::int64_t optionalInt(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v || v->is_null()) return 0;
    if (!v->is_number_integer()) fail(key, "intero o null");
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) fail(key, "intero a 64 bit");
    return v->get<std::int64_t>();
}

bool requiredBool(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v || !v->is_boolean()) fail(key, "booleano");
    return v->get<bool>();
}

const json &requiredArray(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v || !v->is_array()) fail(key, "array");
    return *v;
}

QString scalarText(const json &obj, const char *key) {
    const json *v = find(obj, key);
    if (!v) fail(key, "valore");
    // Strings are taken directly because dump() would put quotes around them. For the other
    // scalars dump() is the text itself: 15 gives "15", and null gives "null", not an empty
    // string.
    if (v->is_string()) return qs(v->get_ref<const std::string &>());
    if (v->is_number_integer() || v->is_boolean() || v->is_null()) return qs(v->dump());
    if (v->is_number_float()) return qs(v->dump());
    // Arrays and objects end here, as they have no single-value text.
    fail(key, "valore semplice");
}

}  // namespace jsonread
