/*
 * Gives the route handlers shared helpers for reading requests and writing answers. parseForm cuts
 * raw text into decoded name and value pairs, which field and queryIs then search; integer, shaped
 * and isAmount check single values and report bad input through their result. On the way out, JSON
 * passes through dump before it reaches the response.
 */
#include "Http.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

namespace demoapi {

using nlohmann::json;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool sameText(std::string_view a, std::string_view b)
{
    return lower(a) == lower(b);
}

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// Decodes in one pass without rereading its output, so %252B gives %2B, not a plus sign.
std::string urlDecode(std::string_view s)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];  // a stray '%' stays as sent rather than failing the whole form
        }
    }
    return out;
}

}  // namespace

Fields parseForm(std::string_view text)
{
    Fields fields;
    while (!text.empty()) {
        const auto amp = text.find('&');
        // Splitting comes before decoding, so an encoded & or = stays inside its value. a=1&&b=2=3
        // gives a with 1 and b with 2=3; a name without = gets an empty value.
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty())
            continue;
        const auto eq = pair.find('=');
        fields.emplace_back(urlDecode(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string{} : urlDecode(pair.substr(eq + 1)));
    }
    return fields;
}

std::optional<std::string> field(const Fields &fields, std::string_view name)
{
    // The first of several equal names wins. An empty value is still a value, unlike nullopt.
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

bool isMultipart(const RecordedRequest &r)
{
    const auto type = r.header("Content-Type");
    return type && lower(*type).rfind("multipart/form-data", 0) == 0;
}

bool queryIs(const Fields &query, std::vector<std::string_view> names)
{
    std::vector<std::string_view> keys;
    for (const auto &[key, value] : query)
        keys.push_back(key);
    // Sorting both sides compares them with repeats counted: a=1&a=2 yields two keys and fails
    // against a single a.
    std::sort(keys.begin(), keys.end());
    std::sort(names.begin(), names.end());
    return keys == names;
}

std::optional<std::int64_t> integer(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: 12x, +5, an empty text and a number beyond 64 bits give
    // nullopt, while -5 passes.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool shaped(std::string_view text, std::string_view pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

bool isAmount(std::string_view text)
{
    // For 125.50 the dot is at 3 and 6 - 3 is 3, the point and two decimals. value_or(-1) makes an
    // unreadable whole part fail like a negative one.
    const auto dot = text.find('.');
    return dot != std::string_view::npos && dot > 0 && text.size() - dot == 3 &&
           integer(text.substr(0, dot)).value_or(-1) >= 0 && shaped(text.substr(dot), ".99");
}

std::string dump(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void reply(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(dump(body), "application/json");
}

void replyUtf8(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(dump(body), "application/json; charset=utf-8");
}

void unauthorized(httplib::Response &res)
{
    // nlohmann::json reads a list of pairs led by strings as an object, so the body is an object
    // with one key, not an array.
    reply(res, 401, {{"detail", "Token non valido"}});
}

void badQuery(httplib::Response &res)
{
    reply(res, 400, {{"error", "Parametri non validi"}});
}

void replyPdf(httplib::Response &res, const std::string &fileName, const std::string &pdf)
{
    res.status = 200;
    res.set_header("Content-Disposition", "inline; filename=\"" + fileName + "\"");
    res.set_content(pdf, "application/pdf");
}

}  // namespace demoapi
