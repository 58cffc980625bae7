#include "core/platform.h"

#include <windows.h>

namespace ordilux::platform {

QString localServerName(const QString &, const QString &key)
{
    // A named pipe: no folder to plant it in, and per user through the key.
    return key;
}

void allowFirstCopyToComeForward()
{
    // Windows lets only the process the user just started take the foreground: hand that right
    // on, so that the first copy's window comes to the front rather than flashing in the taskbar.
    AllowSetForegroundWindow(ASFW_ANY);
}

} // namespace ordilux::platform
