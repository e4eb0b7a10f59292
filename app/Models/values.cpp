#include "Models/values.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>

namespace values {
namespace {

constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1000 * kUsPerMs;
constexpr std::int64_t kUsPerMinute = 60 * kUsPerSecond;
constexpr std::int64_t kUsPerHour = 60 * kUsPerMinute;
constexpr std::int64_t kUsPerDay = 24 * kUsPerHour;
// Dart's DateTime range, +-100,000,000 days around the epoch.
constexpr std::int64_t kMaxDays = 100'000'000;
constexpr std::int64_t kMaxUs = kMaxDays * kUsPerDay;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Error messages show at most the start of the offending text: a server field can be long.
std::string excerpt(QStringView text) {
    constexpr qsizetype kMax = 24;
    if (text.size() <= kMax) return text.toString().toStdString();
    return text.first(kMax).toString().toStdString() + "...";
}

// The characters Dart's String.trim removes; QChar::isSpace differs (it keeps U+FEFF).
bool isDartWhitespace(char16_t c) {
    if (c <= 32) return c == 32 || (c >= 9 && c <= 13);
    if (c < 0x85) return false;
    if (c == 0x85 || c == 0xA0) return true;
    if (c <= 0x200A) return c == 0x1680 || c >= 0x2000;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QStringView trimDart(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isDartWhitespace(s[begin].unicode())) ++begin;
    while (end > begin && isDartWhitespace(s[end - 1].unicode())) --end;
    return s.sliced(begin, end - begin);
}

QString fromAscii(const char *begin, const char *end) {
    return QString::fromLatin1(begin, static_cast<qsizetype>(end - begin));
}

// ---- Calendar arithmetic (proleptic Gregorian, year 0 exists, as in Dart) ----

std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int &year, int &month, int &day) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Wall-clock microseconds (the fields read as if they were UTC) with Dart's carrying of
// out-of-range fields. Every product below fits in 64 bits for any int arguments; only the day
// count can leave the range, and it is checked before it is scaled.
std::optional<std::int64_t> wallMicros(int year, int month, int day, int hour, int minute, int second, int millisecond,
                                       int microsecond) {
    const std::int64_t y = std::int64_t(year) + floorDiv(std::int64_t(month) - 1, 12);
    const int m = static_cast<int>(floorMod(std::int64_t(month) - 1, 12)) + 1;
    const std::int64_t time =
        hour * kUsPerHour + minute * kUsPerMinute + second * kUsPerSecond + millisecond * kUsPerMs + microsecond;
    const std::int64_t days = daysFromCivil(y, m, 1) + (std::int64_t(day) - 1) + floorDiv(time, kUsPerDay);
    // One spare day either side: a local wall time just past the limit can still be in range
    // once the zone offset is removed.
    if (days > kMaxDays + 1 || days < -kMaxDays - 1) return std::nullopt;
    return days * kUsPerDay + floorMod(time, kUsPerDay);
}

// ---- Local zone ----

int standardOffsetSeconds() {
    // The zone is read once per thread: this runs for every local date a list reads or shows.
    thread_local const int standard = [] {
        // DST only ever adds to the offset of a zone's winter (or summer, south of the equator).
        const int year = QDate::currentDate().year();
        const auto offsetOn = [year](int month) {
            return QDateTime(QDate(year, month, 1), QTime(12, 0), Qt::UTC).toLocalTime().offsetFromUtc();
        };
        return std::min(offsetOn(1), offsetOn(7));
    }();
    return standard;
}

int systemOffsetSeconds(std::int64_t utcSeconds) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime);
    return local.isValid() ? local.offsetFromUtc() : standardOffsetSeconds();
}

