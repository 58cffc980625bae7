// Each of the eleven recaps against the tile that opens it (tests/fixtures/recap_kinds.sql): the
// day and batch tiles filled by the refresh run, then the recap of each tile lists exactly the
// invoices that tile counts, named here by the tile's own selection (the day's invoices; the
// fund's invoices in the current batches), not by the recap table; and the recap table itself,
// row by row.
#include "analytics/day_and_batch_tiles.h"
#include "analytics/refresh_run.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "reports/recap.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Checks that each recap kind selects exactly the invoices its tile counts, and that the recap
// table holds each row as expected. The suite loads its fixture into its own schema once and
// points HOME at a temporary folder that has a Desktop. Each test fixes the clock at 10:00 on the
// server's current date, so that CURRENT_DATE in SQL and clock::today() name one day. The first
// test runs the refresh to fill the tiles. For each day and batch tile it compares the tile's
// count with an independent superuser query, then checks the recap's printed invoice numbers and
// its PDF name. The second test compares every field of every row, and checks that the day and
// fund lookups return those same row objects. The PrintTo overloads let gtest show QString values
// in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

const QString schema = QStringLiteral("recap_kinds");
// Locale handed to prepareRecap for the dates and amounts the recaps print.
const QLocale french(QLocale::French, QLocale::France);

QDate serverToday()
{
    // Asks the server for its own date as ISO text and parses the first value, so the test follows
    // the database's day rather than the workstation's.
    return QDate::fromString(test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE::text")).value(0),
                             Qt::ISODate);
}

// The invoice numbers a prepared recap prints, sorted.
QStringList invoicesOf(const report::PreparedReport &report)
{
    // Matches texts made of K, B or S, optional digits, an optional underscore, then digits; row
    // numbers such as "1)-" and amounts never match. It is static, so it is compiled once.
    static const QRegularExpression invoice(QStringLiteral("^[KBS]\\d*_?\\d+$"));
    QStringList found;
    // Every page is scanned, so a recap spread over several pages still yields all its invoices.
    for (int page = 0; page < report.pageCount(); ++page)
        for (const QString &text : report.pageTexts(page))
            if (invoice.match(text).hasMatch())
                found << text;
    // Sorted because the recap prints in group order, while invoicesWhere returns its own sorted
    // list for comparison.
    found.sort();
    return found;
}

class RecapKinds : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Settings are written before the fixture loads, and HOME is redirected so that recap PDF
        // paths fall under the temporary Desktop created below.
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("recap_kinds.sql"));
        s_home = new QTemporaryDir;
        qputenv("HOME", s_home->path().toLocal8Bit());
        QDir(s_home->path()).mkpath(QStringLiteral("Desktop"));
    }
    static void TearDownTestSuite()
    {
        // Undoes SetUp's schema choice so later suites start without it; the suite owns s_home and
        // frees it here.
        test::useSchema(QString());
        delete s_home;
        s_home = nullptr;
    }
    void SetUp() override
    {
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
        // Fixed at 10:00 on the server's day, so day titles and file names built from
        // clock::today() agree with CURRENT_DATE in the selections.
        clock::setFixed(QDateTime(serverToday(), QTime(10, 0)));
    }
    // Restores the real clock so other suites are unaffected.
    void TearDown() override { clock::reset(); }

    // The invoices a tile counts, by the test's own statement as the superuser.
    static QStringList invoicesWhere(const QString &condition)
    {
        // The schema and the condition are pasted in as text; the list is sorted to compare with
        // invoicesOf.
        QStringList found = test::queryAsSuperuser(
            QStringLiteral("SELECT NUM_FACT FROM %1.FACTURE WHERE %2").arg(schema, condition));
        found.sort();
        return found;
    }

    Recap recapOf(const RecapKind &kind)
    {
        Query query(connection);
        // The template must be loaded before prepareRecap, which fills in the kind's selection.
        query.loadTemplate(QStringLiteral("fdquery1"));
        return prepareRecap(query, kind, clock::today(), french);
    }

    Connection connection{QStringLiteral("FDConnection1")};
    static QTemporaryDir *s_home;
};
QTemporaryDir *RecapKinds::s_home = nullptr;

