/*
 * Checks the number and date helpers in the values namespace: reading decimal and ISO date text,
 * and turning doubles and dates back into text. Most tests are a pair of slots: the one ending in
 * _data fills a table of named rows, and its partner fetches one row at a time and compares the
 * result. A few tests work on direct calls instead, where exceptions, several readers or a round
 * trip are involved. The expected local times hold for Rome, so the time zone is set once before
 * any row is built. Doubles that are read back are compared by sameDouble, sign of zero included,
 * while dates are compared by instant and zone.
 */
#include "Models/values.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

using values::DateTime;

// Lets QVariant carry the type, which the table columns and QFETCH rely on. The macro specialises
// a Qt template, so it has to stay outside any namespace and use the full name.
Q_DECLARE_METATYPE(values::DateTime)

namespace values {
// Lets QCOMPARE print both sides of a failed date comparison.
char *toString(const DateTime &dt) {
    // The raw count and the zone flag are printed beside the text because equality depends on
    // both: two values for the same instant still differ if one is local and the other UTC.
    const QByteArray text = dartToString(dt).toUtf8() + " (" + QByteArray::number(qint64(dt.microsecondsSinceEpoch)) +
                            (dt.isUtc ? " utc)" : " local)");
    // Qt Test releases the returned text with delete[], so it must be a heap copy and not a
    // pointer into the local byte array.
    return qstrdup(text.constData());
}
}  // namespace values

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The 64-bit type matters: 1714694400 * kUsPerSecond is about 1.7e15, far beyond a 32-bit int, and
// the constant's type makes the whole product 64-bit.
constexpr qint64 kUsPerSecond = 1'000'000;

// QCOMPARE on doubles is fuzzy; these values must match bit for bit (sign of zero included).
bool sameDouble(double a, double b) {
    // NaN is unequal even to itself, so it is settled before the comparison below. Two NaNs count
    // as equal whatever their payload bits.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // 0.0 == -0.0 is true, so the sign bit has to be compared separately.
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test itself but supplies the rows for the slot with the same base
// name, so the two must be renamed together. Because Q_OBJECT sits in a source file, the moc
// output has to be included at the end of that file.
class TestValues : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, table builders included. If a check in it fails, Qt Test
    // runs none of the tests.
    void initTestCase();

    void parseDecimalStrict_data();
    void parseDecimalStrict();
    void lenientAndThrowingReaders();
    void shownText_data();
    void shownText();

    void shortestDecimal_data();
    void shortestDecimal();
    void shortestDecimalReadsBack();
    void twoDecimals_data();
    void twoDecimals();
    void euroCurrency_data();
    void euroCurrency();

    void construction_data();
    void construction();
    void fieldsInOwnZone();
    void qDateTimeConversion();

    void parseIso_data();
    void parseIso();
    void parseIsoRejects_data();
    void parseIsoRejects();

    void dateFormats_data();
    void dateFormats();
    void dartToStringYears_data();
    void dartToStringYears();
    void serverDatesGoBackUnchanged_data();
    void serverDatesGoBackUnchanged();
};

void TestValues::initTestCase() {
    // Rome has DST, is east of UTC and is what the users run, so local results are pinned to it.
    qputenv("TZ", "Europe/Rome");
#ifdef Q_OS_WIN
    // Changing the environment does not change what the C runtime has already read from it, so it
    // is told to read TZ again.
    _tzset();
#else
    tzset();
#endif
    // Midnight on 1 July in Rome is UTC+2, hence 22:00 UTC on 30 June. If the zone did not take
    // effect, the run stops here instead of failing in many local rows later.
    QCOMPARE(DateTime::local(2024, 7, 1).microsecondsSinceEpoch, DateTime::utc(2024, 6, 30, 22).microsecondsSinceEpoch);
}

// ---- Decimal numbers ----

