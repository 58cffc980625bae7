// The rows a whole refresh run puts together from its two statements (refresh_invoices,
// refresh_boxes) against the rows of every statement the tiles and pages give, run on the same
// data on the same day: the batch and day tiles, the monthly overview, the comparison of each of
// the twelve months, each fund × period kind × year, each fund × annual option × the four annual
// statements. Columns, kinds, values as the server writes them, NULLs and, where the statement
// orders its rows, their order must be the same. On the demo database today and on chosen days,
// and on a fixture written for the edges (tests/fixtures/refresh_edges.sql); a chosen day stands
// for the server's CURRENT_DATE in both texts, and the workstation's clock is set to it.
#include "analytics/fund_statements.h"
#include "analytics/monthly_statements.h"
#include "analytics/refresh_figures.h"
#include "analytics/statement_rows.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "data/connection.h"
#include "data/day_conditions.h"
#include "data/query.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace ordilux {
std::string dump(const StatementRows &rows);
void PrintTo(const StatementRows &rows, std::ostream *out)
{
    *out << dump(rows);
}
} // namespace ordilux

using namespace ordilux;
using namespace ordilux::test;

namespace {

const char *fundName(Fund fund)
{
    return fund == Fund::All ? "every fund" : fund == Fund::Cnas ? "CNAS" : "CASNOS";
}

// The statement text with `day` in place of the server's day; the empty day keeps the server's.
QString onDay(QString text, const QString &day)
{
    if (!day.isEmpty())
        text.replace(QStringLiteral("CURRENT_DATE"), QStringLiteral("DATE '%1'").arg(day));
    return text;
}

} // namespace

std::string ordilux::dump(const StatementRows &rows)
{
    std::string text;
    for (const StatementRows::Column &column : rows.columns)
        text += column.name.toStdString() + "(" + std::to_string(int(column.kind)) + ") ";
    for (const StatementRows::Row &row : rows.rows) {
        text += "\n   ";
        for (const std::optional<QString> &value : row)
            text += " " + (value ? value->toStdString() : std::string("NULL"));
    }
    return text;
}

