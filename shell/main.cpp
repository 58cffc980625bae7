/*
 * Builds the dashboard's main window: a blue top bar with a version label and tool buttons, a page
 * control with tabs on the left whose pages hold tiles, chart placeholders and hidden host pages,
 * a login panel stacked over that control in the same grid cell, a menu bar and a two-pane status
 * bar. The constructor starts locked on the monthly page. When the data module's connection is
 * open, it also fills the version and status texts and runs a first refresh. On the first show,
 * applyFirstShowHeights lays out every page and sub-page and sets panel heights from their
 * parents' sizes. The handlers refresh, lock, open dialogs, capture the pages or quit;
 * closeSequence closes the connection, ends dialogs still open and stops a running updater.
 */
#include "shell/main.h"

#include "analytics/daily_tiles.h"
#include "analytics/refresh_run.h"
#include "data/datam.h"
#include "shell/About.h"
#include "shell/Unit4.h"
#include "shell/appglobals.h"
#include "shell/clock.h"
#include "shell/desktop_widgets.h"
#include "shell/frame_widgets.h"
#include "shell/guard.h"
#include "shell/login_panel.h"
#include "shell/prompter.h"
#include "shell/settings.h"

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
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace ordilux {

namespace {

const QColor topBarBlue(0, 128, 255);
const QColor lightBlue(90, 214, 255);

void fillGround(QWidget *widget, const QColor &color)
{
    // Auto-fill must be on for the Window colour to be painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

template <class W> W *named(W *widget, const char *name)
{
    // The same pointer is returned with its type kept, so creating and naming fit in one
    // expression.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QVBoxLayout *bareColumn(QWidget *widget)
{
    // A column with no margins and no spacing; callers add spacing where they want it, as
    // comparisonSubPage does.
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A panel whose content comes with a later change: it says so instead of showing figures.
QWidget *pendingPanel(const char *name, const QString &caption, QWidget *parent = nullptr)
{
    // An empty name leaves the object name empty, and an empty caption gives a framed panel with
    // no label.
    auto *panel = named(new QFrame(parent), name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, panel);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: gray;"));
        layout->addWidget(label);
    }
    return panel;
}

// An icon-only tab; without its icon (a build fault, already reported) the tab keeps a short
// caption so that it stays usable.
void setIconTab(QTabWidget *tabs, int index, const QString &iconName, const QString &fallback)
{
    QIcon icon = shellIcon(iconName);
    // Only tabs on the West side are turned; the monthly sub-tabs sit at the South and keep their
    // icons as they are.
    if (!icon.isNull() && tabs->tabPosition() == QTabWidget::West) {
        // Tabs on the left are drawn turned a quarter to the left; turn the picture the other way
        // so that it stands upright.
        const QPixmap upright = icon.pixmap(tabs->iconSize());
        // The pixmap is taken at the control's icon size, 24 by 24 for the page control, before it
        // is turned.
        icon = QIcon(upright.transformed(QTransform().rotate(90)));
    }
    tabs->setTabIcon(index, icon);
    // The text is emptied whenever an icon exists, so the fallback caption shows only when
    // shellIcon gave a null icon.
    tabs->setTabText(index, icon.isNull() ? fallback : QString());
}

// A tool button of the top bar: icon only, a second icon under the mouse, hand cursor.
QToolButton *topBarButton(const char *name, const QString &hint, const QIcon &icon, QWidget *parent)
{
    auto *button = named(new QToolButton(parent), name);
    // 40 by 26 fits the 28-high bar with its 1-pixel top and bottom margins: 28 - 2 = 26.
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
    // Disabled and unfocusable, it serves only as a 4-pixel spacer between buttons.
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

QWidget *comparisonSubPage(const char *sheetName, ComparisonNames names)
{
    auto *sheet = named(new QWidget, sheetName);
    auto *row = new QHBoxLayout(sheet);
    row->setContentsMargins(2, 2, 2, 2);
    auto *turnover = pendingPanel("", QStringLiteral("Chiffre d'affaires : à venir"), sheet);
    // The turnover placeholder keeps 540 pixels, and the block takes all the width left through
    // its stretch of 1.
    turnover->setFixedWidth(540);
    row->addWidget(turnover);

    auto *block = named(new QWidget(sheet), names.block);
    auto *column = bareColumn(block);
    column->setSpacing(2);
    column->addWidget(pendingPanel(names.upperPair, QStringLiteral("Assurés et factures : à venir"), block));
    // Stretch 1 gives the lower placeholder all spare height; the upper pair's height is set later
    // by applyFirstShowHeights.
    column->addWidget(pendingPanel("", QStringLiteral("Boîtes et majorations : à venir"), block), 1);
    row->addWidget(block, 1);
    return sheet;
}

// Pages 1 to 3: "Trimestriel", "Semestriel", "Annuel" tabs of 100 pixels, with a button that
// lists them.
QWidget *comparisonPage(const char *sheetName, const char *controlName, std::array<ComparisonNames, 3> names,
                        int startIndex)
{
    auto *sheet = named(new QWidget, sheetName);
    auto *tabs = named(new QTabWidget(sheet), controlName);
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: 100px; }"));
    tabs->addTab(comparisonSubPage("quarterPage", names[0]), QStringLiteral("Trimestriel"));
    tabs->addTab(comparisonSubPage("halfYearPage", names[1]), QStringLiteral("Semestriel"));
    tabs->addTab(comparisonSubPage("annualPage", names[2]), QStringLiteral("Annuel"));
    // startIndex picks the sub-page shown first: 0 for the first two comparison pages, and 2
    // (Annuel) for the CASNOS page.
    tabs->setCurrentIndex(startIndex);

    auto *list = named(new QToolButton(tabs), "tabListButton");
    list->setArrowType(Qt::DownArrow);
    list->setAutoRaise(true);
    list->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(list);
    // The menu is filled after the three tabs exist, so it gets one action per tab, each capturing
    // its index by value.
    for (int i = 0; i < tabs->count(); ++i)
        menu->addAction(tabs->tabText(i), tabs, [tabs, i] { tabs->setCurrentIndex(i); });
    list->setMenu(menu);
    tabs->setCornerWidget(list, Qt::TopRightCorner);

    bareColumn(sheet)->addWidget(tabs);
    return sheet;
}

QWidget *hostPage(const char *sheetName, const char *hostName)
{
    auto *sheet = named(new QWidget, sheetName);
    auto *host = named(new QWidget(sheet), hostName);
    // The host gets its own bare column, still empty here.
    bareColumn(host);
    bareColumn(sheet)->addWidget(host);
    return sheet;
}

// Pages never shown have no geometry yet: each page of the control is made current once, with
// the control's signals held back, so that it is laid out; `visit` reads sizes meanwhile.
void visitEveryPage(QTabWidget *tabs, const std::function<void(QWidget *)> &visit)
{
    // The blocker lifts when it leaves scope, after the original index is set back, so no
    // currentChanged signal is sent for the visits or for the return.
    const QSignalBlocker quiet(tabs);
    const int original = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget *page = tabs->widget(i);
        // activate lays out the page at once instead of waiting for the event loop, so visit reads
        // real sizes.
        if (QLayout *layout = page->layout())
            layout->activate();
        visit(page);
    }
    tabs->setCurrentIndex(original);
}

// The connection-settings dialog, the change-password dialog and the About box.
bool isShortLivedDialog(const QDialog *dialog)
{
    for (const QMetaObject *meta = dialog->metaObject(); meta; meta = meta->superClass()) {
        // The class name is split at ':' and the last part kept, so a namespaced name such as
        // ordilux::TForm4 still compares equal; walking superClass also matches subclasses.
        const QByteArray name = QByteArray(meta->className()).split(':').last();
        if (name == "TForm2" || name == "TForm4" || name == "TAboutBox")
            return true;
    }
    return false;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowTitle(appTitle());

    auto *central = new QWidget(this);
    auto *column = bareColumn(central);
    buildTopBar(central);
    // The top bar is found by its object name, since buildTopBar creates it without returning it.
    column->addWidget(findChild<QWidget *>(QStringLiteral("sPanel1")));

    auto *pageArea = named(new QWidget(central), "pageArea");
    buildPages(pageArea);
    column->addWidget(pageArea, 1);
    setCentralWidget(central);
    // buildMenu must run before the A2->setText call below, because it creates A2.
    buildMenu();
    buildStatusBar();

    // Creation: locked, page 0 in front; the settings file hidden; then the figures.
    NxPageControl61->setCurrentIndex(static_cast<int>(MainPage::Monthly));
    NxPanel179->startLocked();
    settings::setHiddenOnly();

    TDataModule1 *dataModule = DataModule1();
    // Without a data module or an open connection, the version, title and status keep what was
    // built, and no refresh runs.
    if (dataModule && dataModule->FDConnection1.isOpen()) {
        sLabel1->setText(productName() + QStringLiteral("® v") +
                         versionText(QString(), QStringLiteral("%d.%d.%d.%d")));
        setWindowTitle(appTitle());
        A2->setText(QStringLiteral("A propos de ") + appTitle());
        // A failing first run is shown like any other; the window still opens.
        guardedSlot([this] { Button1Click(); })();
        const Connection &connection = dataModule->FDConnection1;
        // The status pane names the database first, then the server.
        Status1->setText(
            QStringLiteral("VAELO : \"%1\" sur \"%2\"").arg(connection.database(), connection.server()));
    }
}

TForm1::~TForm1() = default;

void TForm1::buildTopBar(QWidget *parent)
{
    auto *bar = named(new QFrame(parent), "sPanel1");
    bar->setFixedHeight(28);
    fillGround(bar, topBarBlue);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);

    sLabelFX1 = named(new QLabel(QStringLiteral("• TABLEAU DE BORD VAELO OFFICINE"), bar), "sLabelFX1");
    QFont titleFont(QStringLiteral("Century Gothic"), 10);
    titleFont.setBold(true);
    sLabelFX1->setFont(titleFont);
    sLabelFX1->setFixedWidth(306);
    sLabelFX1->setIndent(8);
    QPalette white = sLabelFX1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    sLabelFX1->setPalette(white);
    row->addWidget(sLabelFX1);
    row->addStretch(1);

    // The label starts with only the product name and "® v"; the constructor completes it with the
    // version when the connection is open.
    sLabel1 = named(new ClickableLabel(productName() + QStringLiteral("® v"), bar), "sLabel1");
    sLabel1->setFixedSize(130, 26);
    sLabel1->setAlignment(Qt::AlignCenter);
    fillGround(sLabel1, lightBlue);
    sLabel1->setCursor(Qt::PointingHandCursor);
    sLabel1->setToolTip(productWebAddress());
    connect(sLabel1, &ClickableLabel::clicked, this, guardedSlot([this] { sLabel1Click(); }));

    sButton2 = topBarButton("sButton2", QStringLiteral("rafraîchir les calculs"),
                            shellIcon(QStringLiteral("refresh"), QStringLiteral("refresh_hover")), bar);
    sButton1 = topBarButton("sButton1", QStringLiteral("Faire une capture-écran"),
                            shellIcon(QStringLiteral("camera"), QStringLiteral("camera_hover")), bar);
    sButton7 = topBarButton("sButton7", QStringLiteral("Vérouiller Ordilux®"),
                            shellIcon(QStringLiteral("padlock_open"), QStringLiteral("padlock_open_hover"),
                                      QStringLiteral("padlock_red")),
                            bar);
    // The refresh button and the hidden Button1 both run Button1Click, the same refresh the
    // constructor runs first.
    connect(sButton2, &QToolButton::clicked, this, guardedSlot([this] { Button1Click(); }));
    connect(sButton1, &QToolButton::clicked, this, guardedSlot([this] { sButton1Click(); }));
    connect(sButton7, &QToolButton::clicked, this, guardedSlot([this] { V1Click(); }));

    // Left to right: version label, then each button behind a thin separator.
    row->addWidget(sLabel1);
    row->addWidget(topBarSeparator("sButton4", bar));
    row->addWidget(sButton2);
    row->addWidget(topBarSeparator("sButton5", bar));
    row->addWidget(sButton1);
    row->addWidget(topBarSeparator("sButton6", bar));
    row->addWidget(sButton7);
    row->addWidget(topBarSeparator("sButton8", bar));

    // Button1 is never shown; it is one more route into the refresh.
    Button1 = named(new QPushButton(bar), "Button1");
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, guardedSlot([this] { Button1Click(); }));
}

void TForm1::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The helper creates, names and connects each action, wrapping the member-function handler in
    // guardedSlot like the other slots.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, const QString &icon,
                             void (TForm1::*handler)()) {
        QAction *action = menu->addAction(shellIcon(icon), caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, guardedSlot([this, handler] { (this->*handler)(); }));
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("Fichier"));
    file->setObjectName(QStringLiteral("Fichier1"));
    C1 = item(file, "C1", QStringLiteral("Configurer la connexion à Vaelo Officine"),
              QStringLiteral("menu_connection"), &TForm1::C1Click);
    file->addSeparator();
    M1 = item(file, "M1", QStringLiteral("Modifier le mot de passe"), QStringLiteral("menu_key"),
              &TForm1::M1Click);
    file->addSeparator();
    V1 = item(file, "V1", QStringLiteral("Vérouiller Ordilux®"), QStringLiteral("menu_lock"),
              &TForm1::V1Click);
    file->addSeparator();
    Q1 = item(file, "Q1", QStringLiteral("Quitter"), QStringLiteral("menu_exit"), &TForm1::Q1Click);

    QMenu *help = bar->addMenu(QStringLiteral("Aide"));
    help->setObjectName(QStringLiteral("Aide1"));
    // The About caption is built from appTitle here and set again by the constructor when the
    // connection is open.
    A2 = item(help, "A2", QStringLiteral("A propos de ") + appTitle(), QStringLiteral("menu_info"),
              &TForm1::A2Click);

    // The window manager owns the title bar here: the title-bar item stands at the right end of
    // the menu bar.
    sTitleBar1 = named(new QToolButton(bar), "sTitleBar1");
    sTitleBar1->setIcon(shellIcon(QStringLiteral("bookmark")));
    sTitleBar1->setText(makerWebAddress());
    sTitleBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sTitleBar1->setAutoRaise(true);
    sTitleBar1->setCursor(Qt::PointingHandCursor);
    connect(sTitleBar1, &QToolButton::clicked, this, guardedSlot([this] { sTitleBar1Click(); }));
    bar->setCornerWidget(sTitleBar1, Qt::TopRightCorner);
}

