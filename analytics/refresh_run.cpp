#include "analytics/refresh_run.h"

#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/fund_statements.h"
#include "analytics/monthly_charts.h"
#include "analytics/monthly_statements.h"
#include "analytics/refresh_figures.h"
#include "analytics/statement_rows.h"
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

void fillBatchTiles(DayAndBatchTiles &tiles, const StatementRows &rows)
{
    const QString fundColumn = QStringLiteral("CAISSE");
    for (int i = 0; i < DayAndBatchTiles::batchCount; ++i) {
        // The fund's row; a fund without one reads 0, as a filter that leaves no row does.
        std::optional<std::size_t> found;
        for (std::size_t r = 0; r < rows.rows.size() && !found; ++r)
            if (!rows.isNull(r, fundColumn) &&
                rows.text(r, fundColumn) == QString(DayAndBatchTiles::batchFundDigit(i)))
                found = r;
        BatchTile *tile = tiles.batchTile(i);
        tile->setCaption(formats::countText(found ? rows.number(*found, QStringLiteral("NB_FACT")) : 0.0));
        tile->totalLabel()->setText(
            formats::amountText(found ? rows.number(*found, QStringLiteral("MT_GLOBAL")) : 0.0));
    }
}

void fillDayTile(DayAndBatchTiles &tiles, int daysBack, const StatementRows &rows)
{
    const auto read = [&rows](const char *column) {
        return rows.rows.empty() ? 0.0 : rows.number(0, QLatin1String(column));
    };
    tiles.dayCountLabel(daysBack)->setText(formats::countText(read("NB_FACT")));
    tiles.dayTotalLabel(daysBack)->setText(formats::amountText(read("MT_GLOBAL")));
    tiles.dayInsuredAmountLabel(daysBack)->setText(QStringLiteral("MT ASS : ") +
                                                   formats::amountText(read("MT_ASS")));
}

// A whole run's two statements: every figure of the tiles and pages from one read of the
// invoices and one of the invoice lines with their invoices. Each is opened where the run first
// needs it, so that a failure shows where the statements the pages give would have failed: the
// invoices' at the batch tiles, the boxes' at the month comparison's boxes.
class RunStatements
{
public:
    explicit RunStatements(Connection &connection) : m_invoiceQuery(connection), m_boxQuery(connection)
    {
        m_invoiceQuery.loadTemplate(QStringLiteral("refresh_invoices"));
        m_invoiceQuery.setParam(QStringLiteral("D"), QString::number(clock::today().dayOfYear()));
        m_boxQuery.loadTemplate(QStringLiteral("refresh_boxes"));
    }
    std::vector<SentStatement> plan() const
    {
        return {m_invoiceQuery.statementToSend(), m_boxQuery.statementToSend()};
    }
    const InvoiceFigures &invoices()
    {
        if (!m_invoices) {
            m_invoiceQuery.open();
            m_invoices.emplace(rowsOf(m_invoiceQuery));
            m_invoiceQuery.close();
        }
        return *m_invoices;
    }
    const BoxFigures &boxes()
    {
        if (!m_boxes) {
            m_boxQuery.open();
            m_boxes.emplace(rowsOf(m_boxQuery));
            m_boxQuery.close();
        }
        return *m_boxes;
    }

    // The rows of a page operation's statements, by their place in the operation.
    StatementRowsOf periodRows(Fund fund, Period period)
    {
        return [this, fund, period](std::size_t index) {
            const int yearsBack = 2 - int(index % 3);
            return index < 3 ? periodTotalsRows(invoices(), fund, period, yearsBack)
                             : periodBoxRows(boxes(), fund, period, yearsBack);
        };
    }
    StatementRowsOf annualRows(const FundPage &page)
    {
        return [this, &page](std::size_t index) {
            const bool wholeYear = page.wholeYearChosen();
            switch (index) {
            case 0:
                return annualTotalsRows(invoices(), page.fund(), wholeYear);
            case 1:
                return annualBoxRows(boxes(), page.fund(), wholeYear);
            case 2:
                return annualComparisonRows(invoices(), page.fund(), wholeYear);
            default:
                return averageInvoiceRows(invoices(), page.fund(), wholeYear);
            }
        };
    }
    StatementRowsOf monthComparisonRows(int month)
    {
        return [this, month](std::size_t index) {
            return index == 0 ? ordilux::monthComparisonRows(invoices(), month)
                              : monthComparisonBoxRows(boxes(), month);
        };
    }

