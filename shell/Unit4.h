#pragma once
// The change-password dialog: old and new password, checked in a fixed order, stored on OK.
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ordilux {

class TForm4 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    // OK: the checks, then the new password is stored and the dialog ends with Accepted.
    void Button1Click();
    void CheckBox1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();
    void refuse(QLineEdit *field, const QString &message);

    QLabel *Image1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLabel *Label2;
    QLineEdit *Edit2;
    QFrame *Panel1;
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button2;
};

} // namespace ordilux
