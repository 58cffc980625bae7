// The main window's frame on the demo data: top bar, menu, status bar, pages and their first-show
// heights, the refresh and capture buttons, the About box, quitting, and one copy per user.
#include "core/clock.h"
#include "core/desktop_services.h"
#include "shell/about_box.h"
#include "shell/single_instance.h"
#include "tests/support/main_window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace ordilux::test {
namespace {

// Frame checks on the main window fixture, with helpers to unlock and to fetch sub-page controls
// by object name.
class MainWindowFrame : public MainWindowTest
{
protected:
    // An empty password unlocks; the refresh button sButton2 turning enabled is the proof. An
    // ASSERT here only leaves this helper, so the calling test goes on after a failure.
    void unlock()
    {
        typePasswordAndEnter(QString());
        ASSERT_TRUE(widget(QStringLiteral("sButton2"))->isEnabled());
    }
    QTabWidget *tabs(const char *name) const { return widget<QTabWidget>(QLatin1String(name)); }
};

// Renders the icon at 20x20 in one mode so two modes can be compared as images: different images
// mean the icon carries its own pixmap for that mode.
QImage iconImage(const QIcon &icon, QIcon::Mode mode)
{
    return icon.pixmap(20, 20, mode).toImage();
}

TEST_F(MainWindowFrame, CaptionAndTopBar)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ordilux®2023"));
    QWidget *bar = widget(QStringLiteral("sPanel1"));
    EXPECT_EQ(bar->height(), 28);
    // The bar spans the central widget's whole width.
    EXPECT_EQ(bar->width(), form->centralWidget()->width());
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 128, 255));

    auto *title = widget<QLabel>(QStringLiteral("sLabelFX1"));
    EXPECT_EQ(title->text(), QStringLiteral("• TABLEAU DE BORD VAELO OFFICINE"));
    EXPECT_EQ(title->width(), 306);
    EXPECT_EQ(title->x(), 0);
    EXPECT_TRUE(title->font().bold());

    auto *version = widget<QLabel>(QStringLiteral("sLabel1"));
    EXPECT_EQ(version->text(), QStringLiteral("Ordilux® v1.2.0.8"));
    EXPECT_EQ(version->width(), 130);
    EXPECT_EQ(version->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(version->palette().color(QPalette::Window), QColor(90, 214, 255));
    EXPECT_EQ(version->toolTip(), productWebAddress());
    EXPECT_EQ(version->cursor().shape(), Qt::PointingHandCursor);

    // Button1 stays hidden, yet RefreshButtonsRunTheRefreshAndCloseTheConnection still clicks it.
    EXPECT_TRUE(widget(QStringLiteral("Button1"))->isHidden());
}

TEST_F(MainWindowFrame, TopBarButtonsFromTheRightEdgeInwards)
{
    // Left to right as they stand; the last separator touches the right edge.
    const QStringList order = {QStringLiteral("sLabel1"),  QStringLiteral("sButton4"),
                               QStringLiteral("sButton2"), QStringLiteral("sButton5"),
                               QStringLiteral("sButton1"), QStringLiteral("sButton6"),
                               QStringLiteral("sButton7"), QStringLiteral("sButton8")};
    // QRect::right() is x + width - 1, so right() + 1 equal to the next x means no gap and no
    // overlap: a widget at x 500 with width 130 ends at 629, and the next must start at 630.
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_EQ(widget(order[i - 1])->geometry().right() + 1, widget(order[i])->x())
            << order[i].toStdString();
    // The last separator's right edge is the panel's last pixel column.
    EXPECT_EQ(widget(QStringLiteral("sButton8"))->geometry().right(),
              widget(QStringLiteral("sPanel1"))->width() - 1);

    // The four separators between buttons are 4 pixels wide, disabled and without icon.
    for (const char *name : {"sButton4", "sButton5", "sButton6", "sButton8"}) {
        auto *separator = widget<QToolButton>(QLatin1String(name));
        EXPECT_EQ(separator->width(), 4) << name;
        EXPECT_FALSE(separator->isEnabled()) << name;
        EXPECT_TRUE(separator->icon().isNull()) << name;
    }

    const struct
    {
        const char *name;
        const char *hint;
    } buttons[] = {{"sButton7", "Vérouiller Ordilux®"},
                   {"sButton1", "Faire une capture-écran"},
                   {"sButton2", "rafraîchir les calculs"}};
    // Each real button: 40x26, icon only, hand cursor, tooltip as listed.
    for (const auto &b : buttons) {
        auto *button = widget<QToolButton>(QLatin1String(b.name));
        SCOPED_TRACE(b.name);
        EXPECT_EQ(button->size(), QSize(40, 26));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->icon().isNull());
        // Normal and Active renders differ, so a second pixmap shows under the mouse.
        EXPECT_NE(iconImage(button->icon(), QIcon::Normal), iconImage(button->icon(), QIcon::Active))
            << "a second icon under the mouse";
    }
    // Only the lock button is checked for a separate disabled image.
    const QIcon lock = widget<QToolButton>(QStringLiteral("sButton7"))->icon();
    EXPECT_NE(iconImage(lock, QIcon::Normal), iconImage(lock, QIcon::Disabled))
        << "a red padlock when disabled";
}