void TForm1::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(21);
    bar->setSizeGripEnabled(false);
    // Each pane is a fixed-width frame holding a 16-pixel picture and a stretching label. The
    // label carries the given name and is what gets returned; the frame gets the name plus "Pane".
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
    Status1 = pane("Status1", QStringLiteral("server"), 900);
    Status2 = pane("Status2", QStringLiteral("clock"), 300);
}

void TForm1::buildPages(QWidget *parent)
{
    NxPageControl61 = named(new QTabWidget(parent), "NxPageControl61");
    NxPageControl61->setTabPosition(QTabWidget::West);
    NxPageControl61->setMovable(false);
    NxPageControl61->setIconSize(QSize(24, 24));
    // The style sheet is scoped by object name and direct child, so the sub-tab controls inside
    // the pages keep their own look.
    NxPageControl61->setStyleSheet(QStringLiteral(
        "QTabWidget#NxPageControl61 > QTabBar::tab { border: 1px solid rgb(90,214,255); padding: 6px; }"
        "QTabWidget#NxPageControl61 > QTabBar::tab:selected,"
        "QTabWidget#NxPageControl61 > QTabBar::tab:hover { background: rgb(90,214,255); }"));

    // Page 0: the day and batch tiles on the left, the monthly charts on the right.
    auto *monthly = named(new QWidget, "NxPageSheet61");
    auto *monthlyRow = new QHBoxLayout(monthly);
    monthlyRow->setContentsMargins(0, 0, 0, 0);
    monthlyRow->setSpacing(2);
    // Panel24 is the tile column that Button1Click hands to runRefresh.
    Panel24 = new DailyTilesColumn(monthly);
    monthlyRow->addWidget(Panel24);
    auto *chartArea = named(new QWidget(monthly), "NxPanel133");
    auto *monthlyTabs = named(new QTabWidget(chartArea), "NxPageControl62");
    monthlyTabs->setTabPosition(QTabWidget::South);
    bareColumn(chartArea)->addWidget(monthlyTabs);
    monthlyRow->addWidget(chartArea, 1);

    auto *overview = named(new QWidget, "NxPageSheet64");
    auto *overviewColumn = bareColumn(overview);
    overviewColumn->addWidget(pendingPanel("NxPanel138", QStringLiteral("C.A mensuels : à venir"), overview));
    overviewColumn->addWidget(
        pendingPanel("NxPanel6", QStringLiteral("Nombre mensuel d'Assurés : à venir"), overview));
    overviewColumn->addWidget(
        pendingPanel("NxPanel137", QStringLiteral("Nombre mensuel de Factures : à venir"), overview));
    overviewColumn->addWidget(
        pendingPanel("boxesPanel", QStringLiteral("Quantités mensuelles de boîtes : à venir"), overview), 1);
    auto *comparison = named(new QWidget, "NxPageSheet67");
    bareColumn(comparison)
        ->addWidget(pendingPanel("", QStringLiteral("Graphiques mensuels : à venir"), comparison));
    auto *others = named(new QWidget, "NxPageSheet65");
    auto *othersColumn = bareColumn(others);
    othersColumn->addWidget(
        pendingPanel("NxPanel19", QStringLiteral("Assurés et factures : à venir"), others));
    othersColumn->addWidget(pendingPanel("", QStringLiteral("Majorations et boîtes : à venir"), others), 1);
    // The tabs are added with empty text; setIconTab then sets either the icon or the fallback
    // caption.
    monthlyTabs->addTab(overview, QString());
    monthlyTabs->addTab(comparison, QString());
    monthlyTabs->addTab(others, QString());
    setIconTab(monthlyTabs, 0, QStringLiteral("monthly_overview"), QStringLiteral("Mensuel"));
    setIconTab(monthlyTabs, 1, QStringLiteral("monthly_comparison"), QStringLiteral("Comparaison"));
    setIconTab(monthlyTabs, 2, QStringLiteral("monthly_details"), QStringLiteral("Détails"));
    monthlyTabs->setCurrentIndex(0);

    const struct
    {
        QWidget *sheet;
        const char *icon;
        const char *fallback;
        const char *hint;
    } pages[] = {
        {monthly, "house", "Mensuel", "Analyse mensuelle"},
        {comparisonPage("NxPageSheet62", "NxPageControl63",
                        {{{"NxPanel9", "Panel1"}, {"NxPanel52", "Panel5"}, {"NxPanel37", "Panel3"}}}, 0),
         "select_all", "Tous", "CNAS & CASNOS"},
        {comparisonPage("NxPageSheet66", "NxPageControl64",
                        {{{"NxPanel88", "Panel7"}, {"NxPanel101", "Panel10"}, {"NxPanel113", "Panel12"}}}, 0),
         "cnas", "CNAS", "CNAS"},
        {comparisonPage("NxPageSheet63", "NxPageControl65",
                        {{{"NxPanel136", "Panel14"}, {"NxPanel153", "Panel16"}, {"NxPanel165", "Panel18"}}},
                        2),
         "casnos", "CASNOS", "CASNOS"},
        {named(new QWidget, "NxPageSheet626"), nullptr, nullptr, nullptr},
        {hostPage("NxPageSheet627", "NxPanel188"), nullptr, nullptr, nullptr},
        {hostPage("NxPageSheet628", "NxPanel189"), "contact_card", "Assurés", ""},
        {hostPage("NxPageSheet629", "NxPanel190"), "water_drop", "Traçabilité", ""},
    };
    // The control is empty before this loop, so each tab's index equals its row in the table.
    for (const auto &page : pages) {
        const int index = NxPageControl61->addTab(page.sheet, QString());
        if (page.icon) {
            setIconTab(NxPageControl61, index, QLatin1String(page.icon), QString::fromUtf8(page.fallback));
            NxPageControl61->setTabToolTip(index, QString::fromUtf8(page.hint));
        } else {
            // The preview and distribution pages are entered by their own buttons only.
            NxPageControl61->setTabVisible(index, false);
            // The tab is hidden and also disabled, so it cannot be selected through the tab bar.
            NxPageControl61->tabBar()->setTabEnabled(index, false);
        }
    }

    // The panel gets the page control to cover and the capture, refresh and lock buttons to
    // govern. Those three buttons must exist already, so buildTopBar has to run before buildPages.
    NxPanel179 = new LoginPanel(NxPageControl61, {sButton1, sButton2, sButton7}, parent);

    // The login panel lies over the page control, both filling the page area.
    auto *grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(NxPageControl61, 0, 0);
    // Added last, the panel comes later in the parent's children and so lies on top of the page
    // control.
    grid->addWidget(NxPanel179, 0, 0);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shownOnce limits the height pass to the first show; later shows keep the heights set then.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    applyFirstShowHeights();
}

