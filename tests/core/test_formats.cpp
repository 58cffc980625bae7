// Number and date patterns with the regional settings: grouping, decimal rounding of amounts,
// sections and literals, day and month names, separators.
#include "core/formats.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

using namespace ordilux::formats;

// Prints a QString in quotes as UTF-8 in failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A fixed French locale, so the results do not depend on the system's locale.
const QLocale french(QLocale::French, QLocale::France);

// French groups thousands with a narrow no-break space; the tables write it as a blank.
QString fr(const char *text)
{
    // Every blank of an expected text becomes U+202F, e.g. "1 234" turns into "1", U+202F, "234".
    return QString::fromUtf8(text).replace(QLatin1Char(' '), QChar(0x202F));
}

struct NumberCase
{
    // Pattern passed to formatFloat as written.
    const char *pattern;
    double value;
    const char *expected; // blanks stand for the French group separator
};

// Prints pattern and value, the two inputs of a case.
void PrintTo(const NumberCase &c, std::ostream *out)
{
    *out << c.pattern << " / " << c.value;
}

class FrenchNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(FrenchNumbers, FormatsAsShown)
{
    const NumberCase &c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.pattern), c.value, french), fr(c.expected))
        << c.pattern << " " << c.value;
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3, 999.5 gives "1 000". A negative value
// that rounds to zero, like -0.4, loses its sign.
INSTANTIATE_TEST_SUITE_P(Counts, FrenchNumbers,
                         ::testing::Values(NumberCase{"#,#0", 0, "0"}, NumberCase{"#,#0", 7, "7"},
                                           NumberCase{"#,#0", 999, "999"}, NumberCase{"#,#0", 1234, "1 234"},
                                           NumberCase{"#,#0", 1234567, "1 234 567"},
                                           NumberCase{"#,#0", 999.5, "1 000"}, NumberCase{"#,#0", 2.5, "3"},
                                           NumberCase{"#,#0", 0.4, "0"}, NumberCase{"#,#0", -1234, "-1 234"},
                                           NumberCase{"#,#0", -2.5, "-3"}, NumberCase{"#,#0", -0.4, "0"}));

// The doubles nearest 1.005 and 2.675 lie just below the half, yet the expected texts round them
// up as written; 999999.995 carries into a new group, and -0.004 rounds to "0,00" with no sign.
INSTANTIATE_TEST_SUITE_P(
    Amounts, FrenchNumbers,
    ::testing::Values(NumberCase{"#,#0.00", 0, "0,00"}, NumberCase{"#,#0.00", 0.125, "0,13"},
                      NumberCase{"#,#0.00", 1.005, "1,01"}, NumberCase{"#,#0.00", 2.675, "2,68"},
                      NumberCase{"#,#0.00", 1.015, "1,02"}, NumberCase{"#,#0.00", 0.1 + 0.2, "0,30"},
                      NumberCase{"#,#0.00", 1234.5, "1 234,50"},
                      NumberCase{"#,#0.00", 1234567.891, "1 234 567,89"},
                      NumberCase{"#,#0.00", 999999.995, "1 000 000,00"},
                      NumberCase{"#,#0.00", 123456789012.34, "123 456 789 012,34"},
                      NumberCase{"#,#0.00", -1234.5, "-1 234,50"}, NumberCase{"#,#0.00", -0.005, "-0,01"},
                      NumberCase{"#,#0.00", -0.004, "0,00"}, NumberCase{"#,#0.00", 1e-300, "0,00"}));

// "0.00###" keeps two to five decimals and drops trailing zeros beyond two: 0.123456 gives 0,12346
// and 12.000001 gives 12,00. With "#,##0.##" and nothing left after rounding, the decimal
// separator is dropped too.
INSTANTIATE_TEST_SUITE_P(ChartMarks, FrenchNumbers,
                         ::testing::Values(NumberCase{"#,##0.00###", 1234.5, "1 234,50"},
                                           NumberCase{"#,##0.00###", 0, "0,00"},
                                           NumberCase{"#,##0.00###", 0.123456, "0,12346"},
                                           NumberCase{"#,##0.00###", 3.14159265, "3,14159"},
                                           NumberCase{"#,##0.00###", 12.000001, "12,00"},
                                           NumberCase{"#,##0.00###", 0.000005, "0,00001"},
                                           NumberCase{"#,##0.00###", 1234567.125, "1 234 567,125"},
                                           NumberCase{"#,##0.##", 1234.5, "1 234,5"},
                                           NumberCase{"#,##0.##", 1234, "1 234"},
                                           NumberCase{"#,##0.##", 0.004, "0"}));

