/*
 * Shows a run's progress on an optional bar and runs the event loop at each report. A QPointer
 * lets the bar be deleted while this object still exists.
 */
#include "ui/run_progress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace ordilux {

RunProgress::RunProgress(QProgressBar *bar, Input input) : m_bar(bar), m_input(input)
{
    m_elapsed.start();
}

RunProgress::~RunProgress()
{
    if (m_bar)
        m_bar->hide();
}

void RunProgress::report(int done, int planned)
{
    const bool meanwhile = m_input == Input::HandledMeanwhile;
    // processEvents below can lead back into report(); m_reporting makes such a nested call return
    // at once.
    if (m_reporting || (!meanwhile && m_elapsed.elapsed() < showAfterMs))
        return;
    m_reporting = true;
    if (m_bar) {
        // The maximum is at least 1, since a 0..0 range turns the bar into a busy indicator. done
        // is capped, so 7 done of 5 planned shows 5 / 5.
        m_bar->setRange(0, std::max(planned, 1));
        m_bar->setValue(std::min(done, planned));
        m_bar->show();
    }
    QCoreApplication::processEvents(meanwhile ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    m_reporting = false;
}

std::function<void(int, int)> RunProgress::reporter()
{
    return [this](int done, int planned) { report(done, planned); };
}

QProgressBar *makeRunProgressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("refreshProgress"));
    bar->setFormat(QStringLiteral("Analyse… %v / %m"));
    bar->setTextVisible(true);
    bar->setFixedWidth(220);
    bar->setMaximumHeight(17);
    bar->hide();
    return bar;
}

} // namespace ordilux
