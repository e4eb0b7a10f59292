// A technician's calls as the office assigns them, and the lists the service report chooses from.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace demoapi {

// Open calls around Forlì in the three statuses (some without coordinates, one with "cap" null)
// and closed calls over the last five years; a fresh copy per call: the server changes its own.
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

}  // namespace demoapi
