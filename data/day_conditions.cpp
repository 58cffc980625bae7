/*
 * Holds a fixed table of eight SQL conditions, one per day counted back from today. One row is
 * handed out by index, and the index is clamped into the table's range first.
 */
#include "data/day_conditions.h"

#include <algorithm>

namespace ordilux {

const std::array<DayCondition, dayConditionCount> &dayConditions()
{
    // clang-format off
    static constexpr std::array<DayCondition, dayConditionCount> conditions{{
        {0, "DATE_FACT::date = CURRENT_DATE",    "DATE_FACT::date  = CURRENT_DATE"},
        {1, "DATE_FACT::date  = CURRENT_DATE-1", "DATE_FACT::date  = CURRENT_DATE-1"},
        {2, "DATE_FACT::date  = CURRENT_DATE-2", "DATE_FACT::date  = CURRENT_DATE-2"},
        {3, "DATE_FACT::date  = CURRENT_DATE-3", "DATE_FACT::date  = CURRENT_DATE-3"},
        {4, "DATE_FACT::date  = CURRENT_DATE-4", "DATE_FACT::date  = CURRENT_DATE-4"},
        {5, "DATE_FACT::date  = CURRENT_DATE-5", "DATE_FACT::date  = CURRENT_DATE-5"},
        {6, "DATE_FACT::date  = CURRENT_DATE-6", "DATE_FACT::date  = CURRENT_DATE-6"},
        {7, "DATE_FACT::date  = CURRENT_DATE-7", "DATE_FACT::date  = CURRENT_DATE-7"},
    }};
    // clang-format on
    return conditions;
}

const DayCondition &dayCondition(int daysBack)
{
    // Out-of-range days are clamped rather than refused: -3 gives row 0 (today) and 12 gives row
    // 7. The reference points into the static table, so it stays valid for the whole run.
    return dayConditions()[std::size_t(std::clamp(daysBack, 0, dayConditionCount - 1))];
}

} // namespace ordilux
