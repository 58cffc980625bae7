#pragma once
// The main window's frame: top bar, menu, status bar, the page control with the page hosts,
// the login panel over the pages, and the start-up, first-show and close sequences. The content
// of each page lives in its own class.
#include <QMainWindow>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ordilux {

class ClickableLabel;
class DailyTilesColumn;
class LoginPanel;

// Page indices of NxPageControl61.
enum class MainPage
{
    Monthly = 0,
    AllFunds = 1,
    Cnas = 2,
    Casnos = 3,
    Preview = 4,
    Distribution = 5,
    InsuredLookup = 6,
    Traceability = 7
};

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the creation sequence, the first refresh run included (when FDConnection1 is open).
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Handlers by their control names; each connected slot goes through guarded().
    void Button1Click();  // refresh run (sButton2, Button1)
    void Button2Click();  // login
    void V1Click();       // lock (V1, sButton7)
    void M1Click();       // change password
    void C1Click();       // reconnect to Vaelo Officine
    void Q1Click();       // quit
    void A2Click();       // About box
    void sButton1Click(); // screen capture of the page control
    void Image4Click();   // closes the wrong-password panel
    void sLabel1Click();  // version label: the product's web page
    void sTitleBar1Click();

    QTabWidget *pageControl() const { return NxPageControl61; }
    DailyTilesColumn *dailyTiles() const { return Panel24; }
    LoginPanel *loginPanel() const { return NxPanel179; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTopBar(QWidget *parent);
    void buildMenu();
    void buildStatusBar();
    void buildPages(QWidget *parent);
    void applyFirstShowHeights();
    void closeSequence();

    // Top bar
    QLabel *sLabelFX1 = nullptr;
    ClickableLabel *sLabel1 = nullptr;
    QToolButton *sButton1 = nullptr;
    QToolButton *sButton2 = nullptr;
    QToolButton *sButton7 = nullptr;
    QPushButton *Button1 = nullptr;
    QToolButton *sTitleBar1 = nullptr;
    // Menu
    QAction *C1 = nullptr;
    QAction *M1 = nullptr;
    QAction *V1 = nullptr;
    QAction *Q1 = nullptr;
    QAction *A2 = nullptr;
    // Status bar
    QLabel *Status1 = nullptr;
    QLabel *Status2 = nullptr;
    // Pages
    QTabWidget *NxPageControl61 = nullptr;
    DailyTilesColumn *Panel24 = nullptr;
    LoginPanel *NxPanel179 = nullptr;

    bool m_shownOnce = false;
};

} // namespace ordilux
