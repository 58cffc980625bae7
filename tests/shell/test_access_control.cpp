// Access control on a real main window: the login panel, the lock and the change-password
// dialog, with the password read from and written to the settings file.
#include "shell/change_password_dialog.h"
#include "tests/support/main_window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>

namespace ordilux::test {
namespace {

// The backgrounds the password fields take: white normally, yellow after a wrong login, and pink
// on the field the change dialog refuses.
const QColor white(Qt::white);
const QColor wrongPasswordYellow(255, 255, 183);
const QColor refusedPink(255, 242, 236);

// Both predicates require the login panel, the governed buttons and the page control to agree. A
// window that is only half locked therefore fails both locked() and unlocked().
class AccessControl : public MainWindowTest
{
protected:
    bool locked() const
    {
        return loginPanel()->isCovering() && governedButtonsEnabled(false) &&
               !form->pageControl()->isEnabled();
    }
    bool unlocked() const
    {
        return !loginPanel()->isCovering() && governedButtonsEnabled(true) &&
               form->pageControl()->isEnabled();
    }
    bool errorPanelShown() const { return widget(QStringLiteral("NxPanel180"))->isVisible(); }
};

// "Pé 1" has four characters, including an accent and a blank, so exactly four stars show. The
// login field's limit is above 20, while the change dialog's fields stop at 20.
TEST_F(AccessControl, NewMainWindowIsLockedWithAnEmptyWhiteFocusedField)
{
    EXPECT_TRUE(locked());
    EXPECT_FALSE(errorPanelShown());
    EXPECT_EQ(form->pageControl()->currentIndex(), 0);
    EXPECT_TRUE(passwordField()->text().isEmpty());
    EXPECT_EQ(ground(passwordField()), white);
    EXPECT_EQ(form->focusWidget(), passwordField());
    EXPECT_EQ(passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_GT(passwordField()->maxLength(), 20) << "the login field has no limit of its own";
    passwordField()->setText(QStringLiteral("Pé 1"));
    EXPECT_EQ(passwordField()->displayText(), QStringLiteral("****")) << "every character shown as *";
}

// Each piece sits at width / 2 − 160 in integer division. For 1001 that gives 500 − 160 = 340, not
// 340.5 rounded; for 640 it gives 160.
TEST_F(AccessControl, PiecesAreCentredWithIntegerDivision)
{
    for (const int width : {1280, 1001, 640}) {
        loginPanel()->resize(width, 700);
        const QWidget *logo = widget(QStringLiteral("Image2"));
        const QWidget *group = widget<QGroupBox>(QStringLiteral("GroupBox1"));
        const QWidget *error = widget(QStringLiteral("NxPanel180"));
        SCOPED_TRACE(width);
        EXPECT_EQ(logo->geometry(), QRect(width / 2 - 160, 120, 320, 80));
        EXPECT_EQ(group->geometry(), QRect(width / 2 - 160, 205, 320, 133));
        EXPECT_EQ(error->geometry(), QRect(width / 2 - 160, 348, 320, 95));
    }
}

// storePassword runs at the start of the test to set what is stored. `opens` says whether typing
// `typed` then Enter should unlock.
struct LoginCase
{
    const char *name;
    std::function<void()> storePassword;
    QString typed;
    bool opens;
};

class Login : public AccessControl, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(Login, OpensOnlyWithTheExactStoredPassword)
{
    // The stored state must be in place before typing, because the login check reads it when Enter
    // is pressed.
    GetParam().storePassword();
    typePasswordAndEnter(GetParam().typed);
    // The sound tells the user the answer before the panel does.
    EXPECT_EQ(soundsPlayed, QStringList{GetParam().opens ? QStringLiteral("sound_07") : QStringLiteral("sound_10")});
    if (GetParam().opens) {
        EXPECT_TRUE(unlocked());
        EXPECT_FALSE(errorPanelShown());
    } else {
        EXPECT_TRUE(locked());
        EXPECT_TRUE(errorPanelShown());
        EXPECT_EQ(ground(passwordField()), wrongPasswordYellow);
        // Grabbing the field checks that the yellow is actually painted and not only set. The
        // pixel 6 px in from the right edge, at mid height, lies inside the frame and past any
        // short typed text.
        const QImage drawn = passwordField()->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 6, drawn.height() / 2), wrongPasswordYellow)
            << "the field is drawn in its colour";
        EXPECT_EQ(form->focusWidget(), passwordField());
        // The whole typed text is selected, so the next attempt replaces it.
        EXPECT_EQ(passwordField()->selectedText(), GetParam().typed);
    }
    EXPECT_TRUE(prompter.messages.isEmpty()) << "a wrong password is answered in place, not by a box";
}

// Each case stores its password through a deferred call, so storing happens inside the test after
// the fixture has set up, not when the parameter values are built. The captured pointers refer to
// string literals, which last for the whole run.
const auto hashOf = [](const char *plain) { return [plain] { password::store(QString::fromUtf8(plain)); }; };
const auto legacyOf = [](const char *plain) {
    return [plain] { storeLegacyPassword(QString::fromUtf8(plain)); };
};

// With nothing stored, only an empty field opens. Letter case, a trailing blank and an empty field
// all refuse a stored password. The third argument names each case after its `name`.
INSTANTIATE_TEST_SUITE_P(
    Cases, Login,
    ::testing::Values(
        LoginCase{"NoPasswordEmptyField", storeNoPassword, QString(), true},
        LoginCase{"NoPasswordAnyText", storeNoPassword, QStringLiteral("x"), false},
        LoginCase{"Exact", hashOf("Pharma2023"), QStringLiteral("Pharma2023"), true},
        LoginCase{"LetterCaseDiffers", hashOf("Pharma2023"), QStringLiteral("pharma2023"), false},
        LoginCase{"TrailingBlank", hashOf("Pharma2023"), QStringLiteral("Pharma2023 "), false},
        LoginCase{"EmptyFieldForAPassword", hashOf("Pharma2023"), QString(), false},
        LoginCase{"Accents", hashOf("Sécurité"), QStringLiteral("Sécurité"), true},
        LoginCase{"LegacyBase64Exact", legacyOf("Pharma2023"), QStringLiteral("Pharma2023"), true},
        LoginCase{"LegacyBase64Case", legacyOf("Pharma2023"), QStringLiteral("PHARMA2023"), false}),
    [](const auto &info) { return std::string(info.param.name); });

// Clicking Button2 runs the same check as Enter.
TEST_F(AccessControl, TheButtonLogsInLikeTheEnterKey)
{
    password::store(QStringLiteral("abc"));
    passwordField()->setText(QStringLiteral("abc"));
    child<QPushButton>(loginPanel(), QStringLiteral("Button2"))->click();
    EXPECT_TRUE(unlocked());
}

// A correct login with an old-style stored value replaces it: the new value differs, holds no
// plain text, and still checks against the same password.
TEST_F(AccessControl, LegacyPasswordIsStoredAgainAsAHashAtLogin)
{
    storeLegacyPassword(QStringLiteral("Pharma2023"));
    const QString legacy = storedPasswordValue();
    ASSERT_TRUE(password::needsRestoring());

    typePasswordAndEnter(QStringLiteral("Pharma2023"));

    ASSERT_TRUE(unlocked());
    EXPECT_NE(storedPasswordValue(), legacy);
    EXPECT_FALSE(storedPasswordValue().contains(QStringLiteral("Pharma2023")));
    EXPECT_FALSE(password::needsRestoring());
    EXPECT_TRUE(password::check(QStringLiteral("Pharma2023")));
}

// A refused login must not rewrite the stored value, so a wrong attempt leaves the old-style value
// in place.
TEST_F(AccessControl, WrongLegacyPasswordLeavesTheStoredValueAlone)
{
    storeLegacyPassword(QStringLiteral("Pharma2023"));
    const QString legacy = storedPasswordValue();
    typePasswordAndEnter(QStringLiteral("nope"));
    EXPECT_EQ(storedPasswordValue(), legacy);
}

// The error panel stays through retries and through locking again. Locking still empties and
// whitens the field, and only a click on Image4 hides the panel.
TEST_F(AccessControl, ErrorPanelStaysThroughRetriesAndLocksUntilItsClosePicture)
{
    password::store(QStringLiteral("right"));
    typePasswordAndEnter(QStringLiteral("wrong"));
    ASSERT_TRUE(errorPanelShown());

    typePasswordAndEnter(QStringLiteral("wrong again"));
    EXPECT_TRUE(errorPanelShown());

    action(QStringLiteral("V1"))->trigger(); // lock from the menu while locked
    EXPECT_TRUE(locked());
    EXPECT_TRUE(errorPanelShown());
    EXPECT_TRUE(passwordField()->text().isEmpty());
    EXPECT_EQ(ground(passwordField()), white);

    clickWithMouse(widget(QStringLiteral("Image4")));
    EXPECT_FALSE(errorPanelShown());
    EXPECT_TRUE(locked());
}

// Nothing is stored by this test, so an empty field opens, as in the NoPasswordEmptyField case.
TEST_F(AccessControl, SuccessfulLoginHidesTheErrorPanel)
{
    typePasswordAndEnter(QStringLiteral("wrong"));
    ASSERT_TRUE(errorPanelShown());
    typePasswordAndEnter(QString());
    EXPECT_TRUE(unlocked());
    EXPECT_FALSE(errorPanelShown());
}

// Each pass unlocks first. soundsPlayed is cleared so that only the lock's sound_11 is counted,
// not the login sound.
TEST_F(AccessControl, LockFromMenuOrButtonCoversThePagesAgain)
{
    for (const bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton ? "lock button" : "menu item");
        typePasswordAndEnter(QString());
        ASSERT_TRUE(unlocked());
        soundsPlayed.clear();
        if (fromButton)
            widget<QAbstractButton>(QStringLiteral("sButton7"))->click();
        else
            action(QStringLiteral("V1"))->trigger();
        EXPECT_EQ(soundsPlayed, QStringList{QStringLiteral("sound_11")});
        EXPECT_TRUE(locked());
        EXPECT_TRUE(passwordField()->text().isEmpty());
        EXPECT_EQ(ground(passwordField()), white);
        EXPECT_EQ(form->focusWidget(), passwordField());
    }
}

