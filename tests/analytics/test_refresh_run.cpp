// The refresh run's own part against a real server: date captions, current-batch tiles, day
// tiles, the duration text, and what a failed run leaves behind.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "core/errors.h"
#include "data/connection.h"
#include "tests/support/testdb.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

using namespace ordilux;
using namespace ordilux::test;

// Lets GoogleTest print a failing QString comparison as the quoted text instead of raw bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// French groups thousands with a narrow no-break space; expected texts write it as a blank
// inside numbers only, so this replaces a blank between two digits.
QString fr(const char *text)
{
    // Starts at the second character and stops before the last so that both neighbours exist. "MT
    // ASS : 2 000,50" keeps the blanks beside letters and the colon and changes only the one in "2
    // 000". "1 000 001,00" gets both of its blanks replaced.
    QString s = QString::fromUtf8(text);
    for (qsizetype i = 1; i + 1 < s.size(); ++i)
        if (s.at(i) == QLatin1Char(' ') && s.at(i - 1).isDigit() && s.at(i + 1).isDigit())
            s[i] = QChar(0x202F);
    return s;
}

// One worked duration in milliseconds and the exact status-bar text expected for it.
struct DurationCase
{
    qint64 ms;
    const char *expected;
};

// Names each parameter by its milliseconds in GoogleTest's output, so a failing case shows which
// duration it was.
void PrintTo(const DurationCase &c, std::ostream *out)
{
    *out << c.ms << " ms";
}

class Duration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(Duration, TextAsShownInTheStatusBar)
{
    // The expected texts use French commas and words. A wrong locale stops the case here rather
    // than failing every comparison.
    ASSERT_EQ(QLocale::system().language(), QLocale::French)
        << "run under LANG=fr_FR.UTF-8 (scripts/test.sh)";
    EXPECT_EQ(durationText(GetParam().ms), QString::fromUtf8(GetParam().expected));
}

// Under a minute, the text shows seconds with at most two decimals and drops trailing zeros: 1500
// gives 1,5 and 1000 gives 1. Under 5 ms it shows 0 and 15 ms gives 0,02. Once the rounded value
// reaches a minute, it switches to minutes and seconds with no hours, so 3725000 gives 62min,
// 5sec.
INSTANTIATE_TEST_SUITE_P(
    Worked, Duration,
    ::testing::Values(
        DurationCase{2470, "Temps d'analyse : 2,47 sec."},
        DurationCase{59994, "Temps d'analyse : 59,99 sec."},
        DurationCase{59995, "Temps d'analyse : 1min, 0sec."}, // 5999.5 hundredths: even
        DurationCase{59996, "Temps d'analyse : 1min, 0sec."},
        DurationCase{65300, "Temps d'analyse : 1min, 5sec."},
        DurationCase{3725000, "Temps d'analyse : 62min, 5sec."},
        DurationCase{119999, "Temps d'analyse : 2min, 0sec."}, DurationCase{0, "Temps d'analyse : 0 sec."},
        DurationCase{5, "Temps d'analyse : 0 sec."}, DurationCase{15, "Temps d'analyse : 0,02 sec."},
        DurationCase{125, "Temps d'analyse : 0,12 sec."}, DurationCase{1000, "Temps d'analyse : 1 sec."},
        DurationCase{1500, "Temps d'analyse : 1,5 sec."}));

// Object names of the four widgets of one day tile. The array below is indexed by days back, with
// 0 for today.
struct DayNames
{
    const char *caption;
    const char *count;
    const char *total;
    const char *insuredAmount;
};
// Eight tiles in the same order as fixtureDays and the captions of expectLeapYearCaptions.
const DayNames dayNames[8] = {
    {"NxPanel4", "Label15", "Label12", "NxPanel15"},  {"NxPanel5", "Label16", "Label14", "NxPanel13"},
    {"NxPanel66", "Label7", "Label5", "NxPanel67"},   {"NxPanel63", "Label8", "Label4", "NxPanel64"},
    {"NxPanel69", "Label13", "Label6", "NxPanel70"},  {"NxPanel79", "Label22", "Label21", "NxPanel80"},
    {"NxPanel76", "Label20", "Label19", "NxPanel77"}, {"NxPanel73", "Label18", "Label17", "NxPanel74"},
};

