#include "shell/main_window.h"

#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/file_saving.h"
#include "core/settings.h"
#include "data/data_module.h"
#include "shell/about_box.h"
#include "shell/change_password_dialog.h"
#include "shell/input_gate.h"
#include "shell/login_panel.h"
#include "shell/page_stack.h"
#include "shell/refresh_control.h"
#include "shell/top_bar.h"
#include "ui/connection_steps.h"
#include "ui/frame_widgets.h"
#include "ui/prompter.h"
#include "ui/run_progress.h"
#include "ui/slot_guard.h"
#include "ui/widget_naming.h"
#include "ui/widget_services.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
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
    column->addWidget(buildTopBar(central));

    auto *pageArea = named(new QWidget(central), "pageArea");
    buildPages(pageArea);
    column->addWidget(pageArea, 1);
    setCentralWidget(central);
    buildMenu();
    buildStatusBar();
    buildShortcuts();

    // Creation: locked, page 0 in front; the settings file hidden; then the figures.
    m_pages->showPage(MainPage::Monthly);
    m_loginPanel->startLocked();
    settings::setHiddenOnly();

    if (m_pages->databaseOpen()) {
        m_topBar->versionLabel()->setText(productName() + QStringLiteral("® v") +
                                          versionText(QString(), QStringLiteral("%d.%d.%d.%d")));
        setWindowTitle(appTitle());
        m_aboutAction->setText(QStringLiteral("A propos de ") + appTitle());
        // The first refresh run waits for the window to show (showEvent).
        m_firstRunPending = true;
        const Connection &connection = m_pages->dataModule()->workingConnection;
        m_connectionStatus->setText(
            QStringLiteral("VAELO : \"%1\" sur \"%2\"").arg(connection.database(), connection.server()));
    }
}

MainWindow::~MainWindow() = default;

QWidget *MainWindow::buildTopBar(QWidget *parent)
{
    m_topBar = new TopBar(parent);
    connect(m_topBar->versionLabel(), &ClickableLabel::clicked, this,
            guardedSlot([this] { openProductPage(); }));
    connect(m_topBar->refreshButton(), &QToolButton::clicked, this, guardedSlot([this] { refresh(); }));
    connect(m_topBar->captureButton(), &QToolButton::clicked, this, guardedSlot([this] { captureScreen(); }));
    connect(m_topBar->lockButton(), &QToolButton::clicked, this, guardedSlot([this] { lock(); }));
    connect(m_topBar->hiddenRefreshButton(), &QPushButton::clicked, this, guardedSlot([this] { refresh(); }));
    return m_topBar;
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
    m_monthReportAction = item(file, "monthlyReportAction", QStringLiteral("Rapport d'activité du mois…"),
                               QStringLiteral("calendar_check"), &MainWindow::openMonthReport);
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
    connect(m_titleBarItem, &QToolButton::clicked, this, guardedSlot([this] { openProductPage(); }));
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
    m_refresh->setDisplays(m_refreshProgress, m_durationStatus);
}

void MainWindow::buildPages(QWidget *parent)
{
    DataModule *module = dataModule();
    m_refresh = new RefreshControl(this);
    m_pages = new PageStack(module, module && module->workingConnection.isOpen(), *m_refresh, parent);
    if (const std::optional<RefreshTargets> targets = m_pages->refreshTargets())
        m_refresh->setTargets(*targets);
    m_pages->setRunFigures([this] { return m_refresh->lastFigures(); });

    m_loginPanel = new LoginPanel(
        m_pages->tabs(), {m_topBar->captureButton(), m_topBar->refreshButton(), m_topBar->lockButton()},
        parent);

    // The login panel lies over the page control, both filling the page area.
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_pages->tabs(), 0, 0);
    grid->addWidget(m_loginPanel, 0, 0);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_pages->firstShow();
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
        m_refresh->run(RunProgress::Input::HandledMeanwhile);
    })();
}

// ---- Handlers ----

void MainWindow::refresh()
{
    m_refresh->run(RunProgress::Input::WaitsForTheEnd);
}

void MainWindow::login()
{
    m_loginPanel->login();
}

void MainWindow::lock()
{
    if (m_refresh->putOffWhileBusy(RefreshControl::AfterRun::Lock, [this] { lock(); }))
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
    if (m_refresh->putOffWhileBusy(RefreshControl::AfterRun::Reconnect, [this] { reconnect(); }))
        return;
    m_refresh->forgetFigures(); // they may be another database's
    if (DataModule *module = dataModule())
        ordilux::reconnect(*module);
}

void MainWindow::quit()
{
    // The run may be using the working connection on another thread: it is closed only after.
    if (m_refresh->putOffWhileBusy(RefreshControl::AfterRun::Quit, [this] { quit(); }))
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
    createOwnerOnlyFolder(folder);
    const QString fileName = prompter().saveFileName(this, folder, captureFileName(clock::now()));
    if (fileName.isEmpty())
        return;
    saveControlPicture(m_pages->tabs(), fileName);
    openWithShell(fileName);
}

void MainWindow::closeWrongPasswordPanel()
{
    m_loginPanel->closeWrongPasswordPanel();
}

void MainWindow::openMonthReport()
{
    // The report shows the pages' figures: not while the login panel covers them.
    if (!m_loginPanel->isCovering())
        m_pages->openMonthReport();
}

void MainWindow::openProductPage()
{
    openWithShell(productWebAddress());
}

// A wheel turn that no control used reaches the window: the page shown may take it (the preview
// page scrolls its recap).
void MainWindow::wheelEvent(QWheelEvent *event)
{
    if (m_pages->takeWheel(event)) {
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
    if (m_refresh->putOffWhileBusy(RefreshControl::AfterRun::Close, [this] { close(); })) {
        event->ignore();
        return;
    }
    guardedSlot([this] { closeSequence(); })();
    QMainWindow::closeEvent(event);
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

    m_pages->windowClosing();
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
        if (m_topBar->refreshButton()->isEnabled())
            refresh();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), "lockShortcut", [this] { lock(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), "monthlyReportShortcut", [this] { openMonthReport(); });

    // The menu shows the keys; the shortcuts above do the work, so that they stay quiet while the
    // pages are covered.
    m_lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_lockAction->setShortcutContext(Qt::WidgetShortcut);
    m_monthReportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_monthReportAction->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace ordilux
