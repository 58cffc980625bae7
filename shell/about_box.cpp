/*
 * Builds the About dialog in its constructor: a sunken panel with the program picture at its top
 * left and, beside it, the product name with its version above a link, plus a centred OK button.
 * The window flags give a title bar with close and system-menu buttons and a fixed size on
 * Windows. The fixed-size constraint of the outer layout sets the dialog to its contents' size.
 * The label is kept from opening its link: linkActivated reaches a lambda, wrapped by guarded,
 * that hands the target to openWithShell. OK is the default button, so Enter accepts the dialog.
 */
#include "shell/about_box.h"

#include "core/desktop_services.h"
#include "ui/frame_widgets.h"
#include "ui/slot_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ordilux {

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("A propos"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    m_picture = new QLabel(panel);
    m_picture->setObjectName(QStringLiteral("ProgramIcon"));
    m_picture->setFixedSize(86, 86);
    m_picture->setPixmap(loadPicture(QStringLiteral("about_png")));

    m_productLine = new QLabel(appTitle() + QStringLiteral(", version ") +
                                   versionText(QString(), QStringLiteral("%d.%d.%d.%d")),
                               panel);
    m_productLine->setObjectName(QStringLiteral("ProductName"));

    m_makerLink = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(productWebAddress(), makerWebAddress()), panel);
    m_makerLink->setObjectName(QStringLiteral("MakerLink"));
    m_makerLink->setTextFormat(Qt::RichText);
    m_makerLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_makerLink->setCursor(Qt::PointingHandCursor);
    // With this off, the label emits linkActivated with the href instead of opening it, and the
    // connected lambda does the opening.
    m_makerLink->setOpenExternalLinks(false);
    connect(m_makerLink, &QLabel::linkActivated, this,
            guarded([](const QString &target) { openWithShell(target); }));

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(m_productLine);
    texts->addSpacing(12);
    texts->addWidget(m_makerLink);
    texts->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->setSpacing(16);
    panelLayout->addWidget(m_picture, 0, Qt::AlignTop);
    // The text column takes the width left by the picture, and its two stretches keep the name and
    // link centred vertically.
    panelLayout->addLayout(texts, 1);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK also answers the Enter key.
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);
    layout->addWidget(m_okButton, 0, Qt::AlignHCenter);
    // The dialog takes its layout's size hint and keeps it, so the user cannot resize it, and it
    // widens to fit a longer name or version.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace ordilux
