#include "ui/widget_services.h"

#include "core/errors.h"
#include "core/file_saving.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>

namespace ordilux {

void saveControlPicture(QWidget *control, const QString &path)
{
    if (!control)
        throw AppError(QStringLiteral("Aucun contrôle à enregistrer."));
    const QPixmap picture = control->grab();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            throw AppError(QStringLiteral("L'image ne peut pas être convertie en PNG."));
    }
    saveFileOrThrow(path, png);
}

namespace {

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

} // namespace ordilux
