/*
 * Renders numbers and dates through the program's display patterns. A double (formatFloat) or a
 * decimal text (formatDecimalText) is first turned into an exact Decimal digit string, so rounding
 * works on decimal digits, not binary fractions. formatNumber splits the pattern into sections and
 * picks the positive, negative or zero section from the value rounded to the first section's
 * places. renderSection then pads, groups and adds the locale's separators. formatDateTime walks
 * the pattern in runs of one letter, remembering whether the last field was an hour so that "m"
 * then means minutes.
 */
#include "core/formats.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace ordilux::formats {

namespace {

// A finite decimal number: 0.d1d2d3... × 10^intDigits, with no leading or trailing zero digit
// (an empty digit string is zero).
struct Decimal
{
    bool negative = false;
    QString digits;
    // May be zero or negative for values below one: 0.005 is digits "5" with intDigits -2, since
    // 0.5 × 10^-2 = 0.005.
    int intDigits = 0;

    bool isZero() const { return digits.isEmpty(); }

    // Each leading zero removed lowers intDigits by one, so the value stays the same: "0012" with
    // intDigits 3 (1.2) becomes "12" with intDigits 1. An all-zero string ends as the single zero
    // form, with intDigits 0.
    void normalise()
    {
        qsizetype lead = 0;
        while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
            ++lead;
        digits.remove(0, lead);
        intDigits -= int(lead);
        while (!digits.isEmpty() && digits.back() == QLatin1Char('0'))
            digits.chop(1);
        if (digits.isEmpty())
            intDigits = 0;
    }

    // Half away from zero at `decimals` places after the point.
    void roundTo(int decimals)
    {
        // keep is how many digits survive. For 1.005 to 2 places (digits "1005", intDigits 1),
        // keep is 3; the dropped digit '5' rounds up, "100" becomes "101", and the result is 1.01.
        const qsizetype keep = qsizetype(intDigits) + decimals;
        if (keep >= digits.size())
            return;
        // The first digit lies more than one place past the last kept one, so the value is under
        // half a unit of that place and becomes zero. The keep == 0 case rounds in the carry
        // branch below: 0.006 to 2 places gives 0.01.
        if (keep < 0) {
            digits.clear();
            intDigits = 0;
            return;
        }
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            qsizetype i = digits.size() - 1;
            // Trailing 9s turn to 0 and the carry moves left; if every digit was 9, a '1' is put
            // in front. For 9.96 to 1 place, "99" becomes "100" with intDigits 2, which is 10.
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                digits.prepend(QLatin1Char('1'));
                ++intDigits;
            }
        }
        // Drops the zeros the carry left at the end.
        normalise();
    }

    // The digit at `position` places after the point (negative: before it, -1 = units).
    QChar digitAt(int position) const
    {
        // Any place outside the stored digits reads as '0', which gives padding and missing
        // decimals at no cost.
        const qsizetype index = qsizetype(intDigits) + position;
        return index >= 0 && index < digits.size() ? digits.at(index) : QLatin1Char('0');
    }
};

Decimal fromDouble(double value)
{
    Decimal d;
    // Zero returns the unsigned zero, so -0.0 never carries a sign.
    if (value == 0.0)
        return d;
    char buffer[64];
    // Shortest form that reads back as the same double: the value as it was written.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    if (mantissa.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        mantissa.remove(0, 1);
    }
    mantissa.remove(QLatin1Char('.'));
    d.digits = mantissa;
    // The scientific form has one digit before its point, so intDigits is the exponent plus one:
    // "5e-02" gives digits "5" and intDigits -1, which is 0.05.
    d.intDigits = text.mid(e + 1).toInt() + 1;
    d.normalise();
    return d;
}

// The widest value a PostgreSQL numeric prints: 131072 digits before the point, 16383 after.
constexpr qint64 kMaxIntegerDigits = 131072;
constexpr qint64 kMaxFractionDigits = 16383;