TEST_F(RecapKinds, EachRecapListsTheInvoicesItsTileCounts)
{
    DayAndBatchTiles tiles;
    // The refresh fills every day and batch tile; the callback ignores each string it receives.
    runRefresh(tiles, connection, [](const QString &) {});

    // Day tiles: today back to seven days back.
    const char *dayCounts[DayAndBatchTiles::dayCount] = {"Label15", "Label16", "Label7",  "Label8",
                                                         "Label13", "Label22", "Label20", "Label18"};
    // back runs from 0 (today) up to dayCount - 1, in step with the eight names above.
    for (int back = 0; back < DayAndBatchTiles::dayCount; ++back) {
        const QLabel *count = tiles.dayCountLabel(back);
        ASSERT_EQ(count->objectName(), QLatin1String(dayCounts[back]));
        const QStringList counted =
            invoicesWhere(QStringLiteral("DATE_FACT = CURRENT_DATE - INTERVAL '%1 days'").arg(back));
        // Fixture precondition: the day `back` days ago holds back + 1 invoices, e.g. three days
        // back holds 4. Distinct counts make any mix-up of tiles visible.
        ASSERT_EQ(counted.size(), back + 1) << "fixture: day " << back;
        EXPECT_EQ(count->text(), QString::number(counted.size())) << dayCounts[back];

        const RecapKind &kind = recapKindForDay(back);
        // The kind's countControl must name the same label the loop just checked.
        EXPECT_EQ(QLatin1String(kind.countControl), count->objectName())
            << "the recap of " << dayCounts[back];
        const Recap recap = recapOf(kind);
        EXPECT_EQ(invoicesOf(*recap.report), counted) << "the recap of the day " << back << " days back";
        // Only the name after the last '/' is compared, e.g. back = 1 on 04/03/2026 gives
        // RECAP_FACTURES_03-03-2026.pdf.
        EXPECT_EQ(recap.pdfPath.section(u'/', -1),
                  QStringLiteral("RECAP_FACTURES_") +
                      clock::today().addDays(-back).toString(QStringLiteral("dd-MM-yyyy")) +
                      QStringLiteral(".pdf"));
    }

    // Batch tiles: the fund's invoices in a batch that CENTRE holds as current, whatever their day.
    const struct
    {
        const char *tile;
        char fund;
        const char *file;
    } batches[] = {{"NxPanel55", '1', "BORD_EN_COURS_CNAS.pdf"},
                   {"NxPanel128", '2', "BORD_EN_COURS_CASNOS.pdf"},
                   {"NxPanel130", '9', "BORD_EN_HORS_VAELO.pdf"}};
    // The loop indexes batches[i], so it relies on batchCount not exceeding the three entries
    // above.
    for (int i = 0; i < DayAndBatchTiles::batchCount; ++i) {
        const BatchTile *tile = tiles.batchTile(i);
        ASSERT_EQ(tile->objectName(), QLatin1String(batches[i].tile));
        // Counts the fund's invoices by the first character of CODE_CENTRE, limited to batch
        // numbers that CENTRE lists. The invoice date plays no part.
        const QStringList counted =
            invoicesWhere(QStringLiteral("SUBSTRING(CODE_CENTRE FROM 1 FOR 1) = '%1' AND NUM_BORD IN "
                                         "(SELECT C.NUM_BORD FROM %2.CENTRE C)")
                              .arg(QLatin1Char(batches[i].fund))
                              .arg(schema));
        // Fixture precondition; an empty fund would make the count and recap checks trivially
        // equal.
        ASSERT_FALSE(counted.isEmpty()) << "fixture: fund " << batches[i].fund;
        EXPECT_EQ(tile->caption(), QString::number(counted.size())) << batches[i].tile;

        const RecapKind &kind = recapKindForFund(QLatin1Char(batches[i].fund));
        EXPECT_EQ(QLatin1String(kind.countControl), tile->objectName()) << "the recap of " << batches[i].tile;
        const Recap recap = recapOf(kind);
        EXPECT_EQ(invoicesOf(*recap.report), counted) << "the recap of " << batches[i].tile;
        EXPECT_EQ(recap.pdfPath.section(u'/', -1), QLatin1String(batches[i].file));
    }
}