// The prompter gives no answers, so each dialog closes without OK and the window stays locked. Q1
// comes last because it closes the window the other actions need.
TEST_F(AccessControl, MenuWorksWhileLocked)
{
    ASSERT_TRUE(locked());
    for (const char *name : {"C1", "M1", "V1", "Q1", "A2"})
        EXPECT_TRUE(action(QLatin1String(name))->isEnabled()) << name;
    action(QStringLiteral("A2"))->trigger();
    action(QStringLiteral("M1"))->trigger();
    action(QStringLiteral("C1"))->trigger();
    EXPECT_EQ(prompter.dialogsShown,
              QStringList({QStringLiteral("TAboutBox"), QStringLiteral("TForm4"), QStringLiteral("TForm2")}));
    EXPECT_TRUE(locked()) << "dialogs closed without OK leave the dashboard locked";
    action(QStringLiteral("Q1"))->trigger();
    EXPECT_FALSE(form->isVisible());
}

// ---- Change password ----------------------------------------------------------------------------

struct DialogOutcome
{
    // Stays Rejected if the queued answer never runs.
    int result = QDialog::Rejected;
    QColor oldGround;
    QColor newGround;
    QString focused;
};

// Answers the change-password dialog as a user does: it shows, the two fields are typed, OK is
// clicked; a refused entry is then closed with "Fermer".
class ChangePassword : public AccessControl
{
protected:
    // The answer is queued on the prompter and runs when M1 opens the dialog, within trigger().
    // That is why capturing `outcome` by reference holds. The colours and focus are read right
    // after OK and before Fermer, which could otherwise change them. The final result is returned
    // to the prompter.
    DialogOutcome change(const QString &oldText, const QString &newText)
    {
        DialogOutcome outcome;
        prompter.dialogAnswers.push_back([&](QDialog &dialog) {
            dialog.show();
            child<QLineEdit>(&dialog, QStringLiteral("Edit1"))->setText(oldText);
            child<QLineEdit>(&dialog, QStringLiteral("Edit2"))->setText(newText);
            child<QPushButton>(&dialog, QStringLiteral("Button1"))->click();
            outcome.oldGround = ground(child<QLineEdit>(&dialog, QStringLiteral("Edit1")));
            outcome.newGround = ground(child<QLineEdit>(&dialog, QStringLiteral("Edit2")));
            if (QWidget *focus = dialog.focusWidget())
                outcome.focused = focus->objectName();
            if (dialog.result() != QDialog::Accepted)
                child<QPushButton>(&dialog, QStringLiteral("Button2"))->click();
            outcome.result = dialog.result();
            return outcome.result;
        });
        action(QStringLiteral("M1"))->trigger();
        return outcome;
    }
};

