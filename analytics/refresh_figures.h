#pragma once
// A refresh run's figures, from the statements that read each table once (refresh_invoices over
// the invoices, refresh_boxes over the invoice lines with their invoices), and the rows each
// statement the pages give would return, put together from them: the same columns, labels,
// values, NULLs and order. The run fills the pages from these rows.
#include "analytics/fund_statements.h"
#include "analytics/statement_rows.h"

#include <QDate>
#include <QString>
#include <map>
#include <tuple>
#include <vector>

namespace ordilux {

// What refresh_invoices returned, found by what each row is.
class InvoiceFigures
{
public:
    explicit InvoiceFigures(StatementRows rows);

    // The server's current year, from which every statement counts its years.
    int thisYear() const { return m_thisYear; }

    // The row of a kind ("day", "month", "quarter", "half", "year", "cut"), year, part (days back,
    // month, quarter, half-year; 0 for a year) and fund ("" every fund, "1", "2"); nullptr when
    // no invoice made one.
    const StatementRows::Row *row(const QString &kind, int year, int part, const QString &fund) const;
    // The current batches' rows, one per first digit of CODE_CENTRE.
    std::vector<const StatementRows::Row *> batches() const;
    const std::optional<QString> &value(const StatementRows::Row &row, const QString &column) const;

    // The distinct beneficiaries of a year and fund who came in one of the months of `months` (bit
    // 0 January), or (`beforeCut`) before the year's cut at today's day and month.
    qint64 beneficiaries(int year, const QString &fund, int months) const;
    qint64 beneficiariesBeforeCut(int year, const QString &fund) const;

private:
    struct Combination
    {
        int year;
        QString fund;
        int months;
        bool beforeCut;
        qint64 beneficiaries;
    };
    StatementRows m_rows;
    int m_thisYear = 0;
    std::map<std::tuple<QString, int, int, QString>, std::size_t> m_index;
    std::vector<std::size_t> m_batches;
    std::vector<Combination> m_combinations;
};

// What refresh_boxes returned.
class BoxFigures
{
public:
    explicit BoxFigures(const StatementRows &rows);
    int thisYear() const { return m_thisYear; }
    // The boxes of a kind ("month", "quarter", "half", "year", "cut"), year, part and fund;
    // nullptr when no line made any.
    const std::optional<QString> *boxes(const QString &kind, int year, int part, const QString &fund) const;

private:
    int m_thisYear = 0;
    std::map<std::tuple<QString, int, int, QString>, std::optional<QString>> m_boxes;
};

// A whole run's figures, kept once the run succeeded for what reads the same figures afterwards
// (the month's report), with the workstation's day the run began.
struct RefreshFigures
{
    InvoiceFigures invoices;
    BoxFigures boxes;
    QDate day;
};

// A fund as the run's figures name it: "" every fund, "1" CNAS, "2" CASNOS.
QString fundCode(Fund fund);

// The rows of the statements the run and its pages give, each from the figures:
// req120, the current batches.
StatementRows batchRows(const InvoiceFigures &figures);
// req120_1 with the day `daysBack` days before today.
StatementRows dayRows(const InvoiceFigures &figures, int daysBack);
// req120_3 and req120_6 of the monthly overview (the last three years, the last two).
StatementRows overviewRows(const InvoiceFigures &figures);
StatementRows overviewBoxRows(const BoxFigures &figures);
// req120_3 and req120_6 of one month (1 to 12) in this year and the three before it.
StatementRows monthComparisonRows(const InvoiceFigures &figures, int month);
StatementRows monthComparisonBoxRows(const BoxFigures &figures, int month);
// The period operations' statements (req120_2, req120_9; req120_4, req120_10) of a year
// `yearsBack` years before this one.
StatementRows periodTotalsRows(const InvoiceFigures &figures, Fund fund, Period period, int yearsBack);
StatementRows periodBoxRows(const BoxFigures &figures, Fund fund, Period period, int yearsBack);
// The annual operations' statements, the three years whole or each cut at today's day and month:
// totals (req120_7, req120_7_2 to req120_7_4), boxes (req120_8, req120_8_2 to req120_8_4), the
// comparison with the year before (req122) and the average invoice (req126).
StatementRows annualTotalsRows(const InvoiceFigures &figures, Fund fund, bool wholeYear);
StatementRows annualBoxRows(const BoxFigures &figures, Fund fund, bool wholeYear);
StatementRows annualComparisonRows(const InvoiceFigures &figures, Fund fund, bool wholeYear);
StatementRows averageInvoiceRows(const InvoiceFigures &figures, Fund fund, bool wholeYear);

} // namespace ordilux