void TForm1::applyFirstShowHeights()
{
    // A panel missing here is a fault of a page's own class: reported, the window still opens.
    const auto fixHeight = [](QWidget *within, const char *name, int height) {
        // A null container gets the same warning as a panel that is not found.
        if (QWidget *panel = within ? within->findChild<QWidget *>(QLatin1String(name)) : nullptr)
            panel->setFixedHeight(height);
        else
            qWarning("Ordilux: panel %s is missing", name);
    };

    // This runs after the first show, so the chart area already has its laid-out height. Example:
    // at 600 high, each of the three monthly panels gets 150 and NxPanel19 gets 300.
    if (auto *chartArea = NxPageControl61->widget(0)->findChild<QWidget *>(QStringLiteral("NxPanel133"))) {
        const int height = chartArea->height();
        for (const char *name : {"NxPanel138", "NxPanel6", "NxPanel137"})
            fixHeight(chartArea, name, height / 4);
        fixHeight(chartArea, "NxPanel19", height / 2);
    } else {
        qWarning("Ordilux: panel NxPanel133 is missing");
    }

    // These nine name pairs repeat the ones given to comparisonPage in buildPages; if they differ,
    // fixHeight only warns.
    const ComparisonNames blocks[] = {
        {"NxPanel9", "Panel1"},    {"NxPanel52", "Panel5"},   {"NxPanel37", "Panel3"},
        {"NxPanel88", "Panel7"},   {"NxPanel101", "Panel10"}, {"NxPanel113", "Panel12"},
        {"NxPanel136", "Panel14"}, {"NxPanel153", "Panel16"}, {"NxPanel165", "Panel18"}};
    // Each page is visited, then each tab control directly under it, then each of that control's
    // sub-pages. A block 400 high gets an upper pair of 400 / 2 + 20 = 220.
    visitEveryPage(NxPageControl61, [&](QWidget *page) {
        for (auto *subPages : page->findChildren<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly))
            visitEveryPage(subPages, [&](QWidget *subPage) {
                for (const ComparisonNames &names : blocks)
                    if (QWidget *block = subPage->findChild<QWidget *>(QLatin1String(names.block)))
                        fixHeight(block, names.upperPair, block->height() / 2 + 20);
            });
    });
}

