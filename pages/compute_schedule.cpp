#include "pages/compute_schedule.h"

#include "ui/run_state.h"
#include "ui/slot_guard.h"

#include <QWidget>

namespace ordilux {

ComputeSchedule::ComputeSchedule(QWidget *page, RunState *runs, std::function<void()> compute)
    : QObject(page), m_page(page), m_runs(runs), m_compute(std::move(compute))
{
    if (m_runs)
        connect(
            m_runs, &RunState::runFinished, this, [this] { guardedSlot([this] { computePending(); })(); },
            Qt::QueuedConnection);
}

void ComputeSchedule::pageShown()
{
    // A page never computed, or one whose run ended while it was hidden, computes now.
    if (!m_computed || m_pending)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if ((!m_computed || m_pending) && m_page->isVisible())
                    guardedSlot([this] { m_compute(); })();
            },
            Qt::QueuedConnection);
}

void ComputeSchedule::choiceChanged()
{
    if (m_computed || m_page->isVisible())
        m_compute();
}

bool ComputeSchedule::mayCompute()
{
    m_pending = m_runs && m_runs->busy();
    return !m_pending;
}

// A page hidden at the run's end keeps its computation pending for its next show.
void ComputeSchedule::computePending()
{
    if (m_pending && m_page->isVisible())
        m_compute();
}

} // namespace ordilux
