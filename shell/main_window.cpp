#include "shell/main_window.h"

#include "analytics/day_and_batch_tiles.h"
#include "analytics/fund_page.h"
#include "analytics/monthly_charts.h"
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/settings.h"
#include "data/data_module.h"
#include "lookups/insured_lookup.h"
#include "lookups/renewals_page.h"
#include "lookups/sales_page.h"
#include "lookups/traceability_lookup.h"
#include "reports/recap_page.h"
#include "reports/report_preview.h"
#include "shell/about_box.h"
#include "shell/change_password_dialog.h"
#include "shell/input_gate.h"
#include "shell/login_panel.h"
#include "ui/frame_widgets.h"
#include "ui/prompter.h"
#include "ui/run_progress.h"
#include "ui/slot_guard.h"
#include "ui/widget_services.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace ordilux {

namespace {

const QColor topBarBlue(0, 128, 255);
const QColor lightBlue(90, 214, 255);

void fillGround(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QVBoxLayout *bareColumn(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// An icon-only tab; without its icon (a build fault, already reported) the tab keeps a short
// caption so that it stays usable.
void setIconTab(QTabWidget *tabs, int index, const QString &iconName, const QString &fallback)
{
    QIcon icon = shellIcon(iconName);
    if (!icon.isNull() && tabs->tabPosition() == QTabWidget::West) {
        // Tabs on the left are drawn turned a quarter to the left; turn the picture the other way
        // so that it stands upright.
        const QPixmap upright = icon.pixmap(tabs->iconSize());
        icon = QIcon(upright.transformed(QTransform().rotate(90)));
    }
    tabs->setTabIcon(index, icon);
    tabs->setTabText(index, icon.isNull() ? fallback : QString());
}

// A tool button of the top bar: icon only, a second icon under the mouse, hand cursor.
QToolButton *topBarButton(const char *name, const QString &hint, const QIcon &icon, QWidget *parent)
{
    auto *button = named(new QToolButton(parent), name);
    button->setFixedSize(40, 26);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QToolButton *topBarSeparator(const char *name, QWidget *parent)
{
    auto *separator = named(new QToolButton(parent), name);
    separator->setFixedSize(4, 26);
    separator->setEnabled(false);
    separator->setFocusPolicy(Qt::NoFocus);
    return separator;
}

// The block and upper-pair panels of one comparison sub-page (turnover chart on the left, four
// charts two by two on the right).
struct ComparisonNames
{
    const char *block;
    const char *upperPair;
};

QWidget *hostPage(const char *sheetName, const char *hostName)
{
    auto *sheet = named(new QWidget, sheetName);
    auto *host = named(new QWidget(sheet), hostName);
    bareColumn(host);
    bareColumn(sheet)->addWidget(host);
    return sheet;
}

// Pages never shown have no geometry yet: each page of the control is made current once, with
// the control's signals held back, so that it is laid out; `visit` reads sizes meanwhile.
void visitEveryPage(QTabWidget *tabs, const std::function<void(QWidget *)> &visit)
{
    const QSignalBlocker quiet(tabs);
    const int original = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget *page = tabs->widget(i);
        if (QLayout *layout = page->layout())
            layout->activate();
        visit(page);
    }
    tabs->setCurrentIndex(original);
}

// The connection-settings dialog, the change-password dialog and the About box.
bool isShortLivedDialog(const QDialog *dialog)
{
    const QString name = dialog->objectName();
    return name == QLatin1String("TForm2") || name == QLatin1String("TForm4") ||
           name == QLatin1String("TAboutBox");
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(appTitle());

    auto *central = new QWidget(this);
    auto *column = bareColumn(central);
    buildTopBar(central);
    column->addWidget(findChild<QWidget *>(QStringLiteral("sPanel1")));

    auto *pageArea = named(new QWidget(central), "pageArea");
    buildPages(pageArea);
    column->addWidget(pageArea, 1);
    setCentralWidget(central);
    buildMenu();
    buildStatusBar();
    buildShortcuts();

    // Creation: locked, page 0 in front; the settings file hidden; then the figures.
    m_pages->setCurrentIndex(static_cast<int>(MainPage::Monthly));
    m_loginPanel->startLocked();
    settings::setHiddenOnly();

    DataModule *module = dataModule();
    if (module && module->workingConnection.isOpen()) {
        m_versionLabel->setText(productName() + QStringLiteral("® v") +
                                versionText(QString(), QStringLiteral("%d.%d.%d.%d")));
        setWindowTitle(appTitle());
        m_aboutAction->setText(QStringLiteral("A propos de ") + appTitle());
        // The first refresh run waits for the window to show (showEvent).
        m_firstRunPending = true;
        const Connection &connection = module->workingConnection;
        m_connectionStatus->setText(
            QStringLiteral("VAELO : \"%1\" sur \"%2\"").arg(connection.database(), connection.server()));
        for (FundPage *page : m_fundPages)
            page->setYearToDateCaption(yearToDateCaption(clock::today()));
        createLookups();
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTopBar(QWidget *parent)
{
    auto *bar = named(new QFrame(parent), "sPanel1");
    bar->setFixedHeight(28);
    fillGround(bar, topBarBlue);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);

    m_titleLabel = named(new QLabel(QStringLiteral("• TABLEAU DE BORD VAELO OFFICINE"), bar), "sLabelFX1");
    QFont titleFont(QStringLiteral("Century Gothic"), 10);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setFixedWidth(306);
    m_titleLabel->setIndent(8);
    QPalette white = m_titleLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(white);
    row->addWidget(m_titleLabel);
    row->addStretch(1);

    m_versionLabel = named(new ClickableLabel(productName() + QStringLiteral("® v"), bar), "sLabel1");
    m_versionLabel->setFixedSize(130, 26);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    fillGround(m_versionLabel, lightBlue);
    m_versionLabel->setCursor(Qt::PointingHandCursor);
    m_versionLabel->setToolTip(productWebAddress());
    connect(m_versionLabel, &ClickableLabel::clicked, this, guardedSlot([this] { openProductPage(); }));

    m_refreshButton =
        topBarButton("sButton2", QStringLiteral("rafraîchir les calculs"),
                     shellIcon(QStringLiteral("refresh"), QStringLiteral("refresh_hover")), bar);
    m_captureButton = topBarButton("sButton1", QStringLiteral("Faire une capture-écran"),
                                   shellIcon(QStringLiteral("camera"), QStringLiteral("camera_hover")), bar);
    m_lockButton =
        topBarButton("sButton7", QStringLiteral("Vérouiller Ordilux®"),
                     shellIcon(QStringLiteral("padlock_open"), QStringLiteral("padlock_open_hover"),
                               QStringLiteral("padlock_red")),
                     bar);
    connect(m_refreshButton, &QToolButton::clicked, this, guardedSlot([this] { refresh(); }));
    connect(m_captureButton, &QToolButton::clicked, this, guardedSlot([this] { captureScreen(); }));
    connect(m_lockButton, &QToolButton::clicked, this, guardedSlot([this] { lock(); }));

    // Left to right: version label, then each button behind a thin separator.
    row->addWidget(m_versionLabel);
    row->addWidget(topBarSeparator("sButton4", bar));
    row->addWidget(m_refreshButton);
    row->addWidget(topBarSeparator("sButton5", bar));
    row->addWidget(m_captureButton);
    row->addWidget(topBarSeparator("sButton6", bar));
    row->addWidget(m_lockButton);
    row->addWidget(topBarSeparator("sButton8", bar));

    m_hiddenRefreshButton = named(new QPushButton(bar), "Button1");
    m_hiddenRefreshButton->hide();
    connect(m_hiddenRefreshButton, &QPushButton::clicked, this, guardedSlot([this] { refresh(); }));
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, const QString &icon,
                             void (MainWindow::*handler)()) {
        QAction *action = menu->addAction(shellIcon(icon), caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, guardedSlot([this, handler] { (this->*handler)(); }));
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("Fichier"));
    file->setObjectName(QStringLiteral("Fichier1"));
    m_reconnectAction = item(file, "C1", QStringLiteral("Configurer la connexion à Vaelo Officine"),
                             QStringLiteral("menu_connection"), &MainWindow::reconnect);
    file->addSeparator();
    m_changePasswordAction = item(file, "M1", QStringLiteral("Modifier le mot de passe"),
                                  QStringLiteral("menu_key"), &MainWindow::changePassword);
    file->addSeparator();
    m_lockAction = item(file, "V1", QStringLiteral("Vérouiller Ordilux®"), QStringLiteral("menu_lock"),
                        &MainWindow::lock);
    file->addSeparator();
    m_quitAction =
        item(file, "Q1", QStringLiteral("Quitter"), QStringLiteral("menu_exit"), &MainWindow::quit);

    QMenu *help = bar->addMenu(QStringLiteral("Aide"));
    help->setObjectName(QStringLiteral("Aide1"));
    m_aboutAction = item(help, "A2", QStringLiteral("A propos de ") + appTitle(), QStringLiteral("menu_info"),
                         &MainWindow::showAbout);

    // The window manager owns the title bar here: the title-bar item stands at the right end of
    // the menu bar.
    m_titleBarItem = named(new QToolButton(bar), "sTitleBar1");
    m_titleBarItem->setIcon(shellIcon(QStringLiteral("bookmark")));
    m_titleBarItem->setText(makerWebAddress());
    m_titleBarItem->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_titleBarItem->setAutoRaise(true);
    m_titleBarItem->setCursor(Qt::PointingHandCursor);
    connect(m_titleBarItem, &QToolButton::clicked, this,
            guardedSlot([this] { openProductPageFromTitleBar(); }));
    bar->setCornerWidget(m_titleBarItem, Qt::TopRightCorner);
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(21);
    bar->setSizeGripEnabled(false);
    const auto pane = [bar](const char *name, const QString &icon, int width) {
        auto *frame = new QFrame(bar);
        frame->setObjectName(QLatin1String(name) + QStringLiteral("Pane"));
        frame->setFixedWidth(width);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(4);
        auto *picture = new QLabel(frame);
        picture->setPixmap(shellPixmap(icon, 16));
        row->addWidget(picture);
        auto *text = named(new QLabel(frame), name);
        row->addWidget(text, 1);
        bar->addWidget(frame);
        return text;
    };
    m_connectionStatus = pane("Status1", QStringLiteral("server"), 900);
    m_durationStatus = pane("Status2", QStringLiteral("clock"), 300);
    m_refreshProgress = makeRunProgressBar(bar);
    bar->addWidget(m_refreshProgress);
}

void MainWindow::buildPages(QWidget *parent)
{
    m_pages = named(new QTabWidget(parent), "NxPageControl61");
    m_pages->setTabPosition(QTabWidget::West);
    m_pages->setMovable(false);
    m_pages->setIconSize(QSize(24, 24));
    m_pages->setStyleSheet(QStringLiteral(
        "QTabWidget#NxPageControl61 > QTabBar::tab { border: 1px solid rgb(90,214,255); padding: 6px; }"
        "QTabWidget#NxPageControl61 > QTabBar::tab:selected,"
        "QTabWidget#NxPageControl61 > QTabBar::tab:hover { background: rgb(90,214,255); }"));

    // Page 0: the day and batch tiles on the left, the monthly charts on the right.
    auto *monthly = named(new QWidget, "NxPageSheet61");
    auto *monthlyRow = new QHBoxLayout(monthly);
    monthlyRow->setContentsMargins(0, 0, 0, 0);
    monthlyRow->setSpacing(2);
    m_dayAndBatchTiles = new DayAndBatchTiles(monthly);
    monthlyRow->addWidget(m_dayAndBatchTiles);
    DataModule *module = dataModule();
    Connection *connection = module ? &module->workingConnection : nullptr;
    m_monthlyCharts = new MonthlyCharts(connection, monthly);
    monthlyRow->addWidget(m_monthlyCharts, 1);
    QTabWidget *monthlyTabs = m_monthlyCharts->subPages();
    setIconTab(monthlyTabs, 0, QStringLiteral("monthly_overview"), QStringLiteral("Mensuel"));
    setIconTab(monthlyTabs, 1, QStringLiteral("monthly_comparison"), QStringLiteral("Comparaison"));
    setIconTab(monthlyTabs, 2, QStringLiteral("monthly_details"), QStringLiteral("Détails"));
    monthlyTabs->setCurrentIndex(0);

    // Pages 1 to 3: one comparison page class for all funds, CNAS and CASNOS.
    for (Fund fund : {Fund::All, Fund::Cnas, Fund::Casnos})
        m_fundPages.at(std::size_t(fund)) = new FundPage(fund, connection);
    connect(m_fundPages.front(), &FundPage::distributionRequested, this,
            guarded([this](DistributionKind kind) { showDistribution(kind); }));

    const struct
    {
        QWidget *sheet;
        const char *icon;
        const char *fallback;
        const char *hint;
    } pages[] = {
        {monthly, "house", "Mensuel", "Analyse mensuelle"},
        {m_fundPages[0], "select_all", "Tous", "CNAS & CASNOS"},
        {m_fundPages[1], "cnas", "CNAS", "CNAS"},
        {m_fundPages[2], "casnos", "CASNOS", "CASNOS"},
        {m_recapPage = new RecapPage, nullptr, nullptr, nullptr},
        {hostPage("NxPageSheet627", "NxPanel188"), nullptr, nullptr, nullptr},
        {hostPage("NxPageSheet628", "NxPanel189"), "contact_card", "Assurés", ""},
        {hostPage("NxPageSheet629", "NxPanel190"), "water_drop", "Traçabilité", ""},
        {m_renewalsPage = new RenewalsPage(connection, [this] { return m_refreshing; }), "calendar_check",
         "Renouvellements", "Renouvellements à venir"},
        {m_salesPage = new SalesPage(connection, [this] { return m_refreshing; }), "sales_bars", "Ventes",
         "Ventes par produit"},
    };
    for (const auto &page : pages) {
        const int index = m_pages->addTab(page.sheet, QString());
        if (page.icon) {
            setIconTab(m_pages, index, QLatin1String(page.icon), QString::fromUtf8(page.fallback));
            m_pages->setTabToolTip(index, QString::fromUtf8(page.hint));
        } else {
            // The preview and distribution pages are entered by their own buttons only.
            m_pages->setTabVisible(index, false);
            m_pages->tabBar()->setTabEnabled(index, false);
        }
    }

    // Page 4: the tiles open their recaps there; "Fermer" goes back to page 0.
    connect(m_dayAndBatchTiles, &DayAndBatchTiles::dayTileClicked, this,
            [this](int daysBack) { guardedSlot([&] { openRecap(recapKindForDay(daysBack)); })(); });
    connect(m_dayAndBatchTiles, &DayAndBatchTiles::batchTileClicked, this,
            [this](QChar fund) { guardedSlot([&] { openRecap(recapKindForFund(fund)); })(); });
    // The renewals list is printed from the same page; "Fermer" then goes back to the list.
    connect(m_renewalsPage, &RenewalsPage::previewRequested, this, [this](const Recap &renewals) {
        m_recapPage->showRecap(renewals);
        m_previewLeftFor = MainPage::Renewals;
        m_pages->setCurrentIndex(static_cast<int>(MainPage::Preview));
    });
    // ---- Sales page: its print, a month of the monthly charts, a medicine's dispensings ----
    connect(m_salesPage, &SalesPage::previewRequested, this, [this](const Recap &sales) {
        m_recapPage->showRecap(sales);
        m_previewLeftFor = MainPage::Sales;
        m_pages->setCurrentIndex(static_cast<int>(MainPage::Preview));
    });
    connect(m_monthlyCharts, &MonthlyCharts::monthClicked, this, [this](const QDate &month, const QString &fund) {
        m_pages->setCurrentIndex(static_cast<int>(MainPage::Sales));
        guardedSlot([&] { m_salesPage->showMonth(month, fund); })();
    });
    connect(m_salesPage, &SalesPage::dispensingsRequested, this, [this](const QString &designation) {
        if (!m_traceabilityLookup)
            return;
        m_pages->setCurrentIndex(static_cast<int>(MainPage::Traceability));
        guardedSlot([&] { m_traceabilityLookup->searchWholeWords(designation); })();
    });
    // ---- end of the sales page ----
    connect(m_recapPage, &RecapPage::closeRequested, this,
            [this] { m_pages->setCurrentIndex(static_cast<int>(m_previewLeftFor)); });

    m_loginPanel = new LoginPanel(m_pages, {m_captureButton, m_refreshButton, m_lockButton}, parent);

    // The login panel lies over the page control, both filling the page area.
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_pages, 0, 0);
    grid->addWidget(m_loginPanel, 0, 0);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    applyFirstShowHeights();
    // The look-ups appear inside their pages only now.
    for (QWidget *lookup :
         {static_cast<QWidget *>(m_insuredLookup), static_cast<QWidget *>(m_traceabilityLookup)})
        if (lookup)
            lookup->show();
    // Then the first refresh run, from the event loop, so that the window paints first.
    if (m_firstRunPending)
        QMetaObject::invokeMethod(this, &MainWindow::runFirstRefresh, Qt::QueuedConnection);
}

// The first refresh run goes on behind the login panel: the password can be typed meanwhile, and
// nothing else can be reached until the run is over. A failing first run is shown like any other
// (once the run is over, so the box takes input); the login still works after it.
void MainWindow::runFirstRefresh()
{
    if (!m_firstRunPending || !isVisible())
        return;
    m_firstRunPending = false;
    guardedSlot([this] {
        const InputGate gate(this, m_loginPanel);
        refreshShowing(RunProgress::Input::HandledMeanwhile);
    })();
}

// The two look-up windows, each created once into its host panel, hidden until the first show.
void MainWindow::createLookups()
{
    DataModule *module = dataModule();
    if (!m_insuredLookup) {
        m_insuredLookup = new InsuredLookup(module->beneficiaryQuery, module->historyQuery,
                                            m_pages->findChild<QWidget *>(QStringLiteral("NxPanel189")));
        m_insuredLookup->hide();
    }
    if (!m_traceabilityLookup) {
        m_traceabilityLookup = new TraceabilityLookup(
            module->traceabilityQuery, m_pages->findChild<QWidget *>(QStringLiteral("NxPanel190")));
        m_traceabilityLookup->hide();
    }
}

void MainWindow::applyFirstShowHeights()
{
    // A panel missing here is a fault of a page's own class: reported, the window still opens.
    const auto fixHeight = [](QWidget *within, const char *name, int height) {
        if (QWidget *panel = within ? within->findChild<QWidget *>(QLatin1String(name)) : nullptr)
            panel->setFixedHeight(height);
        else
            qWarning("Ordilux: panel %s is missing", name);
    };

    if (auto *chartArea = m_pages->widget(0)->findChild<QWidget *>(QStringLiteral("NxPanel133"))) {
        const int height = chartArea->height();
        for (const char *name : {"NxPanel138", "NxPanel6", "NxPanel137"})
            fixHeight(chartArea, name, height / 4);
        fixHeight(chartArea, "NxPanel19", height / 2);
    } else {
        qWarning("Ordilux: panel NxPanel133 is missing");
    }

    const ComparisonNames blocks[] = {
        {"NxPanel9", "Panel1"},    {"NxPanel52", "Panel5"},   {"NxPanel37", "Panel3"},
        {"NxPanel88", "Panel7"},   {"NxPanel101", "Panel10"}, {"NxPanel113", "Panel12"},
        {"NxPanel136", "Panel14"}, {"NxPanel153", "Panel16"}, {"NxPanel165", "Panel18"}};
    visitEveryPage(m_pages, [&](QWidget *page) {
        for (auto *subPages : page->findChildren<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly))
            visitEveryPage(subPages, [&](QWidget *subPage) {
                for (const ComparisonNames &names : blocks)
                    if (QWidget *block = subPage->findChild<QWidget *>(QLatin1String(names.block)))
                        fixHeight(block, names.upperPair, block->height() / 2 + 20);
            });
    });
}

// ---- Handlers ----

void MainWindow::refresh()
{
    refreshShowing(RunProgress::Input::WaitsForTheEnd);
}

void MainWindow::refreshShowing(RunProgress::Input input)
{
    DataModule *module = dataModule();
    if (!module)
        throw AppError(QStringLiteral("Le module de données n'existe pas."));
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] {
        m_refreshing = false;
        // A renewals computation asked for during the run is done once it is over.
        if (m_renewalsPage)
            QMetaObject::invokeMethod(
                m_renewalsPage,
                [page = m_renewalsPage] { guardedSlot([page] { page->computePending(); })(); },
                Qt::QueuedConnection);
        if (m_salesPage)
            QMetaObject::invokeMethod(
                m_salesPage, [page = m_salesPage] { guardedSlot([page] { page->computePending(); })(); },
                Qt::QueuedConnection);
        const auto later = [this](std::function<void()> operation) {
            QMetaObject::invokeMethod(
                this, [operation = std::move(operation)] { guardedSlot(operation)(); }, Qt::QueuedConnection);
        };
        for (AfterRun operation : std::exchange(m_afterRefresh, {})) {
            switch (operation) {
            case AfterRun::Close:
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                break;
            case AfterRun::Quit:
                later([this] { quit(); });
                break;
            case AfterRun::Reconnect:
                later([this] { reconnect(); });
                break;
            case AfterRun::Lock:
                later([this] { lock(); });
                break;
            }
        }
    });
    RunProgress progress(m_refreshProgress, input);
    runRefresh(
        RefreshTargets{*m_dayAndBatchTiles, m_monthlyCharts, m_fundPages}, module->workingConnection,
        [this](const QString &duration) { m_durationStatus->setText(duration); },
        RefreshOptions{refreshSessionCount(), progress.reporter()});
}

