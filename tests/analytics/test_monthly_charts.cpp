// The monthly page against a real server: the overview fills and their titles, the comparison of
// one month across four years with its elided and capitalised titles, and a comparison that
// fails half-way.
#include "analytics/monthly_charts.h"
#include "core/clock.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "tests/support/testdb.h"
#include "ui/charts/caption_bar.h"
#include "ui/charts/chart_view.h"

#include <QBarCategoryAxis>
#include <QComboBox>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;
using charts::ChartView;

// Same printer as in the fund statements test: QString values show as quoted text in failure
// messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Computed once from the system date and not from clock, so clock::setFixed does not move the
// expected labels built by year() and month().
const int thisYear = QDate::currentDate().year();
// The year back years before thisYear, for example year(2) is "2023" when thisYear is 2025.
QString year(int back)
{
    return QString::number(thisYear - back);
}
// "MM/YYYY" with the month zero-padded. For example, month(3, 1) gives "03/2024" when thisYear is
// 2025.
QString month(int m, int back)
{
    return QStringLiteral("%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(thisYear - back);
}

// Reads only series 0 as "label=value". QString::number ignores the French locale, so values read
// "301.5" here while markText shows "301,5".
QStringList seriesOf(const ChartView *chart)
{
    QStringList items;
    for (int i = 0; i < chart->pointCount(0); ++i)
        items << chart->point(0, i).label + QLatin1Char('=') + QString::number(chart->point(0, i).value);
    return items;
}

class MonthlyChartsTest : public ::testing::Test
{
protected:
    // Runs once before the suite. It loads the same SQL into two schemas.
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadFixture(QStringLiteral("analytics_months"), QStringLiteral("analytics_months.sql"));
        // The same invoices where the role may not read the boxes.
        loadFixture(QStringLiteral("analytics_months_no_boxes"), QStringLiteral("analytics_months.sql"));
        // The second schema differs only in that role pharm may not read detail_fact, so a
        // statement over boxes fails there.
        execAsSuperuser(QStringLiteral("REVOKE SELECT ON analytics_months_no_boxes.detail_fact FROM pharm"));
    }
    void SetUp() override
    {
        // Month names, titles and number formats are expected in French, so any other locale stops
        // the test here.
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
        connection.setServer(TestServer::get().host);
        connection.setPort(TestServer::get().port);
        // Each test starts on the fixture schema; TearDown clears the schema and restores the real
        // clock.
        useSchema(QStringLiteral("analytics_months"));
    }
    void TearDown() override
    {
        useSchema(QString());
        clock::reset();
    }

    // Throws instead of returning null, so a renamed chart fails with its name rather than
    // crashing on a null pointer.
    ChartView *chart(const char *name) const
    {
        auto *found = page.findChild<ChartView *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no chart ") + name);
        return found;
    }
    QString caption(const char *name) const
    {
        auto *bar = page.findChild<charts::CaptionBar *>(QLatin1String(name));
        // A missing bar yields a placeholder naming it, which EXPECT_EQ then prints.
        return bar ? bar->caption() : QStringLiteral("<%1 introuvable>").arg(QLatin1String(name));
    }

    // Declared before page, so it is built first and destroyed last; page keeps its address.
    Connection connection{QStringLiteral("FDConnection1")};
    MonthlyCharts page{&connection};
};

TEST_F(MonthlyChartsTest, DesignCaptionsBeforeTheFirstFill)
{
    EXPECT_EQ(caption("NxPanel7"), QStringLiteral("C.A mensuels"));
    EXPECT_EQ(caption("NxPanel139"), QStringLiteral("Nombre mensuel de Factures"));
    EXPECT_EQ(caption("NxPanel134"), QStringLiteral("Nombre mensuel d'Assurés"));
    EXPECT_EQ(caption("NxPanel17"), QStringLiteral("Quantités mensuelles de boîtes"));
    for (const char *bar : {"NxPanel18", "NxPanel20", "NxPanel24", "NxPanel27", "NxPanel28"})
        EXPECT_EQ(caption(bar), QStringLiteral("C.A mensuel -  (comparaison)")) << bar;
    EXPECT_EQ(page.objectName(), QStringLiteral("NxPanel133"));
    EXPECT_EQ(page.subPages()->objectName(), QStringLiteral("NxPageControl62"));
    EXPECT_EQ(page.subPages()->tabPosition(), QTabWidget::South);
    QStringList months;
    for (int i = 0; i < page.monthSelector()->count(); ++i)
        months << page.monthSelector()->itemText(i);
    // Items are compared in order, so index 0 is January, matching selectMonth(3) showing "Mars".
    EXPECT_EQ(months, QStringList({"Janvier", "Février", "Mars", "Avril", "Mai", "Juin", "Juillet", "Aôut",
                                   "Septembre", "Octobre", "Novembre", "Décembre"}));
    EXPECT_FALSE(page.monthSelector()->isEditable());
}