TEST_F(MainWindowFrame, MenuItemsAndTitleBarItem)
{
    auto *menuBar = widget<QMenuBar>(QStringLiteral("MainMenu1"));
    const QList<QAction *> menus = menuBar->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Fichier"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Aide"));

    // Separators become "-" and items "objectName=text", so one list comparison checks order,
    // names, captions and separator placement together.
    QStringList fileItems;
    for (QAction *item : menus[0]->menu()->actions())
        fileItems << (item->isSeparator() ? QStringLiteral("-")
                                          : item->objectName() + QLatin1Char('=') + item->text());
    EXPECT_EQ(fileItems,
              QStringList({QStringLiteral("C1=Configurer la connexion à Vaelo Officine"), QStringLiteral("-"),
                           QStringLiteral("M1=Modifier le mot de passe"), QStringLiteral("-"),
                           QStringLiteral("V1=Vérouiller Ordilux®"), QStringLiteral("-"),
                           QStringLiteral("monthlyReportAction=Rapport d'activité du mois…"),
                           QStringLiteral("-"), QStringLiteral("Q1=Quitter")}));
    // The help menu holds exactly one item, the About box action A2.
    const QList<QAction *> helpItems = menus[1]->menu()->actions();
    ASSERT_EQ(helpItems.size(), 1);
    EXPECT_EQ(helpItems[0]->objectName(), QStringLiteral("A2"));
    EXPECT_EQ(helpItems[0]->text(), QStringLiteral("A propos de Ordilux®2023"));
    // Every menu action carries an icon.
    for (const char *name : {"C1", "M1", "V1", "monthlyReportAction", "Q1", "A2"})
        EXPECT_FALSE(action(QLatin1String(name))->icon().isNull()) << name;

    auto *titleItem = widget<QToolButton>(QStringLiteral("sTitleBar1"));
    // The title-bar item is the menu bar's top-right corner widget and shows the maker's address.
    EXPECT_EQ(menuBar->cornerWidget(Qt::TopRightCorner), titleItem);
    EXPECT_EQ(titleItem->text(), makerWebAddress());
    EXPECT_FALSE(titleItem->icon().isNull());
    EXPECT_EQ(titleItem->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowFrame, StatusBarNamesTheDatabaseAndServerAndTheRunsDuration)
{
    auto *bar = widget<QStatusBar>(QStringLiteral("StatusBar1"));
    EXPECT_EQ(bar->height(), 21);
    // Fixed widths: 900 for the database pane, 300 for the duration pane.
    EXPECT_EQ(widget(QStringLiteral("Status1Pane"))->width(), 900);
    EXPECT_EQ(widget(QStringLiteral("Status2Pane"))->width(), 300);
    EXPECT_LT(widget(QStringLiteral("Status1Pane"))->x(), widget(QStringLiteral("Status2Pane"))->x());
    // Names the database and the test server's host.
    EXPECT_EQ(widget<QLabel>(QStringLiteral("Status1"))->text(),
              QStringLiteral("VAELO : \"VAELO_OFFICINE\" sur \"%1\"").arg(TestServer::get().host));
    const QString duration = widget<QLabel>(QStringLiteral("Status2"))->text();
    EXPECT_TRUE(duration.startsWith(QStringLiteral("Temps d'analyse : "))) << duration.toStdString();
    // The duration text has a fixed prefix and ends with "sec."; the number between them is not
    // checked.
    EXPECT_TRUE(duration.endsWith(QStringLiteral("sec."))) << duration.toStdString();
}

