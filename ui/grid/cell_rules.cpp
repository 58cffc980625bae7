/*
 * Maps cell values to text colours for the grid, with one small function per rule and ruleColour
 * choosing among them by the column's CellRule. An invalid QColor means the rule gives no colour
 * of its own. followUpColour takes today as a parameter, and only ruleColour reads it from the
 * clock.
 */
#include "ui/grid/cell_rules.h"

#include "core/clock.h"

namespace ordilux::grid {

QColor fundColour(const QString &fund)
{
    return fund == QLatin1String("CNAS") ? cnasBlue : otherFundGreen;
}

QColor rateColour(const QString &rate)
{
    return rate == QLatin1String("80%") ? cnasBlue : otherFundGreen;
}

QColor followUpColour(const QDate &date, const QDate &today)
{
    if (!date.isValid())
        return {};
    // A date equal to today counts as on time and is teal.
    return date >= today ? followUpTeal : followUpRed;
}

QColor adherenceRateColour(double percent)
{
    // Boundaries belong to the higher band: exactly 80 is teal, exactly 50 is amber, and 49.9 is
    // red.
    if (percent >= 80)
        return followUpTeal;
    return percent >= 50 ? adherenceAmber : followUpRed;
}

QColor adherenceStatusColour(const QString &status)
{
    if (status == QLatin1String("Observant"))
        return followUpTeal;
    if (status == QLatin1String("Partiel"))
        return adherenceAmber;
    // Any non-empty status other than the two named ones is red; only an empty status gets no
    // colour.
    return status.isEmpty() ? QColor() : followUpRed;
}

QColor ruleColour(CellRule rule, const QVariant &value)
{
    switch (rule) {
    case CellRule::FundColour:
        return fundColour(value.toString());
    case CellRule::RateColour:
        return rateColour(value.toString());
    case CellRule::FollowUp:
        // The cell's date itself, not its text read back: a short date format with a two-digit
        // year would read back a century off.
        return value.typeId() == QMetaType::QDate ? followUpColour(value.toDate(), clock::today()) : QColor();
    case CellRule::DaysLeft:
        // A null value gets no colour; otherwise 0 days left is still teal and -1 is red.
        if (value.isNull())
            return {};
        return value.toLongLong() >= 0 ? followUpTeal : followUpRed;
    case CellRule::AdherenceRate:
        return value.isNull() ? QColor() : adherenceRateColour(value.toDouble());
    case CellRule::AdherenceStatus:
        return adherenceStatusColour(value.toString());
    case CellRule::None:
    case CellRule::RowNumber:
        break;
    }
    return {};
}

} // namespace ordilux::grid
