// The invoice recaps on a fixture worked out by hand: the recap dataset under its macros, the
// day recap grouped by paying centre, the batch recaps, the empty recap, a database error; the
// preview page's buttons: the PDF on the desktop (read back with poppler), the printer through
// the print dialog, the preview at page width scrolled by the wheel.
#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/errors.h"
#include "core/product.h"
#include "data/connection.h"
#include "data/data_module.h"
#include "ui/connection_steps.h"
#include "data/query.h"
#include "reports/recap.h"
#include "reports/recap_page.h"
#include "reports/report_preview.h"
#include "tests/support/opened_files.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

// Checks invoice recaps on a hand-worked fixture, and the preview page that shows them. RecapTest
// loads the fixture once, gives HOME a Desktop, and fixes the clock at 10:00 on the server's day.
// Its tests prepare recaps with prepareRecap and read back the placed boxes, grouped into lines by
// their top edge or taken in placement order. The page tests also start a shared DataModule
// connection and show a RecapPage. They press its buttons by object name and observe results
// through the recording prompter, the opened-files list, and PDF text extracted by pdftotext. The
// PrintTo overloads make gtest show QString values readably.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace ordilux {
namespace {

using test::OpenedFiles;

// Locale used both to prepare recaps and to build expected amounts.
const QLocale french(QLocale::French, QLocale::France);
const QString schema = QStringLiteral("recaps");

// Replaces each plain space in a literal with the locale's group separator. "1 750,50" then
// matches the amount as the report formats it.
QString amount(const char *digits)
{
    return QString::fromLatin1(digits).replace(u' ', french.groupSeparator());
}

// Runs pdftotext in layout mode writing to stdout ("-") and waits up to 60 seconds. If the tool
// cannot run, the output is empty and every contains-check fails.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    // Both kinds of non-breaking space become plain spaces, so expected amounts match whichever
    // space the PDF holds.
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QChar(0x00A0), u' ')
        .replace(QChar(0x202F), u' ');
}

// The texts of the placed boxes that share a top edge with `first`, left to right.
QStringList lineOf(const report::PreparedReport &report, const QString &first)
{
    // Uses the first box, across pages, whose text equals `first` as the anchor. That anchor is
    // included in the line it returns.
    for (int page = 0; page < report.pageCount(); ++page) {
        const auto &boxes = report.pages[size_t(page)].boxes;
        for (const report::PlacedBox &anchor : boxes) {
            if (anchor.text != first)
                continue;
            std::vector<const report::PlacedBox *> line;
            for (const report::PlacedBox &box : boxes)
                if (!box.text.isEmpty() && std::abs(box.rect.top() - anchor.rect.top()) < 1e-6)
                    line.push_back(&box);
            std::sort(line.begin(), line.end(),
                      [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
            QStringList texts;
            for (auto *box : line)
                texts << box->text;
            return texts;
        }
    }
    // No anchor anywhere yields an empty list, so value(0) then gives an empty string.
    return {};
}

// Texts of all pages concatenated in page order, which follows the order in which bands were
// placed.
QStringList allTexts(const report::PreparedReport &report)
{
    QStringList texts;
    for (int page = 0; page < report.pageCount(); ++page)
        texts << report.pageTexts(page);
    return texts;
}

QStringList startingWith(const QStringList &texts, const QString &prefix)
{
    QStringList found;
    for (const QString &text : texts)
        if (text.startsWith(prefix))
            found << text;
    return found;
}

QDate serverToday()
{
    return QDate::fromString(test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0),
                             Qt::ISODate);
}

// ---- The recap dataset and its preparation ---------------------------------------------------

class RecapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::loadFixture(schema, QStringLiteral("recaps.sql"));
        // The helper returns a temporary home that already holds a Desktop folder; the suite owns
        // it.
        s_home = test::newHomeWithDesktop();
    }
    static void TearDownTestSuite()
    {
        test::useSchema(QString());
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        // Settings are written for every test, before the query template is loaded.
        test::writeSettingsForTestServer();
        query.loadTemplate(QStringLiteral("fdquery1"));
        // The workstation's day follows the server's, so titles and selections name one day.
        clock::setFixed(QDateTime(serverToday(), QTime(10, 0)));
    }
    void TearDown() override { clock::reset(); }

    static QString desktop() { return s_home->path() + QStringLiteral("/Desktop"); }

    Connection connection{QStringLiteral("FDConnection1")};
    // Declared after connection on purpose, since members are built in declaration order and the
    // query is built on the connection.
    Query query{connection};
    static QTemporaryDir *s_home;
};
QTemporaryDir *RecapTest::s_home = nullptr;

