// The month's activity report from the main window: Ctrl+R and the menu entry (never while the
// login panel covers the pages) and the monthly page's button open its dialog, whose months run
// newest first with the month before today's chosen; "Aperçu" shows the report on the preview page
// and "Fermer" goes back; "PDF" writes RAPPORT_mm-yyyy.pdf on the desktop and opens it, and a write
// that fails says so in French and keeps the earlier file.
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "reports/recap_page.h"
#include "reports/report_preview.h"
#include "summaries/month_report.h"
#include "summaries/month_report_dialog.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/opened_files.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace ordilux::test {
namespace {

class MonthReportWindow : public MainWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        s_home = newHomeWithDesktop();
    }
    static void TearDownTestSuite()
    {
        MainWindowTest::TearDownTestSuite();
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Qt delivers a window-context shortcut such as Ctrl+R only to the active window, so each
        // test makes the form active before its key clicks.
        QApplication::setActiveWindow(form.get());
    }
    static QString desktop() { return s_home->path() + QStringLiteral("/Desktop"); }
    static QDate previousMonth()
    {
        const QDate today = clock::today();
        // Takes day 1 of today's month and steps back one month; in January this gives December of
        // the year before, so the year is part of the expected value.
        return QDate(today.year(), today.month(), 1).addMonths(-1);
    }
    void pressCtrlR()
    {
        QTest::keyClick(form.get(), Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // The next dialog answered by `act` on the report's dialog.
    void answerDialog(std::function<int(MonthReportDialog &)> act)
    {
        // Each call queues one answer, and the prompter uses queued answers in order; the
        // reference dynamic_cast throws std::bad_cast if the dialog answered is not a
        // MonthReportDialog.
        prompter.dialogAnswers.push_back([act = std::move(act)](QDialog &dialog) {
            return act(dynamic_cast<MonthReportDialog &>(dialog));
        });
    }
    static int click(MonthReportDialog &dialog, const char *button)
    {
        child<QPushButton>(&dialog, QLatin1String(button))->click();
        // Reads the result the click left; if the button did not close the dialog, it is still the
        // result from before the click.
        return dialog.result();
    }

    static QTemporaryDir *s_home;
    OpenedFiles opened;
};

QTemporaryDir *MonthReportWindow::s_home = nullptr;

TEST_F(MonthReportWindow, CtrlROpensTheDialogOnceLoggedInAndThePreviewGoesBackWhereItCameFrom)
{
    // The test starts with the login panel covering the pages, so Ctrl+R and the action are both
    // tried while locked.
    ASSERT_TRUE(loginPanel()->isCovering());
    pressCtrlR();
    action(QStringLiteral("monthlyReportAction"))->trigger();
    EXPECT_TRUE(prompter.dialogsShown.isEmpty()) << "nothing while the pages are covered";

    typePasswordAndEnter(QString());
    // The test leaves a known page before opening the report so it can check that "Fermer" returns
    // there and not to a default page.
    form->pageControl()->setCurrentIndex(int(MainPage::Cnas));
    EXPECT_EQ(action(QStringLiteral("monthlyReportAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QStringList offered;
    QDate chosen;
    answerDialog([&](MonthReportDialog &dialog) {
        for (int i = 0; i < dialog.monthChoice()->count(); ++i)
            offered << dialog.monthChoice()->itemText(i);
        chosen = dialog.chosenMonth();
        return click(dialog, "monthlyReportPreview");
    });
    pressCtrlR();
    ASSERT_EQ(prompter.dialogsShown, QStringList{"monthlyReportDialog"});
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(chosen, previousMonth());
    // This size check guards the two value() reads below, whose first entry must be the current
    // month because the list runs newest first.
    ASSERT_GE(offered.size(), 2);
    EXPECT_EQ(offered.value(0), monthTitle(clock::today()));
    EXPECT_EQ(offered.value(1), monthTitle(previousMonth()));

    EXPECT_EQ(form->pageControl()->currentIndex(), int(MainPage::Preview));
    auto *preview = form->pages().page<RecapPage>();
    ASSERT_NE(preview->recap(), nullptr);
    EXPECT_TRUE(preview->recap()->pdfPath.endsWith(QStringLiteral("RAPPORT_") +
                                                   previousMonth().toString(QStringLiteral("MM-yyyy")) +
                                                   QStringLiteral(".pdf")));
    const report::PreparedReport *shown = preview->preview()->report();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->pageTexts(0).contains(monthTitle(previousMonth())));
    // The report must not leave the working database connection open once it is shown.
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());

    // "Fermer" is found by its object name as it stands.
    child<QPushButton>(preview, QStringLiteral("sButton11"))->click(); // Fermer
    EXPECT_EQ(form->pageControl()->currentIndex(), int(MainPage::Cnas));
}

TEST_F(MonthReportWindow, TheButtonsPdfGoesToTheDesktopAndAFailedWriteKeepsTheEarlierFile)
{
    typePasswordAndEnter(QString());
    auto *button =
        child<QPushButton>(form->pages().page<MonthlyPage>(), QStringLiteral("monthlyReportButton"));
    // Uses January of the current year; in January it is also the current month, which the dialog
    // still offers.
    const QDate january(clock::today().year(), 1, 1);
    const QString file = desktop() + QStringLiteral("/RAPPORT_") +
                         january.toString(QStringLiteral("MM-yyyy")) + QStringLiteral(".pdf");
    answerDialog([&](MonthReportDialog &dialog) {
        // findData returns -1 if no item carries this date, and setting -1 clears the choice.
        dialog.monthChoice()->setCurrentIndex(dialog.monthChoice()->findData(january));
        return click(dialog, "monthlyReportPdf");
    });
    button->click();
    ASSERT_EQ(prompter.dialogsShown, QStringList{"monthlyReportDialog"});
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    // opened records the paths the window asks to open, so the test checks them without launching
    // a viewer.
    EXPECT_EQ(opened.paths, QStringList{file});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray earlier = written.readAll();
    written.close();
    EXPECT_TRUE(earlier.startsWith("%PDF-1.7"));
    // PDF alone writes and opens the file but leaves the monthly page showing.
    EXPECT_EQ(form->pageControl()->currentIndex(), int(MainPage::Monthly)) << "the PDF alone, no preview";

    // No file may grow now: the write fails, the box says why, the dialog stays for another try.
    bool stayedOpen = false;
    answerDialog([&](MonthReportDialog &dialog) {
        dialog.monthChoice()->setCurrentIndex(dialog.monthChoice()->findData(january));
        // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of
        // ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit none = saved;
        // A soft limit of zero makes any write that would make a file longer fail, while the hard
        // limit stays as it was so the saved limit can be restored.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        click(dialog, "monthlyReportPdf");
        // Restored before anything else runs, so the cancel click and the later file reads work
        // under the normal limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        // Still not Accepted after the failed PDF means the dialog stayed open for another try;
        // "Cancel" then closes it.
        stayedOpen = dialog.result() != QDialog::Accepted;
        return click(dialog, "monthlyReportCancel");
    });
    button->click();
    // Exactly one message: the error box for the failed write, and nothing else.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(
        prompter.messages[0].text.startsWith(QStringLiteral("Impossible d'enregistrer le fichier « ") + file))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(opened.paths, QStringList{file}) << "nothing more opened";
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The bytes are compared with the copy read after the first write, so the failed attempt must
    // leave the whole earlier file in place.
    EXPECT_EQ(written.readAll(), earlier) << "the earlier file whole";
}

} // namespace
} // namespace ordilux::test