void TestValues::parseDecimalStrict_data() {
    // Columns come before rows, and each row must stream its values in column order with matching
    // types. Qt Test turns a plain string literal into the QString that the column holds.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("whole") << "3" << true << 3.0;
    QTest::newRow("blanks around") << " \t12.5\r\n" << true << 12.5;
    // The trimming goes beyond ASCII blanks: U+00A0 and U+FEFF in front and the ideographic space
    // U+3000 behind are all removed.
    QTest::newRow("no-break space and BOM trimmed") << QStringLiteral("\u00a0\ufeff7.25\u3000") << true << 7.25;
    QTest::newRow("plus sign") << "+4" << true << 4.0;
    // A zero keeps no sign: shown or sent, "-0.0" is not an amount.
    QTest::newRow("minus zero") << "-0" << true << 0.0;
    QTest::newRow("minus zero with a point") << "-0.0" << true << 0.0;
    // The magnitude is below the smallest subnormal, so it rounds to zero, and that zero loses its
    // minus like a written one.
    QTest::newRow("minus underflow") << "-1e-400" << true << 0.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("exponent signed, capital") << "1E-2" << true << 0.01;
    QTest::newRow("no integer digits") << "-.5e-1" << true << -0.05;
    QTest::newRow("trailing point") << "0." << true << 0.0;
    // The digits lie closer to the double nearest 0.1 than to either neighbour, so correct
    // rounding must give exactly that double. Accumulating digit by digit could end one step off.
    QTest::newRow("many digits rounds correctly") << "0.1000000000000000055511151231257827" << true << 0.1;
    QTest::newRow("largest finite") << "1.7976931348623157e308" << true << 1.7976931348623157e308;
    QTest::newRow("underflow") << "1e-400" << true << 0.0;
    // The exponent does not fit in 32 bits, yet zero times any power of ten is zero, so this must
    // be neither an overflow nor a rejection.
    QTest::newRow("huge exponent of zero") << "0e99999999999999" << true << 0.0;
    // Both literals name the smallest positive double; gradual underflow must keep it instead of
    // flushing it to zero.
    QTest::newRow("subnormal kept") << "5e-324" << true << 4.9406564584124654e-324;

    // From here on the texts are rejected. The last column is a filler, since the value is
    // compared only for valid rows.
    QTest::newRow("decimal comma") << "12,5" << false << 0.0;
    QTest::newRow("thousands comma") << "1,234.50" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("number then letters") << "12abc" << false << 0.0;
    QTest::newRow("blank inside") << "12 5" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("two signs") << "--5" << false << 0.0;
    QTest::newRow("sign then blank") << "- 5" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("hex") << "0x1F" << false << 0.0;
    QTest::newRow("lower-case inf") << "inf" << false << 0.0;
    QTest::newRow("lower-case nan") << "nan" << false << 0.0;
    // Written as numbers, but no value a price, a weight or a total can hold.
    QTest::newRow("NaN") << "NaN" << false << 0.0;
    QTest::newRow("Infinity") << "Infinity" << false << 0.0;
    QTest::newRow("-Infinity") << " -Infinity " << false << 0.0;
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("negative overflow") << "-1e400" << false << 0.0;
    QTest::newRow("overflow by digits") << "-123456e999" << false << 0.0;
    // The largest double is about 1.7977e308, so 1.8e308 fails although its exponent is still in
    // range.
    QTest::newRow("just past the largest") << "1.8e308" << false << 0.0;
    // These are decimal digits to Unicode, and QChar::isDigit would accept them; the grammar takes
    // ASCII digits alone.
    QTest::newRow("full-width digits") << QStringLiteral("\uff11\uff12") << false << 0.0;
}

void TestValues::parseDecimalStrict() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    const auto value = values::parseDecimalStrict(text);
    // A failed QCOMPARE leaves the function, so the next line dereferences the optional only when
    // it holds a value.
    QCOMPARE(value.has_value(), valid);
    // Seventeen significant digits tell any two finite doubles apart, so a one-step rounding error
    // shows in the failure message.
    if (valid) QVERIFY2(sameDouble(*value, expected), qPrintable(QString::number(*value, 'g', 17)));
}

// Runs the same texts through several readers to fix how they differ: on bad text the lenient one
// gives a positive zero, while the throwing ones raise DecodeError with the field name in the
// message.
void TestValues::lenientAndThrowingReaders() {
    QVERIFY(sameDouble(values::parseDecimalLenient(u"12,5"), 0.0));
    QVERIFY(sameDouble(values::parseDecimalLenient(u"abc"), 0.0));
    QVERIFY(sameDouble(values::parseDecimalLenient(u" 45.4642 "), 45.4642));
    // A value too large to hold is no number to any reader; only the grammar tells it from "abc".
    for (const QString &text : QStringList{"1e400", "-1e400", "NaN", " -Infinity "}) {
        QVERIFY2(sameDouble(values::parseDecimalLenient(text), 0.0), qPrintable(text));
        QVERIFY_THROWS_EXCEPTION(values::DecodeError, values::parseDecimalOrThrow(text, "totdoc"));
        QVERIFY_THROWS_EXCEPTION(values::DecodeError, values::truncatedIntegerOrThrow(text, "quantita"));
        QVERIFY2(values::isNonFiniteDecimal(text), qPrintable(text));
    }
    // None of these counts as non-finite. Lower-case "nan" and "inf" are not in the grammar at
    // all, and "1e-400" is in it but underflows to zero, which is finite.
    for (const QString &text : QStringList{"nan", "inf", "12,5", "abc", "", "12.5", "1e-400"})
        QVERIFY2(!values::isNonFiniteDecimal(text), qPrintable(text));

    QVERIFY(sameDouble(values::parseDecimalOrThrow(u"2.7", "quantita"), 2.7));
    // Far longer than an error message should be. With 500 characters going in and fewer than 200
    // allowed out, the message cannot quote the text whole.
    const QString longText = QString(500, u'x');
    try {
        values::parseDecimalOrThrow(longText, "listino");
        // Reached only if the call above returned, so a missing exception is reported as a failure
        // instead of passing unnoticed.
        QFAIL("a text that is not a number was accepted");
    } catch (const values::DecodeError &e) {
        const std::string message = e.what();
        QVERIFY2(message.find("listino") != std::string::npos, e.what());
        QVERIFY2(message.size() < 200, e.what());
    }

    // A date without a zone is read as local midnight, not UTC midnight.
    QCOMPARE(values::parseIsoOrThrow(u"2024-05-03", "datadoc"), DateTime::local(2024, 5, 3));
    try {
        values::parseIsoOrThrow(u"", "ultagg");
        QFAIL("an empty date text was accepted");
    } catch (const values::DecodeError &e) {
        QVERIFY2(std::strstr(e.what(), "ultagg"), e.what());
    }
}

