#include "ui/run_state.h"

namespace ordilux {

void RunState::setBusy(bool busy)
{
    // Only the step from busy to idle emits, so setting idle twice emits once.
    const bool finished = m_busy && !busy;
    m_busy = busy;
    if (finished)
        Q_EMIT runFinished();
}

} // namespace ordilux
