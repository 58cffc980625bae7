#include "shell/main_window.h"

#include "analytics/fund_page.h"
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/settings.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "shell/about_box.h"
#include "shell/change_password_dialog.h"
#include "shell/input_gate.h"
#include "shell/login_panel.h"
#include "shell/page_stack.h"
#include "shell/refresh_control.h"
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
        m_versionLabel->setText(productName() + QStringLiteral("® v") +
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
    return bar;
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
            guardedSlot([this] { openProductPage(); }));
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
    if (auto *monthly = m_pages->page<MonthlyPage>()) {
        const std::vector<FundPage *> funds = m_pages->pages<FundPage>();
        RefreshTargets targets{*monthly->tiles(), monthly->charts(), {}};
        std::copy_n(funds.begin(), std::min(funds.size(), targets.fundPages.size()), targets.fundPages.begin());
        m_refresh->setTargets(targets);
    }

    m_loginPanel =
        new LoginPanel(m_pages->tabs(), {m_captureButton, m_refreshButton, m_lockButton}, parent);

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
    QDir().mkpath(folder);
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
        if (m_refreshButton->isEnabled())
            refresh();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), "lockShortcut", [this] { lock(); });

    // The menu shows the lock's keys; the shortcut above does the work, so that it stays quiet
    // while the pages are covered.
    m_lockAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_lockAction->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace ordilux
