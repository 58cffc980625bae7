#pragma once
// What the distribution buttons of the all-funds page ask for: the year's turnover divided by
// quarter, by half-year or by fund.

namespace ordilux {

enum class DistributionKind
{
    Quarter = 0,
    HalfYear = 1,
    Funds = 2
};

} // namespace ordilux