namespace {

// One statement the tiles or a page give: what it applies to its query, in the operation's
// order (macros stay set from one statement to the next), and the rows the run makes for it.
struct Case
{
    std::string name;
    std::vector<QueryStep> steps; // the last one is the statement compared
    std::function<StatementRows(const InvoiceFigures &, const BoxFigures &)> rows;
};

QueryStep templateStep(const char *name, const QString &where = QString())
{
    return [name = QString::fromLatin1(name), where](Query &query) {
        query.loadTemplate(name);
        if (!where.isNull())
            query.setMacro(QStringLiteral("Where"), where);
    };
}

QueryStep fundStep(const FundStatement &statement)
{
    return [statement](Query &query) { statement.applyTo(query); };
}

// Every statement the run's tiles and pages give, with the annual statements of both options
// (the day of the year of the year-to-date ones read from the clock, as the pages read it).
std::vector<Case> everyStatement()
{
    std::vector<Case> cases;
    cases.push_back({"req120 current batches",
                     {templateStep("req120")},
                     [](const InvoiceFigures &f, const BoxFigures &) { return batchRows(f); }});
    for (int back = 0; back < dayConditionCount; ++back)
        cases.push_back({"req120_1 day " + std::to_string(back),
                         {templateStep("req120_1", QLatin1String(dayCondition(back).tileWhere))},
                         [back](const InvoiceFigures &f, const BoxFigures &) { return dayRows(f, back); }});
    cases.push_back({"req120_3 overview",
                     {overviewFirstHalfStatement},
                     [](const InvoiceFigures &f, const BoxFigures &) { return overviewRows(f); }});
    cases.push_back({"req120_6 overview",
                     {overviewSecondHalfStatement},
                     [](const InvoiceFigures &, const BoxFigures &b) { return overviewBoxRows(b); }});
    for (int month = 1; month <= 12; ++month) {
        const std::vector<QueryStep> steps = monthComparisonStatements(month);
        cases.push_back(
            {"req120_3 month " + std::to_string(month),
             {steps[0]},
             [month](const InvoiceFigures &f, const BoxFigures &) { return monthComparisonRows(f, month); }});
        cases.push_back({"req120_6 month " + std::to_string(month),
                         {steps[0], steps[1]},
                         [month](const InvoiceFigures &, const BoxFigures &b) {
                             return monthComparisonBoxRows(b, month);
                         }});
    }
    for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
        for (Period period : {Period::Quarter, Period::HalfYear}) {
            const std::vector<FundStatement> statements = periodStatements(fund, period);
            for (std::size_t i = 0; i < statements.size(); ++i) {
                std::vector<QueryStep> steps;
                for (std::size_t j = 0; j <= i; ++j)
                    steps.push_back(fundStep(statements[j]));
                const int yearsBack = 2 - int(i % 3);
                cases.push_back({std::string(fundName(fund)) +
                                     (period == Period::Quarter ? " quarters " : " half-years ") +
                                     (i < 3 ? "totals" : "boxes") + " year-" + std::to_string(yearsBack),
                                 steps, [=](const InvoiceFigures &f, const BoxFigures &b) {
                                     return i < 3 ? periodTotalsRows(f, fund, period, yearsBack)
                                                  : periodBoxRows(b, fund, period, yearsBack);
                                 }});
            }
        }
    const char *const annualNames[] = {"totals", "boxes", "comparison", "average invoice"};
    for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
        for (bool wholeYear : {true, false}) {
            const std::vector<FundStatement> statements = annualStatements(fund, wholeYear);
            for (std::size_t i = 0; i < statements.size(); ++i) {
                std::vector<QueryStep> steps;
                for (std::size_t j = 0; j <= i; ++j)
                    steps.push_back(fundStep(statements[j]));
                cases.push_back({std::string(fundName(fund)) +
                                     (wholeYear ? " whole years " : " years to date ") + annualNames[i],
                                 steps, [=](const InvoiceFigures &f, const BoxFigures &b) {
                                     switch (i) {
                                     case 0:
                                         return annualTotalsRows(f, fund, wholeYear);
                                     case 1:
                                         return annualBoxRows(b, fund, wholeYear);
                                     case 2:
                                         return annualComparisonRows(f, fund, wholeYear);
                                     default:
                                         return averageInvoiceRows(f, fund, wholeYear);
                                     }
                                 }});
            }
        }
    return cases;
}

class RefreshFigures : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadFixture(QStringLiteral("refresh_edges"), QStringLiteral("refresh_edges.sql"));
    }
    void SetUp() override
    {
        connection.setServer(TestServer::get().host);
        connection.setPort(TestServer::get().port);
    }
    void TearDown() override
    {
        clock::reset();
        useSchema(QString());
    }

    // The given statement's rows on `day`: applied as its operation applies it, then sent with the
    // day in place of the server's.
    StatementRows given(const Case &c, const QString &day, bool *ordered)
    {
        Query built(connection);
        for (const QueryStep &step : c.steps)
            step(built);
        const QString text = built.expandedText();
        *ordered = text.contains(
            QRegularExpression(QStringLiteral("ORDER\\s+BY"), QRegularExpression::CaseInsensitiveOption));
        Query query(connection);
        query.setText(onDay(text, day));
        query.open();
        return rowsOf(query);
    }

    // The run's statement on `day`; the invoices' divide the cut years by the clock's day of the year.
    StatementRows figures(const char *name, const QString &day)
    {
        Query query(connection);
        query.setText(onDay(loadResourceText(QLatin1String(name)), day));
        if (qstrcmp(name, "refresh_invoices") == 0)
            query.setParam(QStringLiteral("D"), QString::number(clock::today().dayOfYear()));
        query.open();
        return rowsOf(query);
    }

    // Every statement on `day` (empty: the server's today), in the schema `schema`.
    void expectEveryStatementAlike(const QString &schema, const QString &day)
    {
        useSchema(schema);
        connection.close();
        if (day.isEmpty())
            clock::reset();
        else
            clock::setFixed(QDateTime(QDate::fromString(day, Qt::ISODate), QTime(10, 0)));
        const InvoiceFigures invoices(figures("refresh_invoices", day));
        const BoxFigures boxes(figures("refresh_boxes", day));
        int rows = 0;
        for (const Case &c : everyStatement()) {
            SCOPED_TRACE((schema.isEmpty() ? std::string("demo") : schema.toStdString()) + " on " +
                         (day.isEmpty() ? std::string("the server's today") : day.toStdString()) + ": " +
                         c.name);
            bool ordered = false;
            StatementRows expected = given(c, day, &ordered);
            StatementRows made = c.rows(invoices, boxes);
            if (!ordered) {
                std::sort(expected.rows.begin(), expected.rows.end());
                std::sort(made.rows.begin(), made.rows.end());
            }
            EXPECT_EQ(made, expected);
            rows += int(expected.rows.size());
        }
        EXPECT_GT(rows, 100) << "the statements return rows on this day";
    }

    Connection connection{QStringLiteral("FDConnection1")};
};

TEST_F(RefreshFigures, TheDemoDatabaseGivesEveryRowOfEveryStatement)
{
    for (const char *day : {"", "2024-02-29", "2025-03-01", "2026-01-01"})
        expectEveryStatementAlike(QString(), QLatin1String(day));
}

TEST_F(RefreshFigures, TheEdgesGiveEveryRowOfEveryStatement)
{
    for (const char *day :
         {"", "2023-06-15", "2024-01-01", "2024-02-29", "2024-12-31", "2025-02-28", "2025-03-01"})
        expectEveryStatementAlike(QStringLiteral("refresh_edges"), QLatin1String(day));
}

} // namespace
