#pragma once
// The top bar of the main window (sPanel1): 28 pixels of blue across the window, the title on
// the left, then from the right edge inwards the lock, capture and refresh buttons behind thin
// separators and the version label; a hidden refresh button beside them.
#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

namespace ordilux {

class ClickableLabel;

class TopBar : public QFrame
{
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    ClickableLabel *versionLabel() const { return m_versionLabel; }
    QToolButton *refreshButton() const { return m_refreshButton; }
    QToolButton *captureButton() const { return m_captureButton; }
    QToolButton *lockButton() const { return m_lockButton; }
    QPushButton *hiddenRefreshButton() const { return m_hiddenRefreshButton; }

private:
    QLabel *m_titleLabel = nullptr;
    ClickableLabel *m_versionLabel = nullptr;
    QToolButton *m_captureButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_lockButton = nullptr;
    QPushButton *m_hiddenRefreshButton = nullptr;
};

} // namespace ordilux
