/*
 * Builds the fixed-size change-password dialog and runs its checks in a fixed order: the old
 * password, then the new one's length, then that the two differ. Each failed check goes through
 * refuse, which reports the error, selects the rejected field and tints it. Enter is routed by
 * eventFilter, which is installed on both fields and both buttons: in the old field it moves on,
 * in the new field it runs confirm, and on a button it clicks that button. Every showing calls
 * reset, so a reopened dialog starts empty and white, with the focus in the old field.
 */
#include "shell/change_password_dialog.h"

#include "core/password.h"
#include "ui/frame_widgets.h"
#include "ui/prompter.h"
#include "ui/slot_guard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ordilux {

namespace {

// Pale tint for a field that refuse has turned down; reset and a successful confirm put white
// back.
const QColor refusedColor(255, 242, 236);

QString extraTitle()
{
    return QStringLiteral("Ordilux® Extra");
}

// Only the Base role of a copy of the field's palette changes, so the field's other colours stay
// as they were.
void setGround(QLineEdit *field, const QColor &color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, color);
    field->setPalette(palette);
}

// Both fields share column 128 and width 284 and differ only in name and top. The 20-character
// limit holds for the old and the new password alike, so a new password longer than 20 cannot be
// typed.
QLineEdit *passwordField(QWidget *parent, const QString &name, int top)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setGeometry(128, top, 284, 21);
    field->setMaxLength(20);
    maskWithAsterisks(field);
    return field;
}

} // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Modifier le mot de passe.."));
    setFixedSize(428, 213);

    m_keyPicture = new QLabel(this);
    m_keyPicture->setObjectName(QStringLiteral("Image1"));
    m_keyPicture->setGeometry(16, 16, 96, 96);
    m_keyPicture->setPixmap(shellPixmap(QStringLiteral("key"), 96));

    m_oldPasswordCaption = new QLabel(QStringLiteral("Ancien mot de passe :"), this);
    m_oldPasswordCaption->setObjectName(QStringLiteral("Label1"));
    m_oldPasswordCaption->setGeometry(128, 16, 284, 16);
    m_oldPasswordField = passwordField(this, QStringLiteral("Edit1"), 34);

    m_newPasswordCaption = new QLabel(QStringLiteral("Nouveau mot de passe :"), this);
    m_newPasswordCaption->setObjectName(QStringLiteral("Label2"));
    m_newPasswordCaption->setGeometry(128, 64, 284, 16);
    m_newPasswordField = passwordField(this, QStringLiteral("Edit2"), 82);

    m_separatorLine = new QFrame(this);
    m_separatorLine->setObjectName(QStringLiteral("Panel1"));
    m_separatorLine->setGeometry(128, 116, 284, 6);
    // Without auto-fill the frame would not paint its Window colour, and the thin line would stay
    // invisible.
    m_separatorLine->setAutoFillBackground(true);
    QPalette line = m_separatorLine->palette();
    line.setColor(QPalette::Window, QColor(90, 214, 255));
    m_separatorLine->setPalette(line);

    m_showPasswordsBox = new QCheckBox(QStringLiteral("Mots de passe visibles"), this);
    m_showPasswordsBox->setObjectName(QStringLiteral("CheckBox1"));
    m_showPasswordsBox->setGeometry(128, 132, 284, 20);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("Button1"));
    m_okButton->setGeometry(240, 172, 82, 27);
    m_cancelButton = new QPushButton(QStringLiteral("Fermer"), this);
    m_cancelButton->setObjectName(QStringLiteral("Button2"));
    m_cancelButton->setGeometry(330, 172, 82, 27);
    // The Enter key follows the dialog's own rules (event filter), never a default button.
    for (QPushButton *button : {m_okButton, m_cancelButton}) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    // The fields are filtered too, so Enter in either of them reaches eventFilter before the line
    // edit handles it.
    m_oldPasswordField->installEventFilter(this);
    m_newPasswordField->installEventFilter(this);

    setTabOrder(m_oldPasswordField, m_newPasswordField);
    setTabOrder(m_newPasswordField, m_showPasswordsBox);
    setTabOrder(m_showPasswordsBox, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    // OK runs confirm through guardedSlot, the same wrapper that eventFilter uses for Enter in the
    // new field.
    connect(m_okButton, &QPushButton::clicked, this, guardedSlot([this] { confirm(); }));
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showPasswordsBox, &QCheckBox::toggled, this, guardedSlot([this] { showOrHidePasswords(); }));

    // Calling reset here as well as in showEvent puts the fields in their start state even before
    // the first show.
    reset();
}

void ChangePasswordDialog::reset()
{
    m_oldPasswordField->clear();
    m_newPasswordField->clear();
    setGround(m_oldPasswordField, Qt::white);
    setGround(m_newPasswordField, Qt::white);
    m_oldPasswordField->setFocus();
}

// reset runs after the base showEvent, so each reopening forgets what was typed last time and
// clears any refusal tint.
void ChangePasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reset();
}

void ChangePasswordDialog::showOrHidePasswords()
{
    // One checkbox drives both fields: checked gives Normal echo, and unchecked puts both back to
    // Password echo.
    const auto mode = m_showPasswordsBox->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    m_oldPasswordField->setEchoMode(mode);
    m_newPasswordField->setEchoMode(mode);
}

bool ChangePasswordDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Anything other than a key press goes on to the base filter untouched.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // Return and keypad Enter are treated alike, and the key is swallowed whichever branch runs.
    // For example, Enter in the old field only moves the focus, so a second Enter is needed to
    // confirm.
    if (watched == m_oldPasswordField)
        m_newPasswordField->setFocus();
    else if (watched == m_newPasswordField)
        guardedSlot([this] { confirm(); })();
    else if (auto *button = qobject_cast<QPushButton *>(watched))
        button->click();
    return true;
}

// The error is reported first; then the field takes the focus and its text is selected, so
// retyping replaces the rejected text at once. The tint stays until reset or a successful confirm.
void ChangePasswordDialog::refuse(QLineEdit *field, const QString &message)
{
    prompter().message(MessageKind::Error, extraTitle(), message);
    field->setFocus();
    field->selectAll();
    setGround(field, refusedColor);
}

void ChangePasswordDialog::confirm()
{
    // The old password is checked first, so a wrong old password is reported even when the new one
    // is also too short.
    if (!password::check(m_oldPasswordField->text())) {
        refuse(m_oldPasswordField, QStringLiteral("L'ancien mot de passe est incorrect."));
        return;
    }
    // Length counts QString characters: "ab" (2) is refused and "abc" (3) passes.
    if (m_newPasswordField->text().length() < 3) {
        refuse(m_newPasswordField, QStringLiteral("Le mot de passe est très court (<3 lettres)."));
        return;
    }
    // The comparison is exact, case included, so an old "abc" and a new "ABC" pass this check.
    if (m_newPasswordField->text() == m_oldPasswordField->text()) {
        refuse(m_newPasswordField, QStringLiteral("Les deus mots de passe sont identiques."));
        return;
    }
    // A settings file that cannot be written stops here: the error box shows, the dialog stays.
    password::store(m_newPasswordField->text());
    // Reached only when store returned; both tints are cleared before the success message.
    setGround(m_oldPasswordField, Qt::white);
    setGround(m_newPasswordField, Qt::white);
    prompter().message(MessageKind::Information, extraTitle(),
                       QStringLiteral("Le mot de passe est modifié avec succès."));
    accept();
}

} // namespace ordilux