void MainWindow::login()
{
    m_loginPanel->login();
}

void MainWindow::lock()
{
    if (putOffWhileRefreshing(AfterRun::Lock))
        return;
    m_loginPanel->lock();
}

void MainWindow::changePassword()
{
    ChangePasswordDialog dialog(this);
    if (prompter().execModal(dialog) == QDialog::Accepted)
        lock(); // the new password must be typed at once
}

void MainWindow::reconnect()
{
    if (putOffWhileRefreshing(AfterRun::Reconnect))
        return;
    if (DataModule *module = dataModule())
        module->reconnect();
}

void MainWindow::quit()
{
    // The run may be using the working connection on another thread: it is closed only after.
    if (putOffWhileRefreshing(AfterRun::Quit))
        return;
    if (DataModule *module = dataModule())
        module->workingConnection.close();
    close();
}

void MainWindow::showAbout()
{
    AboutBox about(this);
    prompter().execModal(about);
}

void MainWindow::captureScreen()
{
    // The folder exists from now on, also when the user then cancels.
    const QString folder = captureFolder();
    QDir().mkpath(folder);
    const QString fileName = prompter().saveFileName(this, folder, captureFileName(clock::now()));
    if (fileName.isEmpty())
        return;
    saveControlPicture(m_pages, fileName);
    openWithShell(fileName);
}

