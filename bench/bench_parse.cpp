// Parsing speed of the large answers: the customer registry, the catalogue and a driver's round
// from bytes to records. Each also times the JSON parser its reader is built on, alone on the same
// bytes, and reports "vs_raw": the reader's throughput as a share of that parse, the limit no
// reader of the answer can pass.
#include "Models/anagraModel.h"
#include "Models/deliveryModel.h"
#include "Models/productModel.h"

#include "answers.h"
#include "roundData.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace {

using Clock = std::chrono::steady_clock;

// The fastest of a few runs of f, in seconds: the raw parse at its best, warm.
template <class F>
double bestSeconds(F &&f) {
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

double simdjsonParse(const QByteArray &bytes) {
    static simdjson::dom::parser parser;
    return bestSeconds([&] {
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root)) std::abort();
        benchmark::DoNotOptimize(root);
    });
}

double nlohmannParse(const QByteArray &bytes) {
    return bestSeconds([&] {
        auto root = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(root);
    });
}

// Runs the reader as the benchmark's loop and sets the counters: the share of the raw parse's
// throughput (1.0 would be a reader that costs nothing beyond parsing) and the raw throughput.
template <class Read>
void measure(benchmark::State &state, const QByteArray &bytes, double rawSeconds, Read &&read) {
    double best = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto records = read();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["vs_raw"] = rawSeconds / best;
    state.counters["raw_MB/s"] = double(bytes.size()) / rawSeconds / 1e6;
}

void BM_ParseRegistry(benchmark::State &state) {
    const QByteArray body = benchdata::registry(int(state.range(0)));
    measure(state, body, simdjsonParse(body), [&] { return anagraModel::parseAnagraAll(body); });
    state.counters["records"] = double(state.range(0));
}
BENCHMARK(BM_ParseRegistry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseCatalogue(benchmark::State &state) {
    const QByteArray body = benchdata::catalogue(int(state.range(0)));
    measure(state, body, simdjsonParse(body), [&] { return productModel::parseProducts(body); });
    state.counters["articles"] = double(state.range(0));
}
BENCHMARK(BM_ParseCatalogue)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ParseRound(benchmark::State &state) {
    // The round's reader takes the answer's text, as the client decodes it.
    const QString text = benchdata::round(int(state.range(0)));
    const QByteArray bytes = text.toUtf8();
    measure(state, bytes, nlohmannParse(bytes), [&] { return deliveryModel::parsedeliveryes(text); });
    state.counters["stops"] = double(state.range(0));
}
BENCHMARK(BM_ParseRound)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
