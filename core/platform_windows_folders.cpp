#include "core/platform.h"

#include <QDir>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace ordilux::platform {

namespace {

// The known folder as the shell gives it (a redirected Desktop included), in Qt's separators.
QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    while (folder.size() > 3 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

QString localAppDataFolder()
{
    return knownFolder(FOLDERID_LocalAppData);
}

QString desktopFolder()
{
    return knownFolder(FOLDERID_Desktop);
}

} // namespace ordilux::platform
