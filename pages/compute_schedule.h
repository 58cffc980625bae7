#pragma once
// When a page that sends its own statement computes: once it is really the page shown (not when
// it is made current for a moment, to lay it out or passed through), on every choice after that,
// and never while a refresh run goes on: a computation asked for meanwhile is done at the run's
// end if the page still shows, else when it is next shown.
#include <QObject>
#include <functional>

class QWidget;

namespace ordilux {

class RunState;

class ComputeSchedule : public QObject
{
    Q_OBJECT
public:
    // `runs` may be null (no refresh run to wait for). `compute` runs the page's computation.
    ComputeSchedule(QWidget *page, RunState *runs, std::function<void()> compute);

    // From the page's showEvent: the first computation, from the event loop.
    void pageShown();
    // A choice of the page's strip changed: computes now, unless the page was never shown.
    void choiceChanged();
    // At the start of a computation: false while a refresh run goes on (the computation then
    // waits for the run's end).
    bool mayCompute();
    // After a successful computation.
    void markComputed() { m_computed = true; }
    bool hasComputed() const { return m_computed; }

private:
    void computePending();

    QWidget *m_page;
    RunState *m_runs;
    std::function<void()> m_compute;
    bool m_computed = false;
    bool m_pending = false;
};

} // namespace ordilux
