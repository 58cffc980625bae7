#include "analytics/monthly_statements.h"

namespace ordilux {

namespace {

const QString lastThreeYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE)-2)");
const QString lastTwoYears = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1)");
const QString lastFourYearsMonth = QStringLiteral(
    "EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM CURRENT_DATE), EXTRACT(YEAR FROM CURRENT_DATE)-1, "
    "EXTRACT(YEAR FROM CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-3) AND EXTRACT(MONTH FROM "
    "DATE_FACT)=");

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
    return {[where](Query &query) {
                query.loadTemplate(QStringLiteral("req120_3"));
                query.setMacro(QStringLiteral("Where"), where);
            },
            [where](Query &query) {
                query.loadTemplate(QStringLiteral("req120_6"));
                query.setMacro(QStringLiteral("Where"), where);
            }};
}

} // namespace ordilux