// ---- Handlers ----

void TForm1::Button1Click()
{
    TDataModule1 *dataModule = DataModule1();
    // Without a data module the refresh throws AppError, which goes to whichever guardedSlot
    // called it.
    if (!dataModule)
        throw AppError(QStringLiteral("Le module de données n'existe pas."));
    // runRefresh gets the tile column, the connection and a callback that puts the run's duration
    // text in the second status pane.
    runRefresh(*Panel24, dataModule->FDConnection1,
               [this](const QString &duration) { Status2->setText(duration); });
}

void TForm1::Button2Click()
{
    NxPanel179->login();
}

void TForm1::V1Click()
{
    NxPanel179->lock();
}

void TForm1::M1Click()
{
    TForm4 dialog(this);
    if (prompter().execModal(dialog) == QDialog::Accepted)
        V1Click(); // the new password must be typed at once
}

void TForm1::C1Click()
{
    // Without a data module the menu item does nothing.
    if (TDataModule1 *dataModule = DataModule1())
        dataModule->reconnect();
}

void TForm1::Q1Click()
{
    if (TDataModule1 *dataModule = DataModule1())
        dataModule->FDConnection1.close();
    close();
}

void TForm1::A2Click()
{
    TAboutBox about(this);
    prompter().execModal(about);
}

