#pragma once
// Small pieces shared by the shell's windows: stored pictures and icons, a clickable label and
// the panel look (gradient or plain ground, dotted border).
#include "ui/slot_guard.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

class QLineEdit;

namespace ordilux {

// A stored picture resource (splash_png, about_png, logo_png …). A missing or unreadable picture
// is a fault of the build: it is reported with qWarning and a null pixmap comes back, so the
// window still opens.
QPixmap loadPicture(const QString &resourceName);

// An icon of ":/icons/", given without extension (an .svg or a .png file). Missing: qWarning and
// an empty icon. `hover` and `disabled` name the icons shown under the mouse and when disabled.
QIcon shellIcon(const QString &name, const QString &hover = {}, const QString &disabled = {});
QPixmap shellPixmap(const QString &name, int size);

// A password field shows every character as "*", whatever the platform's own mask character.
void maskWithAsterisks(QLineEdit *field);

// A label that reports a left click (the version label, the close picture of the error panel).
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A panel with a plain or vertically graded ground and an optional dotted border.
class DottedPanel : public QFrame
{
    Q_OBJECT
public:
    explicit DottedPanel(QWidget *parent = nullptr);
    void setGround(const QColor &top, const QColor &bottom);
    void setDottedBorder(const QColor &color) { m_border = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_top = Qt::white;
    QColor m_bottom = Qt::white;
    QColor m_border; // invalid: no border
};

} // namespace ordilux
