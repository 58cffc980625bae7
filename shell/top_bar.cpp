/*
 * Builds the main window's top bar: a frame of fixed height on a filled blue ground, with a bold
 * title on the left and a stretch that pushes the rest to the right edge. On the right come the
 * version label and three icon tool buttons, each followed by a narrow disabled tool button that
 * acts as a separator; a hidden push button sits outside the row. Every widget gets its object
 * name through named(). The bar connects no signals itself: callers reach the widgets through the
 * header's accessors and wire their actions there.
 */
#include "shell/top_bar.h"

#include "core/desktop_services.h"
#include "core/product.h"
#include "ui/frame_widgets.h"
#include "ui/widget_naming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace ordilux {

namespace {

const QColor topBarBlue(0, 128, 255);
const QColor lightBlue(90, 214, 255);

void fillGround(QWidget *widget, const QColor &color)
{
    // Without auto-fill, a plain widget or label does not paint its palette's Window colour, so
    // the ground colour would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// A tool button of the top bar: icon only, a second icon under the mouse, hand cursor.
QToolButton *topBarButton(const char *name, const QString &hint, const QIcon &icon, QWidget *parent)
{
    auto *button = named(new QToolButton(parent), name);
    // 26 pixels high fits the 28-pixel bar exactly once the row's 1-pixel top and bottom margins
    // are taken off.
    button->setFixedSize(40, 26);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QToolButton *topBarSeparator(const char *name, QWidget *parent)
{
    auto *separator = named(new QToolButton(parent), name);
    separator->setFixedSize(4, 26);
    // Disabled and unfocusable, so it can neither be clicked nor reached with Tab; it only shows a
    // 4-pixel gap.
    separator->setEnabled(false);
    separator->setFocusPolicy(Qt::NoFocus);
    return separator;
}

} // namespace

TopBar::TopBar(QWidget *parent) : QFrame(parent)
{
    // An alias of the frame itself, used as the parent of every child widget.
    auto *bar = this;
    setObjectName(QStringLiteral("sPanel1"));
    bar->setFixedHeight(28);
    fillGround(bar, topBarBlue);
    auto *row = new QHBoxLayout(bar);
    // 28 − 1 − 1 leaves the 26 pixels that the buttons, separators and version label are fixed to.
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);

    m_titleLabel = named(new QLabel(QStringLiteral("• TABLEAU DE BORD VAELO OFFICINE"), bar), "sLabelFX1");
    QFont titleFont(QStringLiteral("Century Gothic"), 10);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setFixedWidth(306);
    m_titleLabel->setIndent(8);
    QPalette white = m_titleLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(white);
    row->addWidget(m_titleLabel);
    // Everything added after the stretch is pushed against the right edge; the title keeps its
    // fixed 306 pixels on the left.
    row->addStretch(1);

    m_versionLabel = named(new ClickableLabel(productName() + QStringLiteral("® v"), bar), "sLabel1");
    m_versionLabel->setFixedSize(130, 26);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    // The version label gets its own lighter ground, so it stands out from the blue bar.
    fillGround(m_versionLabel, lightBlue);
    m_versionLabel->setCursor(Qt::PointingHandCursor);
    // The tooltip carries the product web address.
    m_versionLabel->setToolTip(productWebAddress());

    m_refreshButton =
        topBarButton("sButton2", QStringLiteral("rafraîchir les calculs"),
                     shellIcon(QStringLiteral("refresh"), QStringLiteral("refresh_hover")), bar);
    m_captureButton = topBarButton("sButton1", QStringLiteral("Faire une capture-écran"),
                                   shellIcon(QStringLiteral("camera"), QStringLiteral("camera_hover")), bar);
    m_lockButton =
        topBarButton("sButton7", QStringLiteral("Vérouiller Ordilux®"),
                     shellIcon(QStringLiteral("padlock_open"), QStringLiteral("padlock_open_hover"),
                               QStringLiteral("padlock_red")),
                     bar);

    // Left to right: version label, then each button behind a thin separator.
    row->addWidget(m_versionLabel);
    // Each separator is created inline and not kept; its object name is the only handle on it.
    row->addWidget(topBarSeparator("sButton4", bar));
    row->addWidget(m_refreshButton);
    row->addWidget(topBarSeparator("sButton5", bar));
    row->addWidget(m_captureButton);
    row->addWidget(topBarSeparator("sButton6", bar));
    row->addWidget(m_lockButton);
    row->addWidget(topBarSeparator("sButton8", bar));

    // Never added to the row and hidden at once, so it takes no space. Callers reach it only
    // through hiddenRefreshButton().
    m_hiddenRefreshButton = named(new QPushButton(bar), "Button1");
    m_hiddenRefreshButton->hide();
}

} // namespace ordilux
