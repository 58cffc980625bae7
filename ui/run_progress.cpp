#include "ui/run_progress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace ordilux {

RunProgress::RunProgress(QProgressBar *bar, std::function<void(int, int)> alsoTell)
    : m_bar(bar), m_alsoTell(std::move(alsoTell))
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
    if (m_reporting || m_elapsed.elapsed() < showAfterMs)
        return; // a short run shows nothing and lets nothing else happen meanwhile
    m_reporting = true;
    if (m_bar) {
        m_bar->setRange(0, std::max(planned, 1));
        m_bar->setValue(std::min(done, planned));
        m_bar->show();
    }
    if (m_alsoTell)
        m_alsoTell(done, planned);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
