/*
 * Builds the About dialog in its constructor: a sunken panel holding the program picture beside
 * the product name with its version and a link, and an OK button below. The window flags give a
 * title bar with a close button and a system menu, and the fixed-size hint stops resizing on
 * Windows. The layout's fixed-size constraint makes the dialog exactly as large as its contents.
 * The label does not open its link itself: activation goes through a connected slot, wrapped by
 * guarded, that calls openWithShell. OK is the default button and accepts the dialog.
 */
#include "shell/About.h"

#include "shell/appglobals.h"
#include "shell/frame_widgets.h"
#include "shell/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ordilux {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("A propos"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(86, 86);
    ProgramIcon->setPixmap(loadPicture(QStringLiteral("about_png")));

    ProductName = new QLabel(appTitle() + QStringLiteral(", version ") +
                                 versionText(QString(), QStringLiteral("%d.%d.%d.%d")),
                             panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));

    MakerLink = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(productWebAddress(), makerWebAddress()), panel);
    MakerLink->setObjectName(QStringLiteral("MakerLink"));
    MakerLink->setTextFormat(Qt::RichText);
    MakerLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    MakerLink->setCursor(Qt::PointingHandCursor);
    // With external opening off, the label only emits linkActivated with the href, and the
    // connected lambda is what opens it.
    MakerLink->setOpenExternalLinks(false);
    connect(MakerLink, &QLabel::linkActivated, this,
            guarded([](const QString &target) { openWithShell(target); }));

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(ProductName);
    texts->addSpacing(12);
    texts->addWidget(MakerLink);
    texts->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->setSpacing(16);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    // A stretch factor of 1 gives the text column all the width the picture leaves, and the
    // stretches above and below centre the two lines vertically.
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The dialog keeps its layout's size hint, so the user cannot resize it, and it grows when the
    // name or version line is longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace ordilux
