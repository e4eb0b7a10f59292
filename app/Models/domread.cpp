#include "Models/domread.h"

#include "Services/apiClient.h"

#include <unordered_set>

namespace domread {
namespace {

using T = simdjson::dom::element_type;

[[noreturn]] void fail(const char *key, const char *expected) {
    throw DecodeError(std::string("chiave \"") + key + "\": atteso " + expected);
}

// The value of a key, or no value when the key is missing.
bool find(Object obj, const char *key, Element &out) { return obj.at_key(key).get(out) == simdjson::SUCCESS; }

// The switch goes by how the number was written: 5 is an INT64, but 5.0 is a double and is refused
// although it is whole.
std::int64_t integer(Element e, const char *key, const char *expected) {
    switch (e.type()) {
    case T::INT64:
        return std::int64_t(e);
    case T::UINT64:
        // Only integers above the signed range are unsigned here.
        fail(key, "intero a 64 bit");
    default:
        fail(key, expected);
    }
}

// An object that names a key twice is refused, as jsonread refuses it: simdjson would give the
// first value to at_key and the other reader the last. Keys are compared unescaped ("a" and
// "\u0061" are one key); a few by pairs, many through a set, so no answer costs quadratic time.
void refuseRepeatedKeys(Element value) {
    switch (value.type()) {
    case T::ARRAY:
        for (Element item : Array(value)) refuseRepeatedKeys(item);
        return;
    case T::OBJECT: {
        const Object obj(value);
        constexpr std::size_t kByPairs = 16;
        std::string_view few[kByPairs];
        std::unordered_set<std::string_view> many;
        std::size_t count = 0;
        for (const auto field : obj) {
            if (count < kByPairs) {
                for (std::size_t k = 0; k < count; ++k)
                    if (few[k] == field.key) throw DecodeError(kRepeatedKey);
                few[count] = field.key;
                if (count + 1 == kByPairs) many.insert(few, few + kByPairs);
            } else if (!many.insert(field.key).second) {
                throw DecodeError(kRepeatedKey);
            }
            ++count;
            refuseRepeatedKeys(field.value);
        }
        return;
    }
    default: return;
    }
}

}  // namespace

Element parse(simdjson::dom::parser &parser, const QByteArray &utf8) {
    if (utf8.size() > api::kMaxBodyBytes) throw DecodeError("risposta troppo grande");
    const qsizetype skip = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Element root;
    // The parser picks the fastest kernel for this processor at run time and validates the
    // UTF-8 as it goes, so the body needs no separate decoding pass.
    const auto error = parser.parse(utf8.constData() + skip, size_t(utf8.size() - skip)).get(root);
    if (error) throw DecodeError(std::string("JSON non valido: ") + simdjson::error_message(error));
    refuseRepeatedKeys(root);
    return root;
}

Object requireObject(Element value, const char *what) {
    if (value.type() != T::OBJECT) throw DecodeError(std::string(what) + ": atteso un oggetto JSON");
    return Object(value);
}

Array requireArray(Element value, const char *what) {
    if (value.type() != T::ARRAY) throw DecodeError(std::string(what) + ": atteso un array JSON");
    return Array(value);
}

// The view is not a copy: it must not be used after the parser's next parse or its destruction.
std::string_view requiredView(Object obj, const char *key) {
    Element e;
    // The order of the tests matters, because e holds nothing to inspect until find has succeeded.
    if (!find(obj, key, e) || e.type() != T::STRING) fail(key, "testo");
    return std::string_view(e);
}

QString requiredString(Object obj, const char *key) { return text(requiredView(obj, key)); }

QString optionalString(Object obj, const char *key) {
    Element e;
    if (!find(obj, key, e) || e.type() == T::NULL_VALUE) return {};
    if (e.type() != T::STRING) fail(key, "testo o null");
    return text(std::string_view(e));
}

std::int64_t requiredInt(Object obj, const char *key) {
    Element e;
    if (!find(obj, key, e)) fail(key, "intero");
    return integer(e, key, "intero");
}

std::int64_t optionalInt(Object obj, const char *key) {
    Element e;
    // Missing, null and a written 0 all give 0, so the caller cannot tell them apart.
    if (!find(obj, key, e) || e.type() == T::NULL_VALUE) return 0;
    return integer(e, key, "intero o null");
}

bool optionalBool(Object obj, const char *key) {
    Element e;
    if (!find(obj, key, e) || e.type() == T::NULL_VALUE) return false;
    if (e.type() != T::BOOL) fail(key, "booleano o null");
    return bool(e);
}

std::optional<Array> optionalArray(Object obj, const char *key) {
    Element e;
    // nullopt means missing or null; an empty array comes back as an array with no elements.
    if (!find(obj, key, e) || e.type() == T::NULL_VALUE) return std::nullopt;
    return requireArray(e, key);
}

}  // namespace domread
