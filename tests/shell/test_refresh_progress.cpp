// A refresh run that lasts: the status bar shows "Analyse… k / 2" while it waits for the server,
// the window goes on handling what is not user input, a close, a quit, a lock or a reconnection
// asked meanwhile waits for the run's end, and the bar goes once the run is over. The first run
// goes on behind the login panel, which takes the password meanwhile while the rest of the window
// takes nothing. The server is made slow by a lock on the invoices that a timer releases, with the
// working connection alone and with extra sessions.
#include "core/settings.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/refresh_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>
#include <memory>

namespace ordilux::test {
namespace {

// A superuser session holding an exclusive lock on the invoice table until release().
class InvoiceLock
{
public:
    InvoiceLock()
    {
        const TestServer &server = TestServer::get();
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=VAELO_OFFICINE")
                                    .arg(server.host, server.port, server.superuser)
                                    .toUtf8();
        m_conn.reset(PQconnectdb(info.constData()));
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn.get()));
        exec("BEGIN; LOCK TABLE public.facture IN ACCESS EXCLUSIVE MODE");
    }
    void release() { exec("COMMIT"); }

private:
    void exec(const char *sql)
    {
        std::unique_ptr<PGresult, void (*)(PGresult *)> result(PQexec(m_conn.get(), sql), PQclear);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
    }
    std::unique_ptr<PGconn, void (*)(PGconn *)> m_conn{nullptr, PQfinish};
};

class RefreshProgress : public MainWindowTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(RefreshProgress, ShowsTheBarWhileTheRunWaitsAndClosesTheWindowOnlyAfterIt)
{
    settings::writeInt(QStringLiteral("DASHBOARD"), QStringLiteral("SESSIONS_ANALYSE"), GetParam());
    auto *bar = widget<QProgressBar>(QStringLiteral("refreshProgress"));
    EXPECT_FALSE(bar->isVisible()) << "a quick run (the one at creation) shows no bar";
    auto *duration = widget<QLabel>(QStringLiteral("Status2"));
    duration->clear();

    InvoiceLock lock;
    QString shownText;
    bool shown = false;
    bool visibleAfterClose = false;
    // Fires while the run waits: only a window that keeps handling events gets here.
    QTimer::singleShot(1200, form.get(), [&] {
        shown = bar->isVisible();
        shownText = bar->text();
        form->close();
        visibleAfterClose = form->isVisible();
        lock.release();
    });
    form->refresh();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Analyse… [0-2] / 2$")).match(shownText).hasMatch())
        << shownText.toStdString();
    EXPECT_TRUE(visibleAfterClose) << "the close waits for the end of the run";
    EXPECT_TRUE(duration->text().startsWith(QStringLiteral("Temps d'analyse : "))) << "the run completed";
    EXPECT_FALSE(bar->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "closed once the run is over";
}

INSTANTIATE_TEST_SUITE_P(Sessions, RefreshProgress, ::testing::Values(1, 3));

// The cursor the pointer shows over a widget it has just entered: the override cursor, if any.
int cursorEntering(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(widget, &enter);
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

void clickAt(QWidget *widget, QPoint point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A main window created as the start sequence creates it; each test shows it itself.
class FirstRun : public MainWindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        settings::writeInt(QStringLiteral("DASHBOARD"), QStringLiteral("SESSIONS_ANALYSE"), GetParam());
        createWindow();
    }
    void TearDown() override
    {
        s_dataModule->workingConnection.setStatementObserver({});
        MainWindowTest::TearDown();
    }
    QLabel *duration() const { return widget<QLabel>(QStringLiteral("Status2")); }
    // Shows the window, which starts the first run, and waits for the run's end.
    bool showAndWaitForTheRun()
    {
        showWindow();
        QApplication::setActiveWindow(form.get());
        const bool ended = QTest::qWaitFor([this] { return !duration()->text().isEmpty(); }, 120000);
        QApplication::processEvents(); // what the run put off, if anything
        return ended;
    }
};

TEST_P(FirstRun, GoesOnBehindTheLoginPanelWhichAloneTakesInputMeanwhile)
{
    int statements = 0;
    s_dataModule->workingConnection.setStatementObserver(
        [&statements](const SentStatement &, qint64) { ++statements; });
    auto *bar = widget<QProgressBar>(QStringLiteral("refreshProgress"));
    QTabWidget *pages = form->pageControl();

    struct
    {
        bool windowShown = false, panelCovering = false, barShown = false, runGoingOn = false;
        int cursorOverRefresh = 0, cursorOverTab = 0, cursorOverField = 0;
        bool wrongPanelShown = false, panelGoneAfterLogin = false, buttonsEnabled = false;
        int pageAfterClicks = -1;
        QString durationMeanwhile = QStringLiteral("(not reached)");
    } during;
    InvoiceLock lock;
    QTimer::singleShot(1000, form.get(), [&] {
        during.windowShown = form->isVisible();
        during.panelCovering = loginPanel()->isCovering();
        during.barShown = bar->isVisible();
        during.runGoingOn = duration()->text().isEmpty();
        during.cursorOverRefresh = cursorEntering(widget(QStringLiteral("sButton2")));
        during.cursorOverTab = cursorEntering(pages->tabBar());
        during.cursorOverField = cursorEntering(passwordField());

        typePasswordAndEnter(QStringLiteral("faux"));
        during.wrongPanelShown = widget(QStringLiteral("NxPanel180"))->isVisible();
        typePasswordAndEnter(QString());
        during.panelGoneAfterLogin = !loginPanel()->isCovering();
        during.buttonsEnabled = governedButtonsEnabled(true);

        // Out of reach until the run's end, and not done after it either.
        clickWithMouse(widget(QStringLiteral("sButton2")));
        clickWithMouse(widget(QStringLiteral("sButton1")));
        clickAt(pages->tabBar(), pages->tabBar()->tabRect(int(MainPage::AllFunds)).center());
        QTest::keyClick(pages->tabBar(), Qt::Key_Right); // keys as much as clicks
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_F5);
        during.pageAfterClicks = pages->currentIndex();
        during.durationMeanwhile = duration()->text();
        lock.release();
    });
    ASSERT_TRUE(showAndWaitForTheRun());