void TestValues::shownText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    // The rows are built from the constant, so both sides of the boundary stay covered if the
    // limit changes.
    const qsizetype limit = values::kShownTextLimit;
    QTest::newRow("a real name") << QString::fromUtf8("Caffè in grani 1 kg") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("at the limit") << QString(limit, u'x') << true;
    QTest::newRow("one past the limit") << QString(limit + 1, u'x') << false;
    QTest::newRow("five megabytes") << QString(5 * 1024 * 1024, u'x') << false;
    // A character outside the first plane straddling the cut goes whole or not at all.
    QTest::newRow("pair at the cut") << QString(limit - 2, u'x') + QString::fromUtf8("😀😀😀") << false;
}

// A text within the limit must come back untouched. A longer one must become a true prefix of
// itself plus one ellipsis, and the result, ellipsis included, must stay within the limit.
void TestValues::shownText() {
    QFETCH(QString, text);
    QFETCH(bool, whole);
    const QString shown = values::shownText(text);
    if (whole) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY(shown.size() <= values::kShownTextLimit);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // The ellipsis U+2026 is a single UTF-16 unit, so dropping one unit leaves exactly the part
    // kept from the input.
    const QString kept = shown.chopped(1);
    QVERIFY(text.startsWith(kept));
    // Cutting may cost one unit for the ellipsis and one more for a split pair. With limit - 2
    // letters followed by emoji, keeping limit - 1 units would end on half a pair, so limit - 2
    // are kept.
    QVERIFY(kept.size() >= values::kShownTextLimit - 2);
    // A high surrogate at the end would mean that the cut fell inside a pair, leaving text that is
    // not valid UTF-16.
    QVERIFY(!kept.back().isHighSurrogate());
}

// The expected text has the fewest digits that still identify the double, with ".0" added to whole
// numbers in plain notation. Plain notation covers magnitudes from 1e-6 up to, but not including,
// 1e21; outside that range an exponent is used.
void TestValues::shortestDecimal_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 120.0 << "120.0";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("small whole") << 3.0 << "3.0";
    QTest::newRow("negative whole") << -2.0 << "-2.0";
    QTest::newRow("tenth") << 0.1 << "0.1";
    // The sum is not the double nearest 0.3, so "0.3" would read back as another value and all 17
    // digits are needed.
    QTest::newRow("binary sum") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("zero") << 0.0 << "0.0";
    // The writer keeps the minus that parseDecimalStrict drops, so negative zero is the one finite
    // value that does not survive writing and reading.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("latitude") << 45.4642 << "45.4642";
    QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992.0";
    QTest::newRow("1e20 still plain") << 1e20 << "100000000000000000000.0";
    // Doubles of this size are 16384 apart, so 17 digits are enough to identify the value and the
    // remaining places are filled with zeros.
    QTest::newRow("largest plain") << 123456789012345678901.0 << "123456789012345680000.0";
    QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
    QTest::newRow("exponent with fraction") << -1.5e21 << "-1.5e+21";
    QTest::newRow("1e-6 still plain") << 1e-6 << "0.000001";
    QTest::newRow("1.5e-6 still plain") << 1.5e-6 << "0.0000015";
    QTest::newRow("1e-7 exponent") << 1e-7 << "1e-7";
    QTest::newRow("small with fraction") << 1.25e-7 << "1.25e-7";
    QTest::newRow("largest double") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("Infinity") << kInf << "Infinity";
    QTest::newRow("-Infinity") << -kInf << "-Infinity";
}

void TestValues::shortestDecimal() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(values::shortestDecimal(value), expected);
}

void TestValues::shortestDecimalReadsBack() {
    // Any finite double, across every exponent: written and read again it is the same value.
    QRandomGenerator rng(20240503);
    // The generator has a fixed seed, so every run tries the same patterns and a failure can be
    // repeated.
    for (int k = 0; k < 20000; ++k) {
        double value = 0;
        // Random bits, unlike random numbers from a range, spread the samples evenly over the
        // exponents, so tiny and huge values are tried as often as ordinary ones.
        const quint64 bits = rng.generate64();
        std::memcpy(&value, &bits, sizeof value);
        // About one pattern in 2048 has all exponent bits set and is NaN or infinite. The strict
        // reader rejects those, so they cannot make the round trip.
        if (!std::isfinite(value)) continue;
        const QString text = values::shortestDecimal(value);
        const auto back = values::parseDecimalStrict(text);
        // The optional is tested first, so a text that fails to read back is reported and not
        // dereferenced.
        QVERIFY2(back && sameDouble(*back, value), qPrintable(text));
    }
}