// Accepts an optional sign, ASCII digits with at most one point ("1." and ".5" included) and an
// optional exponent with at least one digit. Anything else, or no digit at all, gives nullopt.
std::optional<Decimal> fromText(const QString &raw)
{
    const QString text = raw.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        d.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool anyDigit = false;
    bool afterPoint = false;
    qint64 fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit alone would also accept non-ASCII digits; the code-point check keeps only '0' to
        // '9'.
        if (c.isDigit() && c.unicode() < 128) {
            d.digits += c;
            anyDigit = true;
            if (afterPoint)
                ++fractionDigits;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // The exponent is read with a ceiling far beyond any value accepted below, so that no
    // arithmetic on it can overflow.
    qint64 exponent = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
            negativeExponent = text.at(i) == QLatin1Char('-');
            ++i;
        }
        if (i == text.size())
            return std::nullopt;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!c.isDigit() || c.unicode() >= 128)
                return std::nullopt;
            exponent = std::min<qint64>(exponent * 10 + (c.unicode() - '0'), qint64(1) << 40);
        }
        if (negativeExponent)
            exponent = -exponent;
    } else if (i != text.size()) {
        return std::nullopt;
    }

    // Leading and trailing zeros say nothing: drop them before judging the size.
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits.at(lead) == QLatin1Char('0'))
        ++lead;
    qsizetype last = d.digits.size();
    while (last > lead && d.digits.at(last - 1) == QLatin1Char('0'))
        --last;
    // An all-zero text keeps its sign but has no digits, so isZero() holds and rendering prints no
    // '-'.
    if (lead == last)
        return Decimal{d.negative, {}, 0};
    // For "0012.50e1": 6 digits, 2 after the point, exponent 1, 2 leading zeros give 6 - 2 + 1 - 2
    // = 3. The digits become "125", so 0.125 × 10^3 = 125.
    const qint64 intDigits = qint64(d.digits.size()) - fractionDigits + exponent - lead;
    d.digits = d.digits.mid(lead, last - lead);
    // Beyond what a numeric can print, the text is no number of the database.
    if (intDigits > kMaxIntegerDigits || qint64(d.digits.size()) - intDigits > kMaxFractionDigits)
        return std::nullopt;
    // The two limits above bound intDigits on both sides, so this narrowing to int is exact.
    d.intDigits = int(intDigits);
    return d;
}

struct NumberSection
{
    QString prefix; // literal text before the first digit placeholder
    QString suffix; // literal text after it
    bool grouping = false;
    // Counts the '0' placeholders before the point; '#' adds no minimum.
    int minIntDigits = 0;
    // The position of the last '0' after the point. So "#,##0.00###" keeps at least 2 decimals and
    // shows up to 5.
    int minDecimals = 0;
    int maxDecimals = 0;
    bool empty = true; // no character at all
};

NumberSection parseSection(const QString &text)
{
    NumberSection s;
    s.empty = text.isEmpty();
    bool seenDigit = false;
    bool seenPoint = false;
    int fractionPlaces = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Literal text goes to the prefix until the first placeholder and to the suffix after it,
        // text between placeholders included: "+#0.00%" gives prefix "+" and suffix "%".
        QString &literal = seenDigit ? s.suffix : s.prefix;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote with no closing quote takes the rest of the section as literal text.
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            literal += text.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (seenPoint) {
                ++fractionPlaces;
                if (c == QLatin1Char('0'))
                    s.minDecimals = fractionPlaces;
            } else if (c == QLatin1Char('0')) {
                ++s.minIntDigits;
            }
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
        } else if (c == QLatin1Char(',')) {
            s.grouping = true;
        } else {
            literal += c;
        }
    }
    s.maxDecimals = fractionPlaces;
    return s;
}

// Splits on ';' outside quotes and keeps the quotes, which parseSection reads later. The result
// always has at least one section, and an unclosed quote swallows every later ';'.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// d is taken by value, so rounding here leaves the caller's value unchanged.
QString renderSection(const NumberSection &s, Decimal d, bool withSign, const QLocale &locale)
{
    d.roundTo(s.maxDecimals);

    QString digits;
    const int intDigits = qMax(d.intDigits, 0);
    // Pads up to the minimum count of '0' placeholders: "#0.00" on 0.25 has no integer digits and
    // shows "0".
    if (s.minIntDigits > intDigits)
        digits.fill(QLatin1Char('0'), s.minIntDigits - intDigits);
    digits.reserve(digits.size() + intDigits);
    for (int p = -intDigits; p < 0; ++p)
        digits += d.digitAt(p);

    // Grouped in one pass: a separator before every digit that starts a group of three.
    QString integer;
    // For "1234567" (7 digits) a separator goes before index 1 and index 4, giving 1,234,567 with
    // the locale's separator.
    if (s.grouping && digits.size() > 3) {
        const QString separator = locale.groupSeparator();
        integer.reserve(digits.size() + digits.size() / 3 * separator.size());
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                integer += separator;
            integer += digits.at(i);
        }
    } else {
        integer = digits;
    }

    QString fraction;
    for (int p = 0; p < s.maxDecimals; ++p)
        fraction += d.digitAt(p);
    // Trailing zeros are shown only down to minDecimals: "#,##0.00###" on 2.5 takes "50000" and
    // keeps "50", giving 2.50.
    while (fraction.size() > s.minDecimals && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);

    QString out;
    // Negative and zero sections pass withSign false, so only the positive section adds '-'
    // itself.
    if (withSign && d.negative && !d.isZero())
        out += QLatin1Char('-');
    out += s.prefix;
    out += integer;
    if (!fraction.isEmpty()) {
        out += locale.decimalPoint();
        out += fraction;
    }
    out += s.suffix;
    return out;
}

