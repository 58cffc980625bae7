#pragma once
// The change-password dialog: old and new password, checked in a fixed order, stored on OK.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ordilux {

class ChangePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

    // OK: the checks, then the new password is stored and the dialog ends with Accepted.
    void confirm();
    void showOrHidePasswords();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();
    void refuse(QLineEdit *field, const QString &message);

    QLabel *m_keyPicture;
    QLabel *m_oldPasswordCaption;
    QLineEdit *m_oldPasswordField;
    QLabel *m_newPasswordCaption;
    QLineEdit *m_newPasswordField;
    QFrame *m_separatorLine;
    QCheckBox *m_showPasswordsBox;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

} // namespace ordilux
