#include "shell/input_gate.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace ordilux {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an object belongs to: itself, or the widget that owns a shortcut or an action.
const QWidget *owningWidget(const QObject *object)
{
    for (; object; object = object->parent())
        if (object->isWidgetType())
            return static_cast<const QWidget *>(object);
    return nullptr;
}

} // namespace

InputGate::InputGate(QWidget *window, QWidget *open) : m_window(window), m_open(open)
{
    qApp->installEventFilter(this);
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    showWaitCursor(!isInOpenPart(under));
}

InputGate::~InputGate()
{
    qApp->removeEventFilter(this);
    showWaitCursor(false);
}

bool InputGate::isInWindow(const QObject *object) const
{
    // The window's menus are windows of their own, yet parts of it; a dialog it owns is not.
    for (; object; object = object->parent()) {
        if (object == m_window)
            return true;
        if (object->isWidgetType()) {
            const auto *widget = static_cast<const QWidget *>(object);
            if (widget->isWindow() && widget->windowType() != Qt::Popup)
                return false;
        }
    }
    return false;
}

bool InputGate::isInOpenPart(const QObject *object) const
{
    const QWidget *widget = owningWidget(object);
    return m_open && widget && m_open->isVisible() && (widget == m_open || m_open->isAncestorOf(widget));
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter && isInWindow(watched)) {
        // Entered from the outside in, the innermost widget last: it decides.
        showWaitCursor(!isInOpenPart(watched));
    } else if (type == QEvent::Hide && watched == m_open) {
        showWaitCursor(true); // what lay under the open place shows now
    } else if (isUserInput(type) && isInWindow(watched) && !isInOpenPart(watched)) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void InputGate::showWaitCursor(bool wait)
{
    if (wait == m_waitShown)
        return;
    if (wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    m_waitShown = wait;
}

} // namespace ordilux
