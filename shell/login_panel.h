#pragma once
// The login panel NxPanel179: it covers the dashboard's pages until the password is given, and
// again after each lock. It also carries the login and lock operations themselves.
#include "ui/frame_widgets.h"

#include <QList>
#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ordilux {

class LoginPanel : public DottedPanel
{
    Q_OBJECT
public:
    // `pages` is the sibling the panel covers; `governed` are the buttons enabled only while the
    // dashboard is unlocked.
    LoginPanel(QWidget *pages, QList<QWidget *> governed, QWidget *parent);

    // Centres the logo, the group box and the error panel horizontally (width div 2 - own width
    // div 2); logo 120 from the top, group box 85 below the logo's top, error panel 10 below it.
    void placePieces();
    // The locked state of a new main window: panel in front, buttons disabled, error panel
    // hidden, password field empty, white and focused.
    void startLocked();

    void login(); // se Connecter / Enter in the password field
    void lock();  // Vérouiller Ordilux®
    void closeWrongPasswordPanel();

    bool isCovering() const;
    QLineEdit *passwordField() const { return m_passwordField; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cover(bool covering);
    void setButtonsEnabled(bool enabled);
    void setFieldGround(const QColor &color);

    QPointer<QWidget> m_pages;
    QList<QPointer<QWidget>> m_governed;
    QLabel *m_logo;
    QGroupBox *m_connectionBox;
    QLabel *m_keyPicture;
    QLabel *m_passwordCaption;
    QLineEdit *m_passwordField;
    QPushButton *m_connectButton;
    DottedPanel *m_wrongPasswordPanel;
    ClickableLabel *m_closeWrongPasswordPicture;
};

} // namespace ordilux