// Rounding goes by the exact binary value of the double, not by the decimal literal in the source.
// The rows near a half show this, since most such literals are stored slightly above or below it.
void TestValues::twoDecimals_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one decimal padded") << 125.5 << "125.50";
    QTest::newRow("whole") << 80.0 << "80.00";
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("noise dropped") << 7.8000000001 << "7.80";
    // 0.125 is one eighth and exact in binary, so this is a true tie. Rounding half to even would
    // give 0.12.
    QTest::newRow("exact half rounds up") << 0.125 << "0.13";
    QTest::newRow("exact half, large") << 123456789.125 << "123456789.13";
    // The nearest double is about 2.67499999999999982, so there is no tie and the result goes
    // down. Multiplying by 100 before rounding could hide that difference.
    QTest::newRow("2.675 is below the half in binary") << 2.675 << "2.67";
    QTest::newRow("1.005 is below the half in binary") << 1.005 << "1.00";
    QTest::newRow("0.005 is above the half in binary") << 0.005 << "0.01";
    QTest::newRow("0.015 is below the half in binary") << 0.015 << "0.01";
    // The carry runs through both decimals and both nines and adds a digit to the whole part.
    QTest::newRow("carry through nines") << 99.999 << "100.00";
    QTest::newRow("negative") << -1.5 << "-1.50";
    QTest::newRow("negative rounding to zero keeps sign") << -0.001 << "-0.00";
    QTest::newRow("just below 1e21 stays fixed") << 1e20 << "100000000000000000000.00";
    // From 1e21 the result has the same form as shortestDecimal, without two decimals.
    QTest::newRow("1e21 falls back to toString") << 1e21 << "1e+21";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("Infinity") << kInf << "Infinity";
}

void TestValues::twoDecimals() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(values::twoDecimals(value), expected);
}

// Same amounts as a currency text: the minus goes before the euro sign, and the whole part is
// grouped in threes. Rounding near a half can differ from twoDecimals, so neither table can stand
// in for the other.
void TestValues::euroCurrency_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("thousands") << 1234.5 << QStringLiteral("€1,234.50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("€0.00");
    QTest::newRow("below a thousand") << 999.5 << QStringLiteral("€999.50");
    QTest::newRow("exactly a thousand") << 1000.0 << QStringLiteral("€1,000.00");
    QTest::newRow("millions") << 1234567.89 << QStringLiteral("€1,234,567.89");
    // Rounding has to come before grouping: the cents round up to 100, which carries into the
    // whole part, and 999,999 becomes 1,000,000 with one more separator.
    QTest::newRow("rounding carries into a new group") << 999999.999 << QStringLiteral("€1,000,000.00");
    QTest::newRow("negative whole") << -3.0 << QStringLiteral("-€3.00");
    QTest::newRow("negative thousands") << -1234.5 << QStringLiteral("-€1,234.50");
    QTest::newRow("negative rounding to zero keeps sign") << -0.001 << QStringLiteral("-€0.00");
    QTest::newRow("exact half rounds away from zero") << 0.125 << QStringLiteral("€0.13");
    QTest::newRow("negative exact half") << -0.125 << QStringLiteral("-€0.13");
    // Taking off the whole part leaves about 0.67499999999999982, and a hundred times that is
    // still below 67.5, so the cents stay at 67.
    QTest::newRow("2.675 is below the half in binary") << 2.675 << QStringLiteral("€2.67");
    QTest::newRow("1.005 is below the half in binary") << 1.005 << QStringLiteral("€1.00");
    QTest::newRow("0.005 is above the half in binary") << 0.005 << QStringLiteral("€0.01");
    // Unlike twoDecimals: the fraction times 100 rounds to exactly 1.5 in binary.
    QTest::newRow("0.015 scales to a half") << 0.015 << QStringLiteral("€0.02");
    // The whole part is above the 64-bit signed maximum of about 9.22e18, so converting it to
    // qint64 for grouping would overflow.
    QTest::newRow("beyond 64-bit integers") << 1e20 << QStringLiteral("€100,000,000,000,000,000,000.00");
    QTest::newRow("NaN") << kNaN << "NaN";
    // Infinity keeps the currency sign, while NaN stands alone without it.
    QTest::newRow("Infinity") << kInf << QStringLiteral("€∞");
}

void TestValues::euroCurrency() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(values::euroCurrency(value), expected);
}

// ---- Dates ----

