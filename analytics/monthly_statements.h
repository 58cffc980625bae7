#pragma once
// What the monthly charts send, apart from the widgets that draw it: the two halves of the
// overview, which the refresh run opens on its own query, and the two statements of the month
// comparison. The refresh run plans its sessions from the same steps the charts then open.
#include "data/query.h"

#include <QDate>
#include <vector>

namespace ordilux {

// The monthly turnover, insured and invoices of the last three years.
void overviewFirstHalfStatement(Query &query);
// The monthly boxes of the last two years.
void overviewSecondHalfStatement(Query &query);
// One month (1 to 12) of this year and the three before it: the totals, then the boxes.
std::vector<QueryStep> monthComparisonStatements(int month);
// The overview's monthly totals (req120_3) over the months from the one of `firstDay` to the one
// of `lastDay`, whole, the days bound as values.
QueryStep monthSpanTotalsStatement(const QDate &firstDay, const QDate &lastDay);
// The turnover of each day from `firstDay` to `lastDay` that has invoices (month_days).
QueryStep dayTurnoverStatement(const QDate &firstDay, const QDate &lastDay);

} // namespace ordilux
