// The whole refresh run against a real server: every chart of the monthly and comparison pages
// filled in the run's order, and a statement failing in the middle of the run: what came before
// shows the new figures, what comes after keeps the old ones, the duration stays as it was.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "core/errors.h"
#include "data/connection.h"
#include "tests/support/refresh_screen.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;
using charts::ChartView;

// Prints a QString in quotes as UTF-8, so a failed EXPECT_EQ on QStrings shows readable text
// instead of raw bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Taken once from the real date, and SetUp fixes the clock to December of this same year, so every
// expected label below is written relative to it.
const int thisYear = QDate::currentDate().year();
// Returns the year `back` years before thisYear as text, e.g. year(1) is the previous year's
// number.
QString year(int back)
{
    return QString::number(thisYear - back);
}
// Gives "MM/YYYY" with the month zero-padded to two digits, e.g. month(3, 1) is "03/" followed by
// the previous year.
QString month(int m, int back)
{
    return QStringLiteral("%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(thisYear - back);
}

// Turns one series of a chart into "label=value" items, so a whole series is compared in one
// EXPECT_EQ and a failure lists every point.
QStringList seriesOf(const ChartView *chart, int series = 0)
{
    QStringList items;
    for (int i = 0; i < chart->pointCount(series); ++i)
        items << chart->point(series, i).label + QLatin1Char('=') +
                     QString::number(chart->point(series, i).value);
    return items;
}

// Both tests share the pages and connection used below; the clock and the schema are set per test
// in SetUp and put back in TearDown.
class WholeRefreshRun : public ::testing::Test, protected RefreshScreen
{
protected:
    // Runs once before the suite's tests, so the server settings and the refresh fixtures are
    // shared by both tests.
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadRefreshFixtures(QStringLiteral("analytics"));
    }
    void SetUp() override
    {
        // The expected captions ("Décembre", "Trim 4", "Temps d'analyse") are French, so the test
        // stops here rather than failing on every caption.
        ASSERT_EQ(QLocale::system().language(), QLocale::French) << "run under LANG=fr_FR.UTF-8";
        useSchema(QStringLiteral("analytics_periods"));
        // December of the server's year: the month compared and the periods preselected.
        clock::setFixed(QDateTime(QDate(thisYear, 12, 1), QTime(9, 0)));
    }
    void TearDown() override
    {
        // Undoes the fixed clock and schema even when a test has switched to another schema, so
        // nothing carries over to the next test.
        clock::reset();
        useSchema(QString());
    }

    void run()
    {
        // The status callback keeps only the last text it is given; the starting value "avant"
        // lets a test tell that no status was written.
        runRefresh(targets(), connection, [this](const QString &text) { status = text; });
    }
    template <class Page> ChartView *chart(const Page &page, const char *name) const
    {
        // `template` is needed because the page type is dependent; the chart is found by its
        // object name.
        auto *found = page.template findChild<ChartView *>(QLatin1String(name));
        // Throwing names the missing chart and fails the test, instead of dereferencing a null
        // pointer later.
        if (!found)
            throw std::runtime_error(std::string("no chart ") + name);
        return found;
    }

    QString status = QStringLiteral("avant");
};