TEST_F(MainWindowFrame, PagesInIndexOrderWithTheirTabsAndHints)
{
    QTabWidget *pages = form->pageControl();
    EXPECT_EQ(pages->tabPosition(), QTabWidget::West);
    EXPECT_FALSE(pages->tabBar()->isMovable());
    const struct
    {
        const char *sheet;
        bool tab;
        const char *hint;
    } expected[] = {{"NxPageSheet61", true, "Analyse mensuelle"},
                    {"NxPageSheet62", true, "CNAS & CASNOS"},
                    {"NxPageSheet66", true, "CNAS"},
                    {"NxPageSheet63", true, "CASNOS"},
                    {"NxPageSheet626", false, ""},
                    {"NxPageSheet627", false, ""},
                    {"NxPageSheet628", true, ""},
                    {"NxPageSheet629", true, ""},
                    {"renewalsPage", true, "Renouvellements à venir"},
                    {"adherencePage", true, "Observance des traitements chroniques"},
                    {"salesPage", true, "Ventes par produit"}};
    // Checked before the loop indexes expected[], which has exactly 11 rows.
    ASSERT_EQ(pages->count(), 11);
    for (int i = 0; i < pages->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pages->widget(i)->objectName(), QLatin1String(expected[i].sheet));
        // Pages 4 and 5 have hidden tabs: only the program can show them.
        EXPECT_EQ(pages->isTabVisible(i), expected[i].tab);
        EXPECT_EQ(pages->tabToolTip(i), QString::fromUtf8(expected[i].hint));
        if (expected[i].tab) {
            EXPECT_FALSE(pages->tabIcon(i).isNull());
            // Visible tabs carry an icon and no text.
            EXPECT_TRUE(pages->tabText(i).isEmpty()) << "icon only";
        }
    }
    // Panel24 sits on page 0, to the left of the chart area NxPanel133.
    EXPECT_EQ(widget(QStringLiteral("Panel24"))->parentWidget(), pages->widget(0));
    EXPECT_LT(widget(QStringLiteral("Panel24"))->x(), widget(QStringLiteral("NxPanel133"))->x());
    // Host panels: 188 for the distribution window on page 5, 189 and 190 for the two look-ups on
    // pages 6 and 7.
    EXPECT_EQ(widget(QStringLiteral("NxPanel188"))->parentWidget(), pages->widget(5));
    EXPECT_EQ(widget(QStringLiteral("NxPanel189"))->parentWidget(), pages->widget(6));
    EXPECT_EQ(widget(QStringLiteral("NxPanel190"))->parentWidget(), pages->widget(7));
}

TEST_F(MainWindowFrame, HiddenPagesCannotBeChosenByTheTabsButByTheProgram)
{
    unlock();
    QTabWidget *pages = form->pageControl();
    pages->setCurrentIndex(3);
    // From page 3, Right skips the hidden tabs 4 and 5 and lands on 6; Left from 6 comes straight
    // back to 3.
    pressKey(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 6);
    pressKey(pages->tabBar(), Qt::Key_Left);
    EXPECT_EQ(pages->currentIndex(), 3);

    // A hidden page can still be made current by the program and is enabled there.
    pages->setCurrentIndex(4); // a recap opens the preview page
    EXPECT_EQ(pages->currentIndex(), 4);
    EXPECT_TRUE(pages->widget(4)->isEnabled());
}

