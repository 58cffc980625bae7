// The turnover distribution window against a small fixture: slices, marks, legends, the
// pulled-out slice, the year tabs, a failing statement and the capture.
#include "analytics/distribution_window.h"
#include "core/clock.h"
#include "core/desktop_services.h"
#include "core/errors.h"
#include "data/connection.h"
#include "tests/support/opened_files.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace ordilux;
using namespace ordilux::test;

// Defined at global scope, beside QString, so googletest finds it by argument-dependent lookup and
// prints failing QString values as quoted text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Expected texts write French thousands groups with a plain blank between digits.
QString fr(const QString &text)
{
    QString s = text;
    for (qsizetype i = 1; i + 1 < s.size(); ++i)
        if (s.at(i) == QLatin1Char(' ') && s.at(i - 1).isDigit() && s.at(i + 1).isDigit())
            s[i] = QChar(0x202F);
    return s;
}

// Expected content of one year tab.
struct Donut
{
    const char *title; // legend title
    // Label and value are joined by '|', and each whole line is compared with lineTexts() after
    // fr.
    QStringList lines; // legend lines "label|value"
    QStringList marks; // slice marks
    int pulledOut;     // index of the pulled-out slice, -1 for none
};

// One distribution kind. years is sized by yearCount and indexed by tab.
struct KindCase
{
    DistributionKind kind;
    const char *windowTitle;
    const char *header;
    const char *headerColour;
    // years[0] is the first tab, whose caption is the year of the creation date passed to the
    // window.
    Donut years[DistributionWindow::yearCount];
};

// Prints the window title, so failures of the parameterised test show which kind failed.
void PrintTo(const KindCase &c, std::ostream *out)
{
    *out << c.windowTitle;
}

// A year with no invoices: a zero total, no legend lines, no slices and nothing pulled out.
const Donut emptyYear{"C.A = 0,00", {}, {}, -1};
const Donut oldYearFund{"C.A = 1 234 567,89", {"CASNOS|1 234 567,89"}, {"100 %"}, -1};

// Each mark is the slice's share of that year's total: 110,50 / 360,75 gives 30,63 % and 50,00 /
// 360,75 gives 13,86 %. In every quarter row the pulled-out index is that of the largest value,
// e.g. 250,25 at index 1 and 4 000,00 at index 3. The half-year and fund rows pull nothing out.
const KindCase kindCases[] = {
    {DistributionKind::Quarter,
     "C.A Trimestriels..",
     "• Distribution trimestrielle du Chiffre d'Affaires",
     "#bbe9ff",
     {{"C.A = 360,75", {"TRIM 1|110,50", "TRIM 3|250,25"}, {"30,63 %", "69,37 %"}, 1},
      {"C.A = 10 000,00",
       {"TRIM 1|1 000,00", "TRIM 2|2 000,00", "TRIM 3|3 000,00", "TRIM 4|4 000,00"},
       {"10 %", "20 %", "30 %", "40 %"},
       3},
      emptyYear,
      {"C.A = 1 234 567,89", {"TRIM 2|1 234 567,89"}, {"100 %"}, 0}}},
    {DistributionKind::HalfYear,
     "C.A Semestriels..",
     "• Distribution Semestrielle du Chiffre d'Affaires",
     "#d2ffa6",
     {{"C.A = 360,75", {"SEMESTRE 1|110,50", "SEMESTRE 2|250,25"}, {"30,63 %", "69,37 %"}, -1},
      {"C.A = 10 000,00", {"SEMESTRE 1|3 000,00", "SEMESTRE 2|7 000,00"}, {"30 %", "70 %"}, -1},
      emptyYear,
      {"C.A = 1 234 567,89", {"SEMESTRE 1|1 234 567,89"}, {"100 %"}, -1}}},
    // Invoices outside the scheme are counted; their slice has no label.
    {DistributionKind::Funds,
     "C.A Annuel..",
     "• Distribution du Chiffre d'Affaires par Caisses",
     "#d2ffa6",
     {{"C.A = 360,75", {"CNAS|110,50", "CASNOS|200,25", "|50,00"}, {"30,63 %", "55,51 %", "13,86 %"}, -1},
      {"C.A = 10 000,00", {"CNAS|10 000,00"}, {"100 %"}, -1},
      emptyYear,
      oldYearFund}},
};