void MainWindow::closeWrongPasswordPanel()
{
    m_loginPanel->closeWrongPasswordPanel();
}

void MainWindow::openProductPage()
{
    openWithShell(productWebAddress());
}

void MainWindow::openProductPageFromTitleBar()
{
    openWithShell(productWebAddress());
}

// ---- Recaps ----

void MainWindow::openRecap(const RecapKind &kind)
{
    if (m_recapPage->openRecap(kind, *m_dayAndBatchTiles)) {
        m_previewLeftFor = MainPage::Monthly;
        m_pages->setCurrentIndex(static_cast<int>(MainPage::Preview));
    }
}

// A wheel turn that no control used reaches the window: on the preview page it scrolls the recap.
void MainWindow::wheelEvent(QWheelEvent *event)
{
    if (m_pages->currentIndex() == static_cast<int>(MainPage::Preview)) {
        m_recapPage->preview()->scrollByWheel(event);
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}

// ---- Closing ----

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window paints during a long refresh run, and the system may ask it to close then: it
    // closes once the run is over.
    if (putOffWhileRefreshing(AfterRun::Close)) {
        event->ignore();
        return;
    }
    guardedSlot([this] { closeSequence(); })();
    QMainWindow::closeEvent(event);
}

bool MainWindow::putOffWhileRefreshing(AfterRun operation)
{
    if (!m_refreshing)
        return false;
    if (std::find(m_afterRefresh.begin(), m_afterRefresh.end(), operation) == m_afterRefresh.end())
        m_afterRefresh.push_back(operation);
    return true;
}