TEST_F(RecapTest, DayRecapGroupsTheCentresInOrderWithTheirOwnNumbersAndSums)
{
    const Recap recap = prepareRecap(query, recapKindForDay(0), clock::today(), french);
    const report::PreparedReport &report = *recap.report;
    ASSERT_EQ(report.pageCount(), 1);
    const QStringList texts = allTexts(report);

    EXPECT_TRUE(texts.contains(recapDayText(clock::today(), french)));
    // The centres come in this order, each heading its own group.
    EXPECT_EQ(startingWith(texts, QStringLiteral("CP : ")),
              (QStringList{"CP : 16001", "CP : 26001", "CP : 96001"}));
    // Invoices without a holder row (T5) or without a detail line (T6) are left out.
    EXPECT_FALSE(texts.contains(QStringLiteral("T5")));
    EXPECT_FALSE(texts.contains(QStringLiteral("T6")));

    // Rows: number, insured number, invoice, dates, holder, beneficiary, speciality, boxes, amounts.
    const QString today = clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    // T3's row reads boxes 1, PPA 250,50, ASS 200,40, MAJ 0,00, global 250,50. Row numbers restart
    // per centre: T3 is 1)- and T2 is 2)- in 16001, while T1 is 1)- again.
    EXPECT_EQ(lineOf(report, QStringLiteral("T3")),
              (QStringList{"1)-", "000000000001-00", "T3", today, today, "BENALI KARIM", "BENALI KARIM",
                           "MEDECINE GENERALE", "1", "250,50", "200,40", "0,00", "250,50"}));
    EXPECT_EQ(lineOf(report, QStringLiteral("T2")).mid(0, 3), (QStringList{"2)-", "000000000002-00", "T2"}));
    EXPECT_EQ(lineOf(report, QStringLiteral("T1")),
              (QStringList{"1)-", "000000000001-01", "T1", today,
                           clock::today().addDays(-2).toString(QStringLiteral("dd/MM/yyyy")), "BENALI KARIM",
                           "BENALI AMINA", "PEDIATRIE", "3", "100,00", "80,00", "5,00", "96,00"}));
    EXPECT_EQ(lineOf(report, QStringLiteral("T4")).value(0), QStringLiteral("1)-"));

    // Group footers: count, boxes, PPA, ASS, MAJ, global.
    EXPECT_EQ(lineOf(report, QStringLiteral("2")),
              (QStringList{"2", "5", amount("1 750,50"), amount("1 400,40"), "10,00", amount("1 660,50")}));
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 / 1")));
    EXPECT_TRUE(texts.contains(productWebAddress()));

    // Its file: RECAP_FACTURES_dd-mm-yyyy.pdf on the desktop.
    EXPECT_EQ(recap.pdfPath, desktop() + QStringLiteral("/RECAP_FACTURES_") +
                                 clock::today().toString(QStringLiteral("dd-MM-yyyy")) +
                                 QStringLiteral(".pdf"));
    // prepareRecap leaves both the query and the connection closed after a successful run.
    EXPECT_FALSE(query.isOpen());
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(RecapTest, DayRecapFootersOfTheOtherCentres)
{
    const Recap recap = prepareRecap(query, recapKindForDay(0), clock::today(), french);
    // Both one-invoice centres; boxes are placed band after band, so a group's footer is the
    // last six texts before the next group's header (or before the page footer).
    const QStringList texts = allTexts(*recap.report);
    const qsizetype casnos = texts.indexOf(QStringLiteral("CP : 26001"));
    const qsizetype outside = texts.indexOf(QStringLiteral("CP : 96001"));
    // indexOf gives -1 when a header is missing; the title comes first, so a found header sits
    // above 0.
    ASSERT_GT(casnos, 0);
    ASSERT_GT(outside, casnos);
    // The 26001 group's footer: one invoice with the same 3 boxes and amounts as T1's row.
    EXPECT_EQ(texts.mid(outside - 6, 6), (QStringList{"1", "3", "100,00", "80,00", "5,00", "96,00"}));
    const qsizetype pageFooter = texts.indexOf(productWebAddress());
    // The last group (96001) ends just before the page footer; its single invoice T4 gives 5 boxes
    // and 10,00.
    EXPECT_EQ(texts.mid(pageFooter - 6, 6), (QStringList{"1", "5", "10,00", "0,00", "0,00", "10,00"}));
}

TEST_F(RecapTest, BatchRecapOutsideTheSchemeNumbersItsRowsAndNamesItsFile)
{
    const Recap recap = prepareRecap(query, recapKindForFund(u'9'), clock::today(), french);
    const QStringList texts = allTexts(*recap.report);
    // A batch recap opens with title, fund label, batch number, then centre header.
    EXPECT_EQ(texts.mid(0, 4),
              (QStringList{" • BORDEREAU EN COURS", "HORS-VAELO", "   • N° BORD : 909", "CP : 96001"}));
    EXPECT_EQ(lineOf(*recap.report, QStringLiteral("H2")).value(0), QStringLiteral("1)-"));
    EXPECT_EQ(lineOf(*recap.report, QStringLiteral("T4")).value(0), QStringLiteral("2)-"));
    const qsizetype pageFooter = texts.indexOf(productWebAddress());
    // Two invoices, 7 boxes. With T4's 5 boxes and 10,00 removed, H2 holds 2 boxes, PPA 20,00, MAJ
    // 1,00 and global 21,00.
    EXPECT_EQ(texts.mid(pageFooter - 6, 6), (QStringList{"2", "7", "30,00", "0,00", "1,00", "31,00"}));
    EXPECT_EQ(recap.pdfPath, desktop() + QStringLiteral("/BORD_EN_HORS_VAELO.pdf"));
    EXPECT_EQ(recap.pdfProperties.author, QStringLiteral("Ordilux® Extra"));

    const struct
    {
        QChar digit;
        const char *file;
        const char *label;
    } funds[] = {{u'1', "BORD_EN_COURS_CNAS.pdf", "CNAS"}, {u'2', "BORD_EN_COURS_CASNOS.pdf", "CASNOS"}};
    for (const auto &fund : funds) {
        const Recap other = prepareRecap(query, recapKindForFund(fund.digit), clock::today(), french);
        EXPECT_EQ(other.pdfPath, desktop() + u'/' + QLatin1String(fund.file));
        // On a batch recap the second text on the first page is the fund's label.
        EXPECT_EQ(other.report->pageTexts(0).value(1), QLatin1String(fund.label));
    }
}

TEST_F(RecapTest, TwoBatchesInOneSelectionGoOnSeparatePagesNumberedOnward)
{
    // A copy of the CNAS row, widened to every centre of the fund, so that both batches 55 and 101
    // are selected.
    RecapKind twoBatches = recapKindForFund(u'1');
    twoBatches.where = "LEFT(CODE_CENTRE,1)='1'";
    twoBatches.orderBy = "NUM_BORD, 1, 4";
    const Recap recap = prepareRecap(query, twoBatches, clock::today(), french);
    ASSERT_EQ(recap.report->pageCount(), 2);
    EXPECT_TRUE(recap.report->pageTexts(0).contains(QStringLiteral("   • N° BORD : 55")));
    // Across batches the numbering continues: S1 is 1)-, then T3 and T2 on the next page are 2)-
    // and 3)-.
    EXPECT_EQ(lineOf(*recap.report, QStringLiteral("S1")).value(0), QStringLiteral("1)-"));
    const QStringList second = recap.report->pageTexts(1);
    EXPECT_EQ(second.value(0), QStringLiteral("   • N° BORD : 101"));
    EXPECT_EQ(lineOf(*recap.report, QStringLiteral("T3")).value(0), QStringLiteral("2)-"));
    EXPECT_EQ(lineOf(*recap.report, QStringLiteral("T2")).value(0), QStringLiteral("3)-"));
}

TEST_F(RecapTest, ABatchRecapTakesTheCurrentBatchOfEveryCentreOfItsFund)
{
    // One CNAS centre: its batch 101, the invoices that have a holder and detail lines.
    const auto invoiceLines = [](const report::PreparedReport &report) {
        QStringList found;
        for (const char *invoice : {"T1", "T2", "T3", "T4", "T5", "T6", "Y1", "Y2", "H2", "S1", "C1"})
            if (const QStringList line = lineOf(report, QLatin1String(invoice)); !line.isEmpty())
                found << line.value(0) + QLatin1String(invoice);
        return found;
    };
    const Recap one = prepareRecap(query, recapKindForFund(u'1'), clock::today(), french);
    // Only batch 101 is current for fund 1 here, and T3 is printed before T2.
    EXPECT_EQ(invoiceLines(*one.report), (QStringList{"2)-T2", "1)-T3"}));
    EXPECT_EQ(one.report->pageCount(), 1);

    // A second CNAS centre with its own current batch 102, holding an invoice of holder 2, whose
    // other invoice T2 is in batch 101.
    struct SecondCentre
    {
        SecondCentre()
        {
            // Adds centre 16002 with current batch 102, holding invoice C1 dated three days back
            // with one detail line.
            test::execAsSuperuser(QStringLiteral(
                "INSERT INTO recaps.CENTRE VALUES ('16002', 102);"
                "INSERT INTO recaps.FACTURE (NUM_FACT, DATE_FACT, NUM_BORD, CODE_CENTRE, CODE_CENTRE_AS,"
                " NUM_ASSURE, RANG_AD, MONT_FACT, MONT_AS, MONT_MAJ, MONT_MAJ_FAE, MONT_OFF, TAUX, CODE_SP)"
                " VALUES ('C1', CURRENT_DATE - 3, 102, '16002', '16002', '000000000002', '00', 40.00, 32.00,"
                " 0, 0, 40.00, '1', '01');"
                "INSERT INTO recaps.DETAIL_FACT (NUM_FACT, NUM_ENR, QTE, DUREE_TRAIT, PPA, MONT, MONT_AS)"
                " VALUES ('C1', 'M1', 2, 5, 20.00, 40.00, 32.00)"));
        }
        ~SecondCentre()
        {
            // Deletes detail, then invoice, then centre. The destructor also runs when an ASSERT
            // leaves the test early, so the fixture is restored for later tests.
            test::execAsSuperuser(QStringLiteral("DELETE FROM recaps.DETAIL_FACT WHERE NUM_FACT = 'C1';"
                                                 "DELETE FROM recaps.FACTURE WHERE NUM_FACT = 'C1';"
                                                 "DELETE FROM recaps.CENTRE WHERE CODE_CENTRE = '16002'"));
        }
    } second;
    const Recap two = prepareRecap(query, recapKindForFund(u'1'), clock::today(), french);
    // Each batch its own group and page, numbered onward; the other funds' recaps are unchanged.
    ASSERT_EQ(two.report->pageCount(), 2);
    // C1 continues the numbering as 3)- on the second page.
    EXPECT_EQ(invoiceLines(*two.report), (QStringList{"2)-T2", "1)-T3", "3)-C1"}));
    EXPECT_TRUE(two.report->pageTexts(0).contains(QStringLiteral("   • N° BORD : 101")));
    EXPECT_TRUE(two.report->pageTexts(1).contains(QStringLiteral("   • N° BORD : 102")));
    EXPECT_TRUE(two.report->pageTexts(1).contains(QStringLiteral("CP : 16002")));
    const Recap casnos = prepareRecap(query, recapKindForFund(u'2'), clock::today(), french);
    EXPECT_EQ(invoiceLines(*casnos.report), QStringList{"1)-T1"});
}

TEST_F(RecapTest, ADayWhoseInvoicesAllLackDetailOrHolderGivesTitleAndFooterOnly)
{
    // Every invoice of the day before fails the holder or detail join, so only the title, day, web
    // address and page number are placed.
    const Recap recap = prepareRecap(query, recapKindForDay(1), clock::today(), french);
    ASSERT_EQ(recap.report->pageCount(), 1);
    EXPECT_EQ(recap.report->pageTexts(0),
              (QStringList{" • Récapitulatif des Factures", recapDayText(clock::today().addDays(-1), french),
                           productWebAddress(), "Page 1 / 1"}));
}

TEST_F(RecapTest, ADatabaseErrorEscapesAndStillClosesTheQueryAndTheConnection)
{
    // A sub-selection the server refuses: it returns every centre's batch number.
    RecapKind refused = recapKindForFund(u'1');
    // With "=", the sub-select must yield one row; CENTRE holds several, so the server refuses the
    // statement.
    refused.where = "NUM_BORD=(SELECT NUM_BORD FROM CENTRE)";
    try {
        prepareRecap(query, refused, clock::today(), french);
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("more than one row"))) << error.what();
    }
    // Even when the error escapes, prepareRecap has closed both the query and the connection.
    EXPECT_FALSE(query.isOpen());
    EXPECT_FALSE(connection.isOpen());
}

