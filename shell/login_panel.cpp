/*
 * Builds the login panel that lies over the dashboard's pages: a password group box and a
 * wrong-password panel, centred by placePieces at construction and on each resize. login checks
 * the typed password. A wrong one plays a sound, shows the error panel and tints the field; a
 * right one may rewrite the stored password, then uncovers the pages and enables the governed
 * buttons. lock and startLocked bring the panel back in front, empty the field and disable those
 * buttons. cover keeps the pages enabled only while the panel is not covering them.
 */
#include "shell/login_panel.h"

#include "core/desktop_services.h"
#include "core/password.h"
#include "core/settings.h"
#include "ui/slot_guard.h"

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

// Fixed sizes let placePieces centre each piece from its own width; the error strip and its close
// picture are placed from errorPanelSize's width as well.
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
    // The timer is parented to the local loop, so it goes away with the loop when the function
    // returns.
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
    // The governed widgets are held through QPointer, so a widget deleted later is skipped by
    // setButtonsEnabled rather than touched.
    for (QWidget *button : governed)
        m_governed.append(button);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("Image2"));
    m_logo->setFixedSize(logoSize);
    m_logo->setPixmap(loadPicture(QStringLiteral("logo_png")));

    m_connectionBox = new QGroupBox(QStringLiteral("Connexion : "), this);
    m_connectionBox->setObjectName(QStringLiteral("GroupBox1"));
    m_connectionBox->setFixedSize(groupBoxSize);

    m_keyPicture = new QLabel(m_connectionBox);
    m_keyPicture->setObjectName(QStringLiteral("Image1"));
    m_keyPicture->setGeometry(16, 32, 60, 60);
    m_keyPicture->setPixmap(shellPixmap(QStringLiteral("login"), 60));

    m_passwordCaption = new QLabel(QStringLiteral("Mot de passe :"), m_connectionBox);
    m_passwordCaption->setObjectName(QStringLiteral("Label23"));
    m_passwordCaption->setGeometry(92, 28, 177, 16);

    m_passwordField = new QLineEdit(m_connectionBox);
    m_passwordField->setObjectName(QStringLiteral("Edit1"));
    m_passwordField->setGeometry(92, 46, 177, 21);
    maskWithAsterisks(m_passwordField);
    m_passwordField->setMaxLength(32767); // no limit of its own
    // The filter sees Enter before the line edit does, so login runs once per press and the key
    // goes no further.
    m_passwordField->installEventFilter(this);

    m_connectButton = new QPushButton(QStringLiteral("se Connecter"), m_connectionBox);
    m_connectButton->setObjectName(QStringLiteral("Button2"));
    m_connectButton->setGeometry(92, 84, 100, 27);
    m_connectButton->setCursor(Qt::PointingHandCursor);
    connect(m_connectButton, &QPushButton::clicked, this, guardedSlot([this] { login(); }));

    m_wrongPasswordPanel = new DottedPanel(this);
    m_wrongPasswordPanel->setObjectName(QStringLiteral("NxPanel180"));
    m_wrongPasswordPanel->setFixedSize(errorPanelSize);
    m_wrongPasswordPanel->setDottedBorder(errorStripColor);

    auto *strip = new QFrame(m_wrongPasswordPanel);
    strip->setObjectName(QStringLiteral("ErrorStrip"));
    // The strip spans the panel's full width and is 25 high; the close picture sits 5 pixels from
    // its right edge, at 320 - 16 - 5 = 299.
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

    m_closeWrongPasswordPicture = new ClickableLabel(strip);
    m_closeWrongPasswordPicture->setObjectName(QStringLiteral("Image4"));
    m_closeWrongPasswordPicture->setGeometry(errorPanelSize.width() - 16 - 5, 5, 16, 16);
    m_closeWrongPasswordPicture->setPixmap(shellPixmap(QStringLiteral("close"), 16));
    m_closeWrongPasswordPicture->setCursor(Qt::PointingHandCursor);
    connect(m_closeWrongPasswordPicture, &ClickableLabel::clicked, this,
            guardedSlot([this] { closeWrongPasswordPanel(); }));

    auto *errorPicture = new QLabel(m_wrongPasswordPanel);
    errorPicture->setObjectName(QStringLiteral("Image3"));
    errorPicture->setGeometry(16, 36, 48, 48);
    errorPicture->setPixmap(shellPixmap(QStringLiteral("error"), 48));

    auto *errorText = new QLabel(QStringLiteral("Mot de passe erroné !"), m_wrongPasswordPanel);
    errorText->setObjectName(QStringLiteral("Label24"));
    QFont gothic(QStringLiteral("Century Gothic"), 12);
    errorText->setFont(gothic);
    errorText->setGeometry(76, 36, errorPanelSize.width() - 84, 48);

    // The pieces are placed once here; resizeEvent places them again whenever the panel's size
    // changes.
    placePieces();
}

