// When a page that sends its own statement computes: once when really shown, on each choice
// after, never during a refresh run, and what was asked meanwhile once the run is over, then or
// at the page's next show, with the choice made last.
#include "pages/compute_schedule.h"

#include "ui/run_state.h"

#include <QApplication>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ordilux {
namespace {

// The page's own showEvent hook, seen from outside.
class ShowWatcher final : public QObject
{
public:
    explicit ShowWatcher(std::function<void()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

// A page whose computation records the choice it was made with, as a page's compute() does:
// nothing while the schedule holds it back.
struct SchedulePage
{
    SchedulePage() { page.installEventFilter(&shown); }
    void show()
    {
        page.show();
        QApplication::processEvents();
    }
    void hide()
    {
        page.hide();
        QApplication::processEvents();
    }
    void choose(int value)
    {
        choice = value;
        schedule->choiceChanged();
    }

    RunState runs;
    QWidget page;
    int choice = 0;
    std::vector<int> computed; // the choice of each computation, in order
    ComputeSchedule *schedule = new ComputeSchedule(&page, &runs, [this] {
        if (!schedule->mayCompute())
            return;
        computed.push_back(choice);
        schedule->markComputed();
    });
    ShowWatcher shown{[this] { schedule->pageShown(); }};
};

TEST(ComputeSchedule, ComputesOnceReallyShownThenOnEveryChoice)
{
    SchedulePage p;
    p.page.show();
    p.page.hide(); // made current for a moment: nothing
    QApplication::processEvents();
    EXPECT_TRUE(p.computed.empty());
    p.show();
    EXPECT_EQ(p.computed, std::vector<int>{0});
    // Shown again: the rows are those already computed.
    p.hide();
    p.show();
    p.hide();
    p.show();
    EXPECT_EQ(p.computed, std::vector<int>{0});
    p.choose(1);
    EXPECT_EQ(p.computed, (std::vector<int>{0, 1}));
}

TEST(ComputeSchedule, AChoiceMadeDuringARunIsComputedOnceWithTheLastChoice)
{
    const struct
    {
        const char *name;
        bool hiddenAtTheEnd; // hidden before the run ends, shown after
    } cases[] = {{"shown throughout", false}, {"hidden when the run ends", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SchedulePage p;
        p.show();
        ASSERT_EQ(p.computed, std::vector<int>{0});
        p.runs.setBusy(true);
        p.choose(1);
        p.choose(2);
        EXPECT_EQ(p.computed, std::vector<int>{0}) << "nothing during the run";
        if (c.hiddenAtTheEnd)
            p.hide();
        p.runs.setBusy(false);
        QApplication::processEvents();
        if (c.hiddenAtTheEnd) {
            EXPECT_EQ(p.computed, std::vector<int>{0}) << "a hidden page sends nothing";
            p.show();
        }
        EXPECT_EQ(p.computed, (std::vector<int>{0, 2}));
        // Nothing left pending: the next shows and runs send nothing more.
        p.hide();
        p.show();
        p.runs.setBusy(true);
        p.runs.setBusy(false);
        QApplication::processEvents();
        EXPECT_EQ(p.computed, (std::vector<int>{0, 2}));
    }
}

} // namespace
} // namespace ordilux