QString formatNumber(const QString &pattern, const Decimal &value, const QLocale &locale)
{
    const QStringList sections = splitSections(pattern);
    const NumberSection positive = parseSection(sections.at(0));

    Decimal rounded = value;
    rounded.roundTo(positive.maxDecimals);
    // The zero test uses the positive section's places: -0.004 with "#,#0.00" rounds to zero and
    // prints "0.00" with no sign.
    if (rounded.isZero()) {
        // Whatever its sign, a value shown as zero takes the zero section, or the first one.
        const bool zeroSection = sections.size() >= 3 && !sections.at(2).isEmpty();
        return renderSection(zeroSection ? parseSection(sections.at(2)) : positive, Decimal{}, false, locale);
    }
    // An empty or absent negative section falls back to the positive one, which then adds '-'.
    if (value.negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        const NumberSection negative = parseSection(sections.at(1));
        Decimal magnitude = value;
        magnitude.negative = false;
        return renderSection(negative, magnitude, false, locale);
    }
    return renderSection(positive, value, true, locale);
}

// The first separator character of a regional format ("dd/MM/yyyy" gives '/'), skipping
// letters, quoted text and direction marks.
QString separatorOf(const QString &format, QChar fallback)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote ends the search, and the fallback is used.
            if (end < 0)
                break;
            i = end;
            continue;
        }
        // Other_Format covers the invisible direction marks some locales put around separators.
        if (c.isLetter() || c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        return QString(c);
    }
    return QString(fallback);
}

QString padded(int value, int width)
{
    // Zero-pads to at least width digits; a wider value is not cut.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString formatFloat(const QString &pattern, double value, const QLocale &locale)
{
    // NaN and infinities have no Decimal form and skip the pattern entirely.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return formatNumber(pattern, fromDouble(value), locale);
}

QString formatDecimalText(const QString &pattern, const QString &decimal, const QLocale &locale)
{
    // Text that does not parse renders as zero, through the zero section when the pattern has one.
    return formatNumber(pattern, fromText(decimal).value_or(Decimal{}), locale);
}

QString formatDateTime(const QString &pattern, const QDateTime &moment, const QLocale &locale)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            // An unclosed quote copies the rest of the pattern and ends the loop.
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += separatorOf(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += separatorOf(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
            ++i;
            continue;
        }
        const QChar letter = c.toLower();
        // A run of the same letter, either case, is read as one field: "ddMM" is "dd" then "MM".
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == letter)
            ++run;
        const int n = int(run);
        bool isHour = false;
        switch (letter.unicode()) {
        case 'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += padded(date.day(), 2);
            else if (n == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += locale.toString(date, n == 5 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'm':
            // Only "m" and "mm" right after an hour field mean minutes; "mmm" there is still a
            // month name.
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += padded(date.month(), 2);
            else
                out += locale.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'y':
            // "y" and "yy" give two digits; three or more give four.
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'h':
            out += n == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            isHour = true;
            break;
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        case 'z':
            // One or two z print milliseconds unpadded; three or more pad to three.
            out += n < 3 ? QString::number(time.msec()) : padded(time.msec(), 3);
            break;
        default:
            out += pattern.mid(i, run);
            i += run;
            // Leaving afterHour as it was lets "hh mm" still read minutes; ':' and '/' also skip
            // the reset above.
            continue; // other text does not break an hour-minute pair ("hh:mm", "hh mm")
        }
        // Any field other than an hour clears afterHour, so in "hh dd mm" the "mm" is a month.
        afterHour = isHour;
        i += run;
    }
    return out;
}

QString formatDate(const QString &pattern, const QDate &date, const QLocale &locale)
{
    // The time is midnight, so hour, minute and second letters print zeros.
    return formatDateTime(pattern, QDateTime(date, QTime(0, 0)), locale);
}

QString shortestDecimal(double value, const QLocale &locale)
{
    char buffer[400];
    // Fixed notation with no precision gives the shortest digits that read back to the same
    // double, with no exponent. If it does not fit the buffer, QString::number is used instead.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Only the point changes; no thousands grouping is added.
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

} // namespace ordilux::formats
