/*
 * Gathers the figures of a month's activity report. Each figure comes from the statement of the
 * page that shows it, all run through one Query, except that the fund figures and the thirteen
 * months' turnover are read from a refresh run's figures when that run covers the month.
 * gatherMonthFigures first fixes the report periods, then fills the funds (from the run, or per
 * fund through spanFigures), the day turnover, the month turnover, the sales and the chronic
 * figures, in that order. Each helper loads its own template or statement into the shared query. A
 * scope guard closes the query and a closer closes the connection, also when a statement throws.
 */
#include "summaries/month_figures.h"

#include "analytics/monthly_statements.h"
#include "analytics/statement_rows.h"
#include "core/wait_cursor.h"
#include "data/connection.h"
#include "data/connection_guard.h"
#include "data/query.h"
#include "pages/speed_settings.h"
#include "patients/renewals_statement.h"
#include "sales/sales_statement.h"

#include <QScopeGuard>

namespace ordilux {

namespace {

// The order here is the order of MonthFigures::funds and RunMonthFigures::funds: all funds first,
// then the two single funds.
constexpr std::array<Fund, 3> reportFunds = {Fund::All, Fund::Cnas, Fund::Casnos};
// The renewals of the first week of the next month, as the renewals page's 7-day window counts a week.
constexpr int renewalWeek = 7;

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate lastOfMonth(const QDate &day)
{
    // daysInMonth handles leap years: any day of February 2024 gives 29/02/2024.
    return QDate(day.year(), day.month(), day.daysInMonth());
}

// The figures of both years out of the three statements of spanStatements().
std::pair<PeriodFigures, PeriodFigures> spanFigures(Query &query, Fund fund, const DaySpan &span,
                                                    const DaySpan &before)
{
    // The three statements are opened together; rowsOf(0), (1) and (2) follow the order in which
    // spanStatements lists them.
    const StatementRowsOf rowsOf = openedOn(query, spanStatements(fund, span, before));
    const std::vector<TotalsRow> totals = readYearTotals(rowsOf(0));
    const std::vector<TotalsRow> boxes = readYearBoxes(rowsOf(1));
    const std::vector<AverageInvoiceRow> averages = readAverageInvoices(rowsOf(2));
    const auto figuresOf = [&](int year) {
        // Rows are matched by the year as text, e.g. "2024". A year with no row keeps zero
        // figures, and if two rows share a label, the last one read wins.
        const QString label = QString::number(year);
        PeriodFigures figures;
        for (const TotalsRow &row : totals)
            if (row.label == label) {
                figures.turnover = row.turnover;
                figures.invoices = row.invoices;
                figures.insured = row.insured;
                figures.surcharges = row.surcharges;
            }
        for (const TotalsRow &row : boxes)
            if (row.label == label)
                figures.boxes = row.boxes;
        for (const AverageInvoiceRow &row : averages)
            if (row.year == label)
                figures.averageInvoice = row.average;
        return figures;
    };
    // Each period is picked by the year of its first day, so `span` and `before` are expected to
    // start in different years.
    return {figuresOf(span.first.year()), figuresOf(before.first.year())};
}

std::vector<MonthTurnover> monthsTurnover(Query &query, const QDate &month)
{
    std::vector<MonthTurnover> months;
    // back = 12 … 0 gives thirteen months, oldest first: for March 2024, March 2023 through March
    // 2024.
    for (int back = 12; back >= 0; --back)
        months.push_back(MonthTurnover{month.addMonths(-back), 0});
    // The statement built for the first and last month is applied to the query before the query is
    // opened.
    monthSpanTotalsStatement(months.front().month, month)(query);
    query.open();
    const StatementRows rows = rowsOf(query);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const QDate first(int(rows.whole(r, QStringLiteral("ANNEE"))),
                          int(rows.whole(r, QStringLiteral("MOIS"))), 1);
        for (MonthTurnover &one : months)
            if (one.month == first)
                one.turnover = rows.number(r, QStringLiteral("MT_GLOBAL"));
    }
    return months;
}

std::vector<DayTurnover> daysTurnover(Query &query, const DaySpan &span)
{
    std::vector<DayTurnover> days;
    // One entry for each day from first to last, both included, so days without sales still show
    // as 0.
    for (QDate day = span.first; day <= span.last; day = day.addDays(1))
        days.push_back(DayTurnover{day, 0});
    dayTurnoverStatement(span.first, span.last)(query);
    query.open();
    const StatementRows rows = rowsOf(query);
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        // A row's slot is its day's Julian-day distance from the span's first day, e.g. JOUR
        // 2024-03-05 in a span starting 2024-03-01 → index 4.
        const qint64 index =
            QDate::fromString(rows.text(r, QStringLiteral("JOUR")), Qt::ISODate).toJulianDay() -
            span.first.toJulianDay();
        // Rows falling outside the span are dropped rather than written past the vector.
        if (index >= 0 && index < qint64(days.size()))
            days[std::size_t(index)].turnover = rows.number(r, QStringLiteral("MT_GLOBAL"));
    }
    return days;
}