TEST_F(MonthlyChartsTest, OverviewHalvesFillTheLastYearsAndTheTitles)
{
    // The overview titles take their year range from this clock: June 2023 gives "(2022 - 2023)".
    clock::setFixed(QDateTime(QDate(2023, 6, 1), QTime(9, 0)));
    Query query(connection);
    page.fillOverviewFirstHalf(query);
    // Only the months that hold invoices appear: March and April two years back, March last year,
    // January this year.
    const QStringList expectedMonths = {month(3, 2), month(4, 2), month(3, 1), month(1, 0)};
    EXPECT_EQ(seriesOf(chart("Chart1")),
              QStringList({expectedMonths[0] + "=301.5", expectedMonths[1] + "=50",
                           expectedMonths[2] + "=1234.81", expectedMonths[3] + "=10"}));
    EXPECT_EQ(seriesOf(chart("Chart4")), QStringList({expectedMonths[0] + "=2", expectedMonths[1] + "=1",
                                                      expectedMonths[2] + "=1", expectedMonths[3] + "=1"}));
    EXPECT_EQ(seriesOf(chart("Chart5")).first(), expectedMonths[0] + "=2");
    // The mark uses the French decimal comma, unlike seriesOf.
    EXPECT_EQ(chart("Chart1")->markText(0, 0), QStringLiteral("301,5"));
    // After a fill the chart shows its last page.
    EXPECT_EQ(chart("Chart1")->page(), chart("Chart1")->pageCount());
    EXPECT_EQ(caption("NxPanel7"), QStringLiteral("C.A mensuels (2022 - 2023)"));
    EXPECT_EQ(caption("NxPanel139"), QStringLiteral("Nombre mensuel de Factures (2022 - 2023)"));
    EXPECT_EQ(caption("NxPanel134"), QStringLiteral("Nombre mensuel d'Assurés (2022 - 2023)"));
    EXPECT_EQ(caption("NxPanel17"), QStringLiteral("Quantités mensuelles de Boîtes (2022 - 2023)"));

    // The second half runs on the same query as the first.
    page.fillOverviewSecondHalf(query);
    EXPECT_EQ(seriesOf(chart("Chart9")), QStringList({month(3, 1) + "=5", month(1, 0) + "=6"}));
}

TEST_F(MonthlyChartsTest, TheBoxesOverviewComesBackOntoTheNewMonthsWhenTheyEndBeforeItsWindow)
{
    // The demo's two years of months; the user drags the chart to its last month.
    useSchema(QString());
    Query query(connection);
    page.fillOverviewSecondHalf(query);
    ChartView *boxes = chart("Chart9");
    const int before = boxes->pointCount(0);
    ASSERT_GT(before, 2);
    // Scrolling past the end leaves the last point, before - 1, as the first one visible.
    boxes->scrollBy(before);
    ASSERT_EQ(boxes->firstVisible(), before - 1);

    // A later fill with two months (a session across New Year holds fewer): both are shown.
    connection.close(); // the run closes it at its end
    useSchema(QStringLiteral("analytics_months"));
    // The new fill has two points, fewer than the old window start, so the view returns to the
    // first point.
    page.fillOverviewSecondHalf(query);
    EXPECT_EQ(boxes->firstVisible(), 0);
    const QStringList shown = boxes->categoryAxis()->categories();
    EXPECT_EQ(shown.value(0), month(3, 1));
    EXPECT_EQ(shown.value(1), month(1, 0));
}

struct MonthCase
{
    // Month number passed to selectMonth, 1 to 12.
    int month;
    const char *turnoverTitle;
    const char *boxesTitle;
};

