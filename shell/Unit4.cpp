/*
 * Builds and runs the change-password dialog: the old and the new password in two masked fields of
 * at most 20 characters, a check box that shows both in clear, and OK and Close buttons. Every
 * show clears both fields, whitens them and puts focus on the old one. The dialog's event filter
 * on the fields and buttons handles Enter: from the old field it moves on, from the new field it
 * runs the OK checks, and on a button it clicks that button. Button1Click checks in a fixed order,
 * tints the field it refuses, and stores the new password only when all checks pass.
 */
#include "shell/Unit4.h"

#include "shell/frame_widgets.h"
#include "shell/guard.h"
#include "shell/password.h"
#include "shell/prompter.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ordilux {

namespace {

// The tint of a refused field; reset() and a successful OK put white back.
const QColor refusedColor(255, 242, 236);

QString extraTitle()
{
    return QStringLiteral("Ordilux® Extra");
}

void setGround(QLineEdit *field, const QColor &color)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, color);
    field->setPalette(palette);
}

QLineEdit *passwordField(QWidget *parent, const QString &name, int top)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // Both fields share x and size and differ only in top, 34 and 82, each 18 pixels below its
    // label.
    field->setGeometry(128, top, 284, 21);
    field->setMaxLength(20);
    maskWithAsterisks(field);
    return field;
}

} // namespace

TForm4::TForm4(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Modifier le mot de passe.."));
    // Every child sits at fixed coordinates inside this 428 by 213 size, so moving one means
    // checking the others.
    setFixedSize(428, 213);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 96, 96);
    Image1->setPixmap(shellPixmap(QStringLiteral("key"), 96));

    Label1 = new QLabel(QStringLiteral("Ancien mot de passe :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(128, 16, 284, 16);
    Edit1 = passwordField(this, QStringLiteral("Edit1"), 34);

    Label2 = new QLabel(QStringLiteral("Nouveau mot de passe :"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(128, 64, 284, 16);
    Edit2 = passwordField(this, QStringLiteral("Edit2"), 82);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(128, 116, 284, 6);
    // Auto fill paints the frame's Window colour, so the 6-pixel strip shows as a coloured rule
    // between the fields and the check box.
    Panel1->setAutoFillBackground(true);
    QPalette line = Panel1->palette();
    line.setColor(QPalette::Window, QColor(90, 214, 255));
    Panel1->setPalette(line);

    CheckBox1 = new QCheckBox(QStringLiteral("Mots de passe visibles"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(128, 132, 284, 20);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(240, 172, 82, 27);
    Button2 = new QPushButton(QStringLiteral("Fermer"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(330, 172, 82, 27);
    // The Enter key follows the dialog's own rules (event filter), never a default button.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, CheckBox1);
    setTabOrder(CheckBox1, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, guardedSlot([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBox1, &QCheckBox::toggled, this, guardedSlot([this] { CheckBox1Click(); }));

    // Called here so the dialog is cleared even before a first show; showEvent calls it again on
    // each show.
    reset();
}

void TForm4::reset()
{
    Edit1->clear();
    Edit2->clear();
    setGround(Edit1, Qt::white);
    setGround(Edit2, Qt::white);
    Edit1->setFocus();
}

void TForm4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show, so each reopening drops what was typed before and the focus lands
    // on the old password.
    reset();
}

void TForm4::CheckBox1Click()
{
    // Both fields switch together, so they never differ in visibility.
    const auto mode = CheckBox1->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    Edit1->setEchoMode(mode);
    Edit2->setEchoMode(mode);
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    // Only a Return or Enter key press is handled here; every other event takes QDialog's own path
    // unchanged.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    if (watched == Edit1)
        Edit2->setFocus();
    else if (watched == Edit2)
        guardedSlot([this] { Button1Click(); })();
    else if (auto *button = qobject_cast<QPushButton *>(watched))
        button->click();
    // The key is consumed for every watched object, so neither a field nor a button handles Enter
    // itself.
    return true;
}

void TForm4::refuse(QLineEdit *field, const QString &message)
{
    prompter().message(MessageKind::Error, extraTitle(), message);
    field->setFocus();
    // The whole wrong text is selected, so typing replaces it.
    field->selectAll();
    setGround(field, refusedColor);
}

void TForm4::Button1Click()
{
    // The old password is checked first, so a wrong one is reported even when the new one would
    // also be refused.
    if (!password::check(Edit1->text())) {
        refuse(Edit1, QStringLiteral("L'ancien mot de passe est incorrect."));
        return;
    }
    // The length counts UTF-16 units: "ab" is refused and "abc" passes.
    if (Edit2->text().length() < 3) {
        refuse(Edit2, QStringLiteral("Le mot de passe est très court (<3 lettres)."));
        return;
    }
    if (Edit2->text() == Edit1->text()) {
        refuse(Edit2, QStringLiteral("Les deus mots de passe sont identiques."));
        return;
    }
    // A settings file that cannot be written stops here: the error box shows, the dialog stays.
    password::store(Edit2->text());
    // The grounds are whitened before the message, so a field refused earlier no longer shows the
    // tint.
    setGround(Edit1, Qt::white);
    setGround(Edit2, Qt::white);
    prompter().message(MessageKind::Information, extraTitle(),
                       QStringLiteral("Le mot de passe est modifié avec succès."));
    // The dialog is accepted only after store has returned.
    accept();
}

} // namespace ordilux
