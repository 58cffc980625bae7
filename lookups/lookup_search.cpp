#include "lookups/lookup_search.h"

#include "data/query.h"

#include <QRegularExpression>
#include <QStringList>

namespace ordilux::lookup {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The characters that the full-text query syntax reads as operators, quotes or escapes.
bool isQuerySyntax(QChar c)
{
    static const QString syntax = QStringLiteral("&|!():<>*'\\");
    return syntax.contains(c);
}

} // namespace

QString cleanedSearchText(const QString &typed)
{
    return withControlsAsBlanks(typed);
}

bool isTooShort(const QString &typed)
{
    return cleanedSearchText(typed).trimmed().size() < 3;
}

std::optional<InsuredSearch> insuredSearch(const QString &typed)
{
    if (isTooShort(typed))
        return std::nullopt;
    const QString text = cleanedSearchText(typed);
    if (!isDigit(text.trimmed().front()))
        return InsuredSearch{QLatin1Char('%') + text.toUpper() + QLatin1Char('%'), {}, {}};
    // "811610472966-00", as the grid shows a beneficiary. A blank typed before the number stays
    // part of it, as in a prefix: such a number finds nobody.
    static const QRegularExpression shownNumber(QStringLiteral("^(\\s*[0-9]+)-([0-9]{0,2})$"));
    const QRegularExpressionMatch shown = shownNumber.match(text);
    if (shown.hasMatch())
        return InsuredSearch{{}, shown.captured(1), shown.captured(2) + QLatin1Char('%')};
    return InsuredSearch{text + QLatin1Char('%'), {}, {}};
}

std::optional<MedicineSearch> medicineSearch(const QString &typed, bool wholeWords)
{
    if (isTooShort(typed))
        return std::nullopt;
    const QString cut = cleanedSearchText(typed).trimmed();
    if (!wholeWords) {
        QString words = cut;
        words.replace(QLatin1Char(' '), QLatin1Char('%'));
        return MedicineSearch{QStringLiteral("ILIKE :A"), QLatin1Char('%') + words + QLatin1Char('%')};
    }
    QStringList words;
    QString word;
    for (const QChar c : cut) {
        if (!c.isSpace() && !isQuerySyntax(c)) {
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
