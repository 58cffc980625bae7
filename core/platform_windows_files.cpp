#include "core/platform.h"

#include <QDir>
#include <QFileInfo>

#include <string>

#include <windows.h>

namespace ordilux::platform {

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

bool isHiddenFile(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

void setHiddenFile(const QString &path)
{
    SetFileAttributesW(nativePath(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
}

bool othersMayReadFile(const QString &)
{
    // libpq does not check a password file's access rights on Windows; the per-user folder
    // %LOCALAPPDATA% is private by default.
    return false;
}

bool isPrivateFolder(const QString &path)
{
    // The per-user folders (%LOCALAPPDATA%, the runtime folder Qt gives) are private by default.
    return QFileInfo(path).isDir();
}

} // namespace ordilux::platform
