/*
 * Builds the lists of stored-template statements behind each fund's period, annual and day-span
 * operations, and turns their result rows into the rows the charts draw. A fund maps to a
 * FundSource whose digit decides whether a "first character of the centre code" condition is
 * appended to each Where macro. Each FundStatement is applied to a Query as template, then macros,
 * then bound params, and openedOn wraps that into a callable that opens one statement by its
 * index. The readers keep one entry per result row and sort period rows by number and year rows by
 * label text.
 */
#include "analytics/fund_statements.h"

#include "core/clock.h"
#include "core/desktop_services.h"
#include "data/query.h"

#include <algorithm>

namespace ordilux {

namespace {

// What each fund sends: the digit its centre codes begin with (0: every fund) and the
// year-to-date templates and condition fragments of its annual operation.
struct FundSource
{
    // The null character, not '0', stands for every fund: each builder tests `digit == 0` and then
    // adds no fund condition.
    char digit;
    const char *yearToDateTotals;
    const char *yearToDateBoxes;
    const char *yearToDateComparison; // the fragment that becomes Where of req122
    const char *yearToDateAverage;    // the fragment that becomes Where of req126
};

// The annual fragments cond1 and cond4 are resource names that annualStatements loads with
// loadResourceText, not SQL text.
constexpr FundSource allFundsSource{0, "req120_7_2", "req120_8_2", "cond1", "cond4"};
constexpr FundSource cnasSource{'1', "req120_7_3", "req120_8_3", "cond2", "cond5"};
constexpr FundSource casnosSource{'2', "req120_7_4", "req120_8_4", "cond3", "cond6"};

// Fund::All, and any value outside the switch, falls back to the all-funds source.
const FundSource &sourceOf(Fund fund)
{
    switch (fund) {
    case Fund::Cnas:
        return cnasSource;
    case Fund::Casnos:
        return casnosSource;
    case Fund::All:
        break;
    }
    return allFundsSource;
}

// The period kinds: templates, period column and the Where of the three years (year before
// last, last year, this year). The blanks differ from text to text as the stored operations
// have them; the fund pages add the quoted fund digit after their texts.
struct PeriodKind
{
    // Template names of the totals and boxes statements; each is used three times, once per year.
    const char *totalsTemplate;
    const char *boxesTemplate;
    // Name of the result column that numbers the periods; periodColumn returns it.
    const char *column;
    // Each array is indexed by series: 0 the year before last, 1 last year, 2 this year.
    const char *allFundsTotals[3];
    const char *allFundsBoxes[3];
    // The fund texts end in "=" so that the quoted fund digit appended by periodStatements
    // completes the comparison.
    const char *fundTotals[3];
    const char *fundBoxes[3];
};

// clang-format off
const PeriodKind quarterKind{
    "req120_2",
    "req120_4",
    "Q",
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 ",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 ",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 1 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)="},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2  AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)="}};

// Same layout as quarterKind, with its own templates and the "S" period column.
const PeriodKind halfYearKind{
    "req120_9",
    "req120_10",
    "S",
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 2",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)"},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-2 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)="},
    {"EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) - 2 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1 AND LEFT(CODE_CENTRE_AS,1)=",
     "EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND LEFT(CODE_CENTRE_AS,1)="}};
// clang-format on

const PeriodKind &kindOf(Period period)
{
    // Every Period other than Quarter gets the half-year kind.
    return period == Period::Quarter ? quarterKind : halfYearKind;
}

// Where of the whole-year annual statements: the three calendar years up to and including the
// current one.
const QString threeYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE))");
// Ends in "=" and is only used with a quoted digit appended, as in the annual and span conditions.
const QString annualFundCondition = QStringLiteral("LEFT(CODE_CENTRE_AS, 1)=");
// Name of the macro that every builder here sets to a condition.
const QString where = QStringLiteral("Where");

// A fund digit as an SQL literal: between single quotes, any quote inside doubled.
QString quoted(char digit)
{
    // For digit '1' this gives the literal '1', three characters; the doubling only changes
    // anything if the digit is itself a quote.
    return QLatin1Char('\'') +
           QString(QLatin1Char(digit)).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
}

// A statement with the single macro Where and no bound params.
FundStatement withWhere(const char *templateName, const QString &condition)
{
    return FundStatement{QLatin1String(templateName), {{where, condition}}};
}

