// What every fuzz target shares: the libFuzzer entry points, the texts the client makes from an
// answer's bytes, and the line between a reader refusing bad input (its job) and a fault.
//
// Each target is one source file in targets/ that includes this header once and defines
// fuzzing::readOne. A DecodeError or any other AppError is a refusal and ends that reading
// quietly; any other exception escapes to libFuzzer, which stops and saves the input, like a
// crash, a leak or a sanitizer report. fuzzing::expect aborts on a round trip that does not give
// back what it started from.
#pragma once

#include "Models/errors.h"
#include "Models/values.h"
#include "Platform/routeHandOff.h"
#include "Services/apiClient.h"
#include "config.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

namespace fuzzing {

// The target's reading of one input.
void readOne(const QByteArray &input);

// One reading; a refusal of the input ends it.
template <typename F>
void refusing(F &&read) {
    try {
        std::forward<F>(read)();
    } catch (const AppError &) {
    }
}

[[noreturn]] inline void finding(const char *what) {
    std::fprintf(stderr, "==fuzz== finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void expect(bool holds, const char *what) {
    if (!holds) finding(what);
}

// Response::text(): decoded by the declared charset. The server declares none on some routes
// (read as Latin-1, so every byte string reaches the parser) and UTF-8 on others (strict, and
// the only way characters above U+00FF reach the reader), so a body is read both ways.
template <typename F>
void asDeclaredText(const QByteArray &body, F &&read) {
    refusing([&] { read(api::decodeText(body, QByteArrayLiteral("application/json"))); });
    refusing([&] { read(api::decodeText(body, QByteArrayLiteral("application/json; charset=utf-8"))); });
}

// Response::utf8() and api::decodeUtf8Strict: strict UTF-8 whatever the answer declares.
template <typename F>
void asStrictUtf8(const QByteArray &body, F &&read) {
    refusing([&] { read(api::decodeUtf8Strict(body)); });
}

// What the local store hands back: a text the settings file or the credential store kept.
inline QString storedText(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

// What the save functions put into the store: the stored form's JSON text.
inline QString storedForm(const nlohmann::ordered_json &j) { return QString::fromStdString(j.dump()); }

// Server text put into an address of ours (api::addressUnder) leaves it on our host, under our
// folder, with no way up and no query or fragment of its own: what the server receives, decoded
// once, is checked.
inline void expectInsideFolder(const QString &address, const QString &host, const QString &folder) {
    const QUrl url(address, QUrl::StrictMode);
    expect(url.isValid(), "an address made from server text is not valid");
    expect(url.authority() == host, "server text changed the host of an address");
    expect(!url.hasQuery() && !url.hasFragment(), "server text added a query or fragment to an address");
    const QString path = url.path(QUrl::FullyDecoded);
    expect(path.startsWith(folder), "server text moved an address out of its folder");
    const QStringList segments = path.mid(folder.size()).split(QLatin1Char('/'));
    expect(!segments.contains(QStringLiteral("..")) && !segments.contains(QStringLiteral(".")),
           "server text put a dot segment into an address");
}

// A number from the server as the screens print it (prices, amounts, totals): the text reads
// back as the same number, as shortestDecimal promises.
inline void expectPrintedDecimal(double value) {
    const std::optional<double> back = values::parseDecimalStrict(values::shortestDecimal(value));
    expect(back && (*back == value || (std::isnan(*back) && std::isnan(value))),
           "a number printed by shortestDecimal reads back as another");
    values::euroCurrency(value);
    values::twoDecimals(value);
}

// A place from the server handed to the browser as a route from the depot: only its degrees go
// into the address, which stays a valid one to the route template's host.
inline void expectRouteTo(double latitude, double longitude) {
    const Waypoint depot{QString(), config().depotLatitude, config().depotLongitude};
    const Waypoint place{QString(), latitude, longitude};
    const QUrl route = routeHandOff::routeAddress(config().routeUrlTemplate, depot, place);
    expect(route.isValid() && route.host() == QUrl(config().routeUrlTemplate).host(),
           "a route to a place from the server is not a valid address to the route host");
}

// Two texts in one input: what comes before the first line feed, and the rest.
inline std::pair<QByteArray, QByteArray> firstLineAndRest(const QByteArray &input) {
    const qsizetype nl = input.indexOf('\n');
    if (nl < 0) return {input, QByteArray()};
    return {input.left(nl), input.mid(nl + 1)};
}

}  // namespace fuzzing

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The client always runs with an application object (the order list moves its records to its
    // thread, for one); its own arguments, not libFuzzer's, so Qt takes none of them away.
    static int argc = 1;
    static char name[] = "fieldora-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzzing::readOne(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
