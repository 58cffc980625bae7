#pragma once
// What the comparison pages send to the server and read back, apart from the widgets that draw
// it: the statements of the period and annual operations of each fund, and the rows of their
// results in the order the charts show them. The refresh run plans its sessions from the same
// statements the pages then open.
#include "analytics/statement_rows.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ordilux {

class Query;

enum class Fund
{
    All,
    Cnas,
    Casnos
};

enum class Period
{
    Quarter,
    HalfYear
};

// One statement of an operation: the stored template and the macros set on it, in that order.
// An operation applies its statements one after the other to one query, whose macros stay set
// from one statement to the next.
struct FundStatement
{
    QString templateName;
    std::vector<std::pair<QString, QString>> macros;      // name, raw value
    std::vector<std::pair<QString, QString>> params = {}; // name, bound value

    void applyTo(Query &query) const;
    bool operator==(const FundStatement &) const = default;
};

// The period operation's six: the totals of the year before last, last year and this year, then
// the boxes in the same order.
std::vector<FundStatement> periodStatements(Fund fund, Period period);
// The annual operation's four: totals, boxes, the comparison with the year before and the
// average invoice, for the three years whole or each cut at today's day and month (the day of
// the year is read when the statements are made).
std::vector<FundStatement> annualStatements(Fund fund, bool wholeYear);

// Days from `first` to `last`, both included.
struct DaySpan
{
    QDate first;
    QDate last;
    bool operator==(const DaySpan &) const = default;
};

// The annual operation's totals, boxes and average invoice (req120_7, req120_8, req126) over two
// spans of days of two different years instead of whole years: each statement gives one row per
// year that has invoices in its span, the days bound as values.
std::vector<FundStatement> spanStatements(Fund fund, const DaySpan &span, const DaySpan &spanBefore);

// The column that numbers the periods of a result: Q (1 to 4) or S (1 or 2).
QString periodColumn(Period period);

// Where an operation takes the rows of its statements, by their place in the operation: opened
// on a query of its own, or put together from a refresh run's figures.
using StatementRowsOf = std::function<StatementRows(std::size_t statement)>;
// The statements opened one after the other on `query` (which must outlive the function).
StatementRowsOf openedOn(Query &query, const std::vector<FundStatement> &statements);

// One row of a totals or boxes statement: the period number or the year it is labelled with, and
// its figures (a boxes statement gives the boxes only).
struct TotalsRow
{
    QString label;
    double turnover = 0;
    qint64 insured = 0;
    qint64 invoices = 0;
    double surcharges = 0;
    qint64 boxes = 0;
};
// Ordered by period number.
std::vector<TotalsRow> readPeriodTotals(const StatementRows &rows, Period period);
std::vector<TotalsRow> readPeriodBoxes(const StatementRows &rows, Period period);
// Ordered by year: some of the annual statements leave their rows in the server's order.
std::vector<TotalsRow> readYearTotals(const StatementRows &rows);
std::vector<TotalsRow> readYearBoxes(const StatementRows &rows);

// The first three rows of the comparison, in the server's order (by year): the turnover, the
// average per day and the growth rate against the year before (none where the server gives NULL).
struct ComparisonRow
{
    QString year;
    double turnover = 0;
    double perDay = 0;
    std::optional<float> rate;
};
std::vector<ComparisonRow> readComparison(const StatementRows &rows);

struct AverageInvoiceRow
{
    QString year;
    double average = 0;
};
std::vector<AverageInvoiceRow> readAverageInvoices(const StatementRows &rows);

} // namespace ordilux
