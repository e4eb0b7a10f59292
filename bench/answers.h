// The large answers of the benchmarks, shaped like the server's: the customer registry and the
// catalogue, as the bytes that arrive.
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>

namespace benchdata {

// A registry shaped like the server's, with accented names and a few destinations each.
inline QByteArray registry(int customers) {
    // ordered_json keeps the keys in the order written here; plain json would sort them by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < customers; ++i) {
        // array() matters for a customer without destinations: it is written as [], where an
        // untouched value would be null.
        nlohmann::ordered_json dest = nlohmann::ordered_json::array();
        // Gives 0, 1, 2 and 3 destinations in turn: six for every four customers, so 10000
        // customers carry 15000.
        for (int d = 0; d < i % 4; ++d) {
            dest.push_back({{"coddest", d + 1},
                            {"nomedest", "Punto vendita " + std::to_string(d)},
                            {"inddest", "Via Garibaldi 4"},
                            {"locdest", "Forlì"},
                            {"capdest", "47121"},
                            {"telefono", nullptr},
                            {"email", "pv@example.it"}});
        }
        // The e-mail is null for customers 0, 5, 10 and so on; both branches are wrapped in
        // ordered_json because the two sides of ?: need one type.
        list.push_back({{"conto", 1000 + i},
                        {"descrizione", "Caffè Centrale " + std::to_string(i) + " S.r.l."},
                        {"email", i % 5 ? nlohmann::ordered_json("info@example.it") : nlohmann::ordered_json()},
                        {"indirizzo", "Corso della Repubblica 101"},
                        {"citta", "Città di Castello"},
                        {"cap", "06012"},
                        {"piva", "01234567890"},
                        {"telefono", "075 1234567"},
                        {"codpaga", i % 7},
                        {"descpaga", "BONIFICO 30 GG DF"},
                        {"tipobf", 1},
                        {"nome_agente", "Marco Bianchi"},
                        {"email_agente", "m.bianchi@example.it"},
                        {"nome_destinazione", nullptr},
                        {"indirizzo_destinazione", nullptr},
                        {"destinazioni", dest}});
    }
    // dump() without an indent writes one compact line, leaves accents as UTF-8 bytes and throws
    // on text that isn't valid UTF-8, so this source has to stay in UTF-8.
    return QByteArray::fromStdString(list.dump());
}

// A catalogue shaped like the server's: about 400 bytes an article, accents, documents.
inline QByteArray catalogue(int articles) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < articles; ++i) {
        // Starting at 100000 keeps the codes equally long: 20000 articles run from ART100000 to
        // ART119999.
        const std::string code = "ART" + std::to_string(100000 + i);
        // The remainders vary the fields without chance, so the same count gives the same bytes in
        // each run. For i = 251, esistenza is 1.0, listino 14.50 and codcla C11, sds and tds both
        // name a file, and bloccato is false. The first two are texts, not JSON numbers.
        list.push_back({{"codart", code},
                        {"descrizione", "Detergente sgrassatore professionale " + std::to_string(i)},
                        {"descrizione_estesa",
                         i % 3 ? nlohmann::ordered_json(
                                     "Flacone da 750 ml, profumo agrumi – uso quotidiano su acciaio e piani cottura")
                               : nlohmann::ordered_json()},
                        {"immagine", code + ".jpg"},
                        {"esistenza", std::to_string(i % 250) + ".0"},
                        {"listino", std::to_string(3 + i % 40) + ".50"},
                        {"sds", i % 2 ? "SDS_" + code + ".pdf" : ""},
                        {"tds", i % 4 ? "TDS_" + code + ".pdf" : ""},
                        {"moca", ""},
                        {"bloccato", i % 50 == 0},
                        {"codcla", "C" + std::to_string(i % 15)},
                        {"desccla", "Detergenti e sgrassatori"}});
    }
    return QByteArray::fromStdString(list.dump());
}

}  // namespace benchdata
