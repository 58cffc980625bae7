#include "core/platform.h"

#include <QDir>

#include <string>

#include <windows.h>

#include <shellapi.h>

namespace ordilux::platform {

void openWithDesktop(const QString &pathOrUrl, bool isAddress)
{
    // The shell's "open" verb, as Explorer's double click: the PDF reader, the web browser.
    const std::wstring target = (isAddress ? pathOrUrl : QDir::toNativeSeparators(pathOrUrl)).toStdWString();
    ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace ordilux::platform
