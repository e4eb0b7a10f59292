// The distributor's customers: the registry ("anagrafica") and their order book, with the routes
// that read them and place orders.
#pragma once

#include "Http.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace demoapi {

// A fixed generator of our own: std distributions differ between standard libraries, and the
// sample data must be identical wherever the tests run.
struct Rng {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T &pick(const std::array<T, N> &items)
    {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }
    std::string digits(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }
};

// The customers registry ("anagrafica"): the same array on every call and every platform.
const nlohmann::json &sampleRegistry();

// Past orders per customer (conto), newest first, as /app/ordini answers them.
using OrderBook = std::map<std::int64_t, std::vector<nlohmann::json>>;
OrderBook sampleOrders();
// Orders placed through the API are numbered from here on; the history stays below it.
constexpr int kFirstNewOrder = 1240;
// "2026-11-03"
std::string isoDate(std::int64_t daysSinceEpoch);

// The sample calendar, in days since 1970-01-01 like sampleToday() (DemoApi.h): every date of
// the data is counted back from the server's today, so the demo is always of today and the recent
// past.
int yearOf(std::int64_t day);
// The first day of day's year.
std::int64_t firstOfYear(std::int64_t day);
// The last day of the month monthsBack months before day's month (0: day's own month).
std::int64_t monthEnd(std::int64_t day, int monthsBack);
// The day of that month, clamped to its length.
std::int64_t dayOfMonth(std::int64_t day, int monthsBack, unsigned dayInMonth);
// day, or the Friday before it when it falls on a weekend: the office issues nothing then.
std::int64_t workingDay(std::int64_t day);

class Customers {
public:
    // Back to the sample order history; new orders are numbered from kFirstNewOrder again.
    void reset();

    // What a customer has bought: the regular articles and whatever its orders hold.
    std::set<std::string> bought(std::int64_t conto) const;

    void registry(const Call &call, httplib::Response &res) const;
    void orderHistory(const Call &call, httplib::Response &res) const;
    void placeOrder(const Call &call, httplib::Response &res);

private:
    OrderBook orders_ = sampleOrders();
    int nextOrder_ = kFirstNewOrder;
};

}  // namespace demoapi