// As the sales page shows a month reached from the monthly charts: the whole calendar month.
SalesFigures salesOf(Query &query, const QDate &month)
{
    query.loadTemplate(QStringLiteral("sales"));
    // The whole calendar month is used even when the report period ends today, as the sales page
    // does for a month reached from the charts.
    setSalesChoices(query, SalesRange{firstOfMonth(month), lastOfMonth(month)}, QString(),
                    SalesGrouping::Medicine, QString());
    openSalesQuery(query);
    SalesFigures sales;
    const SalesTotals totals = salesTotals(query);
    sales.products = totals.products;
    sales.classA = totals.classA;
    sales.summary = salesSummaryText(totals);
    const auto column = [&query](const char *name) { return query.columnIndex(QLatin1String(name)); };
    const int rank = column("rang");
    const int cumulative = column("cumul");
    for (int row = 0; row < query.rowCount(); ++row) {
        const QVariant rankValue = query.value(row, rank);
        // A null rank marks a month without any sale; the row carries only the period's figures.
        if (rankValue.isNull())
            continue; // a month without sale: the period's figures alone
        // The cumulative share of the last class A product is the class's share of the amount.
        if (rankValue.toLongLong() == totals.classA)
            sales.classAShare = query.value(row, cumulative).toDouble();
        // Only ranks 1 to bestProductCount (20) become product lines; later rows served only the
        // class A share above.
        if (rankValue.toLongLong() > bestProductCount)
            continue;
        sales.best.push_back(
            ProductLine{int(rankValue.toLongLong()), query.rawText(row, column("designation")),
                        query.rawText(row, column("dci")), query.value(row, column("boites")).toLongLong(),
                        query.value(row, column("montant")).toDouble(),
                        query.value(row, column("part")).toDouble(), query.rawText(row, column("classe"))});
    }
    return sales;
}

