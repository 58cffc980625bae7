#pragma once
// The number and date patterns the program shows its figures with ("#,#0", "#,#0.00",
// "#,##0.00###", "ddd, dd/mm/yyyy", "dd mmmm", "yyyy-mm-dd-hhnnss", ...), written with the
// separators, day names and month names of the user's regional settings.
//
// Number patterns: '0' a digit always shown, '#' a digit shown when significant, '.' the decimal
// separator (the first one), ',' anywhere before it groups the thousands by three; text between
// single or double quotes and every other character are copied as they stand ("+#0.00%").
// Up to three sections "positive;negative;zero"; a negative section carries its own sign.
// Rounding is half away from zero on the decimal value of the number: a double is first taken
// at its shortest decimal form (1.005 is "1.005", not 1.00499999...), so amounts that the server
// sent exact to the cent are rounded as written.
//
// Date patterns: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh,
// n nn, s ss, z zzz; '/' and ':' are the regional date and time separators; quoted text and
// every other character are copied. Letters are matched without regard to case.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ordilux::formats {

QString formatFloat(const QString &pattern, double value, const QLocale &locale = QLocale::system());
// The same from a plain decimal text ("-1234.005", as a server sends a numeric); a text that is
// not a decimal number formats as 0.
QString formatDecimalText(const QString &pattern, const QString &decimal,
                          const QLocale &locale = QLocale::system());

QString formatDateTime(const QString &pattern, const QDateTime &moment,
                       const QLocale &locale = QLocale::system());
QString formatDate(const QString &pattern, const QDate &date, const QLocale &locale = QLocale::system());

// The program's display patterns.
inline const QString countPattern = QStringLiteral("#,#0");
inline const QString amountPattern = QStringLiteral("#,#0.00");
inline const QString chartMarkPattern = QStringLiteral("#,##0.00###");
inline const QString dayCaptionPattern = QStringLiteral("ddd, dd/mm/yyyy");

inline QString countText(double value, const QLocale &locale = QLocale::system())
{
    return formatFloat(countPattern, value, locale);
}
inline QString amountText(double value, const QLocale &locale = QLocale::system())
{
    return formatFloat(amountPattern, value, locale);
}
inline QString dayCaption(const QDate &date, const QLocale &locale = QLocale::system())
{
    return formatDate(dayCaptionPattern, date, locale);
}

// The shortest decimal text that reads back as the same double, with the regional decimal
// separator and no exponent ("2,47", "60", "0,1").
QString shortestDecimal(double value, const QLocale &locale = QLocale::system());

} // namespace ordilux::formats