void MainWindow::closeSequence()
{
    if (DataModule *module = dataModule())
        module->workingConnection.close();

    // Dialogs still open (the window closed by the system): end them; their owners release them.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && isShortLivedDialog(dialog))
            dialog->reject();
    }

    if (topLevelWindowExists(QStringLiteral("Ordilux® - Updater"))) {
        QThread::msleep(500);
        terminateProcessByName(QStringLiteral("ordilux_updater.exe"));
    }

    if (m_distribution) {
        m_distribution->close();
        delete m_distribution;
    }

    m_recapPage->detachPreview();
}

// ---- Distribution window ----

void MainWindow::showDistribution(DistributionKind kind)
{
    DataModule *module = dataModule();
    if (!module)
        throw AppError(QStringLiteral("Le module de données n'existe pas."));
    if (!m_distribution) {
        auto *host = m_pages->widget(static_cast<int>(MainPage::Distribution))
                         ->findChild<QWidget *>(QStringLiteral("NxPanel188"));
        m_distribution = new DistributionWindow(host, clock::today());
        connect(m_distribution, &DistributionWindow::closed, this,
                guardedSlot([this] { returnFromDistribution(); }));
    }
    m_distribution->fill(kind, module->workingConnection);
    m_distributionOrigin = distributionKindInfo(kind).origin;
    m_pages->setCurrentIndex(static_cast<int>(MainPage::Distribution));
    m_distribution->prepareToShow();
    m_distribution->show();
}