TEST(RecapDayText, CapitalFirstLetterOnlyForAnAsciiLowerCaseLetter)
{
    // 4 March 2026 is a Wednesday.
    const QDate wednesday(2026, 3, 4);
    // Guards the date's weekday so the expected day names stay valid.
    ASSERT_EQ(wednesday.dayOfWeek(), 3);
    const struct
    {
        QLocale locale;
        const char *expectedStart;
    } cases[] = {
        {QLocale(QLocale::French, QLocale::France), "Mercredi, 04/03/2026"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Wednesday, 04"},
        {QLocale(QLocale::Polish, QLocale::Poland), "środa, 04"}, // ś is no ASCII letter: kept
    };
    for (const auto &c : cases)
        EXPECT_TRUE(recapDayText(wednesday, c.locale).startsWith(QString::fromUtf8(c.expectedStart)))
            << recapDayText(wednesday, c.locale).toStdString();
    // File names use dd-MM-yyyy, independent of locale.
    EXPECT_EQ(recapDayFileName(wednesday), QStringLiteral("RECAP_FACTURES_04-03-2026.pdf"));
}

// ---- The preview page -------------------------------------------------------------------------

class RecapPageTest : public RecapTest
{
protected:
    static void SetUpTestSuite()
    {
        RecapTest::SetUpTestSuite();
        // The schema and settings are set before startupConnection so that the module's connection
        // reaches the test server.
        test::useSchema(schema);
        test::writeSettingsForTestServer();
        s_module = new DataModule;
        startupConnection(*s_module);
    }
    static void TearDownTestSuite()
    {
        delete s_module;
        s_module = nullptr;
        RecapTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        RecapTest::SetUp();
        page = std::make_unique<RecapPage>();
        // Shown at a fixed size so that button geometry and the preview's page-width scale can be
        // measured.
        page->resize(1200, 800);
        page->show();
        // Each test starts from an empty Desktop, so the file-list checks see only its own output.
        QDir(desktop()).removeRecursively();
        QDir().mkpath(desktop());
    }
    void TearDown() override
    {
        // The page is destroyed before the clock is reset.
        page.reset();
        RecapTest::TearDown();
    }

    // Clicks synchronously the button found by its object name.
    void press(const char *button) { page->findChild<QPushButton *>(QLatin1String(button))->click(); }

    static DataModule *s_module;
    test::RecordingPrompter prompter;
    OpenedFiles opened;
    // Any count other than exactly "0" lets openRecap proceed.
    const QString shownCount = QStringLiteral("1"); // the count the clicked tile shows
    std::unique_ptr<RecapPage> page;
};
DataModule *RecapPageTest::s_module = nullptr;

TEST_F(RecapPageTest, TheStripHoldsItsThreeButtonsOverThePreview)
{
    const char *names[] = {"sButton10", "sButton9", "sButton11"};
    const char *captions[] = {"Imprimer", "PDF", "Fermer"};
    // Buttons must run left to right without overlap and sit inside the 26-pixel strip.
    int previousRight = -1;
    for (int i = 0; i < 3; ++i) {
        auto *button = page->findChild<QPushButton *>(QLatin1String(names[i]));
        ASSERT_NE(button, nullptr) << names[i];
        EXPECT_EQ(button->text(), QLatin1String(captions[i]));
        const QRect inPage(button->mapTo(page.get(), QPoint(0, 0)), button->size());
        EXPECT_GT(inPage.left(), previousRight);
        EXPECT_LT(inPage.bottom(), 26);
        previousRight = inPage.right();
    }
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("previewToolStrip"))->height(), 26);
    EXPECT_EQ(page->preview()->objectName(), QStringLiteral("frxPreview1"));
}