// `message` is the exact text of the single message box expected. `refusedField` names the field
// that should be pink and focused.
struct ChangeCase
{
    const char *name;
    const char *stored; // nullptr: no password
    const char *oldText;
    const char *newText;
    const char *message;
    const char *refusedField; // nullptr: accepted
};

class ChangePasswordCases : public ChangePassword, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ChangePasswordCases, ChecksInOrderAndStoresOnlyAnAcceptedPassword)
{
    const ChangeCase &c = GetParam();
    if (c.stored)
        password::store(QString::fromUtf8(c.stored));
    // With nothing stored, an empty field is the login. The dashboard must be unlocked first so
    // the lock state after the change can be checked.
    typePasswordAndEnter(QString::fromUtf8(c.stored ? c.stored : ""));
    ASSERT_TRUE(unlocked());

    const DialogOutcome outcome = change(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText));

    // Every outcome, refused or accepted, shows exactly one message.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Ordilux® Extra"));
    EXPECT_EQ(prompter.messages[0].text, QString::fromUtf8(c.message));
    const QString previous = QString::fromUtf8(c.stored ? c.stored : "");
    const QString next = QString::fromUtf8(c.newText);
    if (c.refusedField) {
        EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(outcome.result, QDialog::Rejected);
        EXPECT_EQ(outcome.focused, QLatin1String(c.refusedField));
        // Only the refused field's colour is checked, chosen by its name.
        const bool oldRefused = QLatin1String(c.refusedField) == QLatin1String("Edit1");
        EXPECT_EQ(oldRefused ? outcome.oldGround : outcome.newGround, refusedPink);
        EXPECT_TRUE(password::check(previous)) << "a refused change keeps the old password";
        EXPECT_TRUE(unlocked()) << "Fermer changes nothing";
    } else {
        EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(outcome.result, QDialog::Accepted);
        EXPECT_EQ(outcome.oldGround, white);
        EXPECT_EQ(outcome.newGround, white);
        EXPECT_TRUE(password::check(next));
        EXPECT_FALSE(password::check(previous));
        // An accepted change locks the window at once.
        EXPECT_TRUE(locked()) << "the new password must be typed at once";
    }
}