void TestValues::construction_data() {
    // The dates are built while the table is filled. That happens after initTestCase, so the local
    // rows already use Rome time.
    QTest::addColumn<DateTime>("built");
    QTest::addColumn<qint64>("expectedMicros");

    // Gives the exact type that the expectedMicros column was declared with, which Qt Test
    // requires of each streamed value.
    const auto us = [](const DateTime &dt) { return qint64(dt.microsecondsSinceEpoch); };
    const qint64 may3Utc = 1714694400 * kUsPerSecond;  // 2024-05-03T00:00:00Z
    // Fields left out default to the first of January at midnight.
    QTest::newRow("epoch") << DateTime::utc(1970) << qint64(0);
    QTest::newRow("utc date") << DateTime::utc(2024, 5, 3) << may3Utc;
    QTest::newRow("utc all fields") << DateTime::utc(2024, 5, 3, 9, 30, 15, 123, 456)
                                    << may3Utc + (9 * 3600 + 30 * 60 + 15) * kUsPerSecond + 123456;
    QTest::newRow("local summer is UTC+2") << DateTime::local(2024, 5, 3) << may3Utc - 2 * 3600 * kUsPerSecond;
    // Noon in Rome in winter is 11:00 UTC, which is second 1705316400.
    QTest::newRow("local winter is UTC+1") << DateTime::local(2024, 1, 15, 12) << 1705316400 * kUsPerSecond;
    QTest::newRow("before the epoch") << DateTime::utc(1969, 12, 31, 23, 59, 59, 999, 999) << qint64(-1);
    // Year 0 begins 719528 days before the epoch and year -1 has 365 days, which gives 719893.
    // Without a year 0 the result would be a whole year off.
    QTest::newRow("year -1 (year 0 exists)") << DateTime::utc(-1) << qint64(-719893) * 86400 * kUsPerSecond;
    // The range is 100 million days on each side of the epoch: 1e8 * 86400 seconds * 1e6 = 8.64e18
    // microseconds, which still fits in a signed 64-bit integer.
    QTest::newRow("upper limit") << DateTime::utc(275760, 9, 13) << qint64(8'640'000'000'000'000'000);
    QTest::newRow("lower limit") << DateTime::utc(-271821, 4, 20) << qint64(-8'640'000'000'000'000'000);

    // Out-of-range fields carry over like Dart's constructor.
    QTest::newRow("30 Feb common year") << DateTime::utc(2023, 2, 30) << us(DateTime::utc(2023, 3, 2));
    // February 2024 has 29 days, so day 30 is one past the end and lands on 1 March; in 2023, with
    // 28 days, it lands on 2 March.
    QTest::newRow("30 Feb leap year") << DateTime::utc(2024, 2, 30) << us(DateTime::utc(2024, 3, 1));
    QTest::newRow("month 13") << DateTime::utc(2024, 13, 1) << us(DateTime::utc(2025, 1, 1));
    QTest::newRow("month 0") << DateTime::utc(2024, 0, 10) << us(DateTime::utc(2023, 12, 10));
    // Month 0 is December 2023, month -12 is December 2022, and month -13 is one before that,
    // November 2022. A plain remainder of a negative month would give a wrong index here.
    QTest::newRow("month -13") << DateTime::utc(2024, -13, 1) << us(DateTime::utc(2022, 11, 1));
    QTest::newRow("day 0") << DateTime::utc(2024, 3, 0) << us(DateTime::utc(2024, 2, 29));
    QTest::newRow("hour 24") << DateTime::utc(2024, 5, 3, 24, 15) << us(DateTime::utc(2024, 5, 4, 0, 15));
    QTest::newRow("negative hour") << DateTime::utc(2024, 1, 1, -1) << us(DateTime::utc(2023, 12, 31, 23));
    QTest::newRow("negative microsecond")
        << DateTime::utc(2024, 1, 1, 0, 0, 0, 0, -1) << us(DateTime::utc(2023, 12, 31, 23, 59, 59, 999, 999));
    // Day 0 of April is 31 March, the day the clocks change. The calendar date is settled first,
    // so noon stays noon.
    QTest::newRow("local day 0 across DST") << DateTime::local(2024, 4, 0, 12) << us(DateTime::local(2024, 3, 31, 12));

    // Local times that do not exist or exist twice (Rome, 31 March and 27 October 2024).
    QTest::newRow("spring gap moves forward")
        << DateTime::local(2024, 3, 31, 2, 30) << us(DateTime::utc(2024, 3, 31, 1, 30));
    // At 01:59 Rome is still at UTC+1, giving 00:59 UTC. The missing 02:30 in the row above is
    // read with that same offset, giving 01:30 UTC, which a clock in Rome shows as 03:30.
    QTest::newRow("last minute before the gap")
        << DateTime::local(2024, 3, 31, 1, 59) << us(DateTime::utc(2024, 3, 31, 0, 59));
    // 02:30 happens at 00:30 UTC in summer time and again at 01:30 UTC in winter time; the earlier
    // instant is chosen.
    QTest::newRow("repeated hour takes summer time")
        << DateTime::local(2024, 10, 27, 2, 30) << us(DateTime::utc(2024, 10, 27, 0, 30));
    QTest::newRow("after the repeated hour") << DateTime::local(2024, 10, 27, 3) << us(DateTime::utc(2024, 10, 27, 2));
}

void TestValues::construction() {
    QFETCH(DateTime, built);
    QFETCH(qint64, expectedMicros);
    // Only the instant is compared here, so a local date can be checked against one built in UTC.
    QCOMPARE(qint64(built.microsecondsSinceEpoch), expectedMicros);
}

void TestValues::fieldsInOwnZone() {
    const auto check = [](const DateTime &dt, DateTime::Fields e) {
        const auto f = dt.fields();
        return f.year == e.year && f.month == e.month && f.day == e.day && f.hour == e.hour && f.minute == e.minute &&
               f.second == e.second && f.millisecond == e.millisecond && f.microsecond == e.microsecond;
    };
    // At UTC+2 this is 01:30 on 3 May, so the local view changes both day and hour while minutes
    // and smaller fields stay the same.
    const DateTime lateUtc = DateTime::utc(2024, 5, 2, 23, 30, 5, 7, 9);
    QVERIFY(check(lateUtc, {2024, 5, 2, 23, 30, 5, 7, 9}));
    QVERIFY(check(lateUtc.toLocal(), {2024, 5, 3, 1, 30, 5, 7, 9}));
    // One microsecond before the epoch must split into the last moment of 1969. That takes
    // division rounding down; rounding toward zero would give day 0 with a negative remainder.
    const DateTime justBeforeEpoch{-1, true};
    QVERIFY(check(justBeforeEpoch, {1969, 12, 31, 23, 59, 59, 999, 999}));
    QVERIFY(check(DateTime::local(2024, 2, 29, 23, 59), {2024, 2, 29, 23, 59, 0, 0, 0}));
    QCOMPARE(DateTime::utc(2024, 5, 3).year(), 2024);
    QCOMPARE(DateTime::utc(2024, 5, 3, 12, 0, 0, 1, 2).microsecond(), 2);

    QVERIFY(lateUtc.toLocal() != lateUtc);  // same instant, different zone: different values
    QCOMPARE(lateUtc.toLocal().toUtc(), lateUtc);

    // One microsecond past the upper limit must throw, while the limit itself is accepted in the
    // construction table.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, DateTime::utc(275760, 9, 13, 0, 0, 0, 0, 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, DateTime::local(300000));
}

