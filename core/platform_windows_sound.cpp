#include "core/platform.h"

#include <windows.h>

#include <mmsystem.h>

namespace ordilux::platform {

void playWave(const QString &, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Asynchronous from memory: the caller keeps the bytes for the program's life. A new sound
    // stops the one playing; SND_NODEFAULT keeps a machine without audio silent.
    PlaySoundW(reinterpret_cast<LPCWSTR>(bytes.constData()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

} // namespace ordilux::platform
