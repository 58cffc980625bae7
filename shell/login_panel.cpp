#include "shell/login_panel.h"

#include "shell/appglobals.h"
#include "shell/guard.h"
#include "shell/password.h"
#include "shell/settings.h"

#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace ordilux {

namespace {

const QColor panelBlue(232, 248, 255);
const QColor borderBlue(0, 128, 255);
const QColor wrongPasswordColor(255, 255, 183);
const QColor errorStripColor(255, 128, 128);

constexpr QSize logoSize(320, 80);
constexpr QSize groupBoxSize(320, 133);
constexpr QSize errorPanelSize(320, 95);
constexpr int logoTop = 120;
constexpr int groupBoxBelowLogoTop = 85;
constexpr int errorPanelBelowGroupBox = 10;

// The login's pauses block the window on purpose: no click or key is taken meanwhile. The
// event loop still turns (without user input) so that the sound just started really plays.
void blockingPause(int milliseconds)
{
    QEventLoop pause;
    QTimer::singleShot(milliseconds, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

LoginPanel::LoginPanel(QWidget *pages, QList<QWidget *> governed, QWidget *parent)
    : DottedPanel(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("NxPanel179"));
    setGround(Qt::white, panelBlue);
    setDottedBorder(borderBlue);
    for (QWidget *button : governed)
        m_governed.append(button);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(logoSize);
    Image2->setPixmap(loadPicture(QStringLiteral("logo_png")));

    GroupBox1 = new QGroupBox(QStringLiteral("Connexion : "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedSize(groupBoxSize);

    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 32, 60, 60);
    Image1->setPixmap(shellPixmap(QStringLiteral("login"), 60));

    Label23 = new QLabel(QStringLiteral("Mot de passe :"), GroupBox1);
    Label23->setObjectName(QStringLiteral("Label23"));
    Label23->setGeometry(92, 28, 177, 16);

    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(92, 46, 177, 21);
    maskWithAsterisks(Edit1);
    Edit1->setMaxLength(32767); // no limit of its own
    Edit1->installEventFilter(this);

    Button2 = new QPushButton(QStringLiteral("se Connecter"), GroupBox1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(92, 84, 100, 27);
    Button2->setCursor(Qt::PointingHandCursor);
    connect(Button2, &QPushButton::clicked, this, guardedSlot([this] { login(); }));

    NxPanel180 = new DottedPanel(this);
    NxPanel180->setObjectName(QStringLiteral("NxPanel180"));
    NxPanel180->setFixedSize(errorPanelSize);
    NxPanel180->setDottedBorder(errorStripColor);

    auto *strip = new QFrame(NxPanel180);
    strip->setObjectName(QStringLiteral("ErrorStrip"));
    strip->setGeometry(0, 0, errorPanelSize.width(), 25);
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, errorStripColor);
    stripPalette.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(stripPalette);

    auto *errorWord = new QLabel(QStringLiteral("Erreur"), strip);
    QFont bold = errorWord->font();
    bold.setBold(true);
    errorWord->setFont(bold);
    errorWord->setGeometry(8, 0, 200, 25);

    Image4 = new ClickableLabel(strip);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setGeometry(errorPanelSize.width() - 16 - 5, 5, 16, 16);
    Image4->setPixmap(shellPixmap(QStringLiteral("close"), 16));
    Image4->setCursor(Qt::PointingHandCursor);
    connect(Image4, &ClickableLabel::clicked, this, guardedSlot([this] { closeErrorPanel(); }));

    auto *errorPicture = new QLabel(NxPanel180);
    errorPicture->setObjectName(QStringLiteral("Image3"));
    errorPicture->setGeometry(16, 36, 48, 48);
    errorPicture->setPixmap(shellPixmap(QStringLiteral("error"), 48));

    auto *errorText = new QLabel(QStringLiteral("Mot de passe erroné !"), NxPanel180);
    errorText->setObjectName(QStringLiteral("Label24"));
    QFont gothic(QStringLiteral("Century Gothic"), 12);
    errorText->setFont(gothic);
    errorText->setGeometry(76, 36, errorPanelSize.width() - 84, 48);

    placePieces();
}

void LoginPanel::placePieces()
{
    const auto centredLeft = [this](const QWidget *piece) { return width() / 2 - piece->width() / 2; };
    Image2->move(centredLeft(Image2), logoTop);
    GroupBox1->move(centredLeft(GroupBox1), Image2->y() + groupBoxBelowLogoTop);
    NxPanel180->move(centredLeft(NxPanel180), GroupBox1->geometry().bottom() + 1 + errorPanelBelowGroupBox);
}

void LoginPanel::resizeEvent(QResizeEvent *event)
{
    DottedPanel::resizeEvent(event);
    placePieces();
}

bool LoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guardedSlot([this] { login(); })();
            return true; // consumed
        }
    }
    return DottedPanel::eventFilter(watched, event);
}

void LoginPanel::startLocked()
{
    cover(true);
    placePieces();
    setFieldGround(Qt::white);
    Edit1->clear();
    Edit1->setFocus();
    setButtonsEnabled(false);
    NxPanel180->hide();
}

void LoginPanel::login()
{
    const QString typed = Edit1->text();
    if (!password::check(typed)) {
        playSound(QStringLiteral("sound_10"));
        blockingPause(100);
        NxPanel180->show();
        setFieldGround(wrongPasswordColor);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    if (password::needsRestoring()) {
        // An old Base64 password is replaced by its hash now that it has been typed. The login
        // goes on if the file cannot be written: the old value still opens, the next login retries.
        try {
            password::store(typed);
        } catch (const SettingsWriteError &error) {
            qWarning("Ordilux: %s", error.what());
        }
    }
    playSound(QStringLiteral("sound_07"));
    blockingPause(500);
    cover(false);
    setButtonsEnabled(true);
    NxPanel180->hide();
}

void LoginPanel::lock()
{
    playSound(QStringLiteral("sound_11"));
    blockingPause(200);
    // In front first, so that the emptied field can take the focus.
    cover(true);
    Edit1->clear();
    Edit1->setFocus();
    setFieldGround(Qt::white);
    setButtonsEnabled(false);
}

void LoginPanel::closeErrorPanel()
{
    NxPanel180->hide();
}

bool LoginPanel::isCovering() const
{
    if (isHidden() || !parentWidget())
        return false;
    // In front when no sibling after it in the stacking order overlaps it.
    const QObjectList &siblings = parentWidget()->children();
    for (qsizetype i = siblings.indexOf(const_cast<LoginPanel *>(this)) + 1; i < siblings.size(); ++i) {
        auto *sibling = qobject_cast<QWidget *>(siblings.at(i));
        if (sibling && !sibling->isHidden() && !sibling->isWindow() &&
            sibling->geometry().intersects(geometry()))
            return false;
    }
    return true;
}

void LoginPanel::cover(bool covering)
{
    // Behind the pages the panel is also hidden, so the keyboard cannot reach its field; in
    // front, the covered pages cannot be reached by the keyboard either.
    if (covering) {
        show();
        raise();
    } else {
        if (m_pages)
            stackUnder(m_pages);
        hide();
    }
    if (m_pages)
        m_pages->setEnabled(!covering);
}

void LoginPanel::setButtonsEnabled(bool enabled)
{
    for (const QPointer<QWidget> &button : std::as_const(m_governed))
        if (button)
            button->setEnabled(enabled);
}

void LoginPanel::setFieldGround(const QColor &color)
{
    QPalette palette = Edit1->palette();
    palette.setColor(QPalette::Base, color);
    Edit1->setPalette(palette);
}

} // namespace ordilux