void TestValues::qDateTimeConversion() {
    const QDateTime localQt(QDate(2024, 5, 3), QTime(9, 30, 0, 250), Qt::LocalTime);
    QCOMPARE(DateTime::fromQDateTime(localQt), DateTime::local(2024, 5, 3, 9, 30, 0, 250));
    QCOMPARE(DateTime::fromQDateTime(localQt.toUTC()), DateTime::utc(2024, 5, 3, 7, 30, 0, 250));
    // An offset of 3600 seconds puts 09:30 at 08:30 UTC. DateTime knows just local and UTC, so the
    // offset itself is not kept.
    const QDateTime withOffset(QDate(2024, 5, 3), QTime(9, 30), Qt::OffsetFromUTC, 3600);
    QCOMPARE(DateTime::fromQDateTime(withOffset), DateTime::utc(2024, 5, 3, 8, 30));
    // An invalid QDateTime turns into a default DateTime and does not throw.
    QCOMPARE(DateTime::fromQDateTime(QDateTime()), DateTime());

    // QDateTime stops at milliseconds, so the trailing 999 microseconds are dropped and not
    // rounded up to 251 ms.
    const QDateTime back = DateTime::local(2024, 5, 3, 9, 30, 0, 250, 999).toQDateTime();
    // QDateTime equality compares instants, so the comparison with localQt would also accept a UTC
    // value; the zone needs its own check.
    QCOMPARE(back.timeSpec(), Qt::LocalTime);
    QCOMPARE(back, localQt);
    QCOMPARE(DateTime::utc(2024, 5, 3).toQDateTime().timeSpec(), Qt::UTC);
    // Microseconds before the epoch belong to the previous millisecond.
    const DateTime justBeforeEpoch{-1, true};
    // Rounding toward zero would turn -1 microsecond into millisecond 0, that is, into the epoch
    // itself.
    QCOMPARE(justBeforeEpoch.toQDateTime().toMSecsSinceEpoch(), qint64(-1));
}

void TestValues::parseIso_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<DateTime>("expected");

    // Takes the fraction of a second as one count of microseconds and splits it: 123456 becomes
    // 123 ms and 456 us, and 500000 becomes 500 ms and 0 us.
    const auto local = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
        return DateTime::local(y, mo, d, h, mi, s, us / 1000, us % 1000);
    };
    const auto utc = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
        return DateTime::utc(y, mo, d, h, mi, s, us / 1000, us % 1000);
    };

    QTest::newRow("date") << "2024-05-03" << local(2024, 5, 3);
    // Without dashes the last four digits are month and day, and whatever stands before them is
    // the year, here 2024.
    QTest::newRow("compact date") << "20240503" << local(2024, 5, 3);
    QTest::newRow("hours only") << "2024-05-03T09" << local(2024, 5, 3, 9);
    QTest::newRow("hours and minutes") << "2024-05-03T09:30" << local(2024, 5, 3, 9, 30);
    QTest::newRow("blank separator") << "2024-05-03 09:30:15" << local(2024, 5, 3, 9, 30, 15);
    QTest::newRow("compact time") << "20240503T093015" << local(2024, 5, 3, 9, 30, 15);
    QTest::newRow("milliseconds") << "2024-05-03T09:30:15.5" << local(2024, 5, 3, 9, 30, 15, 500000);
    QTest::newRow("comma fraction") << "2024-05-03T09:30:15,25" << local(2024, 5, 3, 9, 30, 15, 250000);
    QTest::newRow("microseconds") << "2024-05-03T09:30:15.123456" << local(2024, 5, 3, 9, 30, 15, 123456);
    QTest::newRow("seventh digit dropped") << "2024-05-03T09:30:15.1234567" << local(2024, 5, 3, 9, 30, 15, 123456);
    // Digits after the sixth are cut, not rounded. Rounding up would move the time into the next
    // second.
    QTest::newRow("nines not rounded up") << "2024-05-03T09:30:15.9999999" << local(2024, 5, 3, 9, 30, 15, 999999);
    QTest::newRow("Z") << "2024-05-03T09:30:15Z" << utc(2024, 5, 3, 9, 30, 15);
    QTest::newRow("lower-case z") << "2024-05-03T09:30:15z" << utc(2024, 5, 3, 9, 30, 15);
    QTest::newRow("blank before Z") << "2024-05-03 09:30 Z" << utc(2024, 5, 3, 9, 30);
    QTest::newRow("Z with fraction") << "2024-05-03T09:30:15.000001Z" << utc(2024, 5, 3, 9, 30, 15, 1);
    QTest::newRow("offset +HH:MM") << "2024-05-03T09:30:15+02:00" << utc(2024, 5, 3, 7, 30, 15);
    QTest::newRow("offset +HHMM") << "2024-05-03T09:30:15+0200" << utc(2024, 5, 3, 7, 30, 15);
    QTest::newRow("offset +HH") << "2024-05-03T09:30+02" << utc(2024, 5, 3, 7, 30);
    // An offset is subtracted to reach UTC, and its sign covers the minutes too: 01:30 plus 3 h 30
    // min is 05:00.
    QTest::newRow("negative offset with minutes") << "2024-05-03T01:30:00-03:30" << utc(2024, 5, 3, 5);
    QTest::newRow("offset moves to previous UTC day") << "2024-05-03T00:30+01:00" << utc(2024, 5, 2, 23, 30);
    QTest::newRow("30 Feb common year") << "2023-02-30" << local(2023, 3, 2);
    QTest::newRow("30 Feb leap year") << "2024-02-30" << local(2024, 3, 1);
    // Fields of two digits are not checked against the calendar but carry over as in the
    // constructors, so hour 24 is midnight of the next day.
    QTest::newRow("hour 24") << "2024-05-03T24:00" << local(2024, 5, 4);
    QTest::newRow("month 13") << "2024-13-01" << local(2025, 1, 1);
    QTest::newRow("month 00") << "2024-00-10" << local(2023, 12, 10);
    QTest::newRow("minute 60") << "2024-05-03T09:60Z" << utc(2024, 5, 3, 10);
    QTest::newRow("signed six-digit year") << "+002024-05-03" << local(2024, 5, 3);
    QTest::newRow("negative year") << "-0001-12-31T00:00Z" << utc(-1, 12, 31);
    // The year takes as many digits as still leave month and day.
    QTest::newRow("ten digits give a six-digit year") << "2024050312" << local(202405, 3, 12);
}

