/*
 * Helpers shared by the shell's windows: stored pictures, icons, password masking and two small
 * widget classes. Loading a picture or an icon does not throw: a missing resource is logged with
 * qWarning and gives a null pixmap or an empty icon. shellPixmap builds on shellIcon, which looks
 * each name up through iconPath in the icons resource folder. DottedPanel stores its two ground
 * colours and an optional border colour and draws from them on each paint.
 */
#include "ui/frame_widgets.h"

#include "core/desktop_services.h"
#include "core/errors.h"

#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace ordilux {

QPixmap loadPicture(const QString &resourceName)
{
    QPixmap picture;
    try {
        // Both a failed decode and a ResourceError from loading leave the pixmap null.
        if (!picture.loadFromData(loadResourceBytes(resourceName), "PNG"))
            qWarning("Ordilux: picture %s is not a readable PNG", qPrintable(resourceName));
    } catch (const ResourceError &error) {
        qWarning("Ordilux: %s", error.what());
    }
    return picture;
}

namespace {

QString iconPath(const QString &name)
{
    // The .svg file is tried first, so it wins when both files exist.
    for (const char *extension : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/icons/") + name + QLatin1String(extension);
        if (QFile::exists(path))
            return path;
    }
    qWarning("Ordilux: icon %s is missing", qPrintable(name));
    return {};
}

} // namespace

QIcon shellIcon(const QString &name, const QString &hover, const QString &disabled)
{
    QIcon icon;
    const QString normalPath = iconPath(name);
    if (!normalPath.isEmpty())
        icon.addFile(normalPath, {}, QIcon::Normal);
    if (!hover.isEmpty()) {
        const QString hoverPath = iconPath(hover);
        if (!hoverPath.isEmpty())
            icon.addFile(hoverPath, {}, QIcon::Active);
    }
    if (!disabled.isEmpty()) {
        const QString disabledPath = iconPath(disabled);
        if (!disabledPath.isEmpty())
            icon.addFile(disabledPath, {}, QIcon::Disabled);
    }
    return icon;
}

QPixmap shellPixmap(const QString &name, int size)
{
    const QIcon icon = shellIcon(name);
    // A null icon gives a null pixmap without asking the icon for a size.
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

void maskWithAsterisks(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // The mask character is given by its code, 42 for the asterisk.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Emits only for the left button released inside the label, so pressing and then dragging out
    // does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

DottedPanel::DottedPanel(QWidget *parent) : QFrame(parent)
{
    // With opaque painting off, Qt draws what lies behind the panel before paintEvent runs.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DottedPanel::setGround(const QColor &top, const QColor &bottom)
{
    m_top = top;
    m_bottom = bottom;
    // setDottedBorder does not call update, so a border change shows at the next repaint; a ground
    // change repaints at once.
    update();
}

void DottedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs from top to bottom over the panel's height; two equal colours give a plain
    // ground.
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, m_top);
    ground.setColorAt(1, m_bottom);
    painter.fillRect(rect(), ground);
    if (m_border.isValid()) {
        painter.setPen(QPen(m_border, 1, Qt::DotLine));
        // The rectangle is shrunk by one pixel so the right and bottom strokes of the 1-pixel pen
        // fall inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace ordilux