    EXPECT_TRUE(during.windowShown);
    EXPECT_TRUE(during.panelCovering);
    EXPECT_TRUE(during.barShown) << "the status bar shows the first run's progress";
    EXPECT_TRUE(during.runGoingOn);
    EXPECT_EQ(during.cursorOverRefresh, int(Qt::WaitCursor));
    EXPECT_EQ(during.cursorOverTab, int(Qt::WaitCursor));
    EXPECT_EQ(during.cursorOverField, -1) << "the field's own cursor over the login panel";
    EXPECT_TRUE(during.wrongPanelShown);
    EXPECT_EQ(soundsPlayed, (QStringList{QStringLiteral("sound_10"), QStringLiteral("sound_07")}));
    EXPECT_TRUE(during.panelGoneAfterLogin) << "the login during the run shows the pages";
    EXPECT_TRUE(during.buttonsEnabled);
    EXPECT_EQ(during.pageAfterClicks, int(MainPage::Monthly));
    EXPECT_TRUE(during.durationMeanwhile.isEmpty()) << "the refresh click did not run anything";

    EXPECT_TRUE(duration()->text().startsWith(QStringLiteral("Temps d'analyse : ")));
    EXPECT_EQ(statements, bar->maximum()) << "one run's statements: nothing asked during it came after";
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(loginPanel()->isCovering()) << "Ctrl+L during the run was dropped, not put off";
    EXPECT_EQ(pages->currentIndex(), int(MainPage::Monthly));
    EXPECT_TRUE(prompter.events.isEmpty()) << prompter.events.join(u',').toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(cursorEntering(widget(QStringLiteral("sButton2"))), -1) << "the gate is gone";

    // The same figures as a start without the lock.
    const QStringList filled = screenLines(*pages);
    form.reset();
    createWindow();
    ASSERT_TRUE(showAndWaitForTheRun());
    const QStringList reference = screenLines(*form->pageControl());
    ASSERT_EQ(filled.size(), reference.size());
    for (qsizetype i = 0; i < filled.size(); ++i)
        ASSERT_EQ(filled.at(i), reference.at(i));
}

// A first run that fails (no right to read the boxes): its error box comes over the login panel
// once the run is over, and the login then works.
TEST_P(FirstRun, AFailureShowsItsBoxOverTheLoginPanelAndTheLoginStillWorks)
{
    form.reset();
    loadRefreshFixtures(QStringLiteral("first_run"));
    s_dataModule->workingConnection.close();
    useSchema(QStringLiteral("first_run_run_fails"));
    createWindow();
    const auto back = qScopeGuard([] {
        useSchema(QString());
        s_dataModule->workingConnection.close();
    });
    showWindow();
    QTest::qWait(0);
    for (int i = 0; i < 100 && prompter.messages.isEmpty(); ++i)
        QTest::qWait(50);

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.front().text.contains(QStringLiteral("detail_fact")))
        << prompter.messages.front().text.toStdString();
    EXPECT_TRUE(duration()->text().isEmpty());
    EXPECT_TRUE(loginPanel()->isCovering());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    typePasswordAndEnter(QString());
    EXPECT_FALSE(loginPanel()->isCovering());
    EXPECT_TRUE(governedButtonsEnabled(true));
}

INSTANTIATE_TEST_SUITE_P(Sessions, FirstRun, ::testing::Values(1, 3));

// Quit, lock and the reconnection asked during a run (by a queued call, an accessibility action)
// close, cover or reopen only once the run is over; with one session the working connection is
// busy on a helper thread meanwhile.
TEST_F(MainWindowTest, QuitLockAndReconnectAskedDuringARunWaitForItsEnd)
{
    settings::writeInt(QStringLiteral("DASHBOARD"), QStringLiteral("SESSIONS_ANALYSE"), 1);
    auto *duration = widget<QLabel>(QStringLiteral("Status2"));
    const struct
    {
        const char *action;
        std::function<bool()> done;
    } cases[] = {
        {"C1", [this] { return prompter.dialogsShown.contains(QStringLiteral("TForm2")); }},
        {"V1", [this] { return loginPanel()->isCovering(); }},
        {"Q1", [this] { return !form->isVisible(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        typePasswordAndEnter(QString());
        ASSERT_FALSE(c.done());
        duration->clear();
        InvoiceLock lock;
        bool doneMeanwhile = true;
        QTimer::singleShot(800, form.get(), [&] {
            action(QLatin1String(c.action))->trigger();
            QApplication::processEvents();
            doneMeanwhile = c.done();
            lock.release();
        });
        form->refresh();
        EXPECT_FALSE(doneMeanwhile);
        EXPECT_TRUE(duration->text().startsWith(QStringLiteral("Temps d'analyse : "))) << "the run completed";
        QApplication::processEvents();
        EXPECT_TRUE(c.done()) << "done once the run is over";
    }
}

} // namespace
} // namespace ordilux::test