// Asking the system for a zone offset costs tens of microseconds, thousands of times per list.
// Offsets change only at transitions, never two within a quarter of an hour: when both ends of a
// quarter agree, every second of it has that offset and the quarter is remembered; a quarter
// holding a transition is asked second by second as before.
int localOffsetSeconds(std::int64_t utcSeconds) {
    constexpr std::int64_t kQuarter = 900;
    const std::int64_t quarter = floorDiv(utcSeconds, kQuarter);
    thread_local std::unordered_map<std::int64_t, int> known;
    if (const auto it = known.find(quarter); it != known.end()) return it->second;
    const int first = systemOffsetSeconds(quarter * kQuarter);
    const int last = systemOffsetSeconds(quarter * kQuarter + kQuarter - 1);
    if (first != last) return systemOffsetSeconds(utcSeconds);
    if (known.size() > 100000) known.clear();
    known.emplace(quarter, first);
    return first;
}

// Dart resolves a local wall time with the offset in force one hour before the wall time read
// at the standard offset. A time in the spring gap so moves forward by the gap; a time repeated
// in autumn takes its first (summer) occurrence.
std::int64_t localWallToUtc(std::int64_t wall) {
    const std::int64_t probe = wall - standardOffsetSeconds() * kUsPerSecond - kUsPerHour;
    return wall - localOffsetSeconds(floorDiv(probe, kUsPerSecond)) * kUsPerSecond;
}

std::optional<DateTime> build(bool utc, int year, int month, int day, int hour, int minute, int second, int millisecond,
                              int microsecond) {
    const auto wall = wallMicros(year, month, day, hour, minute, second, millisecond, microsecond);
    if (!wall) return std::nullopt;
    const std::int64_t us = utc ? *wall : localWallToUtc(*wall);
    if (us > kMaxUs || us < -kMaxUs) return std::nullopt;
    return DateTime{us, utc};
}

DateTime buildOrThrow(bool utc, int year, int month, int day, int hour, int minute, int second, int millisecond,
                      int microsecond) {
    if (auto dt = build(utc, year, month, day, hour, minute, second, millisecond, microsecond)) return *dt;
    throw std::out_of_range("data fuori dall'intervallo ammesso");
}

// ---- ISO text ----

bool digitsAt(QStringView s, qsizetype pos, qsizetype count, int &out) {
    if (pos < 0 || pos + count > s.size()) return false;
    int v = 0;
    for (qsizetype k = 0; k < count; ++k) {
        if (!isAsciiDigit(s[pos + k])) return false;
        v = v * 10 + (s[pos + k].unicode() - u'0');
    }
    out = v;
    return true;
}

struct IsoParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    bool zoned = false;
};

// Everything after the year. Only the year's digit count is ambiguous ("20240503"); past it each
// optional part either matches where it stands or could not have matched at all.
std::optional<IsoParts> matchAfterYear(QStringView s, qsizetype i, IsoParts p) {
    const qsizetype n = s.size();
    const auto at = [&](qsizetype pos, char16_t c) { return pos < n && s[pos] == c; };

    if (at(i, u'-')) ++i;
    if (!digitsAt(s, i, 2, p.month)) return std::nullopt;
    i += 2;
    if (at(i, u'-')) ++i;
    if (!digitsAt(s, i, 2, p.day)) return std::nullopt;
    i += 2;
    if (i == n) return p;

    if (!at(i, u' ') && !at(i, u'T')) return std::nullopt;
    if (!digitsAt(s, i + 1, 2, p.hour)) return std::nullopt;
    i += 3;
    const auto optionalPair = [&](int &out) {
        const qsizetype start = at(i, u':') ? i + 1 : i;
        if (!digitsAt(s, start, 2, out)) return false;
        i = start + 2;
        return true;
    };
    if (optionalPair(p.minute) && optionalPair(p.second) && (at(i, u'.') || at(i, u','))) {
        qsizetype end = i + 1;
        while (end < n && isAsciiDigit(s[end])) ++end;
        if (end > i + 1) {
            // Microseconds are the finest unit: the seventh digit on is dropped, not rounded.
            for (qsizetype k = 0; k < 6; ++k)
                p.fraction = p.fraction * 10 + (i + 1 + k < end ? s[i + 1 + k].unicode() - u'0' : 0);
            i = end;
        }
    }

    if (i < n) {
        const qsizetype z = at(i, u' ') ? i + 1 : i;
        if (at(z, u'Z') || at(z, u'z')) {
            p.zoned = true;
            i = z + 1;
        } else if (at(z, u'+') || at(z, u'-')) {
            int offsetHours = 0;
            int offsetMinutes = 0;
            if (!digitsAt(s, z + 1, 2, offsetHours)) return std::nullopt;
            i = z + 3;
            optionalPair(offsetMinutes);
            // The offset goes into the minutes and the constructor's carrying does the rest.
            const int sign = s[z] == u'-' ? -1 : 1;
            p.minute -= sign * (offsetHours * 60 + offsetMinutes);
            p.zoned = true;
        }
    }
    if (i != n) return std::nullopt;
    return p;
}

