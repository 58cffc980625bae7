/*
 * Hosts a DistributionWindow in the NxPanel188 panel, creating it on the first fill and forwarding
 * its closed signal as the page's own. fill refills the window for a kind and only afterwards
 * records that kind's origin; showWindow prepares the window and shows it. Escape closes a visible
 * window, and the shortcut is enabled only while the page is shown.
 */
#include "analytics/distribution_page.h"

#include "analytics/distribution_window.h"
#include "core/clock.h"
#include "ui/slot_guard.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace ordilux {

DistributionPage::DistributionPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NxPageSheet627"));
    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("NxPanel188"));
    auto *hostColumn = new QVBoxLayout(m_host);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    hostColumn->setSpacing(0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_host);

    // Escape closes the window as its icon does; the key belongs to this page while it shows.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setObjectName(QStringLiteral("distributionEscapeShortcut"));
    // Enabled in showEvent and disabled in hideEvent, so Escape does nothing while the page is
    // hidden.
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, guardedSlot([this] {
                if (m_window && m_window->isVisible())
                    m_window->closeWindow();
            }));
}

DistributionPage::~DistributionPage() = default;

DistributionWindow *DistributionPage::window() const
{
    return m_window;
}

void DistributionPage::fill(DistributionKind kind, Connection &connection)
{
    // Made once and reused; being a QPointer, m_window reads null after the window is deleted, so
    // the next fill makes a new one.
    if (!m_window) {
        m_window = new DistributionWindow(m_host, clock::today());
        connect(m_window, &DistributionWindow::closed, this, [this] { Q_EMIT closed(); });
    }
    m_window->fill(kind, connection);
    // Set after the window's fill, so a fill that throws leaves the previous origin.
    m_origin = distributionKindInfo(kind).origin;
}

void DistributionPage::showWindow()
{
    if (!m_window)
        return;
    m_window->prepareToShow();
    m_window->show();
}

// After the delete the QPointer reads null, so a later fill builds a fresh window.
void DistributionPage::windowClosing()
{
    if (m_window) {
        m_window->close();
        delete m_window;
    }
}

void DistributionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_escape->setEnabled(true);
}

void DistributionPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_escape->setEnabled(false);
}

} // namespace ordilux
