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

QByteArray narrowFileName(const QString &path)
{
    if (path.isEmpty())
        return {};
    const std::wstring wide = nativePath(path);
    const auto inAnsiCodePage = [](const std::wstring &text, QByteArray &bytes) {
        BOOL usedDefault = FALSE;
        const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()),
                                             nullptr, 0, nullptr, &usedDefault);
        bytes.resize(size);
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), bytes.data(), size,
                            nullptr, &usedDefault);
        return size > 0 && !usedDefault;
    };
    QByteArray bytes;
    if (inAnsiCodePage(wide, bytes))
        return bytes;
    std::wstring shortName(GetShortPathNameW(wide.c_str(), nullptr, 0), L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), DWORD(shortName.size()));
    if (length > 0 && length < shortName.size()) {
        shortName.resize(length);
        QByteArray shortBytes;
        if (inAnsiCodePage(shortName, shortBytes))
            return shortBytes;
    }
    return bytes;
}

bool isPrivateFolder(const QString &path)
{
    // The per-user folders (%LOCALAPPDATA%, the runtime folder Qt gives) are private by default.
    return QFileInfo(path).isDir();
}

} // namespace ordilux::platform
