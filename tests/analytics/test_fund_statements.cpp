// The statements of the comparison pages, without a server: for every fund, period and annual
// option, each statement's template and macros in the order the operation applies them, as the
// refresh run plans them and the pages open them; and each one expands into a statement ready to
// send (its condition inside, no parameter left without a value).
#include "analytics/fund_statements.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "data/connection.h"
#include "data/query.h"

#include <QDate>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;

// GoogleTest picks up this overload when it prints a QString in a failure message, so mismatched
// names, templates and Where texts appear as quoted text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Gives a readable label for failure messages and traces. Any fund other than All and Cnas reads
// as "CASNOS".
const char *fundName(Fund fund)
{
    return fund == Fund::All ? "all funds" : fund == Fund::Cnas ? "CNAS" : "CASNOS";
}

// One statement of a period operation: its place (totals of the three years, then boxes), its
// template and its Where.
struct PeriodStatementRow
{
    // Which fund the expected statement belongs to, passed to periodStatements together with
    // period.
    Fund fund;
    Period period;
    // Position in the vector periodStatements returns. Positions 0 to 2 and 3 to 5 each repeat one
    // template over the years two back, one back and current.
    int index;
    // Expected templateName, compared with QLatin1String, so it must match exactly.
    const char *templateName;
    // Expected value of the only macro, Where. It is compared character for character, so its
    // spaces, such as " - 1 " with a trailing space, must be kept as they are.
    const char *where;
};

