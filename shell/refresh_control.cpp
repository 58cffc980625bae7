/*
 * Runs one refresh at a time on the data module's working connection and defers operations asked
 * for meanwhile. run() sets the busy state and forgets the old figures. A scope guard makes
 * finish() clear busy and post the deferred operations even when runRefresh throws.
 * putOffWhileBusy keeps at most one operation per kind, in the order first asked.
 */
#include "shell/refresh_control.h"

#include "core/errors.h"
#include "data/data_module.h"
#include "ui/slot_guard.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <algorithm>

namespace ordilux {

RefreshControl::RefreshControl(QObject *parent) : RunState(parent) {}

void RefreshControl::setTargets(const RefreshTargets &targets)
{
    m_targets.emplace(targets);
}

void RefreshControl::setDisplays(QProgressBar *progress, QLabel *duration)
{
    m_progress = progress;
    m_duration = duration;
}

void RefreshControl::run(RunProgress::Input input)
{
    DataModule *module = dataModule();
    // The missing module is reported first, even while a run is busy.
    if (!module)
        throw AppError(QStringLiteral("Le module de données n'existe pas."));
    if (busy() || !m_targets)
        return;
    setBusy(true);
    m_figures.reset();
    // Declared before progress, so progress is destroyed before finish() runs.
    const auto done = qScopeGuard([this] { finish(); });
    RunProgress progress(m_progress, input);
    runRefresh(
        *m_targets, module->workingConnection,
        [this](const QString &duration) {
            if (m_duration)
                m_duration->setText(duration);
        },
        RefreshOptions{refreshSessionCount(), progress.reporter(),
                       [this](std::shared_ptr<const RefreshFigures> figures) { m_figures = std::move(figures); }});
}

void RefreshControl::finish()
{
    // Pages waiting for the run hear of its end first (their connections are queued), then the
    // operations put off, in the order asked.
    setBusy(false);
    // The list is swapped out empty before posting. Each operation is queued, so it runs after the
    // queued receivers of runFinished.
    for (auto &entry : std::exchange(m_afterRun, {}))
        QMetaObject::invokeMethod(
            this, [operation = std::move(entry.second)] { guardedSlot(operation)(); }, Qt::QueuedConnection);
}

bool RefreshControl::putOffWhileBusy(AfterRun kind, std::function<void()> operation)
{
    if (!busy())
        return false;
    // A repeated kind is dropped but still counts as put off. For Lock asked twice, only the first
    // operation runs.
    const bool asked = std::any_of(m_afterRun.begin(), m_afterRun.end(),
                                   [kind](const auto &entry) { return entry.first == kind; });
    if (!asked)
        m_afterRun.emplace_back(kind, std::move(operation));
    return true;
}

} // namespace ordilux
