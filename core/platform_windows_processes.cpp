/*
 * Finds a top-level window by its exact title with EnumWindows, and kills processes from a
 * Toolhelp process snapshot whose executable name matches. The search state reaches the callback
 * through LPARAM. HandleCloser closes each handle when it leaves scope.
 */
#include "core/platform.h"

#include <string>
#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace ordilux::platform {

namespace {

struct TitleSearch
{
    std::wstring title;
    bool found = false;
};

BOOL CALLBACK compareTitle(HWND window, LPARAM context)
{
    auto *search = reinterpret_cast<TitleSearch *>(context);
    const int length = GetWindowTextLengthW(window);
    // When the lengths differ, the titles cannot match, so the window's text is never read.
    if (length != int(search->title.size()))
        return TRUE;
    std::vector<wchar_t> text(std::size_t(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    if (search->title.compare(0, std::wstring::npos, text.data(), std::size_t(length)) == 0) {
        search->found = true;
        // Returning FALSE ends EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

struct HandleCloser
{
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

} // namespace

bool topLevelWindowExists(const QString &title)
{
    TitleSearch search{title.toStdWString()};
    EnumWindows(compareTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int terminateProcessByName(const QString &name)
{
    int result = 0;
    const HandleCloser snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (snapshot.handle == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.handle, &entry); more;
         more = Process32NextW(snapshot.handle, &entry)) {
        if (!executableMatches(QString::fromWCharArray(entry.szExeFile), name))
            continue;
        const HandleCloser process{OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)};
        // Only the last matching process's outcome is kept. For example, if the first match is
        // killed but the second cannot be opened, the result is 0.
        result = process.handle && TerminateProcess(process.handle, 0) ? 1 : 0;
    }
    return result;
}

} // namespace ordilux::platform
