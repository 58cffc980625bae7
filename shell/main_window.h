#pragma once
// The main window's frame: top bar, menu, status bar, the page area with the login panel over
// it, and the start-up, first-show and close sequences. The pages themselves, their table and
// the moves between them are the page stack's (shell/page_stack.h); the refresh runs are the run
// controller's (shell/refresh_control.h).
#include "shell/page_stack.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace ordilux {

class LoginPanel;
class RefreshControl;
class TopBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the creation sequence. The first refresh run (when workingConnection is open) starts
    // once the window has been shown, behind the login panel, which takes input meanwhile.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Handlers by their control names; each connected slot goes through guarded().
    void refresh();                 // refresh run (the top bar's refresh buttons)
    void login();                   // login
    void lock();                    // lock (m_lockAction, the top bar's lock button)
    void changePassword();          // change password
    void reconnect();               // reconnect to Vaelo Officine
    void quit();                    // quit
    void showAbout();               // About box
    void captureScreen();           // screen capture of the page control
    void closeWrongPasswordPanel(); // closes the wrong-password panel
    void openProductPage();         // version label and title-bar item: the product's web page
    void openMonthReport();         // the month's activity report (menu, Ctrl+R)

    PageStack &pages() const { return *m_pages; }
    QTabWidget *pageControl() const { return m_pages->tabs(); }
    LoginPanel *loginPanel() const { return m_loginPanel; }
    RefreshControl &refreshControl() const { return *m_refresh; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *buildTopBar(QWidget *parent);
    void buildMenu();
    void buildStatusBar();
    void buildShortcuts();
    void buildPages(QWidget *parent);
    void runFirstRefresh();
    void closeSequence();

    TopBar *m_topBar = nullptr;
    QToolButton *m_titleBarItem = nullptr;
    // Menu
    QAction *m_monthReportAction = nullptr;
    QAction *m_reconnectAction = nullptr;
    QAction *m_changePasswordAction = nullptr;
    QAction *m_lockAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_aboutAction = nullptr;
    // Status bar
    QLabel *m_connectionStatus = nullptr;
    QLabel *m_durationStatus = nullptr;
    QProgressBar *m_refreshProgress = nullptr;
    // Pages and runs
    RefreshControl *m_refresh = nullptr;
    PageStack *m_pages = nullptr;
    LoginPanel *m_loginPanel = nullptr;
    bool m_firstRunPending = false; // the first refresh run starts after the first show
    bool m_shownOnce = false;
};

} // namespace ordilux
