/*
 * Builds the query steps of the monthly charts. Each step loads a named statement template and
 * fills its Where macro with a condition on DATE_FACT, or binds a span of days. The year
 * conditions count from the server's CURRENT_DATE, so the years follow the server's clock. The
 * steps capture their conditions and dates by value, so they can run after the call that made them
 * has returned.
 */
#include "analytics/monthly_statements.h"

namespace ordilux {

namespace {

const QString lastThreeYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE)-2)");
const QString lastTwoYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1)");
// Ends with "=" so that the month appended in monthComparisonStatements completes the condition:
// month 3 gives EXTRACT(MONTH FROM DATE_FACT)=3.
const QString lastFourYearsMonth = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-3) AND EXTRACT(MONTH FROM "
    "DATE_FACT)=");

const QString daySpan =
    QStringLiteral("DATE_FACT BETWEEN CAST(:FIRST_DAY AS DATE) AND CAST(:LAST_DAY AS DATE)");

// Dates go in as ISO text (yyyy-MM-dd), which daySpan casts back to DATE on the server.
void bindDays(Query &query, const QDate &firstDay, const QDate &lastDay)
{
    query.setParam(QStringLiteral("FIRST_DAY"), firstDay.toString(Qt::ISODate));
    query.setParam(QStringLiteral("LAST_DAY"), lastDay.toString(Qt::ISODate));
}

} // namespace

void overviewFirstHalfStatement(Query &query)
{
    query.loadTemplate(QStringLiteral("req120_3"));
    query.setMacro(QStringLiteral("Where"), lastThreeYears);
}

void overviewSecondHalfStatement(Query &query)
{
    query.loadTemplate(QStringLiteral("req120_6"));
    query.setMacro(QStringLiteral("Where"), lastTwoYears);
}

std::vector<QueryStep> monthComparisonStatements(int month)
{
    const QString where = lastFourYearsMonth + QString::number(month);
    // Both steps share one condition, so the totals and the boxes cover the same four months.
    return {[where](Query &query) {
                query.loadTemplate(QStringLiteral("req120_3"));
                query.setMacro(QStringLiteral("Where"), where);
            },
            [where](Query &query) {
                query.loadTemplate(QStringLiteral("req120_6"));
                query.setMacro(QStringLiteral("Where"), where);
            }};
}

QueryStep monthSpanTotalsStatement(const QDate &firstDay, const QDate &lastDay)
{
    // Widens the span to whole months: the 15th of March to the 10th of May becomes the 1st of
    // March to the 31st of May.
    const QDate first(firstDay.year(), firstDay.month(), 1);
    const QDate last(lastDay.year(), lastDay.month(), lastDay.daysInMonth());
    return [=](Query &query) {
        query.loadTemplate(QStringLiteral("req120_3"));
        query.setMacro(QStringLiteral("Where"), daySpan);
        bindDays(query, first, last);
    };
}

QueryStep dayTurnoverStatement(const QDate &firstDay, const QDate &lastDay)
{
    // Unlike the month span, the days are bound exactly as given.
    return [=](Query &query) {
        query.loadTemplate(QStringLiteral("month_days"));
        bindDays(query, firstDay, lastDay);
    };
}

} // namespace ordilux
