#pragma once
// The figures of one month's activity report, each from the statement of the page that shows it,
// bound to the month: the month and the year to date against the same days a year before, for
// every fund and each fund (the comparison pages' totals, boxes and average invoice); the days'
// and the last thirteen months' turnover (the monthly charts' rules); the month's best-selling
// products with their ABC classes (the sales statement); the chronic treatments' observance at the
// month's end and the renewals that fall due in the first week of the next month.
#include "analytics/fund_statements.h"
#include "analytics/refresh_figures.h"
#include "patients/adherence_statement.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace ordilux {

class Connection;

// The days a month's report compares: the month, and the year from 1 January to the month's end,
// each with the same days of the year before. A month that has not ended yet ends at `today` (and
// a year before, at the same day and month, 28 February for the 29th); an ended month takes its
// whole month a year before too (with its 29 February).
struct ReportPeriods
{
    DaySpan month;
    DaySpan monthBefore;
    DaySpan yearToDate;
    DaySpan yearToDateBefore;
};
ReportPeriods reportPeriods(const QDate &anyDayOfMonth, const QDate &today);

// One period's figures as the comparison pages count them.
struct PeriodFigures
{
    double turnover = 0;
    qint64 invoices = 0;
    qint64 insured = 0;
    qint64 boxes = 0;
    double surcharges = 0;
    double averageInvoice = 0;
};

// The growth of `now` against `before` in percent; none when `before` is zero.
std::optional<double> growthRate(double now, double before);

struct FundFigures
{
    Fund fund = Fund::All;
    PeriodFigures month;
    PeriodFigures monthBefore;
    PeriodFigures yearToDate;
    PeriodFigures yearToDateBefore;
};

struct DayTurnover
{
    QDate day;
    double turnover = 0;
};

struct MonthTurnover
{
    QDate month; // its first day
    double turnover = 0;
};

struct ProductLine
{
    int rank = 0;
    QString designation;
    QString dci;
    qint64 boxes = 0;
    double amount = 0;
    double share = 0; // % of the month's amount
    QString abcClass;
};

struct SalesFigures
{
    std::vector<ProductLine> best; // at most bestProductCount, by rank
    qint64 products = 0;
    qint64 classA = 0;
    double classAShare = 0; // % of the month's amount that the class A products make
    QString summary;        // the sales page's summary line for the month
};
inline constexpr int bestProductCount = 20;

struct ChronicFigures
{
    int months = 12; // the observance period, ending on the month's last day
    AdherenceSummary adherence;
    QString adherenceText; // the observance page's summary line
    QDate renewalsFirst;   // the first week of the next month
    QDate renewalsLast;
    int renewals = 0;
    qint64 renewalBoxes = 0;
};

struct MonthFigures
{
    QDate month; // its first day
    ReportPeriods periods;
    std::array<FundFigures, 3> funds;  // every fund, CNAS, CASNOS
    std::vector<DayTurnover> days;     // every day of the month up to its period's end
    std::vector<MonthTurnover> months; // the month and the twelve before it, oldest first
    SalesFigures sales;
    ChronicFigures chronic;
};

// The choices the report's figures are taken with, as the pages would be set for them: the sales
// by medicine for every fund, the observance over this many months for every fund and status, the
// renewals of every fund without the overdue ones.
inline constexpr int reportAdherenceMonths = 12;

// Every figure of the month of `anyDayOfMonth`, `today` being the workstation's date. The working
// connection is closed at the end, also when a statement fails (the error then propagates).
// With `run`, the figures of a refresh run, the funds' figures and the thirteen months' turnover
// are read from them (the pages' own figures, without a statement) when the run holds both years
// of the month and began after the month ended; otherwise they come from their statements.
MonthFigures gatherMonthFigures(Connection &connection, const QDate &anyDayOfMonth, const QDate &today,
                                const RefreshFigures *run = nullptr);

// The funds' figures of an ended month and the thirteen months' turnover, read from a refresh
// run's figures; none when the run does not hold them whole (see gatherMonthFigures).
struct RunMonthFigures
{
    std::array<FundFigures, 3> funds;
    std::vector<MonthTurnover> months;
};
std::optional<RunMonthFigures> monthFiguresOfRun(const RefreshFigures &run, const QDate &month,
                                                 const ReportPeriods &periods);

} // namespace ordilux