TEST_F(MainWindowFrame, SubPageControls)
{
    const struct
    {
        const char *control;
        const char *sheet;
        // The index each sub-page control shows at start: 2 for NxPageControl65, 0 for the others.
        int start;
    } controls[] = {{"NxPageControl63", "NxPageSheet62", 0},
                    {"NxPageControl64", "NxPageSheet66", 0},
                    {"NxPageControl65", "NxPageSheet63", 2}};
    for (const auto &c : controls) {
        SCOPED_TRACE(c.control);
        QTabWidget *sub = tabs(c.control);
        EXPECT_TRUE(widget(QLatin1String(c.sheet))->isAncestorOf(sub));
        EXPECT_EQ(sub->tabPosition(), QTabWidget::North);
        ASSERT_EQ(sub->count(), 3);
        EXPECT_EQ(sub->tabText(0), QStringLiteral("Trimestriel"));
        EXPECT_EQ(sub->tabText(1), QStringLiteral("Semestriel"));
        EXPECT_EQ(sub->tabText(2), QStringLiteral("Annuel"));
        EXPECT_EQ(sub->currentIndex(), c.start);
        // The first tab is fixed at 100 pixels wide.
        EXPECT_EQ(sub->tabBar()->tabRect(0).width(), 100);

        // The corner widget is a tool button whose menu lists the three sub-pages; choosing entry
        // 1 switches the control to Semestriel.
        auto *list = qobject_cast<QToolButton *>(sub->cornerWidget(Qt::TopRightCorner));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->menu(), nullptr);
        QStringList listed;
        for (QAction *entry : list->menu()->actions())
            listed << entry->text();
        EXPECT_EQ(listed, QStringList({QStringLiteral("Trimestriel"), QStringLiteral("Semestriel"),
                                       QStringLiteral("Annuel")}));
        list->menu()->actions()[1]->trigger();
        EXPECT_EQ(sub->currentIndex(), 1);
    }
    // The monthly page's sub-pages sit at the bottom, their sheets in the order 64, 67, 65 rather
    // than by number.
    QTabWidget *monthly = tabs("NxPageControl62");
    EXPECT_EQ(monthly->tabPosition(), QTabWidget::South);
    ASSERT_EQ(monthly->count(), 3);
    EXPECT_EQ(monthly->widget(0)->objectName(), QStringLiteral("NxPageSheet64"));
    EXPECT_EQ(monthly->widget(1)->objectName(), QStringLiteral("NxPageSheet67"));
    EXPECT_EQ(monthly->widget(2)->objectName(), QStringLiteral("NxPageSheet65"));
    EXPECT_EQ(monthly->currentIndex(), 0);
}

TEST_F(MainWindowFrame, FirstShowHeightsAreComputedOnceFromTheSizesThen)
{
    const auto height = [this](const char *name) { return widget(QLatin1String(name))->height(); };
    // Height of the chart area at first show; the other heights below are derived from it.
    const int chartArea = height("NxPanel133");
    ASSERT_GT(chartArea, 100);
    // Integer division: a 410-pixel area gives 102 for each of the three stacked panels.
    for (const char *name : {"NxPanel138", "NxPanel6", "NxPanel137"})
        EXPECT_EQ(height(name), chartArea / 4) << name;
    // NxPanel19 takes half the area, 205 for a 410-pixel area.
    EXPECT_EQ(height("NxPanel19"), chartArea / 2);
    // Stacked from the top in this order, the fourth chart below them.
    EXPECT_EQ(widget(QStringLiteral("NxPanel6"))->y(),
              widget(QStringLiteral("NxPanel138"))->geometry().bottom() + 1);
    EXPECT_EQ(widget(QStringLiteral("NxPanel137"))->y(),
              widget(QStringLiteral("NxPanel6"))->geometry().bottom() + 1);
    // boxesPanel lies below the three stacked panels.
    EXPECT_GT(widget(QStringLiteral("boxesPanel"))->y(), widget(QStringLiteral("NxPanel137"))->y());

    // Each analysis block paired with the upper panel placed inside it.
    const std::pair<const char *, const char *> blocks[] = {
        {"NxPanel9", "Panel1"},    {"NxPanel52", "Panel5"},   {"NxPanel37", "Panel3"},
        {"NxPanel88", "Panel7"},   {"NxPanel101", "Panel10"}, {"NxPanel113", "Panel12"},
        {"NxPanel136", "Panel14"}, {"NxPanel153", "Panel16"}, {"NxPanel165", "Panel18"}};
    std::map<std::string, int> upperPairs;
    for (const auto &[block, upperPair] : blocks) {
        SCOPED_TRACE(block);
        QWidget *pair = child(form->pageControl(), QLatin1String(upperPair));
        // Blocks on pages never shown still get a real height.
        EXPECT_GT(height(block), 100) << "laid out although never shown";
        // Half the block plus 20: a block of 300 gives 170, and 301 also gives 170 since the half
        // rounds down.
        EXPECT_EQ(pair->height(), height(block) / 2 + 20);
        EXPECT_EQ(pair->parentWidget(), widget(QLatin1String(block)));
        // Kept by name to compare after the resize.
        upperPairs[upperPair] = pair->height();
    }

    const QSize before = form->size();
    // 200 wider and 300 taller; events are then processed so the layout follows.
    form->resize(before + QSize(200, 300));
    QApplication::processEvents();
    // Guards the checks below: if the area had not changed they would prove nothing.
    ASSERT_NE(height("NxPanel133"), chartArea);
    // The first-show values stay; they are not recomputed on resizing.
    EXPECT_EQ(height("NxPanel138"), chartArea / 4) << "not recomputed on resizing";
    EXPECT_EQ(height("NxPanel19"), chartArea / 2);
    for (const auto &[name, pairHeight] : upperPairs)
        EXPECT_EQ(child(form->pageControl(), QString::fromStdString(name))->height(), pairHeight) << name;
}

