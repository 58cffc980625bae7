#pragma once
// The progress of a long run for its window: once the run has lasted half a second, the progress
// bar shows "Analyse… k / n" and, at every report, the window paints what changed (user input
// still waits until the run ends). The bar is hidden again when this object goes.
#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QProgressBar;
class QWidget;

namespace ordilux {

class RunProgress
{
public:
    // `bar` may be null (no window yet); `alsoTell` receives every report as well (the splash).
    explicit RunProgress(QProgressBar *bar, std::function<void(int done, int planned)> alsoTell = {});
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    void report(int done, int planned);
    // report() as a function the run can keep.
    std::function<void(int done, int planned)> reporter();

    static constexpr int showAfterMs = 500;

private:
    QPointer<QProgressBar> m_bar;
    std::function<void(int, int)> m_alsoTell;
    QElapsedTimer m_elapsed;
    bool m_reporting = false;
};

// The status bar's progress bar of the refresh run, hidden until a run needs it.
QProgressBar *makeRunProgressBar(QWidget *parent);

} // namespace ordilux
