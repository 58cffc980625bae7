// Pages 6 and 7 host the two look-ups: created with the main window into their panels, shown
// at its first show, searching through the data module's queries on the demo data.
#include "lookups/insured_lookup.h"
#include "lookups/traceability_lookup.h"
#include "tests/support/main_window_fixture.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QTabWidget>

namespace ordilux::test {
namespace {

// Uses the main window fixture unchanged, on the demo database.
class LookupPages : public MainWindowTest
{
};

TEST_F(LookupPages, EachLookupFillsItsHostPanelAndShowsAtTheFirstShow)
{
    // One entry per look-up: the page it lives on, the object name of its host panel, the look-up
    // widget and its expected object name.
    struct Case
    {
        MainPage page;
        const char *host;
        QWidget *window;
        const char *name;
    };
    const Case cases[] = {
        {MainPage::InsuredLookup, "NxPanel189", form->pages().page<InsuredLookup>(), "TForm6"},
        {MainPage::Traceability, "NxPanel190", form->pages().page<TraceabilityLookup>(), "TForm7"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.window, nullptr) << c.name;
        EXPECT_EQ(c.window->objectName(), c.name);
        EXPECT_EQ(c.window->parentWidget(), widget(QLatin1String(c.host))) << c.name;
        EXPECT_TRUE(form->pageControl()->widget(int(c.page))->isAncestorOf(c.window)) << c.name;
        // Not hidden although its page is not current yet; it becomes visible only once its page
        // is current and pending events are handled.
        EXPECT_FALSE(c.window->isHidden()) << c.name; // shown at the first show
        form->pageControl()->setCurrentIndex(int(c.page));
        QApplication::processEvents();
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        // The look-up covers its host panel exactly.
        EXPECT_EQ(c.window->geometry(), widget(QLatin1String(c.host))->rect()) << c.name;
    }
}

TEST_F(LookupPages, LookupsSearchThroughTheDataModuleQueries)
{
    InsuredLookup *insured = form->pages().page<InsuredLookup>();
    // A text the demo data must match, so both grids get rows.
    insured->searchBox()->setText(QStringLiteral("%%%"));
    insured->search();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(s_dataModule->beneficiaryQuery.isOpen());
    EXPECT_GT(insured->resultGrid()->shownRowCount(), 0);
    // Opening the first result's detail runs the history query.
    insured->resultGrid()->openRowDetail(0);
    EXPECT_TRUE(s_dataModule->historyQuery.isOpen());
    EXPECT_GT(insured->historyGrid()->shownRowCount(), 0);
    // Clearing the search text closes the look-up's queries, the history query included.
    insured->searchBox()->clear();
    EXPECT_FALSE(s_dataModule->beneficiaryQuery.isOpen());
    EXPECT_FALSE(s_dataModule->historyQuery.isOpen());

    TraceabilityLookup *traceability = form->pages().page<TraceabilityLookup>();
    traceability->searchBox()->setText(QStringLiteral("PARACETAMOL"));
    traceability->search();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(s_dataModule->traceabilityQuery.isOpen());
    EXPECT_GT(traceability->grid()->shownRowCount(), 0);
    traceability->searchBox()->clear();
    EXPECT_FALSE(s_dataModule->traceabilityQuery.isOpen());
}

} // namespace
} // namespace ordilux::test