// Expected texts of one day tile, written with plain blanks that fr turns into the group
// separator.
struct DayFigures
{
    const char *count;
    const char *total;
    const char *insuredAmount;
};
// tests/fixtures/refresh_tiles.sql, today first.
const DayFigures fixtureDays[8] = {
    {"3", "2 455,35", "MT ASS : 2 000,50"}, {"1", "10,01", "MT ASS : 8,00"},
    {"0", "0,00", "MT ASS : 0,00"},         {"1 234", "1 665,90", "MT ASS : 1 234,00"},
    {"1", "0,01", "MT ASS : 0,00"},         {"1", "-50,00", "MT ASS : -40,00"},
    {"3", "999,99", "MT ASS : 333,33"},     {"1", "1 000 001,00", "MT ASS : 999 999,99"},
};

// `tile` and `total` are object names. `count` is the expected caption of the tile and `amount`
// the expected text of the total label.
struct BatchNames
{
    const char *tile;
    const char *total;
    const char *count;
    const char *amount;
};
// The three current-batch tiles, in the order DayAndBatchTiles numbers them.
const BatchNames fixtureBatches[3] = {
    {"NxPanel55", "Label9", "4", "2 470,26"},
    {"NxPanel128", "Label10", "0", "0,00"},
    {"NxPanel130", "Label11", "2", "1 000 001,10"},
};

// Written into every tile before each test, so a test can tell which texts the run replaced and
// which it left.
const char *const before = "avant";

class RefreshRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        writeSettingsForTestServer();
        loadFixture(QStringLiteral("refresh_tiles"), QStringLiteral("refresh_tiles.sql"));
        // The same invoices without a DATE_FACT column: req120 runs, req120_1 is rejected.
        loadFixture(QStringLiteral("refresh_no_date"), QStringLiteral("refresh_tiles.sql"));
        // The rename follows the load, so both schemas hold the same rows and differ only by this
        // column.
        execAsSuperuser(
            QStringLiteral("ALTER TABLE refresh_no_date.facture RENAME COLUMN date_fact TO date_facture"));
    }

    void SetUp() override
    {
        // An ASSERT in SetUp ends each test before it runs when the locale is not French.
        ASSERT_EQ(QLocale::system().language(), QLocale::French)
            << "run under LANG=fr_FR.UTF-8 (scripts/test.sh)";
        const TestServer &server = TestServer::get();
        connection.setServer(server.host);
        connection.setPort(server.port);
        useSchema(QStringLiteral("refresh_tiles"));
        // 1 March 2024 is the day after a leap day, so the eight captions going back cross 29
        // February.
        clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
        // Values of an earlier run, to see which ones the run replaces.
        for (QLabel *label : tiles.findChildren<QLabel *>()) {
            // Only widgets named Label* or NxPanel* get the marker, which is the set the tests
            // read through text().
            if (label->objectName().startsWith(QLatin1String("Label")) ||
                label->objectName().startsWith(QLatin1String("NxPanel")))
                label->setText(QString::fromLatin1(before));
        }
        // Batch captions are written through setCaption and read back through the widget's
        // "caption" property by caption().
        for (int i = 0; i < DayAndBatchTiles::batchCount; ++i)
            tiles.batchTile(i)->setCaption(QString::fromLatin1(before));
    }

    void TearDown() override
    {
        clock::reset();
        useSchema(QString());
    }

    void run()
    {
        // Every status text the run reports is kept, so the number of entries counts the runs that
        // reported a duration.
        runRefresh(tiles, connection, [this](const QString &text) { statuses << text; });
    }

    QString text(const char *objectName) const
    {
        // A missing widget yields a placeholder naming it, so the failing comparison says which
        // name is wrong instead of dereferencing null.
        auto *label = tiles.findChild<QLabel *>(QString::fromLatin1(objectName));
        return label ? label->text()
                     : QStringLiteral("<%1 introuvable>").arg(QString::fromLatin1(objectName));
    }

    QString caption(const char *objectName) const
    {
        QWidget *tile = tiles.findChild<QWidget *>(QString::fromLatin1(objectName));
        return tile ? tile->property("caption").toString() : QStringLiteral("<introuvable>");
    }

    void expectBatchTilesFromFixture() const
    {
        for (const BatchNames &b : fixtureBatches) {
            EXPECT_EQ(caption(b.tile), fr(b.count)) << b.tile;
            EXPECT_EQ(text(b.total), fr(b.amount)) << b.total;
        }
    }

    void expectLeapYearCaptions() const
    {
        // Each caption is an abbreviated French weekday and day/month/year, today first, then one
        // day back per tile.
        const char *const captions[8] = {"ven., 01/03/2024", "jeu., 29/02/2024", "mer., 28/02/2024",
                                         "mar., 27/02/2024", "lun., 26/02/2024", "dim., 25/02/2024",
                                         "sam., 24/02/2024", "ven., 23/02/2024"};
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(text(dayNames[d].caption), QString::fromUtf8(captions[d])) << dayNames[d].caption;
    }

    void expectCleanedUp() const
    {
        // Checked after successful and failed runs alike: the connection is closed and no override
        // cursor is left set.
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    DayAndBatchTiles tiles;
    Connection connection{QStringLiteral("FDConnection1")};
    QStringList statuses;
};