TEST_F(WholeRefreshRun, FillsEveryPageAndEndsWithTheDuration)
{
    // The user's earlier choices: the run puts the current month and periods back.
    monthly.selectMonth(3);
    // Quarter index 0 and half-year index 2 are the user's earlier choices; after the run the
    // selectors must show the fourth quarter and second half of December.
    allFunds.periodSelector(Period::Quarter)->setCurrentIndex(0);
    casnos.periodSelector(Period::HalfYear)->setCurrentIndex(2);
    run();

    // Seven points spread over three years, oldest first; the labels move with thisYear.
    EXPECT_EQ(
        seriesOf(chart(monthly, "Chart1")),
        QStringList({month(2, 2) + "=110", month(8, 2) + "=200", month(11, 2) + "=1000", month(5, 1) + "=306",
                     month(6, 1) + "=50", month(12, 1) + "=70", month(1, 0) + "=410"}));
    // The run moves the month selector from the user's choice back to December, the fixed clock's
    // month.
    EXPECT_EQ(monthly.monthSelector()->currentText(), QStringLiteral("Décembre"));
    EXPECT_EQ(seriesOf(chart(monthly, "Chart7")), QStringList({year(1) + "=70"}));
    EXPECT_EQ(seriesOf(chart(monthly, "Chart12")), QStringList({year(1) + "=1"}));
    EXPECT_EQ(seriesOf(chart(monthly, "Chart9")),
              QStringList({month(5, 1) + "=1", month(6, 1) + "=4", month(12, 1) + "=1", month(1, 0) + "=7"}));

    EXPECT_EQ(allFunds.periodSelector(Period::Quarter)->currentText(), QStringLiteral("Trim 4"));
    EXPECT_EQ(casnos.periodSelector(Period::HalfYear)->currentText(), QStringLiteral("Semestre 2"));
    EXPECT_EQ(seriesOf(chart(allFunds, "Chart3"), 0), QStringList({"4=1000"}));
    EXPECT_EQ(seriesOf(chart(allFunds, "Chart3"), 1), QStringList({"4=70"}));
    EXPECT_EQ(seriesOf(chart(cnas, "Chart30"), 1), QStringList({"2=70"}));
    EXPECT_EQ(seriesOf(chart(casnos, "Chart48"), 0), QStringList({"2=3"}));
    EXPECT_EQ(seriesOf(chart(allFunds, "Chart15")),
              QStringList({year(2) + "=1310", year(1) + "=426", year(0) + "=410"}));
    EXPECT_EQ(seriesOf(chart(cnas, "Chart36")),
              QStringList({year(2) + "=1", year(1) + "=3", year(0) + "=1"}));
    EXPECT_EQ(seriesOf(chart(casnos, "Chart50")), QStringList({year(2) + "=200", year(0) + "=10"}));

    // The run ends by writing the analysis duration, so status no longer holds "avant".
    EXPECT_TRUE(status.startsWith(QStringLiteral("Temps d'analyse : "))) << status.toStdString();
    // After a complete run the connection is closed and no wait cursor is left on the application.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WholeRefreshRun, AStatementFailingInTheMiddleLeavesTheLaterChartsAsTheyWere)
{
    // A first, complete run with the normal schema gives the figures that the failing run must
    // leave in place.
    run();
    const QString firstStatus = status;
    // Reset so the check on status below shows whether the failing run wrote a duration.
    status = QStringLiteral("avant");
    // A schema in which one statement of the run fails, after the month comparison has started.
    useSchema(QStringLiteral("analytics_run_fails"));
    // The failure reaches the caller as a DatabaseError; the checks that follow see what it left
    // behind.
    EXPECT_THROW(run(), DatabaseError);

    // Before the failure (month comparison, its box statement failing): the new invoice shows.
    EXPECT_EQ(seriesOf(chart(monthly, "Chart1")).at(5), month(12, 1) + "=100");
    // The first run gave 70 for this year; 100 comes from the second schema, so this chart was
    // filled before the failure.
    EXPECT_EQ(seriesOf(chart(monthly, "Chart7")), QStringList({year(1) + "=100"}));
    // This chart, like the other four cleared with it, is empty rather than showing the first
    // run's figures.
    EXPECT_EQ(chart(monthly, "Chart12")->pointCount(0), 0); // cleared with the other four
    // After it: the figures of the first run.
    EXPECT_EQ(seriesOf(chart(monthly, "Chart9")),
              QStringList({month(5, 1) + "=1", month(6, 1) + "=4", month(12, 1) + "=1", month(1, 0) + "=7"}));
    // These are the first test's values: the charts after the failing statement kept the first
    // run's figures.
    EXPECT_EQ(seriesOf(chart(allFunds, "Chart3"), 1), QStringList({"4=70"}));
    EXPECT_EQ(seriesOf(chart(allFunds, "Chart15")),
              QStringList({year(2) + "=1310", year(1) + "=426", year(0) + "=410"}));
    // The failing run never reached its last step, so no duration replaced the reset value.
    EXPECT_EQ(status, QStringLiteral("avant"));
    EXPECT_FALSE(firstStatus.isEmpty());
    // Even after the exception the connection is closed and the cursor restored.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