void MainWindow::returnFromDistribution()
{
    QWidget *allFunds = m_pages->widget(static_cast<int>(MainPage::AllFunds));
    if (auto *subPages = allFunds->findChild<QTabWidget *>(QStringLiteral("NxPageControl63")))
        subPages->setCurrentIndex(m_distributionOrigin);
    m_pages->setCurrentIndex(static_cast<int>(MainPage::AllFunds));
}

// ---- Keyboard shortcuts ----

void MainWindow::buildShortcuts()
{
    // None acts while the login panel covers the pages.
    const auto shortcut = [this](const QKeySequence &keys, const char *name, std::function<void()> act) {
        auto *entry = new QShortcut(keys, this);
        entry->setObjectName(QLatin1String(name));
        entry->setContext(Qt::WindowShortcut);
        connect(entry, &QShortcut::activated, this, guardedSlot([this, act = std::move(act)] {
                    if (!m_loginPanel->isCovering())
                        act();
                }));
        return entry;
    };
    shortcut(QKeySequence(Qt::Key_F5), "refreshShortcut", [this] {
        if (m_refreshButton->isEnabled())
            refresh();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), "lockShortcut", [this] { lock(); });
    m_printShortcut =
        shortcut(QKeySequence(Qt::CTRL | Qt::Key_P), "printShortcut", [this] { m_recapPage->print(); });
    m_pdfShortcut = shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), "pdfShortcut",
                             [this] { m_recapPage->exportPdf(); });
    m_escapeShortcut = shortcut(QKeySequence(Qt::Key_Escape), "escapeShortcut", [this] {
        if (m_pages->currentIndex() == static_cast<int>(MainPage::Preview))
            Q_EMIT m_recapPage->closeRequested();
        else if (m_distribution && m_distribution->isVisible())
            m_distribution->closeWindow();
    });

    // The menu shows the lock's keys; the shortcut above does the work, so that it stays quiet
    // while the pages are covered.
    m_lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_lockAction->setShortcutContext(Qt::WidgetShortcut);

    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) { enableShortcutsOfPage(page); });
    enableShortcutsOfPage(m_pages->currentIndex());
}

void MainWindow::enableShortcutsOfPage(int page)
{
    const bool preview = page == static_cast<int>(MainPage::Preview);
    m_printShortcut->setEnabled(preview);
    m_pdfShortcut->setEnabled(preview);
    m_escapeShortcut->setEnabled(preview || page == static_cast<int>(MainPage::Distribution));
}

} // namespace ordilux
