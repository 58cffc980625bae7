/*
 * Writes the value marks of the comparison charts with the program's number patterns, and adds a
 * second line with the growth rate to a turnover mark.
 */
#include "ui/charts/mark_texts.h"

#include "core/formats.h"

#include <cmath>

namespace ordilux::charts {

QString valueMark(const QString &pattern, double value, const QLocale &locale)
{
    return formats::formatFloat(pattern, value, locale);
}

QString withGrowthRate(const QString &prepared, std::optional<float> rate, const QLocale &locale)
{
    if (!rate)
        return prepared;
    const double r = *rate;
    // NaN fails r > 0 but still takes the signed pattern, while a rate of exactly zero falls
    // through to the unsigned one.
    if (r > 0 || std::isnan(r))
        return prepared + QStringLiteral("\r\n (TAUX = ") +
               formats::formatFloat(QStringLiteral("+#0.00%"), r, locale) + QStringLiteral(")");
    return prepared + QStringLiteral("\r\n(TAUX = ") +
           formats::formatFloat(QStringLiteral("#0.00%"), r, locale) + QStringLiteral(")");
}

} // namespace ordilux::charts