QString pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// intl's "yyyy" and "y": the year without its sign, zero-padded to the pattern's width.
QString intlYear(int year, int width) { return pad(year < 0 ? -year : year, width); }

// Dart's _fourDigits: sign, then at least four digits.
QString dartYear(int year) {
    const int a = year < 0 ? -year : year;
    return (year < 0 ? QStringLiteral("-") : QString()) + pad(a, 4);
}

}  // namespace

// ---- Decimal numbers -------------------------------------------------------------------------

namespace {

// Dart's double.tryParse itself: NaN, the infinities and overflow are numbers there.
std::optional<double> parseDartDouble(QStringView text) {
    const QStringView s = trimDart(text);
    const qsizetype n = s.size();
    if (n == 0) return std::nullopt;

    qsizetype i = 0;
    const bool negative = s[0] == u'-';
    if (s[0] == u'+' || s[0] == u'-') ++i;
    const QStringView word = s.sliced(i);
    if (word == u"NaN") return std::numeric_limits<double>::quiet_NaN();
    if (word == u"Infinity") return negative ? -kInfinity : kInfinity;

    // Checked here rather than left to from_chars, which would also take "inf", "nan" and hex.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(n));
    qsizetype digits = 0;
    // Decimal position of the first significant digit, to tell overflow from underflow.
    std::int64_t magnitude = 0;
    bool significant = false;
    while (i < n && isAsciiDigit(s[i])) {
        significant = significant || s[i] != u'0';
        if (significant) ++magnitude;
        ascii += char(s[i++].unicode());
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ascii += '.';
        ++i;
        while (i < n && isAsciiDigit(s[i])) {
            if (!significant && s[i] == u'0') --magnitude;
            significant = significant || s[i] != u'0';
            ascii += char(s[i++].unicode());
            ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ascii += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            ascii += char(s[i++].unicode());
        }
        std::int64_t exponent = 0;
        const qsizetype start = i;
        while (i < n && isAsciiDigit(s[i])) {
            exponent = std::min<std::int64_t>(exponent * 10 + (s[i].unicode() - u'0'), 1'000'000'000);
            ascii += char(s[i++].unicode());
        }
        if (i == start) return std::nullopt;
        magnitude += negativeExponent ? -exponent : exponent;
    }
    if (i != n) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? kInfinity : 0.0;
    else if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parseDecimalStrict(QStringView text) {
    const std::optional<double> value = parseDartDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return *value == 0 ? 0.0 : *value;
}

bool isNonFiniteDecimal(QStringView text) {
    const std::optional<double> value = parseDartDouble(text);
    return value && !std::isfinite(*value);
}

double parseDecimalLenient(QStringView text) { return parseDecimalStrict(text).value_or(0.0); }

double parseDecimalOrThrow(QStringView text, const char *key) {
    if (const auto value = parseDecimalStrict(text)) return *value;
    throw DecodeError(std::string("chiave \"") + key + "\": atteso un numero decimale, trovato \"" + excerpt(text) +
                      "\"");
}

std::int64_t truncatedIntegerOrThrow(QStringView text, const char *key) {
    const double value = std::trunc(parseDecimalOrThrow(text, key));
    // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit || value < -kLimit) {
        throw DecodeError(std::string("chiave \"") + key + "\": numero fuori dall'intervallo degli interi, trovato \"" +
                          excerpt(text) + "\"");
    }
    return static_cast<std::int64_t>(value);
}

QString shortestDecimal(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");

    // to_chars gives the shortest round-trip digits as d.ddde+XX; Dart lays the same digits out
    // in plain form for exponents -6..20.
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const char *p = buf.data();
    QString out;
    if (*p == '-') {
        out += u'-';
        ++p;
    }
    std::string digits;
    while (*p != 'e') {
        if (*p != '.') digits += *p;
        ++p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exponent);
    const int count = static_cast<int>(digits.size());

    if (exponent >= -6 && exponent < 21) {
        const int point = exponent + 1;
        if (point <= 0) {
            out += QStringLiteral("0.") + QString(-point, u'0') + QString::fromLatin1(digits);
        } else if (point >= count) {
            out += QString::fromLatin1(digits) + QString(point - count, u'0') + QStringLiteral(".0");
        } else {
            out += QString::fromLatin1(digits.data(), point) + u'.' + QString::fromLatin1(digits.data() + point);
        }
    } else {
        out += QChar::fromLatin1(digits[0]);
        if (count > 1) out += u'.' + QString::fromLatin1(digits.data() + 1);
        out += (exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+")) + QString::number(std::abs(exponent));
    }
    return out;
}

QString shownText(const QString &text) {
    if (text.size() <= kShownTextLimit) return text;
    qsizetype cut = kShownTextLimit - 1;
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.first(cut) + QChar(0x2026);
}

QString lastPathComponent(const QString &path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString twoDecimals(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::fabs(value) >= 1e21) return shortestDecimal(value);

    // The exact decimal expansion of the double (never more than 1074 fractional digits), so that
    // an exact half rounds up like Dart and a value just below one (2.675) rounds down.
    std::array<char, 1200> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, 1074);
    std::string text(buf.data(), res.ptr);
    const size_t point = text.find('.');
    std::string scaled = text.substr(0, point) + text.substr(point + 1, 2);
    if (text[point + 3] >= '5') {
        size_t k = scaled.size();
        while (k > 0 && scaled[k - 1] == '9') scaled[--k] = '0';
        if (k == 0)
            scaled.insert(scaled.begin(), '1');
        else
            ++scaled[k - 1];
    }
    QString out = std::signbit(value) ? QStringLiteral("-") : QString();
    out += QString::fromLatin1(scaled.data(), static_cast<qsizetype>(scaled.size() - 2)) + u'.' +
           QString::fromLatin1(scaled.data() + scaled.size() - 2, 2);
    return out;
}

QString euroCurrency(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    // intl puts the minus before the symbol and keeps it for negative zero and for amounts
    // that round to zero (-0.001 is "-€0.00").
    const QString prefix = std::signbit(value) ? QStringLiteral("-€") : QStringLiteral("€");
    if (std::isinf(value)) return prefix + u'∞';

    // intl's rounding: the fraction (exact in binary) is scaled by 100 in double arithmetic and
    // rounded half away from zero. So 0.005 (just above a half in binary) gives €0.01, 2.675 and
    // 1.005 (just below) give €2.67 and €1.00, and 0.125 (an exact half) gives €0.13.
    double whole = std::floor(std::fabs(value));
    const double scaledFraction = (std::fabs(value) - whole) * 100.0;
    int cents = static_cast<int>(std::round(scaledFraction));
    if (cents >= 100) {
        whole += 1;
        cents -= 100;
    }

    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), whole, std::chars_format::fixed, 0);
    const QString digits = fromAscii(buf.data(), res.ptr);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) grouped += u',';
        grouped += digits[k];
    }
    return prefix + grouped + u'.' + pad(cents, 2);
}

