// The customers' documents in the back office: delivery notes, invoices and goods on loan.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demoapi {

struct DocumentArchive {
    // Per conto, in the order the back office lists them (newest first); absent means none.
    std::map<std::int64_t, std::vector<nlohmann::json>> deliveryNotes;
    std::map<std::int64_t, std::vector<nlohmann::json>> invoices;
    std::map<std::int64_t, std::vector<nlohmann::json>> loans;
};

// Built once, never changed, so the handlers may read it without a lock.
const DocumentArchive &sampleDocuments();

// The delivery note with this keydoc, or null.
const nlohmann::json *findDeliveryNote(const std::string &keydoc);
// The signed delivery note whose "nomefilefirma" is this name, or null.
const nlohmann::json *findSignedNote(const std::string &fileName);
// The signed delivery note a link handed out by "api/documenti" points at, or null.
const nlohmann::json *findSignedLink(const std::string &link);
// The link "api/documenti" hands out for a signed note's file name.
std::string signedLink(const std::string &fileName);
// The file name a link of signedLink's form names; nullopt for any other link.
std::optional<std::string> signedFileOf(const std::string &link);

}  // namespace demoapi
