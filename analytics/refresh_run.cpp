#include "analytics/refresh_run.h"

#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/fund_statements.h"
#include "analytics/monthly_charts.h"
#include "analytics/monthly_statements.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/settings.h"
#include "core/wait_cursor.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/day_conditions.h"
#include "data/query.h"
#include "data/statement_pool.h"

#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ordilux {

namespace {


static_assert(DayAndBatchTiles::dayCount == dayConditionCount, "one day condition per day tile");

void fillDateCaptions(DayAndBatchTiles &tiles)
{
    const QDate today = clock::today();
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack)
        tiles.dayCaptionLabel(daysBack)->setText(formats::dayCaption(today.addDays(-daysBack)));
}

void batchStatement(Query &query)
{
    query.loadTemplate(QStringLiteral("req120"));
}

void dayStatement(Query &query, int daysBack)
{
    query.loadTemplate(QStringLiteral("req120_1"));
    query.setMacro(QStringLiteral("Where"), QLatin1String(dayCondition(daysBack).tileWhere));
}

void fillBatchTiles(DayAndBatchTiles &tiles, Query &query)
{
    batchStatement(query);
    query.open();
    for (int i = 0; i < DayAndBatchTiles::batchCount; ++i) {
        query.setFiltered(false);
        query.setFilter(QStringLiteral("CAISSE='%1'").arg(DayAndBatchTiles::batchFundDigit(i)));
        query.setFiltered(true);
        BatchTile *tile = tiles.batchTile(i);
        tile->setCaption(formats::countText(query.fieldFloat(QStringLiteral("NB_FACT"))));
        tile->totalLabel()->setText(formats::amountText(query.fieldFloat(QStringLiteral("MT_GLOBAL"))));
    }
    query.setFiltered(false);
}

void fillDayTiles(DayAndBatchTiles &tiles, Query &query)
{
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack) {
        dayStatement(query, daysBack);
        query.open();
        tiles.dayCountLabel(daysBack)->setText(
            formats::countText(query.fieldFloat(QStringLiteral("NB_FACT"))));
        tiles.dayTotalLabel(daysBack)->setText(
            formats::amountText(query.fieldFloat(QStringLiteral("MT_GLOBAL"))));
        tiles.dayInsuredAmountLabel(daysBack)->setText(
            QStringLiteral("MT ASS : ") + formats::amountText(query.fieldFloat(QStringLiteral("MT_ASS"))));
    }
}

// The statements the run sends, in its order, each built on a query of its own the way the
// fills build them on theirs (one query for the run itself, one per page operation).
std::vector<SentStatement> plannedStatements(const RefreshTargets &targets, Connection &connection, int month)
{
    std::vector<SentStatement> plan;
    const auto record = [&plan](Query &query, const QueryStep &step) {
        step(query);
        plan.push_back(query.statementToSend());
    };
    Query run(connection);
    record(run, batchStatement);
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack)
        record(run, [daysBack](Query &query) { dayStatement(query, daysBack); });
    if (targets.monthly) {
        record(run, overviewFirstHalfStatement);
        Query comparison(connection);
        for (const QueryStep &step : monthComparisonStatements(month))
            record(comparison, step);
        record(run, overviewSecondHalfStatement);
    }
    const auto recordOperation = [&](const std::vector<FundStatement> &statements) {
        Query operation(connection);
        for (const FundStatement &statement : statements)
            record(operation, [&statement](Query &query) { statement.applyTo(query); });
    };
    for (Period period : {Period::Quarter, Period::HalfYear})
        for (FundPage *page : targets.fundPages)
            if (page)
                recordOperation(periodStatements(page->fund(), period));
    for (FundPage *page : targets.fundPages)
        if (page)
            recordOperation(annualStatements(page->fund(), page->wholeYearChosen()));
    return plan;
}

} // namespace

void runRefresh(const RefreshTargets &targets, Connection &connection,
                const std::function<void(const QString &)> &setStatus2, const RefreshOptions &options)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const int month = clock::today().month();
    // A statement that cannot even be built fails the run where the fills reach it, as without
    // the plan: the run then simply goes without one.
    std::vector<SentStatement> plan;
    try {
        plan = plannedStatements(targets, connection, month);
    } catch (const std::exception &) {
        plan.clear();
    }
    std::optional<StatementPool> pool;
    {
        // The hour-glass for the whole run, and on the way out, whatever happened, the working
        // connection closed, then the normal cursor back. The run's query is declared after
        // them, so it is discarded first.
        const WaitCursor wait;
        const ConnectionCloser closer(connection);
        fillDateCaptions(targets.tiles);
        // The working connection first, then the extra sessions: where the server has few slots
        // left, the sessions take the spare ones, never the one the run cannot do without. A
        // connection that cannot open fails the run here with the error its first statement gives.
        connection.handle();
        pool.emplace(connection, std::move(plan), options.sessions, options.progress);
        Query query(connection);
        fillBatchTiles(targets.tiles, query);
        fillDayTiles(targets.tiles, query);
        if (MonthlyCharts *monthly = targets.monthly) {
            monthly->fillOverviewFirstHalf(query);
            // The comparison closes the connection at its end; the run's query opens it again.
            monthly->selectMonth(month);
            monthly->compareMonth();
            monthly->fillOverviewSecondHalf(query);
        }
    }

    for (FundPage *page : targets.fundPages)
        if (page)
            page->preselectPeriods(month);
    for (Period period : {Period::Quarter, Period::HalfYear})
        for (FundPage *page : targets.fundPages)
            if (page)
                page->refreshPeriod(period);
    for (FundPage *page : targets.fundPages)
        if (page)
            page->refreshAnnual();

    // Reached only when every statement succeeded: a failed run leaves the previous duration.
    setStatus2(durationText(elapsed.elapsed()));
}

void runRefresh(DayAndBatchTiles &tiles, Connection &connection,
                const std::function<void(const QString &)> &setStatus2, const RefreshOptions &options)
{
    runRefresh(RefreshTargets{tiles}, connection, setStatus2, options);
}

int refreshSessionCount()
{
    const int sessions = settings::readInt(QStringLiteral("DASHBOARD"), QStringLiteral("SESSIONS_ANALYSE"),
                                           defaultRefreshSessions);
    return std::clamp(sessions, 1, StatementPool::maximumSessions);
}

QString durationText(qint64 elapsedMs)
{
    // Hundredths of a second, an exact tie going to the even neighbour (59 995 ms gives 60.00);
    // nearbyint rounds that way in the default rounding mode.
    const double seconds = std::nearbyint(double(elapsedMs) / 1000.0 * 100.0) / 100.0;
    const QString prefix = QStringLiteral("Temps d'analyse : ");
    if (seconds < 60.0)
        return prefix + formats::shortestDecimal(seconds) + QStringLiteral(" sec.");
    const qint64 whole = qint64(std::trunc(seconds));
    return prefix + QString::number(whole / 60) + QStringLiteral("min, ") + QString::number(whole % 60) +
           QStringLiteral("sec.");
}

} // namespace ordilux
