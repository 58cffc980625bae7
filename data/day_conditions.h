#pragma once
// The conditions that pick the invoices of one of the last eight days, today first. A day tile
// counts with its row and the recap behind that tile lists with the same row, so that the two
// always speak of the same invoices.
#include <QString>
#include <array>

namespace ordilux {

struct DayCondition
{
    int daysBack; // 0: today
    // The same condition as each statement has always been written: the tile's text of today has
    // one blank before "=" where the recap's has two; the other days read alike.
    const char *tileWhere;  // Where of the day tile's totals (req120_1)
    const char *recapWhere; // Where of the day's recap
};

constexpr int dayConditionCount = 8;

const std::array<DayCondition, dayConditionCount> &dayConditions();
// The row of `daysBack` (0 to 7; outside that range, the nearest day of the table).
const DayCondition &dayCondition(int daysBack);

} // namespace ordilux
