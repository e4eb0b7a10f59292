// A driver's round as the office plans it: today's stops around the depot, with their documents,
// goods, notes and the state each update leaves them in.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace demoapi {

// About thirty stops around the depot in Forlì, in the order of the route: two carriers (one
// code under two names), office and destination notes on some, payment on delivery on some, a
// few already delivered and signed. A fresh copy per call: the server changes its own.
std::vector<nlohmann::json> sampleRound();

// The drivers the warehouse assigns documents to, in the office's order (one name longer than a
// selector shows whole).
nlohmann::json sampleDrivers();

// A document number as the client sends it: blanks around and inside removed.
std::string wireDdt(const std::string &ddt);

// The file name under which a stop's signed document is kept once signed.
std::string roundSignatureName(const std::string &wireDdt);

// The lines of the signed document of a delivered stop.
std::vector<std::string> roundDocumentLines(const nlohmann::json &stop);

}  // namespace demoapi