TEST_F(RefreshRun, FillsEveryTileAndClosesTheConnection)
{
    run();

    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(text(dayNames[d].count), fr(fixtureDays[d].count)) << "days back " << d;
        EXPECT_EQ(text(dayNames[d].total), fr(fixtureDays[d].total)) << "days back " << d;
        EXPECT_EQ(text(dayNames[d].insuredAmount), fr(fixtureDays[d].insuredAmount)) << "days back " << d;
    }
    expectBatchTilesFromFixture();
    // The captions follow the workstation's calendar (1 March of a leap year here), the figures
    // the server's CURRENT_DATE.
    expectLeapYearCaptions();
    expectCleanedUp();
    // Exactly one duration text for one run, in the form that has no minutes for this small
    // fixture.
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_TRUE(statuses.front().contains(
        QRegularExpression(QStringLiteral("^Temps d'analyse : \\d+(,\\d+)? sec\\.$"))))
        << statuses.front().toStdString();
}

TEST_F(RefreshRun, SecondRunOnTheSameConnectionGivesTheSameFigures)
{
    run();
    run();
    // Label7 and Label8 are the counts of two and three days back. Matching them after a second
    // run shows the closed connection reopens with the same figures.
    EXPECT_EQ(text("Label7"), QStringLiteral("0"));
    EXPECT_EQ(text("Label8"), fr("1 234"));
    expectBatchTilesFromFixture();
    expectCleanedUp();
    EXPECT_EQ(statuses.size(), 2);
}

TEST_F(RefreshRun, RejectedStatementKeepsLaterTilesAndSetsNoDuration)
{
    useSchema(QStringLiteral("refresh_no_date"));
    try {
        // The run must throw DatabaseError. Reaching the next line means it returned normally.
        run();
        ADD_FAILURE() << "the run did not report the rejected statement";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("date_fact"))) << error.message().toStdString();
    }
    // Filled before the failure: captions and batch tiles. Not reached: every day figure.
    expectLeapYearCaptions();
    expectBatchTilesFromFixture();
    // The day figures come from req120_1, which the renamed column rejects, so every one keeps the
    // marker.
    for (const DayNames &d : dayNames) {
        EXPECT_EQ(text(d.count), QString::fromLatin1(before)) << d.count;
        EXPECT_EQ(text(d.total), QString::fromLatin1(before)) << d.total;
        EXPECT_EQ(text(d.insuredAmount), QString::fromLatin1(before)) << d.insuredAmount;
    }
    expectCleanedUp();
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(RefreshRun, MissingCentreTableFailsBeforeAnyFigure)
{
    // Loaded inside this test only, so the shared schemas keep their centre table.
    loadFixture(QStringLiteral("refresh_no_centre"), QStringLiteral("refresh_tiles.sql"));
    execAsSuperuser(QStringLiteral("DROP TABLE refresh_no_centre.centre"));
    useSchema(QStringLiteral("refresh_no_centre"));
    EXPECT_THROW(run(), DatabaseError);
    for (const BatchNames &b : fixtureBatches) {
        EXPECT_EQ(caption(b.tile), QString::fromLatin1(before)) << b.tile;
        EXPECT_EQ(text(b.total), QString::fromLatin1(before)) << b.total;
    }
    // Label15 is today's count, the first day figure, so "avant" here shows no day figure was
    // written.
    EXPECT_EQ(text("Label15"), QString::fromLatin1(before));
    expectCleanedUp();
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(RefreshRun, ConnectionThatCannotOpenLeavesEveryFigure)
{
    // Nothing is expected to accept connections on port 1, so opening fails before any statement
    // is sent.
    connection.setPort(QStringLiteral("1"));
    EXPECT_THROW(run(), DatabaseError);
    for (const BatchNames &b : fixtureBatches)
        EXPECT_EQ(caption(b.tile), QString::fromLatin1(before)) << b.tile;
    for (const DayNames &d : dayNames)
        EXPECT_EQ(text(d.count), QString::fromLatin1(before)) << d.count;
    expectCleanedUp();
    EXPECT_TRUE(statuses.isEmpty());
}

} // namespace
