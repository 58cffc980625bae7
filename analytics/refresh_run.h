#pragma once
// The refresh run: date captions, current-batch tiles, day tiles, the monthly overview and the
// month comparison on one query of the working connection (hour-glass throughout); then the
// current periods preselected, the six period and the three annual operations of the comparison
// pages; then the duration text of the whole run.
#include <QString>
#include <array>
#include <functional>

namespace ordilux {

class Connection;
class DayAndBatchTiles;
class FundPage;
class MonthlyCharts;

// What the run fills. Without the monthly charts or the comparison pages, their steps are left out.
struct RefreshTargets
{
    DayAndBatchTiles &tiles;
    MonthlyCharts *monthly = nullptr;
    std::array<FundPage *, 3> fundPages{}; // all funds, CNAS, CASNOS
};

// A failing statement ends the run there: its own part closes and discards the query, closes
// the connection and restores the cursor; a page operation does its own clean-up. The error then
// propagates; what was filled keeps the new values, the rest the old ones. `setStatus2` receives
// the duration text only when the whole run completes.
void runRefresh(const RefreshTargets &targets, Connection &connection,
                const std::function<void(const QString &)> &setStatus2);
// The tiles alone.
void runRefresh(DayAndBatchTiles &tiles, Connection &connection,
                const std::function<void(const QString &)> &setStatus2);

// "Temps d'analyse : 2,47 sec." / "Temps d'analyse : 1min, 5sec." with the regional separator.
QString durationText(qint64 elapsedMs);

} // namespace ordilux