void LoginPanel::placePieces()
{
    // Integer division on both halves: a 1000-wide panel and the 320-wide logo give 500 - 160 =
    // 340.
    const auto centredLeft = [this](const QWidget *piece) { return width() / 2 - piece->width() / 2; };
    m_logo->move(centredLeft(m_logo), logoTop);
    // With logoTop at 120, the group box top is 205 and its bottom is 337 (205 + 133 - 1), so the
    // error panel starts at 337 + 1 + 10 = 348.
    m_connectionBox->move(centredLeft(m_connectionBox), m_logo->y() + groupBoxBelowLogoTop);
    m_wrongPasswordPanel->move(centredLeft(m_wrongPasswordPanel),
                               m_connectionBox->geometry().bottom() + 1 + errorPanelBelowGroupBox);
}

void LoginPanel::resizeEvent(QResizeEvent *event)
{
    DottedPanel::resizeEvent(event);
    placePieces();
}

bool LoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_passwordField && event->type() == QEvent::KeyPress) {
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
    m_passwordField->clear();
    m_passwordField->setFocus();
    setButtonsEnabled(false);
    // lock does not hide the error panel; it is already hidden after any successful login.
    m_wrongPasswordPanel->hide();
}

void LoginPanel::login()
{
    const QString typed = m_passwordField->text();
    // On a wrong password the panel stays in front, and the field keeps its text, selected, so
    // typing replaces it.
    if (!password::check(typed)) {
        playSound(QStringLiteral("sound_10"));
        // The pause lets the error sound start before the panel appears; on success the pause is
        // 500 ms before the pages are uncovered.
        blockingPause(100);
        m_wrongPasswordPanel->show();
        setFieldGround(wrongPasswordColor);
        m_passwordField->setFocus();
        m_passwordField->selectAll();
        return;
    }
    if (password::needsRestoring()) {
        // An old Base64 password is replaced by its hash now that it has been typed. The login
        // goes on if the file cannot be written: the old value still opens, the next login retries.
        try {
            password::store(typed);
        } catch (const SettingsWriteError &error) {
            // Only SettingsWriteError is caught here; any other exception from store leaves login
            // before the pages are uncovered.
            qWarning("Ordilux: %s", error.what());
        }
    }
    playSound(QStringLiteral("sound_07"));
    blockingPause(500);
    // cover(false) enables the pages and hides the panel before the governed buttons are enabled.
    cover(false);
    setButtonsEnabled(true);
    m_wrongPasswordPanel->hide();
}

void LoginPanel::lock()
{
    // The lock sound and a 200 ms pause come before the panel covers, so the pages stay visible
    // for that time.
    playSound(QStringLiteral("sound_11"));
    blockingPause(200);
    // In front first, so that the emptied field can take the focus.
    cover(true);
    m_passwordField->clear();
    m_passwordField->setFocus();
    setFieldGround(Qt::white);
    setButtonsEnabled(false);
}

void LoginPanel::closeWrongPasswordPanel()
{
    m_wrongPasswordPanel->hide();
}

bool LoginPanel::isCovering() const
{
    // A hidden panel, or one without a parent, counts as not covering.
    if (isHidden() || !parentWidget())
        return false;
    // In front when no sibling after it in the stacking order overlaps it.
    const QObjectList &siblings = parentWidget()->children();
    // Qt keeps a parent's children in stacking order, the last on top; raise moves a widget to the
    // end and stackUnder moves it before the given sibling. Example: after stackUnder(pages), a
    // visible, overlapping pages widget comes later in the list, and the result is false. Sibling
    // windows are not counted.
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
        // m_pages is a QPointer, so the pages may already be gone; both uses are guarded.
        if (m_pages)
            stackUnder(m_pages);
        hide();
    }
    if (m_pages)
        m_pages->setEnabled(!covering);
}

void LoginPanel::setButtonsEnabled(bool enabled)
{
    // std::as_const keeps the implicitly shared list from detaching in the range-for.
    for (const QPointer<QWidget> &button : std::as_const(m_governed))
        if (button)
            button->setEnabled(enabled);
}

void LoginPanel::setFieldGround(const QColor &color)
{
    // As in the change-password dialog, only the Base role changes, on a copy of the field's
    // palette.
    QPalette palette = m_passwordField->palette();
    palette.setColor(QPalette::Base, color);
    m_passwordField->setPalette(palette);
}

} // namespace ordilux
