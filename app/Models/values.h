// Number and date conversions shared by the records and the screens. The server and the stored
// data were written by a Dart client, so texts are read and written the way Dart's double,
// DateTime and the intl formats (en_US, no locale set) do it: a record read here and written back
// must give the same text the server has always received.
#pragma once

#include "core_export.h"
#include "Models/errors.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace values {

// One error type for every reader, so a screen catches a bad number, a bad date and a bad JSON
// shape the same way.
using DecodeError = ::DecodeError;

// ---- Decimal numbers -------------------------------------------------------------------------

// The one reader of every decimal text the server sends, written the way Dart's double.tryParse
// takes it: blanks around the text are ignored, a leading sign, "." as separator, an optional
// exponent. "12,5", "", "abc", "inf" and "nan" are not numbers; neither is a text whose value is
// not a finite number ("1e400", "-1e400", "NaN", "Infinity"): nothing read from the server may
// reach a total, a screen or a request as an infinity or a NaN. A zero has no sign ("-0" is 0);
// too small a magnitude is zero.
CORE_EXPORT std::optional<double> parseDecimalStrict(QStringView text);
// Written as a number (in the grammar above, NaN and Infinity included) whose value is not finite:
// for a reader that fails on a malformed text but must not fail on a value only too large to hold.
CORE_EXPORT bool isNonFiniteDecimal(QStringView text);
// Not a number reads as 0.
CORE_EXPORT double parseDecimalLenient(QStringView text);
// Not a number throws DecodeError naming the key.
CORE_EXPORT double parseDecimalOrThrow(QStringView text, const char *key);
// A decimal text truncated toward zero to a 64-bit integer ("2.7" -> 2); values outside the
// integer's range are decoding errors, not numbers to cast.
CORE_EXPORT std::int64_t truncatedIntegerOrThrow(QStringView text, const char *key);

// Dart double.toString: shortest text that reads back to the same value, always with a point
// for whole numbers (120.0), exponent form below 1e-6 and from 1e21 on (1e-7, 1e+21).
CORE_EXPORT QString shortestDecimal(double value);
// Dart toStringAsFixed(2): 125.5 -> "125.50"; halves of the exact binary value round up.
CORE_EXPORT QString twoDecimals(double value);

// ---- Texts shown -----------------------------------------------------------------------------

// The most of one server text a screen shows: far above any real name, address or note, and
// small enough that laying out, measuring and painting it never holds the window up.
inline constexpr qsizetype kShownTextLimit = 10000;
// The text as a screen shows it: whole up to the limit, otherwise its start ending in "…" (a
// character pair is never split). A text sent back to the server is kept whole in its record and
// cut only where it is shown.
CORE_EXPORT QString shownText(const QString &text);

// ---- Paths -----------------------------------------------------------------------------------

// The last component of a path after a slash or a backslash, whichever the path uses; the whole
// text when it has neither: a file's own name, without a folder of whichever machine wrote it.
CORE_EXPORT QString lastPathComponent(const QString &path);
// intl NumberFormat.currency(locale: "en_US", symbol: "€"): "€1,234.50", "-€3.00".
CORE_EXPORT QString euroCurrency(double value);

// ---- Dates -----------------------------------------------------------------------------------

// A Dart DateTime: an instant in microseconds plus the zone its fields are read in (UTC or the
// system's local zone). Valid range is Dart's: +-8.64e15 milliseconds around the epoch.
struct CORE_EXPORT DateTime {
    std::int64_t microsecondsSinceEpoch = 0;
    bool isUtc = false;

    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond;
    };

    // Out-of-range fields carry over like Dart's constructor (month 13 is January of the next
    // year, day 0 the last day of the previous month, hour 24 the next day). A result outside
    // the valid range throws std::out_of_range.
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);

    // Qt::LocalTime stays local; any other time zone setting is an instant and becomes UTC. Qt keeps
    // milliseconds only, so microseconds are dropped on the way out. An invalid QDateTime gives
    // the epoch.
    static DateTime fromQDateTime(const QDateTime &dt);
    QDateTime toQDateTime() const;

    DateTime toLocal() const { return {microsecondsSinceEpoch, false}; }
    DateTime toUtc() const { return {microsecondsSinceEpoch, true}; }

    // The calendar fields in this value's own zone.
    Fields fields() const;
    int year() const { return fields().year; }
    int month() const { return fields().month; }
    int day() const { return fields().day; }
    int hour() const { return fields().hour; }
    int minute() const { return fields().minute; }
    int second() const { return fields().second; }
    int millisecond() const { return fields().millisecond; }
    int microsecond() const { return fields().microsecond; }

    // Like Dart: the same instant in another zone is a different value.
    friend bool operator==(const DateTime &, const DateTime &) = default;
};

// Dart DateTime.tryParse: "2024-05-03", "20240503", optionally followed by "T" or a blank and
// "HH", "HH:MM", "HH:MM:SS" (colons optional), a fraction after "." or "," (digits past the
// sixth ignored), then optionally "Z" or an offset "+HH", "+HHMM", "+HH:MM". Without a zone the
// value is local; with one it is UTC. Fields past their range carry over (30 February is early
// March). No surrounding blanks are allowed.
CORE_EXPORT std::optional<DateTime> parseIso(QStringView text);
CORE_EXPORT DateTime parseIsoOrThrow(QStringView text, const char *key);

// intl DateFormat patterns, each applied to the fields in the value's own zone.
CORE_EXPORT QString dayMonthYear(const DateTime &dt);  // "d-M-yyyy"  -> 3-5-2024
CORE_EXPORT QString ddMMyyyy(const DateTime &dt);  // "dd-MM-yyyy" -> 03-05-2024
CORE_EXPORT QString yyyyMMdd(const DateTime &dt);  // "yyyy-MM-dd" -> 2024-05-03
CORE_EXPORT QString shortDateUS(const DateTime &dt);  // en_US yMd "M/d/y" -> 5/3/2024
CORE_EXPORT QString ddMMyyyyKkmm(const DateTime &dt);  // "dd-MM-yyyy  kk:mm", hours 1..24

// Dart DateTime.toString: "2024-05-03 09:30:00.000", three more digits when the microseconds
// are not zero, "Z" after a UTC value.
CORE_EXPORT QString dartToString(const DateTime &dt);
// The same text for the value seen in local time (toLocal().toString()), so never a "Z".
CORE_EXPORT QString localDateTimeText(const DateTime &dt);

}  // namespace values