// ---- Dates -----------------------------------------------------------------------------------

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
    return buildOrThrow(false, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
    return buildOrThrow(true, year, month, day, hour, minute, second, millisecond, microsecond);
}

DateTime DateTime::fromQDateTime(const QDateTime &dt) {
    if (!dt.isValid()) return {};
    const qint64 ms = dt.toMSecsSinceEpoch();
    if (ms > kMaxUs / kUsPerMs || ms < -kMaxUs / kUsPerMs)
        throw std::out_of_range("data fuori dall'intervallo ammesso");
    return {ms * kUsPerMs, dt.timeSpec() != Qt::LocalTime};
}

QDateTime DateTime::toQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(microsecondsSinceEpoch, kUsPerMs), isUtc ? Qt::UTC : Qt::LocalTime);
}

DateTime::Fields DateTime::fields() const {
    std::int64_t wall = microsecondsSinceEpoch;
    // The guard only keeps a hand-set value far outside the range from overflowing.
    if (!isUtc && wall <= kMaxUs && wall >= -kMaxUs)
        wall += localOffsetSeconds(floorDiv(wall, kUsPerSecond)) * kUsPerSecond;
    const std::int64_t days = floorDiv(wall, kUsPerDay);
    const std::int64_t time = wall - days * kUsPerDay;
    Fields f{};
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(time / kUsPerHour);
    f.minute = static_cast<int>(time / kUsPerMinute % 60);
    f.second = static_cast<int>(time / kUsPerSecond % 60);
    f.millisecond = static_cast<int>(time / kUsPerMs % 1000);
    f.microsecond = static_cast<int>(time % 1000);
    return f;
}

