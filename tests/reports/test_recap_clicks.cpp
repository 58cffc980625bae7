// The recaps from the main window: the eleven tiles as one table of clicks (a count of "0" does
// nothing), the preview page shown and left, the wheel turned over the window, a database error,
// the close sequence; and the day tiles' hover look.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/monthly_charts.h"
#include "analytics/monthly_page.h"
#include "core/clock.h"
#include "core/product.h"
#include "lookups/traceability_lookup.h"
#include "reports/recap.h"
#include "reports/recap_page.h"
#include "reports/report_preview.h"
#include "sales/sales_page.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/opened_files.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/data_grid.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

namespace ordilux::test {
namespace {

// One name serves to load the fixture, to select the schema and in the REVOKE and GRANT
// statements.
const QString schema = QStringLiteral("recap_clicks");

// Takes the date from the database server rather than the local clock, so the fixed clock agrees
// with what the fixture's queries treat as today.
QDate serverToday()
{
    return QDate::fromString(queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0),
                             Qt::ISODate);
}

// Runs the real main window on the recaps fixture, logged in, with a temporary home whose Desktop
// receives the PDFs.
class RecapClicks : public MainWindowTest
{
protected:
    // The fixture data and the home are set up once for the suite, before the base class's suite
    // set-up runs.
    static void SetUpTestSuite()
    {
        loadFixture(schema, QStringLiteral("recaps.sql"));
        s_home = test::newHomeWithDesktop();
        MainWindowTest::SetUpTestSuite();
    }
    // Undoes the suite set-up in reverse order. Clearing the schema and deleting the temporary
    // home removes its directory.
    static void TearDownTestSuite()
    {
        MainWindowTest::TearDownTestSuite();
        useSchema(QString());
        delete s_home;
        s_home = nullptr;
    }
    // Fixes the clock at 10:00 on the server's date, then closes the working connection before
    // switching schema. It then logs in with an empty password; the login panel must be gone
    // afterwards.
    void SetUp() override
    {
        clock::setFixed(QDateTime(serverToday(), QTime(10, 0)));
        s_dataModule->workingConnection.close();
        useSchema(schema);
        MainWindowTest::SetUp();
        typePasswordAndEnter(QString());
        ASSERT_FALSE(loginPanel()->isVisible());
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        clock::reset();
    }

    int currentPage() const { return form->pageControl()->currentIndex(); }
    RecapPage *recapPage() const { return form->pages().page<RecapPage>(); }
    void press(const char *button) { clickWithMouse(widget(QLatin1String(button))); }
    static QString desktop() { return s_home->path() + QStringLiteral("/Desktop"); }

    // Its paths are compared with the files the preview's print button asks to open.
    OpenedFiles opened;
    static QTemporaryDir *s_home;
};
QTemporaryDir *RecapClicks::s_home = nullptr;

TEST_F(RecapClicks, EveryTileOpensItsRecapUnlessItsCountIsZero)
{
    // Dates are formatted as dd-MM-yyyy, as they appear in the recap file names.
    const QString today = clock::today().toString(QStringLiteral("dd-MM-yyyy"));
    const QString yesterday = clock::today().addDays(-1).toString(QStringLiteral("dd-MM-yyyy"));
    // Counts of the fixture: today 6, yesterday 2, the six older days none; batches 5, 2, 2.
    const struct
    {
        const char *control;
        const char *count;
        QString file; // empty: nothing opens
    } clicks[] = {
        {"Label15", "6", QStringLiteral("RECAP_FACTURES_") + today + QStringLiteral(".pdf")},
        {"Label16", "2", QStringLiteral("RECAP_FACTURES_") + yesterday + QStringLiteral(".pdf")},
        {"Label7", "0", {}},
        {"Label8", "0", {}},
        {"Label13", "0", {}},
        {"Label22", "0", {}},
        {"Label20", "0", {}},
        {"Label18", "0", {}},
        {"NxPanel55", "5", QStringLiteral("BORD_EN_COURS_CNAS.pdf")},
        {"Label9", "5", QStringLiteral("BORD_EN_COURS_CNAS.pdf")},
        {"Panel20", "5", QStringLiteral("BORD_EN_COURS_CNAS.pdf")},
        {"NxPanel55Fund", "5", QStringLiteral("BORD_EN_COURS_CNAS.pdf")},
        {"NxPanel128", "2", QStringLiteral("BORD_EN_COURS_CASNOS.pdf")},
        {"Label10", "2", QStringLiteral("BORD_EN_COURS_CASNOS.pdf")},
        {"Panel21", "2", QStringLiteral("BORD_EN_COURS_CASNOS.pdf")},
        {"NxPanel130", "2", QStringLiteral("BORD_EN_HORS_VAELO.pdf")},
        {"Label11", "2", QStringLiteral("BORD_EN_HORS_VAELO.pdf")},
        {"Panel22", "2", QStringLiteral("BORD_EN_HORS_VAELO.pdf")},
    };
    for (const auto &click : clicks) {
        const QString name = QLatin1String(click.control);
        SCOPED_TRACE(click.control);
        // The recap shown before the click, so a count of 0 can be shown to leave it unchanged.
        const Recap *before = recapPage()->recap();
        // Every click starts from the Cnas page, so "does nothing" means staying there, and
        // Fermer's return to Monthly proves the return does not depend on the starting page.
        form->pageControl()->setCurrentIndex(static_cast<int>(MainPage::Cnas));
        clickWithMouse(widget(name));
        if (click.file.isEmpty()) {
            EXPECT_EQ(widget<QLabel>(name)->text(), QLatin1String(click.count));
            EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Cnas)) << "a count of 0 does nothing";
            EXPECT_EQ(recapPage()->recap(), before);
            continue;
        }
        EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
        ASSERT_NE(recapPage()->recap(), nullptr);
        EXPECT_EQ(recapPage()->recap()->pdfPath, desktop() + u'/' + click.file);
        // "Fermer" gives the first page, whichever page was shown before the click.
        press("sButton11");
        EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Monthly));
    }
    // No message was raised by any click, and each recap closed the working connection after its
    // query.
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
}