TEST_F(MainWindowFrame, RefreshButtonsRunTheRefreshAndCloseTheConnection)
{
    auto *duration = widget<QLabel>(QStringLiteral("Status2"));
    // Locked: the refresh button cannot be used.
    duration->clear();
    widget<QToolButton>(QStringLiteral("sButton2"))->click();
    EXPECT_TRUE(duration->text().isEmpty());

    unlock();
    // The visible refresh button and the hidden Button1 both run the refresh; click() does not
    // depend on visibility.
    for (const char *name : {"sButton2", "Button1"}) {
        SCOPED_TRACE(name);
        duration->clear();
        // Opened before each click, so its being closed afterwards is the refresh's doing.
        s_dataModule->workingConnection.open();
        widget<QAbstractButton>(QLatin1String(name))->click();
        EXPECT_TRUE(duration->text().startsWith(QStringLiteral("Temps d'analyse : ")));
        EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
    }
    // Neither run raised a message.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Capture cases with a home folder of their own, a fixed clock and an unlocked window.
class Capture : public MainWindowFrame
{
protected:
    void SetUp() override
    {
        // The capture folder is on the desktop: keep it inside a home of this test.
        ASSERT_TRUE(home.isValid());
        // HOME is saved, then pointed at the temporary home before the base SetUp, so
        // captureFolder() resolves under home.path(), as ConfirmedSaveWritesThePageControlAsPng
        // checks.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        // A fixed clock makes the proposed file name predictable: its date and time digits appear
        // in the name checked below, the time written without separators.
        clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9)));
        MainWindowFrame::SetUp();
        unlock();
    }
    void TearDown() override
    {
        // Undone in reverse: the base fixture first, then the clock and HOME restored.
        MainWindowFrame::TearDown();
        clock::reset();
        qputenv("HOME", savedHome);
    }
    QTemporaryDir home;
    QByteArray savedHome;
};

TEST_F(Capture, ConfirmedSaveWritesThePageControlAsPng)
{
    QString offeredFolder;
    // Accepts the proposed name inside the offered folder and records that folder.
    prompter.saveAnswer = [&](const QString &folder, const QString &proposed) {
        offeredFolder = folder;
        return folder + QLatin1Char('/') + proposed;
    };
    widget<QToolButton>(QStringLiteral("sButton1"))->click();

    EXPECT_EQ(offeredFolder, captureFolder());
    EXPECT_TRUE(offeredFolder.startsWith(home.path()));
    // The prompter logs exactly one event, "save:" followed by the proposed name.
    EXPECT_EQ(prompter.events, QStringList({QStringLiteral("save:Screenshot_2024-03-05-210709.png")}));
    const QImage picture(offeredFolder + QStringLiteral("/Screenshot_2024-03-05-210709.png"), "PNG");
    ASSERT_FALSE(picture.isNull());
    // Captured in device pixels: a 1000x700 page control at ratio 2 gives a 2000x1400 image.
    EXPECT_EQ(picture.size(), form->pageControl()->size() * form->pageControl()->devicePixelRatio());
}

TEST_F(Capture, AnyChosenNameIsWrittenAsPng)
{
    // A .jpg name, yet the content must still be PNG.
    const QString chosen = home.filePath(QStringLiteral("capture.jpg"));
    prompter.saveAnswer = [&](const QString &, const QString &) { return chosen; };
    widget<QToolButton>(QStringLiteral("sButton1"))->click();
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first bytes must be the PNG signature, whatever the extension.
    EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));
}