TEST_F(RecapPageTest, ACountOfZeroDoesNothing)
{
    const RecapKind &kind = recapKindForDay(0);
    // Refused before any query runs: no recap is kept and no message is shown.
    EXPECT_FALSE(page->openRecap(kind, QStringLiteral("0")));
    EXPECT_EQ(page->recap(), nullptr);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // "00" or a blank is not "0": the recap opens (and shows what the database holds).
    for (const QString &count : {QStringLiteral("00"), QString(), QStringLiteral("1")}) {
        EXPECT_TRUE(page->openRecap(kind, count)) << count.toStdString();
        ASSERT_NE(page->recap(), nullptr);
    }
    ASSERT_NE(page->recap(), nullptr);
    EXPECT_EQ(page->preview()->report(), page->recap()->report.get());
    // Opening a recap through the page leaves the module's query and connection closed.
    EXPECT_FALSE(s_module->recapQuery.isOpen());
    EXPECT_FALSE(s_module->workingConnection.isOpen());
}

TEST_F(RecapPageTest, ADatabaseErrorKeepsThePreviousRecap)
{
    ASSERT_TRUE(page->openRecap(recapKindForFund(u'9'), shownCount));
    const report::PreparedReport *before = page->recap()->report.get();
    // A sub-selection the server refuses: it returns every centre's batch number.
    RecapKind refused = recapKindForFund(u'1');
    refused.where = "NUM_BORD=(SELECT NUM_BORD FROM CENTRE)";
    EXPECT_THROW(page->openRecap(refused, shownCount), DatabaseError);
    // The failed open changes neither the stored recap nor the preview's report.
    EXPECT_EQ(page->recap()->report.get(), before);
    EXPECT_EQ(page->preview()->report(), before);
    EXPECT_EQ(page->recap()->pdfPath, desktop() + QStringLiteral("/BORD_EN_HORS_VAELO.pdf"));
    EXPECT_FALSE(s_module->workingConnection.isOpen());
}