// These texts are compared exactly, character for character.
const char *const oldWrong = "L'ancien mot de passe est incorrect.";
const char *const tooShort = "Le mot de passe est très court (<3 lettres).";
const char *const identical = "Les deus mots de passe sont identiques.";
const char *const changed = "Le mot de passe est modifié avec succès.";

// The old password is checked first: a wrong one is reported even when the new one is also too
// short or identical. With nothing stored, any non-empty old text is wrong. A new password needs
// at least 3 characters, and 20, the fields' limit, is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangePasswordCases,
    ::testing::Values(ChangeCase{"WrongOld", "abc123", "abc124", "newpass", oldWrong, "Edit1"},
                      ChangeCase{"WrongOldBeforeTooShort", "abc123", "ABC123", "ab", oldWrong, "Edit1"},
                      ChangeCase{"WrongOldBeforeIdentical", "abc123", "zzz", "zzz", oldWrong, "Edit1"},
                      ChangeCase{"OldGivenWhenThereIsNone", nullptr, "x", "newpass", oldWrong, "Edit1"},
                      ChangeCase{"TwoCharacters", "abc123", "abc123", "ab", tooShort, "Edit2"},
                      ChangeCase{"Empty", "abc123", "abc123", "", tooShort, "Edit2"},
                      ChangeCase{"SameAsOld", "abc123", "abc123", "abc123", identical, "Edit2"},
                      ChangeCase{"ThreeCharacters", "abc123", "abc123", "xyz", changed, nullptr},
                      ChangeCase{"FromNoPassword", nullptr, "", "xyz", changed, nullptr},
                      ChangeCase{"TwentyCharacters", "abc123", "abc123", "ABCDEFGHIJ0123456789", changed,
                                 nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChangePassword, AfterAChangeOnlyTheNewPasswordOpens)
{
    password::store(QStringLiteral("ancien"));
    typePasswordAndEnter(QStringLiteral("ancien"));
    ASSERT_TRUE(unlocked());
    ASSERT_EQ(change(QStringLiteral("ancien"), QStringLiteral("nouveau")).result, QDialog::Accepted);

    typePasswordAndEnter(QStringLiteral("ancien"));
    EXPECT_TRUE(locked());
    typePasswordAndEnter(QStringLiteral("nouveau"));
    EXPECT_TRUE(unlocked());
}

// Nothing is stored, so an empty old field is right. The change keeps the window locked with its
// error panel, and the login field is emptied and whitened.
TEST_F(ChangePassword, ChangeWhileLockedAfterAWrongPasswordKeepsTheErrorPanel)
{
    typePasswordAndEnter(QStringLiteral("wrong"));
    ASSERT_TRUE(errorPanelShown());
    ASSERT_EQ(change(QString(), QStringLiteral("xyz")).result, QDialog::Accepted);
    EXPECT_TRUE(locked());
    EXPECT_TRUE(errorPanelShown());
    EXPECT_TRUE(passwordField()->text().isEmpty());
    EXPECT_EQ(ground(passwordField()), white);
}

// A directory at the settings path makes the write fail. The guard removes it and writes the test
// settings again so later tests find their file. The message's title differs from the change
// dialog's other messages.
TEST_F(ChangePassword, UnwritableSettingsShowTheErrorAndKeepTheDialogOpen)
{
    // A directory in place of config.ini: nothing can be written there.
    const QString config = settings::filePath();
    ASSERT_TRUE(QFile::remove(config));
    ASSERT_TRUE(QDir().mkdir(config));
    const auto restore = qScopeGuard([&] {
        QDir(config).removeRecursively();
        writeSettingsForTestServer();
    });

    const DialogOutcome outcome = change(QString(), QStringLiteral("xyz"));

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Ordilux®2023"));
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Impossible d'écrire dans ") + QDir::toNativeSeparators(config));
    // change() clicks Fermer after any result other than Accepted, so Rejected here means the
    // dialog stayed open until then.
    EXPECT_EQ(outcome.result, QDialog::Rejected) << "still open until Fermer";
}

// The dialog is built without a main window, and the prompter records its messages.
TEST(ChangePasswordDialog, FieldsOrderEnterKeysAndVisiblePasswords)
{
    RecordingPrompter prompter;
    storeNoPassword();
    ChangePasswordDialog dialog;
    dialog.show();
    auto *oldField = child<QLineEdit>(&dialog, QStringLiteral("Edit1"));
    auto *newField = child<QLineEdit>(&dialog, QStringLiteral("Edit2"));
    auto *visible = child<QCheckBox>(&dialog, QStringLiteral("CheckBox1"));

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modifier le mot de passe.."));
    EXPECT_EQ(dialog.size(), QSize(428, 213));
    EXPECT_EQ(dialog.focusWidget(), oldField);
    for (QLineEdit *field : {oldField, newField}) {
        EXPECT_EQ(field->maxLength(), 20);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        field->setText(QStringLiteral("Pé 1"));
        EXPECT_EQ(field->displayText(), QStringLiteral("****")) << "every character shown as *";
        field->clear();
    }
    // The walk stops after ten widgets in case the chain never returns to the old field. Only
    // widgets that take Tab focus are listed.
    QStringList chain;
    for (QWidget *w = oldField->nextInFocusChain(); w != oldField && chain.size() < 10;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
    EXPECT_EQ(chain, QStringList({QStringLiteral("Edit2"), QStringLiteral("CheckBox1"),
                                  QStringLiteral("Button1"), QStringLiteral("Button2")}));

    // The check box switches both fields together, in both directions.
    visible->setChecked(true);
    EXPECT_EQ(oldField->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(newField->echoMode(), QLineEdit::Normal);
    visible->setChecked(false);
    EXPECT_EQ(newField->echoMode(), QLineEdit::Password);

    pressKey(visible, Qt::Key_Return);
    EXPECT_TRUE(prompter.messages.isEmpty()) << "Enter on the check box does nothing";
    EXPECT_TRUE(dialog.isVisible());

    pressKey(oldField, Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), newField);
    EXPECT_TRUE(prompter.messages.isEmpty()) << "Enter in the old field only moves on";

    // "ab" is too short, so pressing Enter in the new field shows the refusal and leaves the
    // dialog open.
    newField->setText(QStringLiteral("ab"));
    pressKey(newField, Qt::Key_Return);
    ASSERT_EQ(prompter.messages.size(), 1) << "Enter in the new field is OK";
    EXPECT_EQ(prompter.messages[0].text, QString::fromUtf8(tooShort));
    EXPECT_TRUE(dialog.isVisible());
}

// Closing with Fermer rejects the dialog, keeps the stored password and shows no message.
TEST(ChangePasswordDialog, FermerChangesNothing)
{
    RecordingPrompter prompter;
    password::store(QStringLiteral("keep"));
    ChangePasswordDialog dialog;
    dialog.show();
    child<QLineEdit>(&dialog, QStringLiteral("Edit1"))->setText(QStringLiteral("keep"));
    child<QLineEdit>(&dialog, QStringLiteral("Edit2"))->setText(QStringLiteral("other"));
    child<QPushButton>(&dialog, QStringLiteral("Button2"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(password::check(QStringLiteral("keep")));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
} // namespace ordilux::test