void TForm1::sButton1Click()
{
    // The folder exists from now on, also when the user then cancels.
    const QString folder = captureFolder();
    QDir().mkpath(folder);
    const QString fileName = prompter().saveFileName(this, folder, captureFileName(clock::now()));
    // An empty name means the save dialog was cancelled: nothing is written or opened.
    if (fileName.isEmpty())
        return;
    // Only the page control is pictured, not the top bar or the status bar; the saved file is then
    // opened with the desktop's handler.
    saveControlPicture(NxPageControl61, fileName);
    openWithShell(fileName);
}

void TForm1::Image4Click()
{
    NxPanel179->closeErrorPanel();
}

void TForm1::sLabel1Click()
{
    openWithShell(productWebAddress());
}

void TForm1::sTitleBar1Click()
{
    // Same target as sLabel1Click.
    openWithShell(productWebAddress());
}

// ---- Closing ----

void TForm1::closeEvent(QCloseEvent *event)
{
    // closeSequence runs before the base handler, which accepts the event, so the window closes
    // even when closeSequence throws inside the guard.
    guardedSlot([this] { closeSequence(); })();
    QMainWindow::closeEvent(event);
}

void TForm1::closeSequence()
{
    if (TDataModule1 *dataModule = DataModule1())
        dataModule->FDConnection1.close();

    // Dialogs still open (the window closed by the system): end them; their owners release them.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Only visible dialogs of the three short-lived classes are rejected; other top-level
        // windows are left alone.
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && isShortLivedDialog(dialog))
            dialog->reject();
    }

    if (topLevelWindowExists(QStringLiteral("Ordilux® - Updater"))) {
        // The 500 ms wait blocks this thread before the updater process is ended by name.
        QThread::msleep(500);
        terminateProcessByName(QStringLiteral("ordilux_updater.exe"));
    }
}

} // namespace ordilux
