#pragma once
// What a page may know of the refresh run without reaching the window that runs it: whether a
// run goes on, and a signal when one ends. A page never sends its own statements meanwhile; it
// waits for runFinished() instead.
#include <QObject>

namespace ordilux {

class RunState : public QObject
{
    Q_OBJECT
public:
    explicit RunState(QObject *parent = nullptr) : QObject(parent) {}

    bool busy() const { return m_busy; }
    // Going from busy to idle emits runFinished().
    void setBusy(bool busy);

Q_SIGNALS:
    void runFinished();

private:
    bool m_busy = false;
};

} // namespace ordilux
