// A technician's calls as the office assigns them, and the lists the service report chooses from.
#pragma once

#include "Deliveries.h"
#include "Http.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace demoapi {

// Open calls around Forlì in the three statuses (some without coordinates, one with "cap" null),
// the last two at the customers with the longest names of the registry, then closed calls over
// the last five years; a fresh copy per call: the server changes its own.
std::vector<nlohmann::json> sampleServiceCalls();

// Now in the server's local time as the office writes dates: "2026-12-14T16:05:00".
std::string localTimestamp();

// The pictures the sample calls list in "urlallegati", by that entry ("service/<codchia>/...").
std::map<std::string, std::string> sampleServicePictures();

// "elenco-cucina", "elenco-ambienti", "elenco-lavanderia", "elenco-lavorazioni",
// "elenco-macchine", "elenco-zone": [{"descrizione": ...}]; null for another name.
nlohmann::json serviceSelection(const std::string &name);

// The articles offered for "installazione" or "sostituzione"; an empty list for another kind.
nlohmann::json serviceArticles(const std::string &kind);

// The year a call was closed in ("datachia_chiusura"), 0 when it has none.
int closingYear(const nlohmann::json &call);

// The "service/" routes: the technicians' calls, their reports, signatures and pictures, and the
// lists the report chooses from.
class ServiceDesk {
public:
    explicit ServiceDesk(SignatureStore &signatures);
    // Back to the sample calls and pictures, nothing signed; the store is emptied by its owner.
    void reset();

    void openCalls(const Call &call, httplib::Response &res) const;
    void closedCalls(const Call &call, httplib::Response &res) const;
    void articles(const Call &call, httplib::Response &res) const;
    void attachments(const Call &call, httplib::Response &res) const;
    void selection(const Call &call, httplib::Response &res) const;
    // The report as the client sends it: the call is updated from it, key by key.
    void save(const Call &call, httplib::Response &res);
    void status(const Call &call, httplib::Response &res);
    void signature(const Call &call, httplib::Response &res);
    void photos(const Call &call, httplib::Response &res);
    // A call's picture by its "urlallegati" entry, served under /media/ without a session: the
    // image cache loads them as the app does.
    void picture(const std::string &entry, httplib::Response &res) const;

private:
    const nlohmann::json *find(const std::string &codchia) const;
    nlohmann::json *find(const std::string &codchia);

    SignatureStore &signatures_;
    // The first ones make the open list, the rest the closed history.
    std::vector<nlohmann::json> calls_ = sampleServiceCalls();
    // Pictures by their "urlallegati" entry.
    std::map<std::string, std::string> pictures_ = sampleServicePictures();
    std::set<long long> signedCalls_;
    std::vector<long long> signedOrder_;  // newest first
};

}  // namespace demoapi