void TestValues::parseIso() {
    QFETCH(QString, text);
    QFETCH(DateTime, expected);
    const auto parsed = values::parseIso(text);
    // Ends the test for a rejected text before the optional is dereferenced below.
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, expected);
}

void TestValues::parseIsoRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("single-digit fields") << "2024-5-3";
    QTest::newRow("slashes") << "2024/05/03";
    QTest::newRow("two-digit year") << "24-05-03";
    QTest::newRow("seven-digit year") << "1000000-01-01";
    // Unlike the decimal readers, the date reader does not trim blanks at either end.
    QTest::newRow("leading blank") << " 2024-05-03";
    QTest::newRow("trailing blank") << "2024-05-03 ";
    // A regular expression closed with a plain dollar sign would match before a final newline and
    // let this text through.
    QTest::newRow("trailing newline") << "2024-05-03\n";
    QTest::newRow("separator without time") << "2024-05-03T";
    QTest::newRow("lower-case t") << "2024-05-03t09:30";
    QTest::newRow("single-digit hour") << "2024-05-03T9:30";
    QTest::newRow("point without fraction") << "2024-05-03T09:30:15.";
    QTest::newRow("fraction without seconds") << "2024-05-03T09:30.5";
    QTest::newRow("zone without time") << "2024-05-03Z";
    QTest::newRow("one-digit offset") << "2024-05-03T09:30+2";
    QTest::newRow("dangling offset colon") << "2024-05-03T09:30+02:";
    QTest::newRow("text after zone") << "2024-05-03T09:30Zx";
    QTest::newRow("Italian date order") << "03-05-2024";
    // The text is well formed but lies one millisecond past the upper limit. DateTime::utc throws
    // on such a date, whereas parseIso must answer with an empty optional.
    QTest::newRow("beyond the range") << "275760-09-13T00:00:00.001Z";
}

void TestValues::parseIsoRejects() {
    QFETCH(QString, text);
    const auto parsed = values::parseIso(text);
    // The message may be evaluated even when the check holds, so the date is printed only if there
    // is one.
    QVERIFY2(!parsed.has_value(), parsed ? qPrintable(values::dartToString(*parsed)) : "");
}

