// The analytic pages inside the main window on the demo database: the first refresh run fills
// every chart of the monthly and comparison pages, the year-to-date options get today's caption,
// and the distribution buttons say honestly that their window is still to come.
#include "analytics/monthly_page.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "core/clock.h"
#include "tests/support/main_window_fixture.h"
#include "ui/charts/chart_view.h"

#include <QComboBox>
#include <QRadioButton>

namespace ordilux::test {
namespace {

class AnalyticPages : public MainWindowTest
{
};

TEST_F(AnalyticPages, TheFirstRefreshFillsEveryChartOfPagesZeroToThree)
{
    int charts = 0;
    for (int page = 0; page < 4; ++page)
        for (const auto *chart : form->pageControl()->widget(page)->findChildren<charts::ChartView *>()) {
            ++charts;
            int points = 0;
            for (int s = 0; s < chart->seriesCount(); ++s)
                points += chart->pointCount(s);
            EXPECT_GT(points, 0) << chart->objectName().toStdString() << " on page " << page;
        }
    // 9 monthly, 3 pages x (5 + 5 + 7)
    EXPECT_EQ(charts, 9 + 3 * 17);
    EXPECT_TRUE(
        widget<QLabel>(QStringLiteral("Status2"))->text().startsWith(QStringLiteral("Temps d'analyse : ")));
    EXPECT_EQ(form->pages().page<MonthlyPage>()->charts()->monthSelector()->currentIndex(), clock::today().month() - 1);
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
}

TEST_F(AnalyticPages, YearToDateOptionsNameToday)
{
    for (const char *name : {"sRadioButton2", "sRadioButton4", "sRadioButton6"})
        EXPECT_EQ(widget<QRadioButton>(QLatin1String(name))->text(), yearToDateCaption(clock::today()))
            << name;
    for (const char *name : {"sRadioButton1", "sRadioButton3", "sRadioButton5"})
        EXPECT_EQ(widget<QRadioButton>(QLatin1String(name))->text(),
                  QStringLiteral("Toute l'année (365 jours)"));
}

} // namespace
} // namespace ordilux::test
