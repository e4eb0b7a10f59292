// The customers' documents in the back office: delivery notes, invoices and goods on loan.
#pragma once

#include "Http.h"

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

class Round;

// The routes of the customers' documents: the lists per customer, the links of signed copies and
// the PDFs themselves (those need no token: the browser opens them outside the client).
class Archive {
public:
    // Signed copies of the round's documents are served beside the back office's.
    explicit Archive(const Round &round);

    void deliveryNotes(const Call &call, httplib::Response &res) const;
    void invoices(const Call &call, httplib::Response &res) const;
    void loans(const Call &call, httplib::Response &res) const;
    void signedNoteLink(const Call &call, httplib::Response &res) const;

    // The PDFs, by what follows their route's prefix.
    void signedNote(const std::string &link, httplib::Response &res) const;
    void unsignedNote(const std::string &keydoc, httplib::Response &res) const;
    // "<first>/<last>/<conto>", days as yyyy-MM-dd.
    void periodNotes(const std::string &rest, httplib::Response &res) const;

private:
    const Round &round_;
};

}  // namespace demoapi
