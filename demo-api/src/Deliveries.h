// A driver's round as the office plans it: today's stops around the depot, with their documents,
// goods, notes and the state each update leaves them in.
#pragma once

#include "Http.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demoapi {

// The driver's round: thirty-two stops around the depot in Forlì, in the order of the route: two
// carriers (one code under two names), office and destination notes on some, payment on delivery
// on some, a few already delivered and signed, the longest registry name on one and coordinates
// the client cannot read on the last. A fresh copy per call: the server changes its own.
std::vector<nlohmann::json> sampleRound();

// The whole day as the office sees it: the driver's round, then two stops for each of the other
// eighteen drivers, at customers of the registry.
std::vector<nlohmann::json> sampleDay();

// The twenty drivers the warehouse assigns documents to, in the office's order (some names longer
// than a selector shows whole).
nlohmann::json sampleDrivers();

// A document number as the client sends it: blanks around and inside removed.
std::string wireDdt(const std::string &ddt);

// The file name under which a stop's signed document is kept once signed.
std::string roundSignatureName(const std::string &wireDdt);

// The lines of the signed document of a delivered stop.
std::vector<std::string> roundDocumentLines(const nlohmann::json &stop);

// The signature pictures uploaded for stops and service calls, by the name /api/firme/ serves
// them under.
using SignatureStore = std::map<std::string, std::string>;
void signaturePicture(const SignatureStore &signatures, const std::string &name, httplib::Response &res);

// The "api/" routes of the warehouse: the round, its updates, the drivers and the assignments.
class Round {
public:
    explicit Round(SignatureStore &signatures);
    // Back to the sample round, no assignment made; the store is emptied by its owner.
    void reset();

    void stops(const Call &call, httplib::Response &res) const;
    // The plain confirmation, or (multipart with "checkFirma" = "1") the signature with it.
    void delivered(const Call &call, httplib::Response &res);
    void note(const Call &call, httplib::Response &res);
    void drivers(const Call &call, httplib::Response &res) const;
    void assign(const Call &call, httplib::Response &res);

    // The stop whose signed document has this file name, or null.
    const nlohmann::json *stopBySignature(const std::string &fileName) const;
    // The PDF of the signed document named fileName; nullopt when no stop has it.
    std::optional<std::string> signedCopy(const std::string &fileName) const;

private:
    nlohmann::json *stopNamedIn(const Call &call);

    SignatureStore &signatures_;
    std::vector<nlohmann::json> stops_ = sampleDay();
    // Documents assigned to a driver by their QR code, in arrival order.
    std::vector<nlohmann::json> assignments_;
};

}  // namespace demoapi
