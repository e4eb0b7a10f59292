// Parsing speed of the large answers: the customer registry from bytes to records.
#include "Models/anagraModel.h"
#include "Services/apiClient.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// A registry shaped like the server's, with accented names and a few destinations each.
QByteArray registry(int customers) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < customers; ++i) {
        nlohmann::ordered_json dest = nlohmann::ordered_json::array();
        for (int d = 0; d < i % 4; ++d) {
            dest.push_back({{"coddest", d + 1}, {"nomedest", "Punto vendita " + std::to_string(d)}, {"inddest", "Via Garibaldi 4"},
                            {"locdest", "Forlì"}, {"capdest", "47121"}, {"telefono", nullptr}, {"email", "pv@example.it"}});
        }
        list.push_back({{"conto", 1000 + i}, {"descrizione", "Caffè Centrale " + std::to_string(i) + " S.r.l."},
                        {"email", i % 5 ? nlohmann::ordered_json("info@example.it") : nlohmann::ordered_json()},
                        {"indirizzo", "Corso della Repubblica 101"}, {"citta", "Città di Castello"}, {"cap", "06012"},
                        {"piva", "01234567890"}, {"telefono", "075 1234567"}, {"codpaga", i % 7}, {"descpaga", "BONIFICO 30 GG DF"},
                        {"tipobf", 1}, {"nome_agente", "Marco Bianchi"}, {"email_agente", "m.bianchi@example.it"},
                        {"nome_destinazione", nullptr}, {"indirizzo_destinazione", nullptr}, {"destinazioni", dest}});
    }
    return QByteArray::fromStdString(list.dump());
}

void BM_ParseRegistry(benchmark::State &state) {
    const QByteArray body = registry(int(state.range(0)));
    for (auto _ : state) {
        auto records = anagraModel::parseAnagraAll(api::decodeUtf8Strict(body));
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["records"] = double(state.range(0));
}
BENCHMARK(BM_ParseRegistry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