ChronicFigures chronicOf(Query &query, const QDate &month, const QDate &end)
{
    ChronicFigures chronic;
    chronic.months = reportAdherenceMonths;
    query.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(query, end, AdherenceChoices{reportAdherenceMonths, QString(), QString(), QString()});
    // The summary counts treatments, statuses and rates: the boxes, the only figure the shorter
    // lines change (openAdherenceRows), are not read, so their statement is not sent.
    openWithSpeedSettings(query, dispensingSpeedSettings);
    chronic.adherence = AdherenceRows(query).summary();
    chronic.adherenceText = summaryText(chronic.adherence);

    // The renewals page's statement as it stood on the period's last day, its window reaching the
    // end of the next month's first week, of which only that week is kept.
    chronic.renewalsFirst = lastOfMonth(month).addDays(1);
    chronic.renewalsLast = chronic.renewalsFirst.addDays(renewalWeek - 1);
    query.loadTemplate(QStringLiteral("renewals"));
    // The page's window is counted in days from `end`: with end 31/03 it is 7; with a month still
    // running and end 15/03, it is 23.
    setRenewalsChoices(query, int(end.daysTo(chronic.renewalsLast)), false, QString(), end);
    openWithSpeedSettings(query, dispensingSpeedSettings);
    // The filter drops renewals due before the next month's first day, keeping only the first
    // week's from the wider window.
    query.setFilter(QStringLiteral("ECHEANCE >= '%1'").arg(chronic.renewalsFirst.toString(Qt::ISODate)));
    query.setFiltered(true);
    // Counted while the filter is on, so only the kept week is counted; medicineNeeds is read
    // under the same filter.
    chronic.renewals = query.rowCount();
    for (const MedicineNeed &need : medicineNeeds(query))
        chronic.renewalBoxes += need.boxes;
    // The filter is lifted and cleared, so later users of this query see every row again.
    query.setFiltered(false);
    query.setFilter(QString());
    return chronic;
}

double numberOf(const std::optional<QString> &value)
{
    return value ? value->toDouble() : 0.0;
}

// A month's figures of a fund in a run's figures, or with `toMonth` its year to date; zero
// without invoices. The year to date of a month without invoices is that of the last month before
// it with some.
PeriodFigures runPeriod(const RefreshFigures &run, int year, int month, const QString &fund, bool toMonth)
{
    const QString kind = toMonth ? QStringLiteral("to_month") : QStringLiteral("month");
    const int firstMonth = toMonth ? 1 : month;
    PeriodFigures figures;
    // For a single month, the loop runs once. For the year to date, it walks back to the latest
    // month with a row, e.g. May without invoices but March with some → March's year-to-date
    // figures.
    for (int m = month; m >= firstMonth; --m)
        if (const StatementRows::Row *row = run.invoices.row(kind, year, m, fund)) {
            const auto value = [&](const char *column) {
                return run.invoices.value(*row, QLatin1String(column));
            };
            figures.turnover = numberOf(value("turnover"));
            figures.invoices = qint64(numberOf(value("invoices")));
            figures.surcharges = numberOf(value("maj"));
            figures.averageInvoice = numberOf(value("average"));
            break;
        }
    for (int m = month; m >= firstMonth; --m)
        if (const std::optional<QString> *boxes = run.boxes.boxes(kind, year, m, fund)) {
            figures.boxes = qint64(numberOf(*boxes));
            break;
        }
    // Months are bits, month m being bit m − 1. The year to date up to March is (1 << 3) − 1 = 7
    // (months 1–3); March alone is 1 << 2 = 4.
    figures.insured = run.invoices.beneficiaries(year, fund, toMonth ? (1 << month) - 1 : 1 << (month - 1));
    return figures;
}

} // namespace

std::optional<RunMonthFigures> monthFiguresOfRun(const RefreshFigures &run, const QDate &anyDayOfMonth,
                                                 const ReportPeriods &periods)
{
    const QDate month = firstOfMonth(anyDayOfMonth);
    const QDate monthEnd = lastOfMonth(month);
    const int thisYear = run.invoices.thisYear();
    // The run holds the years from three before its own to its own, each whole up to its day: the
    // month must have ended before the run began, and the year before must be one of them.
    const bool held = periods.month == DaySpan{month, monthEnd} && run.day.isValid() && run.day > monthEnd &&
                      run.boxes.thisYear() == thisYear && month.year() <= thisYear &&
                      month.year() - 1 >= thisYear - 3;
    if (!held)
        return std::nullopt;
    RunMonthFigures figures;
    for (std::size_t i = 0; i < reportFunds.size(); ++i) {
        FundFigures &fund = figures.funds[i];
        fund.fund = reportFunds[i];
        // The fund's code is the key the run's rows are stored under.
        const QString code = fundCode(fund.fund);
        fund.month = runPeriod(run, month.year(), month.month(), code, false);
        fund.monthBefore = runPeriod(run, month.year() - 1, month.month(), code, false);
        fund.yearToDate = runPeriod(run, month.year(), month.month(), code, true);
        fund.yearToDateBefore = runPeriod(run, month.year() - 1, month.month(), code, true);
    }
    for (int back = 12; back >= 0; --back) {
        const QDate first = month.addMonths(-back);
        figures.months.push_back(
            MonthTurnover{first, runPeriod(run, first.year(), first.month(), QString(), false).turnover});
    }
    return figures;
}

