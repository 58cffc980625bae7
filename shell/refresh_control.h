#pragma once
// The run controller of the main window: starts refresh runs (never two at once), keeps what
// was asked meanwhile for the run's end, and tells the pages when a run ends (runFinished).
#include "analytics/refresh_run.h"
#include "ui/run_progress.h"
#include "ui/run_state.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;

namespace ordilux {

class RefreshControl : public RunState
{
    Q_OBJECT
public:
    explicit RefreshControl(QObject *parent = nullptr);

    // What the runs fill; until it is given, a run does nothing.
    void setTargets(const RefreshTargets &targets);
    // `progress` shows a run's progress, `duration` receives its duration text (both may be null).
    void setDisplays(QProgressBar *progress, QLabel *duration);

    // One refresh run on the data module's working connection; asked while one goes on, nothing.
    // A failing run's error escapes, once the run's end has been told.
    void run(RunProgress::Input input);

    // Operations that close or reopen the working connection, or cover the pages, asked while a
    // run goes on (by a queued call, an accessibility action, the system): done once the run is
    // over, each kind once, in the order asked. True when `operation` was put off.
    enum class AfterRun
    {
        Close,
        Quit,
        Reconnect,
        Lock
    };
    bool putOffWhileBusy(AfterRun kind, std::function<void()> operation);

    // The figures of the last whole run, if it succeeded and nothing forgot them since (null
    // otherwise): a run that begins forgets them, and so does a new connection.
    std::shared_ptr<const RefreshFigures> lastFigures() const { return m_figures; }
    void forgetFigures() { m_figures.reset(); }

private:
    void finish();

    std::optional<RefreshTargets> m_targets;
    QPointer<QProgressBar> m_progress;
    QPointer<QLabel> m_duration;
    std::vector<std::pair<AfterRun, std::function<void()>>> m_afterRun;
    std::shared_ptr<const RefreshFigures> m_figures;
};

} // namespace ordilux
