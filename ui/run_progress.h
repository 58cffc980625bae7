#pragma once
// The progress of a long run for its window: the progress bar shows "Analyse… k / n" and, at
// every report, the window handles its events (it paints what changed). The bar is hidden again
// when this object goes.
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QProgressBar;
class QWidget;

namespace ordilux {

class RunProgress
{
public:
    enum class Input
    {
        // User input waits for the run's end; a run shorter than half a second shows nothing
        // and lets nothing else happen meanwhile.
        WaitsForTheEnd,
        // From the run's start: the bar shows and user input is handled at every report (the
        // window decides itself what input may reach during the run).
        HandledMeanwhile,
    };

    // `bar` may be null (no window yet).
    explicit RunProgress(QProgressBar *bar, Input input = Input::WaitsForTheEnd);
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    void report(int done, int planned);
    // report() as a function the run can keep.
    std::function<void(int done, int planned)> reporter();

    static constexpr int showAfterMs = 500;

private:
    QPointer<QProgressBar> m_bar;
    Input m_input;
    QElapsedTimer m_elapsed;
    bool m_reporting = false;
};

// The status bar's progress bar of the refresh run, hidden until a run needs it.
QProgressBar *makeRunProgressBar(QWidget *parent);

} // namespace ordilux
