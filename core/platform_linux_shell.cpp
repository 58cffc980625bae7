/*
 * Hands a local path (as a file URL) or a strictly parsed web address to Qt's default desktop
 * opener.
 */
#include "core/platform.h"

#include <QDesktopServices>
#include <QUrl>

namespace ordilux::platform {

void openWithDesktop(const QString &pathOrUrl, bool isAddress)
{
    QDesktopServices::openUrl(isAddress ? QUrl(pathOrUrl, QUrl::StrictMode) : QUrl::fromLocalFile(pathOrUrl));
}

} // namespace ordilux::platform