ReportPeriods reportPeriods(const QDate &anyDayOfMonth, const QDate &today)
{
    const QDate first = firstOfMonth(anyDayOfMonth);
    const QDate monthEnd = lastOfMonth(anyDayOfMonth);
    // A month lying wholly in the future also counts as ended and takes its full calendar month.
    const bool ended = today > monthEnd || today < first;
    const QDate end = ended ? monthEnd : today;
    // Examples: March 2024 on 15/03/2024 → 15/03/2024 against 15/03/2023. Ended February 2024 →
    // 29/02/2024 against 28/02/2023. February 2024 still running on 29/02/2024 → addYears gives
    // 28/02/2023.
    const QDate endBefore = ended ? lastOfMonth(first.addYears(-1)) : end.addYears(-1);
    ReportPeriods periods;
    periods.month = DaySpan{first, end};
    periods.monthBefore = DaySpan{first.addYears(-1), endBefore};
    periods.yearToDate = DaySpan{QDate(first.year(), 1, 1), end};
    periods.yearToDateBefore = DaySpan{QDate(first.year() - 1, 1, 1), endBefore};
    return periods;
}

std::optional<double> growthRate(double now, double before)
{
    // With a zero base there is no growth rate; otherwise, for example, now 110 against before 100
    // → 10.
    if (before == 0)
        return std::nullopt;
    return (now - before) / before * 100;
}

MonthFigures gatherMonthFigures(Connection &connection, const QDate &anyDayOfMonth, const QDate &today,
                                const RefreshFigures *run)
{
    MonthFigures figures;
    figures.month = firstOfMonth(anyDayOfMonth);
    figures.periods = reportPeriods(anyDayOfMonth, today);
    const ReportPeriods &periods = figures.periods;

    const WaitCursor wait;
    // Declared before the query and its guard, so destruction runs in reverse: the guard closes
    // the query first, then the connection is closed.
    const ConnectionCloser closer(connection);
    Query query(connection);
    const auto closeQuery = qScopeGuard([&query] { query.close(); });
    std::optional<RunMonthFigures> ofRun;
    // Without a run, or when the run does not cover the month, every fund's figures come from the
    // statements.
    if (run)
        ofRun = monthFiguresOfRun(*run, figures.month, periods);
    if (ofRun) {
        figures.funds = ofRun->funds;
    } else {
        for (std::size_t i = 0; i < reportFunds.size(); ++i) {
            FundFigures &fund = figures.funds[i];
            fund.fund = reportFunds[i];
            std::tie(fund.month, fund.monthBefore) =
                spanFigures(query, fund.fund, periods.month, periods.monthBefore);
            std::tie(fund.yearToDate, fund.yearToDateBefore) =
                spanFigures(query, fund.fund, periods.yearToDate, periods.yearToDateBefore);
        }
    }
    figures.days = daysTurnover(query, periods.month);
    // Moved out of the run's figures, which are not used again.
    figures.months = ofRun ? std::move(ofRun->months) : monthsTurnover(query, figures.month);
    figures.sales = salesOf(query, figures.month);
    // The observance ends on the period's last day: today for a running month, the month's end
    // otherwise.
    figures.chronic = chronicOf(query, figures.month, periods.month.last);
    return figures;
}

} // namespace ordilux
