// A driver's round shaped like the server's answer, shared by the parse and the list benchmarks.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace benchdata {

// A driver's round shaped like the server's: notes, accents, one to three articles a stop.
inline QString round(int stops) {
    // The ordered variant keeps keys in the order written here; plain json would sort them.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < stops; ++i) {
        nlohmann::ordered_json articles = nlohmann::ordered_json::array();
        // Stop 0 gets one article, stop 1 two, stop 2 three, then the cycle restarts; article a
        // has quantity a + 1.
        for (int a = 0; a <= i % 3; ++a)
            articles.push_back({{"codArt", "DET000" + std::to_string(a)},
                                {"descrizione", "Detergente pavimenti 5 L"},
                                {"quantita", 1 + a}});
        // The fields vary with i on different cycles, so stops mix their cases. Even stops get
        // codVett 7 and odd ones 12, in step with descrVett. Coordinates are joined as text, not
        // added: stop 3 has latitude "44.21003". Only stops divisible by 5 carry a delivery note;
        // the others hold null.
        list.push_back(
            {{"articoli", articles},
             {"id", std::to_string(5400 + i)},
             {"latitudine", "44.2" + std::to_string(1000 + i)},
             {"longitudine", "12.0" + std::to_string(4000 + i)},
             {"codVett", 7 + i % 2 * 5},
             {"descrVett", i % 2 ? "FURGONE 2 - BALDINI" : "ZOLI DAVIDE"},
             {"ragioneSociale", "Caffè Centrale " + std::to_string(i) + " S.r.l."},
             {"nomeDestinazione", "Bar Centrale " + std::to_string(i)},
             {"nomeAgente", "Laura Fabbri"},
             {"citta", "Forlì"},
             {"cap", "47121"},
             {"indirizzo", "Corso della Repubblica 101"},
             {"noteConsegna", i % 5 ? nlohmann::ordered_json() : nlohmann::ordered_json("Consegnare dal retro")},
             {"telefonoAgente", "348 220 9185"},
             {"telefonoCliente", "0543 21000"},
             {"noteDestinazione", nullptr},
             {"nomeCognomeFirma", nullptr},
             {"nomeFileFirma", nullptr},
             {"consegnato", i % 4 == 0},
             {"prelievi", ""},
             {"ddt", "DDT " + std::to_string(3000 + i) + "/B"},
             {"colli", 1 + i % 5},
             {"peso", std::to_string(4 + i % 90) + ".5"},
             {"codPaga", i % 5 == 3 ? 2 : 5}});
    }
    // dump() writes compact UTF-8 and throws on invalid bytes, so the accented literals need this
    // source to be UTF-8. Zero stops give "[]".
    return QString::fromStdString(list.dump());
}

}  // namespace benchdata