TEST_F(RecapPageTest, PdfGoesToTheDesktopReplacingTheEarlierOneAndOpensInTheViewer)
{
    ASSERT_TRUE(page->openRecap(recapKindForDay(0), shownCount));
    press("sButton9");
    // A second press rewrites the same file, so one file remains but the viewer is opened twice.
    press("sButton9");
    const QString file = page->recap()->pdfPath;
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    EXPECT_EQ(opened.paths, (QStringList{file, file}));
    EXPECT_TRUE(prompter.messages.isEmpty());

    const QString text = pdfText(file);
    for (const QString &expected :
         {QStringLiteral("Récapitulatif des Factures"), recapDayText(clock::today()),
          QStringLiteral("CP : 16001"), QStringLiteral("CP : 26001"), QStringLiteral("CP : 96001"),
          QStringLiteral("1 750,50"), QStringLiteral("1 660,50"), QStringLiteral("BENALI AMINA")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The batch recap outside the scheme: its own file, its own title box.
    ASSERT_TRUE(page->openRecap(recapKindForFund(u'9'), shownCount));
    press("sButton9");
    const QString batchFile = desktop() + QStringLiteral("/BORD_EN_HORS_VAELO.pdf");
    EXPECT_TRUE(pdfText(batchFile).contains(QStringLiteral("HORS-VAELO")));
    EXPECT_EQ(opened.paths.value(2), batchFile);
}

TEST_F(RecapPageTest, AnUnwritableDesktopShowsTheErrorOpensNothingAndKeepsTheEarlierFile)
{
    ASSERT_TRUE(page->openRecap(recapKindForFund(u'2'), shownCount));
    QDir(desktop()).removeRecursively();
    // Nowhere to write: the desktop folder is a file.
    QFile blocker(desktop());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    press("sButton9");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(
        prompter.messages[0].text.startsWith(QStringLiteral("Impossible d'enregistrer le fichier « ")))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(opened.paths.isEmpty());
    // Removed because the next SetUp's removeRecursively would not delete a plain file.
    QFile::remove(desktop());
}

TEST_F(RecapPageTest, AnAccountWithoutDesktopFolderGetsOneForItsOwnerAndThePdf)
{
    ASSERT_TRUE(page->openRecap(recapKindForFund(u'9'), shownCount));
    QDir(desktop()).removeRecursively();
    press("sButton9");
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    const QString file = desktop() + QStringLiteral("/BORD_EN_HORS_VAELO.pdf");
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("HORS-VAELO")));
    EXPECT_EQ(opened.paths, QStringList{file});
    // The user bits are masked off, and the rest must be exactly owner read, write and execute.
    EXPECT_EQ(QFileInfo(desktop()).permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(RecapPageTest, PrintGoesThroughThePrintDialogToTheChosenPrinter)
{
    ASSERT_TRUE(page->openRecap(recapKindForDay(0), shownCount));
    const QString printed = desktop() + QStringLiteral("/printed.pdf");
    // Cancelled: nothing printed.
    press("sButton10");
    // With no answer queued, the dialog ends without printing, as the missing file confirms.
    EXPECT_EQ(prompter.dialogsShown, QStringList{"printDialog"});
    EXPECT_FALSE(QFile::exists(printed));

    int pagesOffered = 0;
    // The queued answer records the page count offered, redirects the printer to a PDF file, and
    // accepts.
    prompter.dialogAnswers.push_back([&](QDialog &dialog) {
        auto &printDialog = dynamic_cast<QPrintDialog &>(dialog);
        pagesOffered = printDialog.maxPage();
        printDialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog.printer()->setOutputFileName(printed);
        return int(QDialog::Accepted);
    });
    press("sButton10");
    EXPECT_EQ(pagesOffered, 1);
    const QString text = pdfText(printed);
    EXPECT_TRUE(text.contains(QStringLiteral("CP : 96001"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 660,50")));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(RecapPageTest, ThePreviewShowsPageWidthAndTheWheelScrollsIt)
{
    RecapKind all = recapKindForDay(0);
    // Every invoice of the fixture, enough to spread over pages so the scroll bar has range.
    all.where = "DATE_FACT::date <= CURRENT_DATE"; // every invoice of the fixture, over pages
    ASSERT_TRUE(page->openRecap(all, shownCount));
    report::ReportPreview *preview = page->preview();
    // Lets pending layout finish before the scale is read.
    QApplication::processEvents();
    // Page width fills the viewport less 24 pixels, so a 1176-pixel viewport gives 1152 / 297 ≈
    // 3.879.
    const double expectedScale = (preview->viewport()->width() - 24) / 297.0;
    EXPECT_NEAR(preview->scale(), expectedScale, 1e-9);
    QScrollBar *bar = preview->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    // An angle delta of -120 is one notch downward.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    preview->scrollByWheel(&down);
    EXPECT_GT(bar->value(), 0);
    // Clicking "Fermer" asks for the first page; the recap stays.
    bool closed = false;
    QObject::connect(page.get(), &RecapPage::closeRequested, [&] { closed = true; });
    // Closing only emits closeRequested; the page keeps its recap.
    press("sButton11");
    EXPECT_TRUE(closed);
    EXPECT_NE(page->recap(), nullptr);
}

} // namespace
} // namespace ordilux