// One TotalsRow per result row, in the server's order, with the boxes left at 0.
std::vector<TotalsRow> readTotals(const StatementRows &rows, const QString &labelColumn)
{
    std::vector<TotalsRow> totals;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        totals.push_back(TotalsRow{.label = rows.text(r, labelColumn),
                                   .turnover = rows.number(r, QStringLiteral("MT_GLOBAL")),
                                   .insured = rows.whole(r, QStringLiteral("NB_ASS")),
                                   .invoices = rows.whole(r, QStringLiteral("NB_FACT")),
                                   .surcharges = rows.number(r, QStringLiteral("MT_MAJ"))});
    return totals;
}

// Only the label and QUANT are read; turnover, insured, invoices and surcharges stay 0.
std::vector<TotalsRow> readBoxes(const StatementRows &rows, const QString &labelColumn)
{
    std::vector<TotalsRow> boxes;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        boxes.push_back(
            TotalsRow{.label = rows.text(r, labelColumn), .boxes = rows.whole(r, QStringLiteral("QUANT"))});
    return boxes;
}

std::vector<TotalsRow> byPeriod(std::vector<TotalsRow> rows)
{
    // Labels compare as integers, so a non-numeric label counts as 0 and sorts first; the stable
    // sort keeps the server's order among equal numbers, e.g. labels 3, 1, 2 become 1, 2, 3.
    std::stable_sort(rows.begin(), rows.end(), [](const TotalsRow &a, const TotalsRow &b) {
        return a.label.toInt() < b.label.toInt();
    });
    return rows;
}

std::vector<TotalsRow> byYear(std::vector<TotalsRow> rows)
{
    // Text comparison; four-digit year labels end up in the same order as numeric comparison would
    // give.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TotalsRow &a, const TotalsRow &b) { return a.label < b.label; });
    return rows;
}

const QString yearColumn = QStringLiteral("Y");

} // namespace

// Steps run in order: template first, then every macro, then every param, each in vector order.
void FundStatement::applyTo(Query &query) const
{
    query.loadTemplate(templateName);
    for (const auto &[name, value] : macros)
        query.setMacro(name, value);
    for (const auto &[name, value] : params)
        query.setParam(name, value);
}

// Six statements: the three totals series, then the three boxes series. For example Cnas by
// quarter gives a first Where of the year-before-last text followed by LEFT(CODE_CENTRE_AS,1)='1'.
std::vector<FundStatement> periodStatements(Fund fund, Period period)
{
    const PeriodKind &kind = kindOf(period);
    const char digit = sourceOf(fund).digit;
    // Every fund uses the all-funds text unchanged; a single fund uses the fund text with the
    // quoted digit appended.
    const auto condition = [digit](const char *allFundsText, const char *fundText) {
        return digit == 0 ? QString(QLatin1String(allFundsText)) : QLatin1String(fundText) + quoted(digit);
    };
    std::vector<FundStatement> statements;
    for (int series = 0; series < 3; ++series)
        statements.push_back(
            withWhere(kind.totalsTemplate, condition(kind.allFundsTotals[series], kind.fundTotals[series])));
    for (int series = 0; series < 3; ++series)
        statements.push_back(
            withWhere(kind.boxesTemplate, condition(kind.allFundsBoxes[series], kind.fundBoxes[series])));
    return statements;
}

// Year to date: the fund's own templates run without macros, except req122, whose Where is loaded
// from a resource and whose D is today's day of the year (32 on the first of February), and
// req126, whose Where is loaded too. Whole year: the shared three-year Where, and for req122 only
// the fund condition with D fixed at 365.
std::vector<FundStatement> annualStatements(Fund fund, bool wholeYear)
{
    const FundSource &source = sourceOf(fund);
    if (!wholeYear)
        return {FundStatement{QLatin1String(source.yearToDateTotals), {}},
                FundStatement{QLatin1String(source.yearToDateBoxes), {}},
                FundStatement{QStringLiteral("req122"),
                              {{where, loadResourceText(QLatin1String(source.yearToDateComparison))},
                               {QStringLiteral("D"), QString::number(clock::today().dayOfYear())}}},
                withWhere("req126", loadResourceText(QLatin1String(source.yearToDateAverage)))};
    // Empty for every fund; for Casnos it is LEFT(CODE_CENTRE_AS, 1)='2'.
    const QString fundCondition = source.digit == 0 ? QString() : annualFundCondition + quoted(source.digit);
    const QString totalsWhere =
        source.digit == 0 ? threeYears : threeYears + QStringLiteral(" AND ") + fundCondition;
    return {withWhere("req120_7", totalsWhere), withWhere("req120_8", totalsWhere),
            FundStatement{QStringLiteral("req122"),
                          {{where, fundCondition}, {QStringLiteral("D"), QStringLiteral("365")}}},
            withWhere("req126", totalsWhere)};
}

