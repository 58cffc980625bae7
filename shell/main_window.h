#pragma once
// The main window's frame: top bar, menu, status bar, the page control with the page hosts,
// the login panel over the pages, and the start-up, first-show and close sequences. The content
// of each page lives in its own class.
#include "analytics/distribution_window.h"
#include "ui/run_progress.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QShortcut;
class QLabel;
class QPushButton;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace ordilux {

class ClickableLabel;
class DayAndBatchTiles;
class FundPage;
class MonthlyCharts;
class InsuredLookup;
class TraceabilityLookup;
class RenewalsPage;
class SalesPage;
class LoginPanel;
class RecapPage;
struct RecapKind;

// Page indices of m_pages.
enum class MainPage
{
    Monthly = 0,
    AllFunds = 1,
    Cnas = 2,
    Casnos = 3,
    Preview = 4,
    Distribution = 5,
    InsuredLookup = 6,
    Traceability = 7,
    Renewals = 8,
    Sales = 9
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the creation sequence. The first refresh run (when workingConnection is open) starts
    // once the window has been shown, behind the login panel, which takes input meanwhile.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Handlers by their control names; each connected slot goes through guarded().
    void refresh();                 // refresh run (m_refreshButton, m_hiddenRefreshButton)
    void login();                   // login
    void lock();                    // lock (m_lockAction, m_lockButton)
    void changePassword();          // change password
    void reconnect();               // reconnect to Vaelo Officine
    void quit();                    // quit
    void showAbout();               // About box
    void captureScreen();           // screen capture of the page control
    void closeWrongPasswordPanel(); // closes the wrong-password panel
    void openProductPage();         // version label: the product's web page
    void openProductPageFromTitleBar();

    QTabWidget *pageControl() const { return m_pages; }
    DayAndBatchTiles *dayAndBatchTiles() const { return m_dayAndBatchTiles; }
    MonthlyCharts *monthlyCharts() const { return m_monthlyCharts; }
    FundPage *fundPage(int index) const
    {
        return m_fundPages.at(std::size_t(index));
    } // 0 all, 1 CNAS, 2 CASNOS
    LoginPanel *loginPanel() const { return m_loginPanel; }
    InsuredLookup *insuredLookup() const { return m_insuredLookup; }
    TraceabilityLookup *traceabilityLookup() const { return m_traceabilityLookup; }
    RecapPage *recapPage() const { return m_recapPage; }
    RenewalsPage *renewalsPage() const { return m_renewalsPage; }
    SalesPage *salesPage() const { return m_salesPage; }

    // A tile's click: its recap on the preview page, unless its count is "0".
    void openRecap(const RecapKind &kind);

    // The three distribution buttons of the all-funds page (sSpeedButton1 to sSpeedButton3): fill
    // the distribution window for the kind and show it on page 5. A failing fill changes nothing
    // on screen but the error box.
    void showDistribution(DistributionKind kind);
    DistributionWindow *distributionWindow() const { return m_distribution; }
    // The all-funds sub-page the distribution window was last filled from (0, 1 or 2).
    int distributionOrigin() const { return m_distributionOrigin; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void returnFromDistribution();
    void buildTopBar(QWidget *parent);
    void buildMenu();
    void buildStatusBar();
    void buildShortcuts();
    void enableShortcutsOfPage(int page);
    void buildPages(QWidget *parent);
    void applyFirstShowHeights();
    void runFirstRefresh();
    void refreshShowing(RunProgress::Input input);
    // Operations that close or reopen the working connection, or cover the pages, asked while a
    // refresh run goes on (by a queued call, an accessibility action, the system): done once the
    // run is over, each once, in the order asked. True when `operation` was put off.
    enum class AfterRun
    {
        Close,
        Quit,
        Reconnect,
        Lock
    };
    bool putOffWhileRefreshing(AfterRun operation);
    void closeSequence();
    void createLookups();

    // Top bar
    QLabel *m_titleLabel = nullptr;
    ClickableLabel *m_versionLabel = nullptr;
    QToolButton *m_captureButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_lockButton = nullptr;
    QPushButton *m_hiddenRefreshButton = nullptr;
    QToolButton *m_titleBarItem = nullptr;
    // Menu
    QAction *m_reconnectAction = nullptr;
    QAction *m_changePasswordAction = nullptr;
    QAction *m_lockAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_aboutAction = nullptr;
    // Status bar
    QLabel *m_connectionStatus = nullptr;
    QLabel *m_durationStatus = nullptr;
    QProgressBar *m_refreshProgress = nullptr;
    bool m_refreshing = false;      // a refresh run is in progress
    bool m_firstRunPending = false; // the first refresh run starts after the first show
    std::vector<AfterRun> m_afterRefresh;
    // Pages
    QTabWidget *m_pages = nullptr;
    DayAndBatchTiles *m_dayAndBatchTiles = nullptr;
    MonthlyCharts *m_monthlyCharts = nullptr;
    std::array<FundPage *, 3> m_fundPages{};
    LoginPanel *m_loginPanel = nullptr;
    InsuredLookup *m_insuredLookup = nullptr;           // page 6, in NxPanel189
    TraceabilityLookup *m_traceabilityLookup = nullptr; // page 7, in NxPanel190
    RecapPage *m_recapPage = nullptr;
    MainPage m_previewLeftFor = MainPage::Monthly; // where the preview's "Fermer" goes back to
    RenewalsPage *m_renewalsPage = nullptr; // page 8
    SalesPage *m_salesPage = nullptr;       // page 9
    // Keyboard shortcuts that only make sense on one page (print, PDF, Escape).
    QShortcut *m_printShortcut = nullptr;
    QShortcut *m_pdfShortcut = nullptr;
    QShortcut *m_escapeShortcut = nullptr;

    QPointer<DistributionWindow> m_distribution;
    int m_distributionOrigin = 0;
    bool m_shownOnce = false;
};

} // namespace ordilux