// The two schemas are loaded once per suite. Each test builds its own host panel and window.
class DistributionFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadFixture(QStringLiteral("distribution"), QStringLiteral("distribution.sql"));
        // The same invoices without a MONT_FACT column: every template of the window is rejected.
        loadFixture(QStringLiteral("distribution_broken"), QStringLiteral("distribution.sql"));
        // With mont_fact renamed, every statement that names that column fails against this copy.
        execAsSuperuser(QStringLiteral(
            "ALTER TABLE distribution_broken.facture RENAME COLUMN mont_fact TO mont_facture"));
    }

    void SetUp() override
    {
        // Expected texts use the French decimal comma and U+202F thousands groups, so any other
        // locale would fail every text comparison.
        ASSERT_EQ(QLocale::system().language(), QLocale::French)
            << "run under LANG=fr_FR.UTF-8 (scripts/test.sh)";
        const TestServer &server = TestServer::get();
        connection.setServer(server.host);
        connection.setPort(server.port);
        useSchema(QStringLiteral("distribution"));
        setPrompter(&prompter);
        host.setObjectName(QStringLiteral("NxPanel188"));
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        host.resize(1000, 600);
        // The fixed creation date sets the tab captions to 2031 down to 2028, whatever today's
        // date is.
        window = new DistributionWindow(&host, QDate(2031, 12, 31));
        host.show();
    }

    void TearDown() override
    {
        // The prompter is unhooked before the fixture's members, including the prompter, are
        // destroyed. The schema is cleared so the next test does not inherit it.
        setPrompter(nullptr);
        useSchema(QString());
    }

    // The marks are the slice labels, in slice order.
    static QStringList marks(const QPieSeries *donut)
    {
        QStringList texts;
        for (const QPieSlice *slice : donut->slices())
            texts << slice->label();
        return texts;
    }
    // Returns the index of the exploded slice, or -1 when none is. A second exploded slice fails
    // the test, and the later index is returned.
    static int pulledOut(const QPieSeries *donut)
    {
        int found = -1;
        for (int i = 0; i < donut->count(); ++i)
            if (donut->slices().at(i)->isExploded()) {
                EXPECT_EQ(found, -1) << "one slice at most is pulled out";
                found = i;
            }
        return found;
    }

    Connection connection{QStringLiteral("FDConnection1")};
    RecordingPrompter prompter;
    QWidget host;
    DistributionWindow *window = nullptr;
};

class DistributionKinds : public DistributionFixture, public ::testing::WithParamInterface<KindCase>
{
};