// One condition joins both spans with OR, so each statement reads both years at once. The four
// bounds are not written into the SQL; they go in as bound params named after the placeholders.
std::vector<FundStatement> spanStatements(Fund fund, const DaySpan &span, const DaySpan &spanBefore)
{
    const char digit = sourceOf(fund).digit;
    QString condition = QStringLiteral(
        "(DATE_FACT BETWEEN CAST(:FIRST_DAY AS DATE) AND CAST(:LAST_DAY AS DATE) "
        "OR DATE_FACT BETWEEN CAST(:FIRST_DAY_BEFORE AS DATE) AND CAST(:LAST_DAY_BEFORE AS DATE))");
    // Appended after the closing parenthesis, so the fund test applies to both spans.
    if (digit != 0)
        condition += QStringLiteral(" AND ") + annualFundCondition + quoted(digit);
    // Dates are bound as ISO yyyy-MM-dd text, matching the CAST(... AS DATE) in the condition.
    const auto day = [](const QDate &date) { return date.toString(Qt::ISODate); };
    const std::vector<std::pair<QString, QString>> days = {
        {QStringLiteral("FIRST_DAY"), day(span.first)},
        {QStringLiteral("LAST_DAY"), day(span.last)},
        {QStringLiteral("FIRST_DAY_BEFORE"), day(spanBefore.first)},
        {QStringLiteral("LAST_DAY_BEFORE"), day(spanBefore.last)}};
    std::vector<FundStatement> statements;
    // The same Where and the same four bound days for all three templates.
    for (const char *templateName : {"req120_7", "req120_8", "req126"})
        statements.push_back(FundStatement{QLatin1String(templateName), {{where, condition}}, days});
    return statements;
}

QString periodColumn(Period period)
{
    return QLatin1String(kindOf(period).column);
}

// The statements are captured by copy and the query by reference. Each call applies the statement
// at `index` (at() throws for an index past the end), opens the query and returns its rows.
StatementRowsOf openedOn(Query &query, const std::vector<FundStatement> &statements)
{
    return [&query, statements](std::size_t index) {
        statements.at(index).applyTo(query);
        query.open();
        return rowsOf(query);
    };
}

// Each reader parses the rows, then sorts them: the period readers by the period column as a
// number, the year readers by the Y label.
std::vector<TotalsRow> readPeriodTotals(const StatementRows &rows, Period period)
{
    return byPeriod(readTotals(rows, periodColumn(period)));
}

std::vector<TotalsRow> readPeriodBoxes(const StatementRows &rows, Period period)
{
    return byPeriod(readBoxes(rows, periodColumn(period)));
}

std::vector<TotalsRow> readYearTotals(const StatementRows &rows)
{
    return byYear(readTotals(rows, yearColumn));
}

std::vector<TotalsRow> readYearBoxes(const StatementRows &rows)
{
    return byYear(readBoxes(rows, yearColumn));
}

std::vector<ComparisonRow> readComparison(const StatementRows &rows)
{
    std::vector<ComparisonRow> comparison;
    // At most three rows are kept, however many the server returns.
    for (std::size_t r = 0; r < rows.rows.size() && comparison.size() < 3; ++r) {
        // A NULL rate becomes an empty optional rather than 0, so "no rate" stays apart from a
        // zero rate.
        const bool noRate = rows.isNull(r, QStringLiteral("TAUX1"));
        comparison.push_back(ComparisonRow{
            rows.text(r, yearColumn), rows.number(r, QStringLiteral("CA_ANNEE")),
            rows.number(r, QStringLiteral("CA_JOUR")),
            noRate ? std::nullopt : std::optional<float>(float(rows.number(r, QStringLiteral("TAUX1"))))});
    }
    return comparison;
}

// Averages stay in the server's order; no sorting is applied here.
std::vector<AverageInvoiceRow> readAverageInvoices(const StatementRows &rows)
{
    std::vector<AverageInvoiceRow> averages;
    for (std::size_t r = 0; r < rows.rows.size(); ++r)
        averages.push_back(
            AverageInvoiceRow{rows.text(r, yearColumn), rows.number(r, QStringLiteral("M_FACT"))});
    return averages;
}

} // namespace ordilux