TEST_F(RecapClicks, PdfOfTheDayRecapLandsOnTheDesktopAndOpens)
{
    clickWithMouse(widget(QStringLiteral("Label15")));
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
    // The print button writes the PDF to the Desktop and asks to open it; opened records that
    // single request.
    press("sButton9");
    const QString file = desktop() + QStringLiteral("/RECAP_FACTURES_") +
                         clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
    EXPECT_EQ(opened.paths, QStringList{file});
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    // Centre 96001 comes from the fixture's third centre; the test recap built in code has only
    // two.
    for (const char *expected : {"CP : 16001", "CP : 26001", "CP : 96001", "BENALI AMINA", "Page 1 / 1"})
        EXPECT_TRUE(content.contains(QLatin1String(expected))) << expected;
}

// The renewals list goes through the same preview page; its "Fermer" goes back to the list, and
// a recap opened afterwards goes back to the first page again.
TEST_F(RecapClicks, TheRenewalsListIsPrintedFromThePreviewPageAndFermerGoesBackToIt)
{
    form->pageControl()->setCurrentIndex(static_cast<int>(MainPage::Renewals));
    QApplication::processEvents();
    press("renewalsPrint");
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
    ASSERT_NE(recapPage()->recap(), nullptr);
    const QString file = desktop() + QStringLiteral("/RENOUVELLEMENTS_") +
                         clock::today().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
    EXPECT_EQ(recapPage()->recap()->pdfPath, file);
    ASSERT_NE(recapPage()->preview()->report(), nullptr);
    // Texts of the first preview page, joined with '|' so a failure shows them all on one line.
    const QString texts = recapPage()->preview()->report()->pageTexts(0).join(u'|');
    EXPECT_TRUE(texts.contains(QStringLiteral("Renouvellements à venir"))) << texts.toStdString();
    press("sButton9");
    EXPECT_EQ(opened.paths, QStringList{file});
    EXPECT_TRUE(QFile::exists(file));
    // Fermer returns to the page the list was printed from.
    press("sButton11");
    EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Renewals));

    // A recap opened afterwards no longer returns to Renewals but to the first page, so the return
    // target is set on each opening.
    clickWithMouse(widget(QStringLiteral("Label15")));
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
    press("sButton11");
    EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Monthly));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// The path from a month's bar to its products and on to who received them: a click on the
// month's bar opens the sales page on that month, a double click on a medicine the traceability
// look-up on its designation in whole words; the sales list prints through the preview page,
// whose "Fermer" goes back to it.
TEST_F(RecapClicks, FromAMonthsBarToItsProductsAndTheirDispensings)
{
    auto *turnover = form->pages().page<MonthlyPage>()->charts()->findChild<charts::ChartView *>(QStringLiteral("Chart1"));
    ASSERT_NE(turnover, nullptr);
    ASSERT_GT(turnover->pointCount(0), 0);
    // The last point of the first series is clicked, which gives the most recent month.
    const int last = turnover->pointCount(0) - 1;
    // Prefixing "01/" means the label is read as MM/yyyy; for example, "03/2026" gives 1 March
    // 2026.
    const QDate month = QDate::fromString(QStringLiteral("01/") + turnover->point(0, last).label, QStringLiteral("dd/MM/yyyy"));
    Q_EMIT turnover->pointClicked(0, last);
    QApplication::processEvents();
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Sales));
    SalesPage *sales = form->pages().page<SalesPage>();
    EXPECT_EQ(sales->periodChoice()->currentText(), QStringLiteral("Du … au …"));
    EXPECT_EQ(sales->fromField()->date(), month);
    EXPECT_EQ(sales->fundChoice()->currentText(), QStringLiteral("Toutes les caisses"));
    ASSERT_GT(sales->grid()->shownRowCount(), 0);

    // Column 1 of the first row holds the designation that the look-up is expected to receive.
    Q_EMIT sales->grid()->doubleClicked(sales->grid()->model()->index(0, 1));
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Traceability));
    TraceabilityLookup *traceability = form->pages().page<TraceabilityLookup>();
    EXPECT_EQ(traceability->searchBox()->text(), QStringLiteral("DOLIPRANE 500 B/16"));
    EXPECT_TRUE(traceability->wholeWords()->isChecked());
    EXPECT_GT(traceability->grid()->shownRowCount(), 0);

    // Returns to the sales page directly, so printing starts from it and Fermer is expected to
    // come back to it.
    form->pageControl()->setCurrentIndex(static_cast<int>(MainPage::Sales));
    press("salesPrint");
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
    ASSERT_NE(recapPage()->recap(), nullptr);
    EXPECT_EQ(recapPage()->recap()->pdfPath, desktop() + QStringLiteral("/VENTES_") +
                                                 clock::today().toString(QStringLiteral("dd-MM-yyyy")) +
                                                 QStringLiteral(".pdf"));
    press("sButton11");
    EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Sales));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
}