// clang-format off
const PeriodStatementRow periodRows[] = {
{Fund::All, Period::Quarter, 0, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2"},
    {Fund::All, Period::Quarter, 1, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 "},
    {Fund::All, Period::Quarter, 2, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {Fund::All, Period::Quarter, 3, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2"},
    {Fund::All, Period::Quarter, 4, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 "},
    {Fund::All, Period::Quarter, 5, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {Fund::All, Period::HalfYear, 0, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2"},
    {Fund::All, Period::HalfYear, 1, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1"},
    {Fund::All, Period::HalfYear, 2, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {Fund::All, Period::HalfYear, 3, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 2"},
    {Fund::All, Period::HalfYear, 4, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1"},
    {Fund::All, Period::HalfYear, 5, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {Fund::Cnas, Period::Quarter, 0, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::Quarter, 1, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::Quarter, 2, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::Quarter, 3, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2  AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::Quarter, 4, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::Quarter, 5, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 0, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 1, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 2, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 3, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 2 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 4, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Cnas, Period::HalfYear, 5, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='1'"},
    {Fund::Casnos, Period::Quarter, 0, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::Quarter, 1, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::Quarter, 2, "req120_2", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::Quarter, 3, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2  AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::Quarter, 4, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::Quarter, 5, "req120_4", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 0, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 1, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 2, "req120_9", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 3, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 2 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 4, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)='2'"},
    {Fund::Casnos, Period::HalfYear, 5, "req120_10", "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)='2'"},
};
// clang-format on

// The statement as it would go to the server, applied after the ones before it on one query
// (macros stay set from one statement to the next).
SentStatement sentAfter(const std::vector<FundStatement> &statements, std::size_t index)
{
    // A named Connection is enough for Query to expand a statement; statementToSend is called
    // without any server contact.
    Connection connection(QStringLiteral("FDConnection1")); // never opened
    Query query(connection);
    // Applies every statement from 0 up to index, in order, on the same query. Statement index is
    // then expanded with whatever macros the earlier ones left set, as on the pages. at() throws
    // if index is past the end.
    for (std::size_t i = 0; i <= index; ++i)
        statements.at(i).applyTo(query);
    // Returns the expanded text together with the parameter values still to bind.
    return query.statementToSend();
}

// Checks the 36 rows of periodRows: 3 funds, 2 periods, 6 statements each.
TEST(FundStatements, PeriodOperationsSendSixStatementsPerFundAndPeriod)
{
    // The sizes are checked for all six fund and period pairs first, so a short vector is reported
    // as a size failure and not only as an exception from at() below.
    for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
        for (Period period : {Period::Quarter, Period::HalfYear})
            EXPECT_EQ(periodStatements(fund, period).size(), 6u) << fundName(fund);
    // The statements are rebuilt for every row, so each row is checked against a fresh vector.
    for (const PeriodStatementRow &row : periodRows) {
        const std::vector<FundStatement> statements = periodStatements(row.fund, row.period);
        // Labels every failure in this iteration, for example "CNAS half-year 4".
        SCOPED_TRACE(std::string(fundName(row.fund)) +
                     (row.period == Period::Quarter ? " quarter " : " half-year ") +
                     std::to_string(row.index));
        const FundStatement &statement = statements.at(std::size_t(row.index));
        EXPECT_EQ(statement.templateName, QLatin1String(row.templateName));
        // An ASSERT here returns from the whole test body, so the remaining rows are not checked
        // once a statement has other than one macro.
        ASSERT_EQ(statement.macros.size(), 1u);
        EXPECT_EQ(statement.macros[0].first, QStringLiteral("Where"));
        EXPECT_EQ(statement.macros[0].second, QLatin1String(row.where));
        const SentStatement sent = sentAfter(statements, std::size_t(row.index));
        // The expanded text must contain the Where text verbatim. This proves the macro reached
        // the statement rather than just being stored.
        EXPECT_TRUE(QString::fromUtf8(sent.text).contains(QLatin1String(row.where)));
        // An empty values list means the expansion left no parameter for the server to fill.
        EXPECT_TRUE(sent.values.empty());
    }
}

// periodColumn names the result column that carries the period: Q for quarters, S for half-years.
TEST(FundStatements, PeriodColumnNamesThePeriodOfEachResult)
{
    EXPECT_EQ(periodColumn(Period::Quarter), QStringLiteral("Q"));
    EXPECT_EQ(periodColumn(Period::HalfYear), QStringLiteral("S"));
}

// One statement of an annual operation: its template, then its Where (a text or a condition
// fragment; neither: no Where) and its D.
enum Days
{
    // No D macro is expected.
    noDay,
    // D is expected to be "365".
    wholeYearDays,
    // D is expected to be the day of the year of the fixed clock date, as a decimal string.
    todaysDay
};
// Expected macros are built in the order Where text, Where fragment, D, and only for the members
// that are set.
struct AnnualStatementRow
{
    Fund fund;
    // true selects the whole-year option of annualStatements, false the year-to-date one.
    bool wholeYear;
    int index; // totals, boxes, comparison, average invoice
    const char *templateName;
    // A null where means no literal Where macro. The non-null empty text of the all-funds req122
    // row means a Where macro is expected with empty text.
    const char *where;
    // Name of a resource read with loadResourceText. Its text is the expected Where value, so the
    // test follows the resource instead of repeating it.
    const char *fragment;
    // Chooses whether a D macro is expected and what its value is.
    Days days;
};

// clang-format off
const AnnualStatementRow annualRows[] = {
    {Fund::All, true, 0, "req120_7", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE))", nullptr, noDay},
    {Fund::All, true, 1, "req120_8", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE))", nullptr, noDay},
    {Fund::All, true, 2, "req122", "", nullptr, wholeYearDays},
    {Fund::All, true, 3, "req126", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE))", nullptr, noDay},
    {Fund::All, false, 0, "req120_7_2", nullptr, nullptr, noDay},
    {Fund::All, false, 1, "req120_8_2", nullptr, nullptr, noDay},
    {Fund::All, false, 2, "req122", nullptr, "cond1", todaysDay},
    {Fund::All, false, 3, "req126", nullptr, "cond4", noDay},
    {Fund::Cnas, true, 0, "req120_7", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='1'", nullptr, noDay},
    {Fund::Cnas, true, 1, "req120_8", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='1'", nullptr, noDay},
    {Fund::Cnas, true, 2, "req122", "LEFT(CODE_CENTRE_AS, 1)='1'", nullptr, wholeYearDays},
    {Fund::Cnas, true, 3, "req126", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='1'", nullptr, noDay},
    {Fund::Cnas, false, 0, "req120_7_3", nullptr, nullptr, noDay},
    {Fund::Cnas, false, 1, "req120_8_3", nullptr, nullptr, noDay},
    {Fund::Cnas, false, 2, "req122", nullptr, "cond2", todaysDay},
    {Fund::Cnas, false, 3, "req126", nullptr, "cond5", noDay},
    {Fund::Casnos, true, 0, "req120_7", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='2'", nullptr, noDay},
    {Fund::Casnos, true, 1, "req120_8", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='2'", nullptr, noDay},
    {Fund::Casnos, true, 2, "req122", "LEFT(CODE_CENTRE_AS, 1)='2'", nullptr, wholeYearDays},
    {Fund::Casnos, true, 3, "req126", "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, EXTRACT(YEAR FROM CURRENT_DATE)) AND LEFT(CODE_CENTRE_AS, 1)='2'", nullptr, noDay},
    {Fund::Casnos, false, 0, "req120_7_4", nullptr, nullptr, noDay},
    {Fund::Casnos, false, 1, "req120_8_4", nullptr, nullptr, noDay},
    {Fund::Casnos, false, 2, "req122", nullptr, "cond3", todaysDay},
    {Fund::Casnos, false, 3, "req126", nullptr, "cond6", noDay},
};
// clang-format on

TEST(FundStatements, AnnualOperationsSendFourStatementsPerFundAndOption)
{
    // 31 December of a leap year: day 366; 1 January: day 1.
    for (const QDate today : {QDate(2024, 12, 31), QDate(2026, 1, 1), QDate(2026, 3, 1)}) {
        // The expected D of the year-to-date rows follows this fixed date. For example, 1 March
        // 2026 gives 60 (31 + 28 + 1, since 2026 is not a leap year).
        clock::setFixed(QDateTime(today, QTime(10, 0)));
        // Sizes are checked for every date, because the clock could change what annualStatements
        // builds.
        for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
            for (bool wholeYear : {true, false})
                EXPECT_EQ(annualStatements(fund, wholeYear).size(), 4u) << fundName(fund);
        // Walks all 24 annualRows (3 funds × 2 options × 4 statements) under each of the three
        // dates.
        for (const AnnualStatementRow &row : annualRows) {
            const std::vector<FundStatement> statements = annualStatements(row.fund, row.wholeYear);
            // For example, "CASNOS year to date 2 on 2026-03-01".
            SCOPED_TRACE(std::string(fundName(row.fund)) +
                         (row.wholeYear ? " whole year " : " year to date ") + std::to_string(row.index) +
                         " on " + today.toString(Qt::ISODate).toStdString());
            const FundStatement &statement = statements.at(std::size_t(row.index));
            EXPECT_EQ(statement.templateName, QLatin1String(row.templateName));
            // Expected macro list. It is compared with operator== below, so both the order and the
            // number of macros must match what annualStatements produced.
            std::vector<std::pair<QString, QString>> macros;
            if (row.where)
                macros.emplace_back(QStringLiteral("Where"), QString::fromUtf8(row.where));
            if (row.fragment)
                macros.emplace_back(QStringLiteral("Where"), loadResourceText(QLatin1String(row.fragment)));
            if (row.days == wholeYearDays)
                macros.emplace_back(QStringLiteral("D"), QStringLiteral("365"));
            if (row.days == todaysDay)
                macros.emplace_back(QStringLiteral("D"), QString::number(today.dayOfYear()));
            EXPECT_EQ(statement.macros, macros);
            const SentStatement sent = sentAfter(statements, std::size_t(row.index));
            // Every expected macro value must appear in the expanded text; the macro name is
            // printed on failure.
            for (const auto &[name, value] : macros)
                EXPECT_TRUE(QString::fromUtf8(sent.text).contains(value)) << qPrintable(name);
            EXPECT_TRUE(sent.values.empty());
        }
    }
    // Restores the real clock so later tests do not see the last fixed date.
    clock::reset();
}

} // namespace