// No comma in the pattern means no grouping; "%" is copied without scaling the value; quoted text
// is literal; "#" for zero gives an empty text. With three sections, negatives take the second
// without a minus, and values rounding to zero at two decimals, either sign, take the third.
INSTANTIATE_TEST_SUITE_P(
    LiteralsAndSections, FrenchNumbers,
    ::testing::Values(NumberCase{"#0.00", 7.5, "7,50"}, NumberCase{"#0.00", 12345.678, "12345,68"},
                      NumberCase{"+#0.00%", 7.5, "+7,50%"}, NumberCase{"#0.00%", -3.204, "-3,20%"},
                      NumberCase{"#0.00%", 0, "0,00%"}, NumberCase{"'TAUX='0.0", 2.25, "TAUX=2,3"},
                      NumberCase{"#", 0, ""}, NumberCase{"000", 7, "007"},
                      NumberCase{"0.00;(0.00);'néant'", -5, "(5,00)"},
                      NumberCase{"0.00;(0.00);'néant'", 5, "5,00"},
                      NumberCase{"0.00;(0.00);'néant'", 0.001, "néant"},
                      NumberCase{"0.00;(0.00);'néant'", -0.001, "néant"}));

TEST(Formats, NotANumberAndInfinities)
{
    // Not-a-number and infinities give fixed upper-case texts whatever the pattern.
    EXPECT_EQ(formatFloat(amountPattern, std::nan(""), french), QStringLiteral("NAN"));
    EXPECT_EQ(formatFloat(amountPattern, std::numeric_limits<double>::infinity(), french),
              QStringLiteral("INF"));
    EXPECT_EQ(formatFloat(amountPattern, -std::numeric_limits<double>::infinity(), french),
              QStringLiteral("-INF"));
}

// The text is parsed with "." as its decimal point, blanks around it are ignored and an exponent
// is read.
TEST(Formats, DecimalTextIsRoundedAsWritten)
{
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral("1.005"), french), fr("1,01"));
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral("-1234.50"), french), fr("-1 234,50"));
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral(" 42 "), french), fr("42,00"));
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral("1.5e3"), french), fr("1 500,00"));
    // Beyond what a double holds: still exact.
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral("12345678901234567.125"), french),
              fr("12 345 678 901 234 567,13"));
    // Anything that is not a whole number text, including a comma as decimal point or a dangling
    // sign or exponent, formats as zero.
    for (const char *bad : {"", "abc", "1,5", "12x", "-", "1e"})
        EXPECT_EQ(formatDecimalText(amountPattern, QString::fromLatin1(bad), french), QStringLiteral("0,00"))
            << bad;
}

// Exponents beyond what a numeric prints (131072 digits before the point, 16383 after) once made
// the reader hang, ask for gigabytes or overflow an int: such a text is no number, like "abc".
TEST(Formats, DecimalTextBeyondANumericIsNoNumber)
{
    // Exponents beyond the widest numeric, positive or negative, or beyond an int, give the
    // pattern's zero.
    for (const char *huge : {"1e99999999", "1e999999999", "1e2147483647", "1e9999999999999999999",
                             "0.01e-2147483648", "1e-2147483649", "1e131072", "1e-16384", "-5e131072"})
        EXPECT_EQ(formatDecimalText(QStringLiteral("0"), QString::fromLatin1(huge), french),
                  QStringLiteral("0"))
            << huge;
    // Zero is zero whatever its exponent; the widest numeric is still read exactly.
    EXPECT_EQ(formatDecimalText(QStringLiteral("0"), QStringLiteral("0e99999999"), french),
              QStringLiteral("0"));
    // -9.99e131071 is 999 followed by zeros, 131072 digits. With countPattern the text holds the
    // minus sign, those digits and 131071 / 3 = 43690 group separators.
    const QString widest = formatDecimalText(countPattern, QStringLiteral("-9.99e131071"), french);
    EXPECT_EQ(widest.size(), 1 + 131072 + 131071 / 3);
    EXPECT_TRUE(widest.startsWith(fr("-99 900 000"))) << widest.left(20).toStdString();
    EXPECT_TRUE(widest.endsWith(fr("000 000"))) << widest.right(20).toStdString();
    // Far below the pattern's fifth decimal, the value prints as zero with five decimals and no
    // sign.
    EXPECT_EQ(formatDecimalText(QStringLiteral("0.00000"), QStringLiteral("12345e-16383"), french),
              QStringLiteral("0,00000"));
    // An upper-case E with a plus sign is read like "1.5e3".
    EXPECT_EQ(formatDecimalText(amountPattern, QStringLiteral("1.5E+3"), french), fr("1 500,00"));
}

