/*
 * Turns typed look-up text into search values. Each builder first rejects text under three
 * characters after trimming, then shapes a pattern that is passed as a bound parameter.
 */
#include "reports/lookup_search.h"

#include <QStringList>

namespace ordilux::lookup {

bool isTooShort(const QString &typed)
{
    return typed.trimmed().size() < 3;
}

std::optional<QString> insuredPattern(const QString &typed)
{
    if (isTooShort(typed))
        return std::nullopt;
    const QChar first = typed.trimmed().front();
    if (first >= QLatin1Char('0') && first <= QLatin1Char('9'))
        return typed + QLatin1Char('%');
    return QLatin1Char('%') + typed.toUpper() + QLatin1Char('%');
}

std::optional<MedicineSearch> medicineSearch(const QString &typed, bool wholeWords)
{
    if (isTooShort(typed))
        return std::nullopt;
    const QString cut = typed.trimmed();
    if (!wholeWords) {
        QString words = cut;
        words.replace(QLatin1Char(' '), QLatin1Char('%'));
        return MedicineSearch{QStringLiteral("ILIKE :A"), QLatin1Char('%') + words + QLatin1Char('%')};
    }
    QStringList words;
    QString word;
    // Splits on anything that is not a letter or digit, so "amox-500 mg" gives "amox&500&mg"; a
    // run of separators adds no empty words.
    for (const QChar c : cut) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return MedicineSearch{QStringLiteral("@@ to_tsquery(:A)"), words.join(QLatin1Char('&'))};
}

} // namespace ordilux::lookup