TEST_F(Capture, CancelWritesNothingButTheFolderExistsForItsOwnerAlone)
{
    // The capture folder is absent at start, under the fresh HOME.
    ASSERT_FALSE(QDir(captureFolder()).exists());
    // With umask 022 a new folder would get group and other read and execute bits, so the check
    // below passes only if the capture code restricts the folder itself; the old mask is restored
    // right after the click.
    const mode_t usual = umask(022); // what a new folder gets without a word of its maker
    widget<QToolButton>(QStringLiteral("sButton1"))->click();
    umask(usual);
    // No save answer is set: the single event is the save prompt, and nothing is written.
    ASSERT_EQ(prompter.events.size(), 1);
    EXPECT_TRUE(QDir(captureFolder()).exists());
    EXPECT_TRUE(QDir(captureFolder()).isEmpty());
    // No group or other bit may remain on the folder.
    EXPECT_EQ(QFileInfo(captureFolder()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST_F(MainWindowFrame, AboutBoxShowsProductVersionAndLinkAndIsReleased)
{
    bool checked = false;
    // Runs while the About box is up: checks its content, then closes it through OK, which must be
    // the default button.
    prompter.dialogAnswers.push_back([&](QDialog &dialog) {
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("A propos"));
        EXPECT_EQ(child<QLabel>(&dialog, QStringLiteral("ProductName"))->text(),
                  QStringLiteral("Ordilux®2023, version 1.2.0.8"));
        auto *picture = child<QLabel>(&dialog, QStringLiteral("ProgramIcon"));
        EXPECT_EQ(picture->size(), QSize(86, 86));
        EXPECT_FALSE(picture->pixmap().isNull());
        const QString link = child<QLabel>(&dialog, QStringLiteral("MakerLink"))->text();
        // The link shows the maker's address as text and points to the product address.
        EXPECT_TRUE(link.contains(QStringLiteral(">") + makerWebAddress() + QStringLiteral("<")));
        EXPECT_TRUE(link.contains(QStringLiteral("href=\"") + productWebAddress() + QStringLiteral("\"")));
        auto *ok = child<QPushButton>(&dialog, QStringLiteral("OKButton"));
        EXPECT_TRUE(ok->isDefault());
        ok->click();
        checked = true;
        return dialog.result();
    });
    action(QStringLiteral("A2"))->trigger();
    EXPECT_TRUE(checked);
    // After the trigger returns, no AboutBox is left among the top-level widgets.
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<AboutBox *>(window), nullptr) << "destroyed when closed";
}

TEST_F(MainWindowFrame, QuitClosesTheConnectionAndTheWindow)
{
    // Opened first so that Quit visibly closes it.
    s_dataModule->workingConnection.open();
    action(QStringLiteral("Q1"))->trigger();
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
    EXPECT_FALSE(form->isVisible());
}

// ---- One copy per user ------------------------------------------------------------------------

QString uniqueKey()
{
    // A fresh UUID per test keeps lock files and server names apart between tests and runs.
    return QStringLiteral("OrdiluxTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs the event loop until the first copy heard from a later one (or a generous bound passed).
QStringList waitForActivation(SingleInstance &first)
{
    // Returns the arguments of the first activation, or an empty list after 20 seconds; the
    // lambda's context is the loop, so the connection ends with it.
    QStringList received;
    QEventLoop loop;
    QObject::connect(&first, &SingleInstance::activationRequested, &loop, [&](const QStringList &arguments) {
        received = arguments;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return received;
}

TEST(SingleInstance, ALaterCopyBringsTheFirstOneToTheFront)
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    // The first copy takes the lock; its window starts minimized so that raising it is observable.
    ASSERT_TRUE(first.becomePrimary());
    QWidget window;
    window.showMinimized();
    first.setWindowToRaise(&window);

    SingleInstance second(key);
    EXPECT_FALSE(second.becomePrimary());
    // The arguments travel unchanged, program name included.
    const QStringList arguments = {QStringLiteral("ordilux"), QStringLiteral("ignored")};
    EXPECT_TRUE(second.activatePrimary(arguments));
    EXPECT_EQ(waitForActivation(first), arguments);
    // Raising the window restores it from minimized and shows it.
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
}

TEST(SingleInstance, AnActivationBeforeTheWindowExistsRaisesItOnceGiven)
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.becomePrimary());
    SingleInstance second(key);
    ASSERT_FALSE(second.becomePrimary());
    // The activation arrives while no window is set; the request is kept.
    ASSERT_TRUE(second.activatePrimary({}));
    waitForActivation(first);

    QWidget window;
    window.showMinimized();
    // Setting the window afterwards raises it at once.
    first.setWindowToRaise(&window);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

TEST(SingleInstance, TheNextCopyIsFirstOnceTheFirstHasEnded)
{
    const QString key = uniqueKey();
    auto first = std::make_unique<SingleInstance>(key);
    ASSERT_TRUE(first->becomePrimary());
    // Destroying the first copy frees the key for the next.
    first.reset();
    SingleInstance next(key);
    EXPECT_TRUE(next.becomePrimary());
}

TEST(SingleInstance, LeftoversOfACopyThatDiedDoNotBlockTheNextOne)
{
    const QString key = uniqueKey();
    // A lock file naming a process that no longer runs, and a socket file nobody listens on.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished());
    // QProcess::processId() is 0 once the process is no longer running; 999999 is written in that
    // case.
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    // Built only to learn the lock file path and server name; it never takes the lock.
    const SingleInstance where(key);
    QFile lock(where.lockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Lock layout as written here: process number, program name, host name, one per line.
    lock.write(QByteArray::number(deadPid) + "\nordilux\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // A plain file at the server's name, where a listening socket would otherwise be.
    QFile socketLeftover(where.serverName());
    ASSERT_TRUE(socketLeftover.open(QIODevice::WriteOnly));
    socketLeftover.close();

    SingleInstance first(key);
    // Both leftovers are overcome: the first copy becomes primary and a second copy still reaches
    // it.
    ASSERT_TRUE(first.becomePrimary());
    SingleInstance second(key);
    ASSERT_FALSE(second.becomePrimary());
    ASSERT_TRUE(second.activatePrimary({QStringLiteral("x")}));
    EXPECT_EQ(waitForActivation(first), QStringList({QStringLiteral("x")}));
}

TEST(SingleInstance, ALockLeftUnderThisCopysOwnProcessNumberIsTakenOver)
{
    // Wine gives a new process the small numbers of the processes that ended: a copy that died
    // may have left a lock naming the process number this copy now has, with its own name.
    const QString key = uniqueKey();
    const SingleInstance where(key);
    QFile lock(where.lockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Same layout as above, naming this very process with its own program name.
    lock.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
               QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
               '\n');
    lock.close();

    SingleInstance first(key);
    // The lock naming this process is taken over rather than treated as a live rival.
    EXPECT_TRUE(first.becomePrimary());
    SingleInstance second(key);
    // After the takeover the lock counts as held, so a second copy is refused.
    EXPECT_FALSE(second.becomePrimary()) << "the lock is now truly held";
}

TEST(SingleInstance, StartsWhenNoLockCanBeWritten)
{
    // The user's runtime folder vanishes between the choice of the folder and the lock.
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // Owner-only, like a real runtime folder.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // Restores XDG_RUNTIME_DIR when the scope ends, also when an ASSERT returns early.
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
    SingleInstance only(uniqueKey());
    // The path is fixed at construction inside the runtime folder, which is removed next.
    ASSERT_TRUE(only.lockFilePath().startsWith(runtime + u'/'));
    ASSERT_TRUE(QDir(runtime).removeRecursively());
    // Writing the lock fails, yet becomePrimary must still return true.
    EXPECT_TRUE(only.becomePrimary()) << "the program must still start";
}

// Another local user can write into the shared temporary folder, not into this user's own
// folders: files planted there under the names once used change nothing, and a lock that a live
// process holds without answering lets the program start rather than end without a word.
TEST(SingleInstance, PlantedFilesNeitherBlockNorSilenceTheStart)
{
    const QString key = uniqueKey();
    // Names this live process, with an empty program-name line, then the host.
    const QByteArray liveLock = QByteArray::number(QCoreApplication::applicationPid()) + "\n\n" +
                                QSysInfo::machineHostName().toUtf8() + "\n";
    // Names in the system temporary folder built from the key, plain and with .lock.
    const QString shared = QDir::temp().filePath(key);
    const auto cleanShared = qScopeGuard([&] {
        QFile::remove(shared + QStringLiteral(".lock"));
        QFile::remove(shared);
    });
    // Both planted files hold the lock text of a live process.
    for (const QString &path : {shared + QStringLiteral(".lock"), shared}) {
        QFile planted(path);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(liveLock);
    }

    {
        SingleInstance first(key);
        // The lock folder is not the shared temporary folder, belongs to the effective user and is
        // not writable by group or others.
        const QFileInfo folder(QFileInfo(first.lockFilePath()).path());
        EXPECT_NE(folder.canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
        EXPECT_EQ(folder.ownerId(), ::geteuid());
        EXPECT_FALSE(folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
        EXPECT_TRUE(first.becomePrimary()) << "a file in the shared folder must not stop the start";
    }

    // A lock held by a live process that does not listen: the later copy gives up reaching it
    // and starts.
    const QString heldKey = uniqueKey();
    // A fresh key whose lock is written by hand below rather than taken through becomePrimary.
    SingleInstance later(heldKey);
    QFile held(later.lockFilePath());
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write(liveLock);
    held.close();
    const auto cleanHeld = qScopeGuard([&] { QFile::remove(later.lockFilePath()); });
    // The lock's process is alive but no server answers, so handedOverToFirstCopy returns false
    // and the program starts.
    EXPECT_FALSE(later.handedOverToFirstCopy({})) << "nobody to hand over to: start";
}

TEST(SingleInstance, KeyDiffersBetweenUsers)
{
    const QByteArray savedHome = qgetenv("HOME");
    // The key depends on HOME: another home yields another key, and restoring HOME yields the
    // first key again.
    const QString mine = SingleInstance::defaultKey();
    qputenv("HOME", "/home/another-user");
    const QString theirs = SingleInstance::defaultKey();
    qputenv("HOME", savedHome);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(SingleInstance::defaultKey(), mine);
}

// The real program started twice by the same user: the second copy ends with exit code 0 and the
// first goes on running.
TEST(SingleInstanceProgram, SecondCopyEndsAndTheFirstStays)
{
    // ORDILUX_BINARY_DIR is defined by the build; the program must already be built.
    const QString program = QStringLiteral(ORDILUX_BINARY_DIR "/ordilux");
    ASSERT_TRUE(QFile::exists(program)) << "build the ordilux program first";
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    // A user of their own: home, temporary folder and settings folder pointing at the test server.
    const QString settingsHome = user.filePath(QStringLiteral("data"));
    const QString settingsDir = settingsHome + QStringLiteral("/Ordilux");
    ASSERT_TRUE(QDir().mkpath(settingsDir));
    ASSERT_TRUE(QDir().mkpath(user.filePath(QStringLiteral("tmp"))));
    ASSERT_TRUE(QDir().mkpath(user.filePath(QStringLiteral("run"))));
    // The runtime folder is made owner-only before the program sees it.
    QFile::setPermissions(user.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Writes settings for the test server into settingsFolder(); the two files are then copied
    // into the private settings folder.
    writeSettingsForTestServer();
    for (const char *file : {"/config.ini", "/pgpass.conf"})
        ASSERT_TRUE(QFile::copy(settingsFolder() + QLatin1String(file), settingsDir + QLatin1String(file)));
    // pgpass.conf gets owner read and write only.
    QFile::setPermissions(settingsDir + QStringLiteral("/pgpass.conf"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), user.path());
    environment.insert(QStringLiteral("TMPDIR"), user.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), settingsHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // PGOPTIONS from the outer environment is not passed on to either copy.
    environment.remove(QStringLiteral("PGOPTIONS"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // Stops the first copy however the test ends: terminate, up to 10 seconds of waiting, then
    // kill.
    const auto stopFirst = qScopeGuard([&] {
        first.terminate();
        if (!first.waitForFinished(10000))
            first.kill();
        first.waitForFinished();
    });
    // The first copy holds its lock, in the user's runtime folder, once it reaches its main window.
    QDir tmp(user.filePath(QStringLiteral("run")));
    // Polls up to 600 times at 100 ms, about 60 seconds, for the lock file, failing at once with
    // the first copy's output if it has ended.
    for (int i = 0; i < 600 && tmp.entryList({QStringLiteral("Ordilux-*.lock")}, QDir::Files).isEmpty();
         ++i) {
        ASSERT_EQ(first.state(), QProcess::Running)
            << "the first copy ended early: " << first.readAll().toStdString();
        QThread::msleep(100);
    }
    // The loop also ends on timeout, so the lock's presence is asserted once more.
    ASSERT_FALSE(tmp.entryList({QStringLiteral("Ordilux-*.lock")}, QDir::Files).isEmpty());

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    // An argument the first copy ignores; the second copy must end within 120 seconds.
    second.start(program, {QStringLiteral("--ignored")});
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    // The first copy must still be running after the second has ended.
    EXPECT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
}

} // namespace
} // namespace ordilux::test