// fill runs the statements and builds the donuts, and prepareToShow then sets the legends and the
// current tab. Expected lines and marks go through fr before they are compared.
TEST_P(DistributionKinds, EachYearTabHoldsItsSlicesMarksAndLegend)
{
    const KindCase &c = GetParam();
    window->fill(c.kind, connection);
    window->prepareToShow();

    // fill must leave the connection closed once it is done.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.windowTitle));
    EXPECT_EQ(window->headerLabel()->text(), QString::fromUtf8(c.header));
    EXPECT_EQ(
        window->findChild<QWidget *>(QStringLiteral("headerBand"))->palette().color(QPalette::Window).name(),
        QLatin1String(c.headerColour));
    EXPECT_EQ(window->yearTabs()->currentIndex(), 0);
    for (int tab = 0; tab < DistributionWindow::yearCount; ++tab) {
        SCOPED_TRACE(tab);
        const Donut &expected = c.years[tab];
        QStringList lines;
        for (const QString &line : expected.lines)
            lines << fr(line);
        QStringList expectedMarks;
        for (const QString &mark : expected.marks)
            expectedMarks << fr(mark);
        EXPECT_EQ(window->legend(tab)->title(), fr(QString::fromUtf8(expected.title)));
        EXPECT_EQ(window->legend(tab)->lineTexts(), lines);
        EXPECT_EQ(marks(window->donut(tab)), expectedMarks);
        EXPECT_EQ(pulledOut(window->donut(tab)), expected.pulledOut);
        // Slices take the palette's colours in order, with white separators.
        for (int i = 0; i < window->donut(tab)->count(); ++i) {
            QPieSlice *slice = window->donut(tab)->slices().at(i);
            EXPECT_EQ(slice->color(), distributionPalette().at(i));
            EXPECT_EQ(slice->borderColor(), QColor(Qt::white));
            EXPECT_EQ(slice->borderWidth(), 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, DistributionKinds, ::testing::ValuesIn(kindCases));

// The captions are set at construction from the creation date, and fill leaves them unchanged.
// Each tab is 120 wide.
TEST_F(DistributionFixture, TabCaptionsAreTheYearsOfCreationAndStay)
{
    QStringList captions;
    for (int tab = 0; tab < DistributionWindow::yearCount; ++tab)
        captions << window->yearTabs()->tabText(tab);
    EXPECT_EQ(captions, QStringList({"2031", "2030", "2029", "2028"}));
    window->fill(DistributionKind::Quarter, connection);
    EXPECT_EQ(window->yearTabs()->tabText(0), QStringLiteral("2031"));
    EXPECT_EQ(window->yearTabs()->tabBar()->tabRect(0).width(), 120);
}

// prepareToShow must select tab 0 again and recompute the title from the current slice values.
// Year 0 holds 110,50 and 250,25, so setting the first slice to 0,25 gives 0,25 + 250,25 = 250,50.
TEST_F(DistributionFixture, ShowingAgainSelectsTheCurrentYearAndRecomputesTheTotals)
{
    window->fill(DistributionKind::Quarter, connection);
    window->prepareToShow();
    window->yearTabs()->setCurrentIndex(2);
    // A slice changed behind the legend's back is counted at the next show.
    window->donut(0)->slices().at(0)->setValue(0.25);
    window->prepareToShow();
    EXPECT_EQ(window->yearTabs()->currentIndex(), 0);
    EXPECT_EQ(window->legend(0)->title(), QStringLiteral("C.A = 250,50"));
}

// The second fill replaces the first: year 0 now has the three fund slices, and the quarter slice
// that was pulled out does not survive.
TEST_F(DistributionFixture, ARefillReplacesTheSlicesAndOnlyQuartersPullOut)
{
    window->fill(DistributionKind::Quarter, connection);
    window->fill(DistributionKind::Funds, connection);
    window->prepareToShow();
    EXPECT_EQ(window->donut(0)->count(), 3);
    for (int tab = 0; tab < DistributionWindow::yearCount; ++tab)
        EXPECT_EQ(pulledOut(window->donut(tab)), -1);
    EXPECT_EQ(window->legend(0)->lineTexts().size(), 3);
}

// Closing the connection after switching schemas makes the next fill open it again under the
// broken schema. The throw must leave the connection closed and the half-year slices and legend of
// tab 1 untouched.
TEST_F(DistributionFixture, AFailingStatementKeepsThePreviousSlicesAndClosesTheConnection)
{
    window->fill(DistributionKind::HalfYear, connection);
    window->prepareToShow();
    useSchema(QStringLiteral("distribution_broken"));
    connection.close();
    EXPECT_THROW(window->fill(DistributionKind::Quarter, connection), DatabaseError);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(marks(window->donut(1)), QStringList({"30 %", "70 %"}));
    EXPECT_EQ(window->legend(1)->lineTexts(),
              QStringList({fr("SEMESTRE 1|3 000,00"), fr("SEMESTRE 2|7 000,00")}));
}

// closeWindow must hide the window and emit closed exactly once.
TEST_F(DistributionFixture, TheCloseIconHidesTheWindowAndSaysSo)
{
    window->show();
    int closedSignals = 0;
    QObject::connect(window, &DistributionWindow::closed, [&] { ++closedSignals; });
    auto *icon = window->findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Fermer"));
    window->closeWindow();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closedSignals, 1);
}

// HOME points at a temporary folder, so the capture folder is created under it. The clock is
// fixed, so the proposed file name is predictable. Both are set before the base SetUp builds the
// window.
class DistributionCapture : public DistributionFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        DistributionFixture::SetUp();
        window->fill(DistributionKind::Quarter, connection);
        window->prepareToShow();
        window->show();
        QApplication::processEvents();
    }
    // Restores state in the reverse order of SetUp, the environment last.
    void TearDown() override
    {
        DistributionFixture::TearDown();
        clock::reset();
        qputenv("HOME", savedHome);
    }
    // An ASSERT in this void helper only returns from the helper, and the test goes on.
    void chooseCapture()
    {
        QAction *item = window->findChild<QAction *>(QStringLiteral("S1"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("Capture"));
        item->trigger();
    }
    QTemporaryDir home;
    QByteArray savedHome;
    OpenedFiles opened;
};

// The proposed name comes from the fixed clock: month, day and year, then hours, minutes and
// seconds. The picture's size equals the host's size times its device pixel ratio, so the captured
// panel is the host.
TEST_F(DistributionCapture, ProposesTheNameInTheProductFolderWritesThePanelAndOpensIt)
{
    QString offeredFolder;
    // The answer joins the offered folder with the proposed name, so the file lands where the
    // window suggested.
    prompter.saveAnswer = [&](const QString &folder, const QString &proposed) {
        offeredFolder = folder;
        return folder + QLatin1Char('/') + proposed;
    };
    chooseCapture();
    EXPECT_EQ(offeredFolder, QDir(home.path()).filePath(QStringLiteral("Desktop/Ordilux")));
    EXPECT_EQ(prompter.events, QStringList({QStringLiteral("save:Screenshot_03-05-2024-140709.png")}));
    const QString path = offeredFolder + QStringLiteral("/Screenshot_03-05-2024-140709.png");
    const QImage picture(path, "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), host.size() * host.devicePixelRatio());
    EXPECT_EQ(opened.paths, QStringList({path}));
}

// No saveAnswer is set, and the test treats the dialog as cancelled: no file is written or opened,
// but the folder must already exist.
TEST_F(DistributionCapture, CancelWritesAndOpensNothingButMakesTheFolderForItsOwnerAlone)
{
    // With umask 022 a new folder would keep group and other read and execute bits. The check that
    // all those bits are clear shows the folder is made for its owner alone, whatever the umask.
    // The old umask is restored right after the call.
    const mode_t usual = umask(022); // what a new folder gets without a word of its maker
    chooseCapture();
    umask(usual);
    EXPECT_TRUE(QDir(captureFolder()).exists());
    EXPECT_TRUE(QDir(captureFolder()).isEmpty());
    EXPECT_EQ(QFileInfo(captureFolder()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(opened.paths.isEmpty());
}

// The answer points into a folder that does not exist, so the write fails. Exactly one error
// message must follow, and nothing is opened.
TEST_F(DistributionCapture, AnUnwritableFileShowsTheErrorAndOpensNothing)
{
    prompter.saveAnswer = [&](const QString &, const QString &) {
        return home.filePath(QStringLiteral("no-such-folder/capture.png"));
    };
    chooseCapture();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).kind, MessageKind::Error);
    EXPECT_TRUE(opened.paths.isEmpty());
}

} // namespace