// One date runs through seven formatters, with one column for each. Only localText converts to
// local time; the other six print the fields in the date's own zone.
void TestValues::dateFormats_data() {
    QTest::addColumn<DateTime>("dt");
    QTest::addColumn<QString>("dMyyyy");
    QTest::addColumn<QString>("ddMMyyyy");
    QTest::addColumn<QString>("yyyyMMdd");
    QTest::addColumn<QString>("usShort");
    QTest::addColumn<QString>("kkmm");
    QTest::addColumn<QString>("dart");
    QTest::addColumn<QString>("localText");

    // The kk hour runs from 1 to 24, so a quarter past midnight is written 24:15 while the date
    // stays on 3 May.
    QTest::newRow("local, hour after midnight") << DateTime::local(2024, 5, 3, 0, 15) << "3-5-2024"
                                                << "03-05-2024"
                                                << "2024-05-03"
                                                << "5/3/2024"
                                                << "03-05-2024  24:15"
                                                << "2024-05-03 00:15:00.000"
                                                << "2024-05-03 00:15:00.000";
    QTest::newRow("local, noon") << DateTime::local(2024, 1, 1, 12) << "1-1-2024"
                                 << "01-01-2024"
                                 << "2024-01-01"
                                 << "1/1/2024"
                                 << "01-01-2024  12:00"
                                 << "2024-01-01 12:00:00.000"
                                 << "2024-01-01 12:00:00.000";
    // The fraction has six digits when the microsecond field is not zero and three when it is, as
    // the noon row shows.
    QTest::newRow("local, two-digit fields and microseconds")
        << DateTime::local(2024, 12, 25, 23, 5, 9, 123, 456) << "25-12-2024"
        << "25-12-2024"
        << "2024-12-25"
        << "12/25/2024"
        << "25-12-2024  23:05"
        << "2024-12-25 23:05:09.123456"
        << "2024-12-25 23:05:09.123456";
    QTest::newRow("utc, fields stay UTC") << DateTime::utc(2024, 3, 5, 9, 30) << "5-3-2024"
                                          << "05-03-2024"
                                          << "2024-03-05"
                                          << "3/5/2024"
                                          << "05-03-2024  09:30"
                                          << "2024-03-05 09:30:00.000Z"
                                          << "2024-03-05 10:30:00.000";
    // 23:30 UTC is 01:30 in Rome, so localText alone moves to 3 May, and it carries no trailing Z.
    QTest::newRow("utc late evening is the next local day") << DateTime::utc(2024, 5, 2, 23, 30) << "2-5-2024"
                                                            << "02-05-2024"
                                                            << "2024-05-02"
                                                            << "5/2/2024"
                                                            << "02-05-2024  23:30"
                                                            << "2024-05-02 23:30:00.000Z"
                                                            << "2024-05-03 01:30:00.000";
    QTest::newRow("utc, microseconds only") << DateTime::utc(2024, 5, 3, 12, 0, 0, 0, 1) << "3-5-2024"
                                            << "03-05-2024"
                                            << "2024-05-03"
                                            << "5/3/2024"
                                            << "03-05-2024  12:00"
                                            << "2024-05-03 12:00:00.000001Z"
                                            << "2024-05-03 14:00:00.000001";
    // Years are padded to four digits in each format but the US one, which prints 999 as it is.
    QTest::newRow("three-digit year") << DateTime::local(999, 5, 3, 7, 8, 9) << "3-5-0999"
                                      << "03-05-0999"
                                      << "0999-05-03"
                                      << "5/3/999"
                                      << "03-05-0999  07:08"
                                      << "0999-05-03 07:08:09.000"
                                      << "0999-05-03 07:08:09.000";
}

void TestValues::dateFormats() {
    QFETCH(DateTime, dt);
    QFETCH(QString, dMyyyy);
    QFETCH(QString, ddMMyyyy);
    QFETCH(QString, yyyyMMdd);
    QFETCH(QString, usShort);
    QFETCH(QString, kkmm);
    QFETCH(QString, dart);
    QFETCH(QString, localText);

    QCOMPARE(values::dayMonthYear(dt), dMyyyy);
    QCOMPARE(values::ddMMyyyy(dt), ddMMyyyy);
    QCOMPARE(values::yyyyMMdd(dt), yyyyMMdd);
    QCOMPARE(values::shortDateUS(dt), usShort);
    QCOMPARE(values::ddMMyyyyKkmm(dt), kkmm);
    QCOMPARE(values::dartToString(dt), dart);
    QCOMPARE(values::localDateTimeText(dt), localText);
}

void TestValues::dartToStringYears_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year 0") << 0 << "0000-01-01 00:00:00.000Z";
    QTest::newRow("year 5") << 5 << "0005-01-01 00:00:00.000Z";
    // The padding counts digits without the sign, so year -1 is written as a minus followed by
    // 0001.
    QTest::newRow("year -1") << -1 << "-0001-01-01 00:00:00.000Z";
    QTest::newRow("year -1234") << -1234 << "-1234-01-01 00:00:00.000Z";
    QTest::newRow("five digits, no padding or sign") << 10000 << "10000-01-01 00:00:00.000Z";
}

void TestValues::dartToStringYears() {
    QFETCH(int, year);
    QFETCH(QString, expected);
    QCOMPARE(values::dartToString(DateTime::utc(year)), expected);
}

// Dates are read with parseIso and written with dartToString. The instant and the local or UTC
// reading survive the trip, though the spelling may change, so each row gives the text received
// and the text sent.
void TestValues::serverDatesGoBackUnchanged_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("sent");
    QTest::newRow("date alone") << "2024-03-05"
                                << "2024-03-05 00:00:00.000";
    QTest::newRow("UTC designator") << "2024-03-05T09:30:00Z"
                                    << "2024-03-05 09:30:00.000Z";
    // The offset is spent in the conversion: 09:30 at +01:00 goes back as 08:30 with a Z, the same
    // instant in another form.
    QTest::newRow("offset held in UTC") << "2024-03-05T09:30:00+01:00"
                                        << "2024-03-05 08:30:00.000Z";
    QTest::newRow("server microseconds") << "2024-03-05 09:30:00.123456"
                                         << "2024-03-05 09:30:00.123456";
    // 120000 microseconds are 120 ms and no microseconds, so three digits are written and no
    // precision is lost.
    QTest::newRow("zero microseconds dropped") << "2024-03-05 09:30:00.120000"
                                               << "2024-03-05 09:30:00.120";
}

void TestValues::serverDatesGoBackUnchanged() {
    QFETCH(QString, received);
    QFETCH(QString, sent);
    const auto parsed = values::parseIso(received);
    QVERIFY(parsed.has_value());
    QCOMPARE(values::dartToString(*parsed), sent);
}

// Creates the main function around a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