// The eleven rows as the tiles open them, every field of every row.
TEST(RecapKindTable, EveryRowHoldsItsTileItsStatementAndItsFile)
{
    // clang-format off
    const RecapKind expected[] = {
        {"NxPanel55", "Label9 NxPanel1 Panel20", "report1",
         "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='1')", "NUM_BORD ,1 ,4", "caisse",
         "'CNAS'", "BORD_EN_COURS_CNAS.pdf", -1},
        {"NxPanel128", "Label10 NxPanel2 Panel21", "report1",
         "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='2')", "NUM_BORD ,1 ,4", "caisse",
         "'CASNOS'", "BORD_EN_COURS_CASNOS.pdf", -1},
        {"NxPanel130", "Label11 NxPanel3 Panel22", "report1",
         "NUM_BORD IN (SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='9')", "NUM_BORD ,1 ,4", "caisse",
         "'HORS-VAELO'", "BORD_EN_HORS_VAELO.pdf", -1},
        {"Label15", "", "report2", "DATE_FACT::date  = CURRENT_DATE",   "CODE_CENTRE, 1, 4", "Journee", nullptr, nullptr, 0},
        {"Label16", "", "report2", "DATE_FACT::date  = CURRENT_DATE-1", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 1},
        {"Label7",  "", "report2", "DATE_FACT::date  = CURRENT_DATE-2", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 2},
        {"Label8",  "", "report2", "DATE_FACT::date  = CURRENT_DATE-3", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 3},
        {"Label13", "", "report2", "DATE_FACT::date  = CURRENT_DATE-4", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 4},
        {"Label22", "", "report2", "DATE_FACT::date  = CURRENT_DATE-5", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 5},
        {"Label20", "", "report2", "DATE_FACT::date  = CURRENT_DATE-6", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 6},
        {"Label18", "", "report2", "DATE_FACT::date  = CURRENT_DATE-7", "CODE_CENTRE ,1 ,4", "Journee", nullptr, nullptr, 7},
    };
    // clang-format on
    const auto text = [](const char *value) {
        // Null fields print as "(none)", so a null against text gives a readable failure instead
        // of converting a null pointer.
        return value ? QString::fromUtf8(value) : QStringLiteral("(none)");
    };
    // Sizes are checked first so the loop can index both tables safely.
    ASSERT_EQ(recapKinds().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const RecapKind &kind = recapKinds()[i];
        const RecapKind &e = expected[i];
        // Labels each failure with the expected row's control name.
        SCOPED_TRACE(e.countControl);
        EXPECT_EQ(text(kind.countControl), text(e.countControl));
        EXPECT_EQ(text(kind.otherSources), text(e.otherSources));
        EXPECT_EQ(text(kind.layout), text(e.layout));
        EXPECT_EQ(text(kind.where), text(e.where));
        EXPECT_EQ(text(kind.orderBy), text(e.orderBy));
        EXPECT_EQ(text(kind.variable), text(e.variable));
        EXPECT_EQ(text(kind.fundLabel), text(e.fundLabel));
        EXPECT_EQ(text(kind.pdfName), text(e.pdfName));
        EXPECT_EQ(kind.daysBack, e.daysBack);
        // Only day rows carry daysBack >= 0, since fund rows hold -1. The day lookup must return
        // this very row, compared by address.
        if (e.daysBack >= 0) {
            EXPECT_EQ(&recapKindForDay(e.daysBack), &kind);
        }
    }
    // The fund lookups must return the first three rows themselves, not copies.
    EXPECT_EQ(&recapKindForFund(u'1'), &recapKinds()[0]);
    EXPECT_EQ(&recapKindForFund(u'2'), &recapKinds()[1]);
    EXPECT_EQ(&recapKindForFund(u'9'), &recapKinds()[2]);
}

} // namespace
} // namespace ordilux
