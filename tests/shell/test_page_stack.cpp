// The page stack and the run controller of the main window: each row's page found by its class in
// its own tab, the preview page going back to the page that asked for it, and the end of every
// refresh run told to the pages, a failing run included.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/distribution_page.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_page.h"
#include "lookups/insured_lookup.h"
#include "lookups/traceability_lookup.h"
#include "patients/adherence_page.h"
#include "patients/renewals_page.h"
#include "reports/recap_page.h"
#include "shell/refresh_control.h"
#include "tests/support/main_window_fixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace ordilux::test {
namespace {

class PageStackTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        setPrompter(&prompter);
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        setPrompter(nullptr);
    }
    int current() const { return form->pageControl()->currentIndex(); }
    // The tab that holds a page (its own, or the sheet hosting it).
    int tabOf(QWidget *page) const
    {
        for (QWidget *widget = page; widget; widget = widget->parentWidget())
            if (const int index = form->pageControl()->indexOf(widget); index >= 0)
                return index;
        return -1;
    }
};

TEST_F(PageStackTest, EveryRowsPageIsFoundByItsClassInItsOwnTab)
{
    PageStack &pages = form->pages();
    const struct
    {
        QWidget *page;
        MainPage tab;
    } rows[] = {
        {pages.page<MonthlyPage>(), MainPage::Monthly},
        {pages.page<RecapPage>(), MainPage::Preview},
        {pages.page<DistributionPage>(), MainPage::Distribution},
        {pages.page<InsuredLookup>(), MainPage::InsuredLookup},
        {pages.page<TraceabilityLookup>(), MainPage::Traceability},
        {pages.page<RenewalsPage>(), MainPage::Renewals},
        {pages.page<AdherencePage>(), MainPage::Adherence},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.tab));
        ASSERT_NE(row.page, nullptr);
        EXPECT_EQ(tabOf(row.page), static_cast<int>(row.tab));
    }
    const std::vector<FundPage *> funds = pages.pages<FundPage>();
    ASSERT_EQ(funds.size(), 3u);
    const std::pair<Fund, MainPage> fundTabs[] = {
        {Fund::All, MainPage::AllFunds}, {Fund::Cnas, MainPage::Cnas}, {Fund::Casnos, MainPage::Casnos}};
    for (size_t i = 0; i < funds.size(); ++i) {
        EXPECT_EQ(funds[i]->fund(), fundTabs[i].first);
        EXPECT_EQ(tabOf(funds[i]), static_cast<int>(fundTabs[i].second));
    }
}

TEST_F(PageStackTest, ThePreviewGoesBackToThePageThatAskedForIt)
{
    typePasswordAndEnter(QString());
    auto *renewals = form->pages().page<RenewalsPage>();
    form->pages().showPage(renewals);
    QApplication::processEvents(); // the page computes once shown
    renewals->printButton()->click();
    ASSERT_EQ(current(), static_cast<int>(MainPage::Preview));
    widget<QPushButton>(QStringLiteral("sButton11"))->click(); // "Fermer"
    EXPECT_EQ(current(), static_cast<int>(MainPage::Renewals));

    // A tile's recap goes back to the monthly page, whatever page asked before.
    const DayAndBatchTiles *tiles = form->pages().page<MonthlyPage>()->tiles();
    int day = 0;
    while (day < DayAndBatchTiles::dayCount && tiles->dayCountText(day) == QLatin1String("0"))
        ++day;
    ASSERT_LT(day, DayAndBatchTiles::dayCount) << "the demo has invoices in the last eight days";
    form->pages().openDayRecap(day);
    ASSERT_EQ(current(), static_cast<int>(MainPage::Preview));
    widget<QPushButton>(QStringLiteral("sButton11"))->click();
    EXPECT_EQ(current(), static_cast<int>(MainPage::Monthly));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(PageStackTest, EveryRunsEndIsToldOnceAFailingRunIncluded)
{
    typePasswordAndEnter(QString());
    RefreshControl &runs = form->refreshControl();
    QSignalSpy ends(&runs, &RunState::runFinished);
    ASSERT_FALSE(runs.busy());

    form->refresh();
    EXPECT_EQ(ends.count(), 1);
    EXPECT_FALSE(runs.busy());

    // The server cannot be reached: the run fails, its end is told all the same.
    Connection &connection = s_dataModule->workingConnection;
    const QString port = connection.port();
    connection.close();
    connection.setPort(QStringLiteral("1"));
    EXPECT_THROW(form->refresh(), DatabaseError);
    connection.setPort(port);
    EXPECT_EQ(ends.count(), 2);
    EXPECT_FALSE(runs.busy());
}

} // namespace
} // namespace ordilux::test
