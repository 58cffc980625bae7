/*
 * Gives the Linux per-user data folder and Desktop folder from Qt's standard locations, with any
 * trailing slashes or backslashes removed.
 */
#include "core/platform.h"

#include <QStandardPaths>

namespace ordilux::platform {

namespace {

QString withoutTrailingSeparator(QString path)
{
    // Keeping at least one character leaves a root "/" whole, while "/home/u//" becomes "/home/u".
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

} // namespace

QString localAppDataFolder()
{
    // $XDG_DATA_HOME, by default ~/.local/share
    return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString desktopFolder()
{
    return withoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

} // namespace ordilux::platform
