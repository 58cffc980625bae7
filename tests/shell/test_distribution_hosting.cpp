// The distribution window inside the main window: its buttons, page 5, the way back to the
// sub-page of origin, a failing fill and the close sequence.
#include "analytics/distribution_page.h"
#include "analytics/distribution_window.h"
#include "core/errors.h"
#include "tests/support/main_window_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPieSeries>
#include <QTabWidget>

namespace ordilux::test {
namespace {

class DistributionHosting : public MainWindowTest
{
protected:
    // Runs once for the whole suite. The copy loaded into schema hosting_broken gets mont_fact
    // renamed, so any query there that names that column fails on the server;
    // AFailingFillShowsNothingAndKeepsPageAndOrigin expects that column name in the error text.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        loadFixture(QStringLiteral("hosting_broken"), QStringLiteral("distribution.sql"));
        execAsSuperuser(
            QStringLiteral("ALTER TABLE hosting_broken.facture RENAME COLUMN mont_fact TO mont_facture"));
    }
    void SetUp() override
    {
        // Installed before the base SetUp, so prompts raised from then on are recorded in
        // prompter.
        setPrompter(&prompter);
        MainWindowTest::SetUp();
        // An empty password unlocks the window, the same call MainWindowFrame::unlock checks
        // through sButton2.
        typePasswordAndEnter(QString());
    }
    void TearDown() override
    {
        // SetUp in reverse: the base fixture is torn down first, then the default schema is
        // restored so later cases never query hosting_broken, and the prompter is removed last.
        MainWindowTest::TearDown();
        useSchema(QString());
        setPrompter(nullptr);
    }

    int page() const { return form->pageControl()->currentIndex(); }
    // Sub-pages of the all-funds page: 0 Trimestriel, 1 Semestriel, 2 Annuel, as SubPageControls
    // checks.
    QTabWidget *allFundsSubPages() const { return widget<QTabWidget>(QStringLiteral("NxPageControl63")); }
    void clickClose() const
    {
        // The close control is the label Image1, not a button, so a real mouse click is sent to
        // it.
        auto *icon = child<QLabel>(form->pages().page<DistributionPage>()->window(), QStringLiteral("Image1"));
        clickWithMouse(icon);
    }
};

TEST_F(DistributionHosting, ButtonsOfTheAllFundsPageOpenTheirKindOnPageFive)
{
    const struct
    {
        const char *button;
        int subPage;
        const char *title;
    } cases[] = {{"sSpeedButton1", 0, "C.A Trimestriels.."},
                 {"sSpeedButton2", 1, "C.A Semestriels.."},
                 {"sSpeedButton3", 2, "C.A Annuel.."}};
    // Each pass starts from page 1 on the button's own sub-page, which is where closing must lead
    // back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        form->pageControl()->setCurrentIndex(1);
        allFundsSubPages()->setCurrentIndex(c.subPage);
        widget<QAbstractButton>(QLatin1String(c.button))->click();
        // The streamed text is built only on failure, so first() is reached only when the list is
        // not empty.
        ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.first().text.toStdString();
        EXPECT_EQ(page(), 5);
        ASSERT_NE(form->pages().page<DistributionPage>()->window(), nullptr);
        EXPECT_TRUE(form->pages().page<DistributionPage>()->window()->isVisible());
        EXPECT_EQ(form->pages().page<DistributionPage>()->window()->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(form->pages().page<DistributionPage>()->window()->parentWidget()->objectName(), QStringLiteral("NxPanel188"));
        EXPECT_GT(form->pages().page<DistributionPage>()->window()->donut(1)->count(), 0) << "last year of the demo has invoices";
        EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
        clickClose();
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(allFundsSubPages()->currentIndex(), c.subPage);
    }
}

TEST_F(DistributionHosting, ClosingReturnsToTheSubPageOfTheLastFill)
{
    // Shown by the program, not by a button: the sub-page is still at its start index 0, and
    // closing returns there.
    form->pages().showDistribution(DistributionKind::Quarter);
    clickClose();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(allFundsSubPages()->currentIndex(), 0);

    allFundsSubPages()->setCurrentIndex(2);
    form->pages().showDistribution(DistributionKind::Funds);
    // The fill recorded 2, the sub-page current just before it; the changes below must not alter
    // it.
    EXPECT_EQ(form->pages().page<DistributionPage>()->origin(), 2);
    // The user looks at another page meanwhile; closing still leads back to "Annuel".
    allFundsSubPages()->setCurrentIndex(1);
    form->pageControl()->setCurrentIndex(5);
    clickClose();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(allFundsSubPages()->currentIndex(), 2);
}

TEST_F(DistributionHosting, AFailingFillShowsNothingAndKeepsPageAndOrigin)
{
    // A successful half-year fill first, so the origin becomes 1 and the donut holds a known slice
    // count that the failing fill must leave untouched.
    form->pages().showDistribution(DistributionKind::HalfYear);
    clickClose();
    form->pageControl()->setCurrentIndex(0);
    const int slicesBefore = form->pages().page<DistributionPage>()->window()->donut(1)->count();

    useSchema(QStringLiteral("hosting_broken"));
    // Clicked from page 0: QAbstractButton::click works although the button's page is not current.
    widget<QAbstractButton>(QStringLiteral("sSpeedButton3"))->click();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).kind, MessageKind::Error);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("mont_fact")))
        << "the server's own message";
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(form->pages().page<DistributionPage>()->origin(), 1);
    EXPECT_FALSE(form->pages().page<DistributionPage>()->window()->isVisible());
    EXPECT_EQ(form->pages().page<DistributionPage>()->window()->donut(1)->count(), slicesBefore);
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
}

TEST_F(DistributionHosting, ClosingTheMainWindowDestroysTheDistributionWindow)
{
    form->pages().showDistribution(DistributionKind::Quarter);
    // QPointer turns null when the object is deleted, so the check below tells destruction apart
    // from mere hiding.
    QPointer<DistributionWindow> window = form->pages().page<DistributionPage>()->window();
    ASSERT_NE(window, nullptr);
    form->close();
    EXPECT_EQ(window, nullptr);
}

} // namespace
} // namespace ordilux::test
