#pragma once
// The distribution page (NxPageSheet627): entered by the distribution buttons of the all-funds
// page only. It hosts the distribution window in its panel NxPanel188, made at the first request.
#include "analytics/distribution_kind.h"
#include "ui/page_layout.h"

#include <QPointer>
#include <QWidget>

class QShortcut;

namespace ordilux {

class Connection;
class DistributionWindow;

class DistributionPage : public QWidget, public ClosingPage
{
    Q_OBJECT
public:
    explicit DistributionPage(QWidget *parent = nullptr);
    ~DistributionPage() override;

    // Fills the window for the kind on `connection`; a failing fill escapes and changes nothing
    // on screen.
    void fill(DistributionKind kind, Connection &connection);
    // What showing the window does each time (first tab, legends), then the window itself.
    void showWindow();

    DistributionWindow *window() const;
    // The all-funds sub-page the window was last filled from (0, 1 or 2).
    int origin() const { return m_origin; }

    void windowClosing() override;

Q_SIGNALS:
    // The window's close icon, or Escape while it shows.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_host = nullptr;
    QPointer<DistributionWindow> m_window;
    int m_origin = 0;
    QShortcut *m_escape = nullptr;
};

} // namespace ordilux
