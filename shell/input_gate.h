#pragma once
// While a run goes on behind a window that must stay usable in one place (the login panel during
// the first refresh), the gate lets user input reach that place alone: clicks, keys, the wheel
// and shortcuts aimed at any other part of the window are dropped, as a disabled control drops
// them, and never come back after the run. The pointer is the hour-glass over the rest of the
// window and the normal cursor over the open place.
#include "core/wait_cursor.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace ordilux {

class InputGate : public QObject
{
    Q_OBJECT
public:
    // `window`: the window gated; `open`: the part of it that still takes input.
    InputGate(QWidget *window, QWidget *open);
    ~InputGate() override;
    InputGate(const InputGate &) = delete;
    InputGate &operator=(const InputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInWindow(const QObject *object) const;
    bool isInOpenPart(const QObject *object) const;
    void showWaitCursor(bool wait);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_open;
    WaitCursorsHeldBack m_ownCursor; // the statements' hour-glass would cover the open place too
    bool m_waitShown = false;
};

} // namespace ordilux
