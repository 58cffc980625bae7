#include "core/platform.h"

#include <QDir>

namespace ordilux::platform {

QString localServerName(const QString &privateFolder, const QString &key)
{
    // A socket file in the user's private folder, where nobody else can plant one first.
    return privateFolder.isEmpty() ? QString()
                                   : QDir(privateFolder).filePath(key + QStringLiteral(".socket"));
}

void allowFirstCopyToComeForward()
{
    // X11 window managers let an activated window come forward.
}

} // namespace ordilux::platform