    // Both statements' figures, handed over once every fill is done (a run without the pages
    // that need the boxes reads them here).
    std::shared_ptr<const RefreshFigures> release(const QDate &day)
    {
        invoices();
        boxes();
        auto figures = std::make_shared<const RefreshFigures>(
            RefreshFigures{std::move(*m_invoices), std::move(*m_boxes), day});
        m_invoices.reset();
        m_boxes.reset();
        return figures;
    }

private:
    Query m_invoiceQuery;
    Query m_boxQuery;
    std::optional<InvoiceFigures> m_invoices;
    std::optional<BoxFigures> m_boxes;
};

bool fillsPages(const RefreshTargets &targets)
{
    return targets.monthly || std::any_of(targets.fundPages.begin(), targets.fundPages.end(),
                                          [](FundPage *page) { return page; });
}

// The tiles alone: their own statements, one after the other on one query.
std::vector<SentStatement> tileStatements(Connection &connection)
{
    std::vector<SentStatement> plan;
    Query query(connection);
    batchStatement(query);
    plan.push_back(query.statementToSend());
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack) {
        dayStatement(query, daysBack);
        plan.push_back(query.statementToSend());
    }
    return plan;
}

void fillTilesAlone(DayAndBatchTiles &tiles, Connection &connection)
{
    Query query(connection);
    batchStatement(query);
    query.open();
    fillBatchTiles(tiles, rowsOf(query));
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack) {
        dayStatement(query, daysBack);
        query.open();
        fillDayTile(tiles, daysBack, rowsOf(query));
    }
}

} // namespace

void runRefresh(const RefreshTargets &targets, Connection &connection,
                const std::function<void(const QString &)> &setStatus2, const RefreshOptions &options)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QDate runDay = clock::today();
    const int month = runDay.month();
    // Whatever the run sends, the working connection is closed at its end.
    const ConnectionCloser closedAtTheEnd(connection);
    std::optional<RunStatements> statements;
    if (fillsPages(targets))
        statements.emplace(connection);
    // A statement that cannot even be built fails the run where the fills reach it: the run then
    // simply goes without a plan.
    std::vector<SentStatement> plan;
    try {
        plan = statements ? statements->plan() : tileStatements(connection);
    } catch (const std::exception &) {
        plan.clear();
    }
    std::optional<StatementPool> pool;
    {
        // The hour-glass for the run's own part, and on the way out, whatever happened, the
        // working connection closed, then the normal cursor back.
        const WaitCursor wait;
        const ConnectionCloser closer(connection);
        fillDateCaptions(targets.tiles);
        // The working connection first, then the extra sessions: where the server has few slots
        // left, the sessions take the spare ones, never the one the run cannot do without. A
        // connection that cannot open fails the run here with the error its first statement gives.
        pg_conn *working = connection.handle();
        if (statements)
            for (const SettingValue &setting : refreshSpeedSettings)
                sendSessionSetting(working, setting);
        pool.emplace(connection, std::move(plan), options.sessions, options.progress);
        if (!statements) {
            fillTilesAlone(targets.tiles, connection);
        } else {
            fillBatchTiles(targets.tiles, batchRows(statements->invoices()));
            for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack)
                fillDayTile(targets.tiles, daysBack, dayRows(statements->invoices(), daysBack));
            if (MonthlyCharts *monthly = targets.monthly) {
                monthly->fillOverviewFirstHalf(overviewRows(statements->invoices()));
                monthly->selectMonth(month);
                monthly->compareMonth(statements->monthComparisonRows(month));
                monthly->fillOverviewSecondHalf(overviewBoxRows(statements->boxes()));
            }
        }
    }

    for (FundPage *page : targets.fundPages)
        if (page)
            page->preselectPeriods(month);
    if (statements) {
        for (Period period : {Period::Quarter, Period::HalfYear})
            for (FundPage *page : targets.fundPages)
                if (page)
                    page->fillPeriod(period, statements->periodRows(page->fund(), period));
        for (FundPage *page : targets.fundPages)
            if (page)
                page->fillAnnual(statements->annualRows(*page));
    }

    // Reached only when every statement succeeded: a failed run leaves the previous duration.
    if (statements && options.figuresKept)
        options.figuresKept(statements->release(runDay));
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
