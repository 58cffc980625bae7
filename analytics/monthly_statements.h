#pragma once
// What the monthly charts send, apart from the widgets that draw it: the two halves of the
// overview, which the refresh run opens on its own query, and the two statements of the month
// comparison. The refresh run plans its sessions from the same steps the charts then open.
#include "data/query.h"
#include <vector>

namespace ordilux {

// The monthly turnover, insured and invoices of the last three years.
void overviewFirstHalfStatement(Query &query);
// The monthly boxes of the last two years.
void overviewSecondHalfStatement(Query &query);
// One month (1 to 12) of this year and the three before it: the totals, then the boxes.
std::vector<QueryStep> monthComparisonStatements(int month);

} // namespace ordilux
