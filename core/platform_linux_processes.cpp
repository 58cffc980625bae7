#include "core/platform.h"
#include "core/platform_x11.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace ordilux::platform {

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The executable texts of a process: the file its /proc/<pid>/exe link points to, and the first
// word of its command line, which names the program when a loader such as Wine runs it; the short
// command name when neither can be read.
QStringList executableTexts(const QString &pidDir)
{
    QStringList texts;
    QString target = QFile::symLinkTarget(pidDir + QStringLiteral("/exe"));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    if (!target.isEmpty())
        texts << target;
    const QByteArray cmdline = readProcFile(pidDir + QStringLiteral("/cmdline"));
    const QString first = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
    if (!first.isEmpty() && !texts.contains(first))
        texts << first;
    if (texts.isEmpty()) {
        const QString comm = QString::fromLocal8Bit(readProcFile(pidDir + QStringLiteral("/comm"))).trimmed();
        if (!comm.isEmpty())
            texts << comm;
    }
    for (QString &text : texts)
        text.truncate(260);
    return texts;
}

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

struct XFreer
{
    void operator()(void *data) const
    {
        if (data)
            XFree(data);
    }
};

// X errors (a window that closed while we look at it) must not end the program.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

QString windowTitle(Display *display, Window window, Atom netWmName, Atom utf8String)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *raw = nullptr;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8String, &type, &format, &count,
                           &remaining, &raw) == Success) {
        std::unique_ptr<unsigned char, XFreer> data(raw);
        if (type == utf8String && format == 8 && data)
            return QString::fromUtf8(reinterpret_cast<const char *>(data.get()), qsizetype(count));
    }
    XTextProperty text{};
    if (XGetWMName(display, window, &text) && text.value) {
        std::unique_ptr<unsigned char, XFreer> data(text.value);
        char **list = nullptr;
        int listCount = 0;
        if (Xutf8TextPropertyToTextList(display, &text, &list, &listCount) >= Success && list) {
            const QString title = listCount > 0 ? QString::fromUtf8(list[0]) : QString();
            XFreeStringList(list);
            return title;
        }
        return QString::fromLatin1(reinterpret_cast<const char *>(text.value), qsizetype(text.nitems));
    }
    return {};
}

// The managed top-level windows: the window manager's client list, or the root window's
// children when no window manager keeps one.
std::vector<Window> topLevelWindows(Display *display)
{
    const Window root = DefaultRootWindow(display);
    std::vector<Window> windows;
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", True);
    if (clientList != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *raw = nullptr;
        if (XGetWindowProperty(display, root, clientList, 0, 65536, False, XA_WINDOW, &type, &format, &count,
                               &remaining, &raw) == Success) {
            std::unique_ptr<unsigned char, XFreer> data(raw);
            if (type == XA_WINDOW && format == 32 && data) {
                // Format 32 properties come back as an array of long.
                const auto *ids = reinterpret_cast<const unsigned long *>(data.get());
                windows.assign(ids, ids + count);
                return windows;
            }
        }
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        std::unique_ptr<Window, XFreer> owned(children);
        if (children)
            windows.assign(children, children + count);
    }
    return windows;
}

} // namespace

bool topLevelWindowExistsOnDisplay(const QByteArray &displayName, const QString &title)
{
    std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()));
    if (!display)
        return false;
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    const Atom netWmName = XInternAtom(display.get(), "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display.get(), "UTF8_STRING", False);
    bool found = false;
    for (const Window window : topLevelWindows(display.get())) {
        if (windowTitle(display.get(), window, netWmName, utf8String) == title) {
            found = true;
            break;
        }
    }
    XSync(display.get(), False);
    XSetErrorHandler(previousHandler);
    return found;
}

bool topLevelWindowExists(const QString &title)
{
    // Only an X11 session has a desktop to look at; the offscreen and other platforms have none.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return topLevelWindowExistsOnDisplay(QByteArray(), title);
}

int terminateProcessByName(const QString &name)
{
    int result = 0;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QStringList texts = executableTexts(proc.filePath(entry));
        const bool matches = std::any_of(texts.cbegin(), texts.cend(),
                                         [&](const QString &text) { return executableMatches(text, name); });
        if (!matches)
            continue;
        // SIGKILL, like the unconditional termination the updater is meant to get.
        result = ::kill(pid_t(pid), SIGKILL) == 0 ? 1 : 0;
    }
    return result;
}

} // namespace ordilux::platform
