#pragma once
// Every page a whole refresh run fills, on one working connection: what the benches run to
// measure a refresh, or to leave the server as a refresh leaves it.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/refresh_run.h"

#include <functional>

namespace ordilux::bench {

struct RefreshPages
{
    explicit RefreshPages(Connection &connection)
        : monthly(&connection), allFunds(Fund::All, &connection), cnas(Fund::Cnas, &connection),
          casnos(Fund::Casnos, &connection)
    {
    }
    RefreshTargets targets() { return RefreshTargets{tiles, &monthly, {&allFunds, &cnas, &casnos}}; }

    DayAndBatchTiles tiles;
    MonthlyCharts monthly;
    FundPage allFunds;
    FundPage cnas;
    FundPage casnos;
};

// What a bench runs before each side as the pharmacist meets a page: a whole refresh run on the
// page's connection, as after the login; nothing without pages to fill (the warm moment).
inline std::function<void()> refreshRunBefore(RefreshPages *refreshed, Connection &connection)
{
    if (!refreshed)
        return {};
    return [refreshed, &connection] {
        runRefresh(refreshed->targets(), connection, [](const QString &) {},
                   RefreshOptions{refreshSessionCount(), {}});
    };
}

} // namespace ordilux::bench