TEST_F(RecapClicks, TheWheelTurnedOverTheWindowScrollsThePreviewOnlyOnItsPage)
{
    clickWithMouse(widget(QStringLiteral("Label15")));
    ASSERT_EQ(currentPage(), static_cast<int>(MainPage::Preview));
    QScrollBar *bar = recapPage()->preview()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // One notch down (angle delta -120) at point (5, 5), sent to the window itself rather than to
    // the preview, so the window must pass it on.
    auto turn = [&] {
        QWheelEvent wheel(QPointF(5, 5), form->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.get(), &wheel);
    };
    turn();
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);

    press("sButton11");
    turn();
    // After Fermer the same turn leaves the scroll position unchanged.
    EXPECT_EQ(bar->value(), scrolled) << "on page 0 the window does nothing with the wheel";
    EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Monthly));
}

TEST_F(RecapClicks, ADatabaseErrorShowsItsMessageAndKeepsThePageAndThePreviousRecap)
{
    // Opening and closing a recap first leaves a previous recap that the failed click must not
    // replace.
    clickWithMouse(widget(QStringLiteral("Label15")));
    press("sButton11");
    const Recap *previous = recapPage()->recap();
    ASSERT_NE(previous, nullptr);
    const QString previousFile = previous->pdfPath;

    // The server refuses the batch's sub-selection: the role may no longer read the centres.
    execAsSuperuser(QStringLiteral("REVOKE SELECT ON %1.CENTRE FROM pharm").arg(schema));
    clickWithMouse(widget(QStringLiteral("NxPanel55")));
    // The right is granted back straight after the click, before any ASSERT can return early and
    // leave the role unable to read CENTRE in later tests.
    execAsSuperuser(QStringLiteral("GRANT SELECT ON %1.CENTRE TO pharm").arg(schema));

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].title, appTitle());
    // The server's own error text reaches the message.
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("permission denied for table centre")))
        << prompter.messages[0].text.toStdString();
    EXPECT_EQ(currentPage(), static_cast<int>(MainPage::Monthly));
    EXPECT_EQ(recapPage()->recap()->pdfPath, previousFile);
    // The preview still shows the previous recap's report.
    EXPECT_EQ(recapPage()->preview()->report(), recapPage()->recap()->report.get());
    // After the failure, both the query and the connection are closed.
    EXPECT_FALSE(s_dataModule->recapQuery.isOpen());
    EXPECT_FALSE(s_dataModule->workingConnection.isOpen());
}

TEST_F(RecapClicks, ClosingTheWindowDetachesThePreview)
{
    clickWithMouse(widget(QStringLiteral("NxPanel130")));
    ASSERT_NE(recapPage()->preview()->report(), nullptr);
    // Closing the window clears the report shown in the preview.
    form->close();
    EXPECT_EQ(recapPage()->preview()->report(), nullptr);
}

TEST(DayTileHover, RedAndBoldUnderTheMouseThenTheWindowTextColour)
{
    // The tiles are built alone, without a main window or database.
    DayAndBatchTiles tiles;
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    for (int daysBack = 0; daysBack < DayAndBatchTiles::dayCount; ++daysBack) {
        QLabel *count = tiles.dayCountLabel(daysBack);
        EXPECT_EQ(count->cursor().shape(), Qt::PointingHandCursor);
        // Enter and leave events are sent directly to each count label, checking the hover look,
        // red (255, 55, 55) and bold, and its undoing back to the palette's window text colour and
        // a regular weight.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(count, &enter);
        EXPECT_EQ(count->palette().color(QPalette::WindowText), QColor(255, 55, 55)) << daysBack;
        EXPECT_TRUE(count->font().bold()) << daysBack;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(count, &leave);
        EXPECT_EQ(count->palette().color(QPalette::WindowText), windowText) << daysBack;
        EXPECT_FALSE(count->font().bold()) << daysBack;
    }
}

} // namespace
} // namespace ordilux::test