std::optional<DateTime> parseIso(QStringView text) {
    const qsizetype n = text.size();
    qsizetype start = 0;
    if (n > 0 && (text[0] == u'+' || text[0] == u'-')) start = 1;
    qsizetype run = 0;
    while (start + run < n && isAsciiDigit(text[start + run])) ++run;

    // The year takes four to six digits, as many as leave a valid rest.
    for (qsizetype len = std::min<qsizetype>(run, 6); len >= 4; --len) {
        IsoParts p;
        for (qsizetype k = 0; k < len; ++k) p.year = p.year * 10 + (text[start + k].unicode() - u'0');
        if (start == 1 && text[0] == u'-') p.year = -p.year;
        const auto m = matchAfterYear(text, start + len, p);
        if (!m) continue;
        return build(m->zoned, m->year, m->month, m->day, m->hour, m->minute, m->second, m->fraction / 1000,
                     m->fraction % 1000);
    }
    return std::nullopt;
}

DateTime parseIsoOrThrow(QStringView text, const char *key) {
    if (const auto dt = parseIso(text)) return *dt;
    throw DecodeError(std::string("chiave \"") + key + "\": attesa una data ISO 8601, trovato \"" + excerpt(text) +
                      "\"");
}

QString dayMonthYear(const DateTime &dt) {
    const auto f = dt.fields();
    return QString::number(f.day) + u'-' + QString::number(f.month) + u'-' + intlYear(f.year, 4);
}

QString ddMMyyyy(const DateTime &dt) {
    const auto f = dt.fields();
    return pad(f.day, 2) + u'-' + pad(f.month, 2) + u'-' + intlYear(f.year, 4);
}

QString yyyyMMdd(const DateTime &dt) {
    const auto f = dt.fields();
    return intlYear(f.year, 4) + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2);
}

QString shortDateUS(const DateTime &dt) {
    const auto f = dt.fields();
    return QString::number(f.month) + u'/' + QString::number(f.day) + u'/' + intlYear(f.year, 1);
}

QString ddMMyyyyKkmm(const DateTime &dt) {
    const auto f = dt.fields();
    return pad(f.day, 2) + u'-' + pad(f.month, 2) + u'-' + intlYear(f.year, 4) + QStringLiteral("  ") +
           pad(f.hour == 0 ? 24 : f.hour, 2) + u':' + pad(f.minute, 2);
}

QString dartToString(const DateTime &dt) {
    const auto f = dt.fields();
    QString out = dartYear(f.year) + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2) + u' ' + pad(f.hour, 2) + u':' +
                  pad(f.minute, 2) + u':' + pad(f.second, 2) + u'.' + pad(f.millisecond, 3);
    if (f.microsecond != 0) out += pad(f.microsecond, 3);
    if (dt.isUtc) out += u'Z';
    return out;
}

QString localDateTimeText(const DateTime &dt) { return dartToString(dt.toLocal()); }

}  // namespace values