TEST_F(MonthlyChartsTest, MonthComparisonTitlesElideBeforeAAndO)
{
    // April, August and October begin with A or O and take "d'"; February and December take "de".
    const MonthCase cases[] = {
        {4, "C.A mois d'AVRIL (comparaison)", "QUANTITÉ SERVIE mois d'AVRIL (comparaison)"},
        {8, "C.A mois d'AÔUT (comparaison)", "QUANTITÉ SERVIE mois d'AÔUT (comparaison)"},
        {10, "C.A mois d'OCTOBRE (comparaison)", "QUANTITÉ SERVIE mois d'OCTOBRE (comparaison)"},
        {2, "C.A mois de FÉVRIER (comparaison)", "QUANTITÉ SERVIE mois de FÉVRIER (comparaison)"},
        {12, "C.A mois de DÉCEMBRE (comparaison)", "QUANTITÉ SERVIE mois de DÉCEMBRE (comparaison)"},
    };
    for (const MonthCase &c : cases) {
        page.selectMonth(c.month);
        page.compareMonth();
        EXPECT_EQ(caption("NxPanel18"), QString::fromUtf8(c.turnoverTitle));
        EXPECT_EQ(caption("NxPanel28"), QString::fromUtf8(c.boxesTitle));
        // Each comparison leaves the connection closed.
        EXPECT_FALSE(connection.isOpen());
    }
    // The last case is December, so the other three comparison titles are checked once for it.
    EXPECT_EQ(caption("NxPanel20"), QStringLiteral("ASSURÉS mois de DÉCEMBRE (comparaison)"));
    EXPECT_EQ(caption("NxPanel24"), QStringLiteral("FACTURES mois de DÉCEMBRE (comparaison)"));
    EXPECT_EQ(caption("NxPanel27"), QStringLiteral("MAJORATIONS mois de DÉCEMBRE (comparaison)"));
}

TEST_F(MonthlyChartsTest, MarchAcrossFourYears)
{
    page.selectMonth(3);
    EXPECT_EQ(page.monthSelector()->currentText(), QStringLiteral("Mars"));
    page.compareMonth();
    EXPECT_EQ(seriesOf(chart("Chart7")),
              QStringList({year(3) + "=1000", year(2) + "=301.5", year(1) + "=1234.81"}));
    EXPECT_EQ(seriesOf(chart("Chart8")), QStringList({year(3) + "=1", year(2) + "=2", year(1) + "=1"}));
    EXPECT_EQ(seriesOf(chart("Chart10")), QStringList({year(3) + "=1", year(2) + "=2", year(1) + "=1"}));
    EXPECT_EQ(seriesOf(chart("Chart11")), QStringList({year(3) + "=0", year(2) + "=1.5", year(1) + "=0.25"}));
    EXPECT_EQ(seriesOf(chart("Chart12")), QStringList({year(3) + "=2", year(2) + "=7", year(1) + "=5"}));
    // French grouping uses a narrow no-break space (U+202F) and a decimal comma.
    EXPECT_EQ(chart("Chart7")->markText(0, 2), QString::fromUtf8("1\u202F234,81"));
    // Colour of the second year's bar in series 0.
    EXPECT_EQ(chart("Chart7")->pointColor(0, 1), QColor(0xFC, 0xD1, 0x24));
    EXPECT_EQ(caption("NxPanel18"), QStringLiteral("C.A mois de MARS (comparaison)"));

    page.selectMonth(11); // no invoice in any November: empty charts, new titles
    page.compareMonth();
    EXPECT_EQ(chart("Chart7")->pointCount(0), 0);
    EXPECT_EQ(chart("Chart12")->pointCount(0), 0);
    EXPECT_EQ(caption("NxPanel18"), QStringLiteral("C.A mois de NOVEMBRE (comparaison)"));
}

// The five charts are cleared before the turnover rows are added: the box chart stays empty.
TEST_F(MonthlyChartsTest, AFailingBoxStatementLeavesTheBoxChartClearedAndClosesTheConnection)
{
    page.selectMonth(3);
    // A successful March comparison first fills every chart, so the box chart has points to lose.
    page.compareMonth();
    useSchema(QStringLiteral("analytics_months_no_boxes"));
    page.selectMonth(4);
    // The April box statement is refused in the schema without box access and surfaces as
    // DatabaseError.
    EXPECT_THROW(page.compareMonth(), DatabaseError);
    EXPECT_FALSE(connection.isOpen());
    // Only April two years back has turnover; it was written before the failure.
    EXPECT_EQ(seriesOf(chart("Chart7")), QStringList({year(2) + "=50"}));
    // The titles already name April, so they are set before the failing statement runs.
    EXPECT_EQ(caption("NxPanel28"), QStringLiteral("QUANTITÉ SERVIE mois d'AVRIL (comparaison)"));
    // The March boxes are gone: the chart was cleared and never refilled.
    EXPECT_EQ(chart("Chart12")->pointCount(0), 0);
}

} // namespace
