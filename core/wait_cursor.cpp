/*
 * Sets the wait cursor only when no WaitCursorsHeldBack lives and a GUI application exists. m_set
 * records that, so each destructor restores only what its own constructor set.
 */
#include "core/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ordilux {

namespace {
// One per living WaitCursorsHeldBack, so nested holders add up.
int heldBack = 0; // user-interface thread only
}

WaitCursor::WaitCursor()
{
    if (heldBack == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

WaitCursor::~WaitCursor()
{
    // The instance check skips the restore once the application object is gone.
    if (m_set && QCoreApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

WaitCursorsHeldBack::WaitCursorsHeldBack()
{
    ++heldBack;
}

WaitCursorsHeldBack::~WaitCursorsHeldBack()
{
    --heldBack;
}

} // namespace ordilux
