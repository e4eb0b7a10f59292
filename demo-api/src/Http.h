// What every route of the demo server shares: the request as a handler sees it, the readers of
// forms and queries, and the few ways an answer leaves.
#pragma once

#include "demoapi/DemoApi.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demoapi {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Account;
class Session;

// One request on its way to its handler. Every handler runs under the server's lock.
struct Call {
    const RecordedRequest &request;
    Fields fields;  // form body, or the non-file fields of a multipart body
    Fields query;
    Session &session;

    // The account whose access token the request carries (inactive ones too); null without a
    // valid token.
    Account *bearer() const;
};

std::string lower(std::string_view s);
bool sameText(std::string_view a, std::string_view b);
// Seconds since the epoch.
std::int64_t now();

Fields parseForm(std::string_view text);
std::optional<std::string> field(const Fields &fields, std::string_view name);
bool isMultipart(const RecordedRequest &r);
// The query has exactly these parameters, each once, in any order.
bool queryIs(const Fields &query, std::vector<std::string_view> names);

std::optional<std::int64_t> integer(std::string_view text);
// pattern: '9' stands for any digit, everything else for itself.
bool shaped(std::string_view text, std::string_view pattern);
// "125.50": digits, a point and two decimals.
bool isAmount(std::string_view text);

// Stored user input may hold invalid UTF-8; replacing it keeps serialisation from throwing.
std::string dump(const nlohmann::json &value);

// Raw UTF-8 without a declared charset, as the production server sends most answers.
void reply(httplib::Response &res, int status, const nlohmann::json &body);
// The same with its charset named, as the answers the client decodes by the declared charset.
void replyUtf8(httplib::Response &res, int status, const nlohmann::json &body);
void unauthorized(httplib::Response &res);
void badQuery(httplib::Response &res);
// A PDF shown in the browser under this name.
void replyPdf(httplib::Response &res, const std::string &fileName, const std::string &pdf);

}  // namespace demoapi