TEST(Formats, SeparatorsFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Group and decimal separators come from the locale passed, not from the system.
    EXPECT_EQ(amountText(1234567.891, german), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(amountText(1234567.891, american), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(countText(-1234, american), QStringLiteral("-1,234"));
    // French groups with U+202F, the same character fr() puts in place of blanks.
    EXPECT_EQ(amountText(1234.5, french), QString::fromUtf8("1\u202F234,50"));
}

struct DateCase
{
    // Pattern passed to formatDateTime as written.
    const char *pattern;
    QDateTime moment;
    const char *expected;
};

// Prints only the pattern.
void PrintTo(const DateCase &c, std::ostream *out)
{
    *out << c.pattern;
}

class FrenchDates : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(FrenchDates, FormatsAsShown)
{
    const DateCase &c = GetParam();
    EXPECT_EQ(formatDateTime(QString::fromUtf8(c.pattern), c.moment, french), QString::fromUtf8(c.expected))
        << c.pattern;
}

// Milliseconds 42 show the three-digit "zzz" field as "042".
const QDateTime leapDay(QDate(2024, 2, 29), QTime(9, 5, 7, 42));
const QDateTime sunday(QDate(2026, 12, 13), QTime(23, 59, 0));

// "mm" is minutes after "hh" and month elsewhere, "n" is minutes, upper-case letters mean the same
// as lower-case ones, and text in single or double quotes is copied as it stands.
INSTANTIATE_TEST_SUITE_P(Patterns, FrenchDates,
                         ::testing::Values(DateCase{"ddd, dd/mm/yyyy", sunday, "dim., 13/12/2026"},
                                           DateCase{"ddd, dd/mm/yyyy", leapDay, "jeu., 29/02/2024"},
                                           DateCase{"dddd, dd/mm/yyyy", leapDay, "jeudi, 29/02/2024"},
                                           DateCase{"dd mmmm", QDateTime(QDate(2024, 8, 5), QTime()),
                                                    "05 août"},
                                           DateCase{"dd mmmm", sunday, "13 décembre"},
                                           DateCase{"dd-mm-yyyy", leapDay, "29-02-2024"},
                                           DateCase{"yyyy-mm-dd-hhnnss", leapDay, "2024-02-29-090507"},
                                           DateCase{"mm-dd-yyyy-hhnnss", sunday, "12-13-2026-235900"},
                                           DateCase{"hh:mm", leapDay, "09:05"},
                                           DateCase{"d/m/yy h:n:s.zzz", leapDay, "29/2/24 9:5:7.042"},
                                           DateCase{"DD/MM/YYYY", leapDay, "29/02/2024"},
                                           DateCase{"'le' d \"à\" hh", leapDay, "le 29 à 09"}));

TEST(Formats, DayCaptionUsesRegionalNamesAndSeparator)
{
    const QDate friday(2024, 3, 1);
    // Only the day abbreviation and separator follow the locale: the order stays day, month, year,
    // even for the United States locale.
    EXPECT_EQ(dayCaption(friday, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Fr., 01.03.2024"));
    EXPECT_EQ(dayCaption(friday, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Fri, 01/03/2024"));
}

TEST(Formats, ShortestDecimal)
{
    EXPECT_EQ(shortestDecimal(2.47, french), QStringLiteral("2,47"));
    // 5999.0 / 100 is not exactly 59.99 as a double, yet it prints as the shortest text that reads
    // back to it.
    EXPECT_EQ(shortestDecimal(5999.0 / 100, french), QStringLiteral("59,99"));
    // A whole value prints with no decimal separator.
    EXPECT_EQ(shortestDecimal(60, french), QStringLiteral("60"));
    EXPECT_EQ(shortestDecimal(0.1, french), QStringLiteral("0,1"));
    EXPECT_EQ(shortestDecimal(0, french), QStringLiteral("0"));
    EXPECT_EQ(shortestDecimal(2.47, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("2.47"));
}

} // namespace
