#pragma once
// The refresh run: date captions, current-batch tiles, day tiles, the monthly overview and the
// month comparison (hour-glass throughout); then the current periods preselected, the six period
// and the three annual operations of the comparison pages filled; then the duration text of the
// whole run. With pages to fill, the run reads each table once (refresh_invoices, refresh_boxes)
// and fills every page from the rows the pages' own statements would return, put together from
// those figures (analytics/refresh_figures.h); the tiles alone send their own statements.
#include "data/session_setting.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace ordilux {

class Connection;
class DayAndBatchTiles;
class FundPage;
struct RefreshFigures;
class MonthlyCharts;

// What the run fills. Without the monthly charts or the comparison pages, their steps are left out.
struct RefreshTargets
{
    DayAndBatchTiles &tiles;
    MonthlyCharts *monthly = nullptr;
    std::array<FundPage *, 3> fundPages{}; // all funds, CNAS, CASNOS
};

// How the run sends its statements.
struct RefreshOptions
{
    // 1: the working connection sends the run's statements one after the other; 2 or more: that
    // many extra read-only sessions send them side by side (at most 8; a whole run sends two).
    // Whatever the number, the fills read the results in the run's order and fill exactly what
    // they fill alone.
    int sessions = 1;
    // Told of the statements done out of the planned ones, after each and about every 40 ms
    // while the run waits for the server (a window can paint meanwhile).
    std::function<void(int done, int planned)> progress;
    // Given the run's figures when a whole run (one that fills pages) succeeded.
    std::function<void(std::shared_ptr<const RefreshFigures>)> figuresKept = {};
};

// A failing statement ends the run where its figures are first needed: the invoices' at the
// batch tiles, the boxes' at the month comparison's boxes (or the first period's boxes without
// the monthly charts). The run closes and discards its queries, closes the connection and
// restores the cursor; the error then propagates; what was filled keeps the new values, the rest
// the old ones. `setStatus2` receives the duration text only when the whole run completes.
// The extra sessions of the run open at its start, once the working connection is open, and are
// closed, their work cancelled, before it returns or throws.
void runRefresh(const RefreshTargets &targets, Connection &connection,
                const std::function<void(const QString &)> &setStatus2, const RefreshOptions &options = {});
// The tiles alone.
void runRefresh(DayAndBatchTiles &tiles, Connection &connection,
                const std::function<void(const QString &)> &setStatus2, const RefreshOptions &options = {});

// What a whole run sets on the working connection before it sends its two statements, all of it
// about speed: no just-in-time compilation (compiling these statements costs more than running
// them), and the invoices grouped per day and per beneficiary in memory by hashing. A setting the
// server refuses is left out; the run closes the connection at its end, and the settings go with
// the session.
inline constexpr SettingValue refreshSpeedSettings[] = {
    {"jit", "off"}, {"work_mem", "64MB"}, {"enable_sort", "off"}};

// [DASHBOARD] SESSIONS_ANALYSE of the settings file: the sessions of the program's refresh runs,
// 1 when the key is missing or not a whole number, kept between 1 and 8. A whole run sends two
// statements: over the working connection, with its speed settings, they end sooner one after
// the other than side by side over extra sessions (bench/README.md).
constexpr int defaultRefreshSessions = 1;
int refreshSessionCount();

// "Temps d'analyse : 2,47 sec." / "Temps d'analyse : 1min, 5sec." with the regional separator.
QString durationText(qint64 elapsedMs);

} // namespace ordilux
