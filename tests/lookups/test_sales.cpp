// Sales by product on a fixture worked out by hand (tests/fixtures/sales.sql) and on the demo
// data: the statement against a computation of its own over the raw rows, for every period kind,
// fund and grouping; the ABC limits on and just past 80 % and 95 %; the brand shares; and the
// page through its real widgets: names, choices, summary and reconciliation, the brand panel,
// the wrong ranges, the double click, errors, the refresh run, print and PDF.
#include "analytics/monthly_charts.h"
#include "core/clock.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/query.h"
#include "reports/report_layouter.h"
#include "sales/sales_page.h"
#include "tests/support/opened_files.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_comforts.h"
#include "ui/charts/chart_view.h"
#include "ui/charts/pareto_chart.h"
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"

#include <QApplication>
#include <QBarSet>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

// Lets GoogleTest print a QString that fails a check as quoted text, so the message shows the
// characters and not the object's bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Prints a QStringList as its items joined by ", " in brackets; an item that itself holds ", "
// looks like two items in the message.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

// Schema the hand-made fixture is loaded into and that SetUp selects; the tests that also run on
// the demo data switch to the empty schema name, read as public by readRaw.
const QString schema = QStringLiteral("lookups_sales");

// ---- The computation of the test's own, over the raw rows ----

struct Medicine
{
    QString key;         // product key for the grouping
    QString designation; // nom_com dosage conditionnement form, cut at 100
    QString dciName;
};

// One row of the invoice table left-joined to its lines: the invoice's fields repeat on each of
// its lines, and an invoice without any line still gives one row with hasLine false.
struct RawLine
{
    QString invoice;
    QDate day;
    QString fund; // first digit of CODE_CENTRE_AS
    // Insured number and rank, a missing rank read as the empty one; none without number.
    std::optional<std::pair<QString, QString>> beneficiary;
    // mont_fact rounded to cents by the server; since it repeats on every line of the invoice,
    // expectedSales adds it only once per invoice.
    qint64 invoiceCents = 0;
    // mont_maj plus mont_maj_fae in cents; if either is NULL the sum is NULL, CONCAT writes
    // nothing and toLongLong reads the empty text as 0.
    qint64 surchargeCents = 0;
    // False only for the row of an invoice with no line; medicine is then empty and boxes and
    // cents are 0 through the COALESCE calls.
    bool hasLine = false;
    QString medicine;
    qint64 boxes = 0;
    qint64 cents = 0;
};

// Everything expectedSales needs, read once per schema so every period, fund and grouping is
// worked out from the same snapshot.
struct RawData
{
    std::map<QString, QStringList> medicines; // num_enr -> nom_com, dosage, pack, form, dci code, dci name
    std::vector<RawLine> lines;               // one per line, and one per invoice without line
};

// Reads the medicines and the invoice rows straight from the tables as superuser; each row's
// fields are joined with '|' into one text column so the helper returns one string per row, then
// split back here.
RawData readRaw(const QString &where)
{
    // An empty schema name means the demo data, which lives in public; otherwise the fixture's
    // schema prefixes every table.
    const QString p = where.isEmpty() ? QStringLiteral("public.") : where + QLatin1Char('.');
    RawData raw;
    for (const QString &row : test::queryAsSuperuser(
             QStringLiteral("SELECT CONCAT(m.num_enr, '|', COALESCE(m.nom_com, ''), '|', COALESCE(m.dosage, ''), '|', "
                            "COALESCE(m.conditionnement, ''), '|', COALESCE(f.libelle_court, ''), '|', "
                            "COALESCE(m.code_dci, ''), '|', COALESCE(m.nom_dci, '')) "
                            "FROM %1medicament m LEFT JOIN %1forme f ON f.code_forme = m.code_forme")
                 .arg(p))) {
        // The first part is num_enr and becomes the map key; the six parts left keep their order,
        // so index 4 is the DCI code and index 5 the DCI name.
        QStringList parts = row.split(QLatin1Char('|'));
        const QString key = parts.takeFirst();
        raw.medicines[key] = parts;
    }
    // LEFT JOIN keeps invoices without lines; LEFT(code_centre_as, 1) gives the fund digit, or an
    // empty text when the column is NULL, which then matches no fund filter.
    for (const QString &row : test::queryAsSuperuser(
             QStringLiteral(
                 "SELECT CONCAT(f.num_fact, '|', f.date_fact::DATE, '|', LEFT(COALESCE(f.code_centre_as, "
                 "''), 1), "
                 "'|', f.num_assure IS NOT NULL, '|', f.num_assure, '|', f.rang_ad, '|', "
                 "ROUND(f.mont_fact * 100), '|', ROUND((f.mont_maj + f.mont_maj_fae) * 100), '|', "
                 "d.num_fact IS NOT NULL, '|', COALESCE(d.num_enr, ''), '|', COALESCE(d.qte, 0), '|', "
                 "COALESCE(ROUND(d.mont * 100), 0)) "
                 "FROM %1facture f LEFT JOIN %1detail_fact d ON d.num_fact = f.num_fact")
                 .arg(p))) {
        const QStringList parts = row.split(QLatin1Char('|'));
        RawLine line;
        line.invoice = parts.at(0);
        line.day = QDate::fromString(parts.at(1), Qt::ISODate);
        line.fund = parts.at(2);
        // PostgreSQL writes a boolean as 't' or 'f' in CONCAT; without an insured number no
        // beneficiary is kept, and a NULL rank comes out as the empty text.
        if (parts.at(3) == QLatin1String("t"))
            line.beneficiary = std::pair(parts.at(4), parts.at(5));
        // Amounts were rounded to whole cents on the server, so every sum below stays in exact
        // integers.
        line.invoiceCents = parts.at(6).toLongLong();
        line.surchargeCents = parts.at(7).toLongLong();
        // Same 't'/'f' reading, on whether the joined line exists.
        line.hasLine = parts.at(8) == QLatin1String("t");
        line.medicine = parts.at(9);
        line.boxes = parts.at(10).toLongLong();
        line.cents = parts.at(11).toLongLong();
        raw.lines.push_back(line);
    }
    return raw;
}

// One product as the statement should return it, built up line by line and then ranked.
struct ExpectedRow
{
    QString key;
    QString designation;
    QString dci;
    qint64 boxes = 0;
    qint64 cents = 0;
    // Pairs of insured number and rank, so one number bought under two ranks counts as two
    // patients; lines without a number add none.
    QSet<std::pair<QString, QString>> patients;
    // Distinct invoice numbers, so two lines of the same product on one invoice count once.
    QSet<QString> invoices;
    // Sum of this row's cents and of every row ranked before it; the classes are read from it.
    qint64 cumulativeCents = 0;
    // 1-based rank over all products of the period, kept after the search drops rows.
    int rank = 0;
    QString kind;
    // Empty when no line of the product fell in the year-before range; compareWithStatement then
    // expects a NULL evolution, as it also does when the sum is 0.
    std::optional<qint64> boxesYearBefore;
};

struct Expected
{
    std::vector<ExpectedRow> rows; // ranked
    // Line cents and boxes over all sold products; surcharge and turnover once per invoice in the
    // period; classA counts class A rows before the search filter.
    qint64 totalCents = 0, boxes = 0, surchargeCents = 0, turnoverCents = 0, classA = 0;
};

// Name, dosage, pack and form joined by spaces and cut at 100 characters, as in "DOLIPRANE 500
// B/16 COMPRIME"; an empty part leaves two spaces.
QString designationOf(const QStringList &m)
{
    return QStringList{m.at(0), m.at(1), m.at(2), m.at(3)}.join(QLatin1Char(' ')).left(100);
}

// By molecule a medicine with a DCI code gives "D" plus the code, so DCI code A10BA02 becomes
// DA10BA02 for every brand of it; otherwise, and always by medicine, "E" plus num_enr, so a
// medicine without DCI stays its own product, as ES5.
QString productKey(const QString &medicine, const QStringList &m, SalesGrouping grouping)
{
    const QString code = m.at(4).trimmed();
    return grouping == SalesGrouping::Molecule && !code.isEmpty() ? QStringLiteral("D") + code
                                                                  : QStringLiteral("E") + medicine;
}

// Works out the sales statement over RawData: names, then period sums per product, then the year
// before, ranking, cumulative classes, and the search last so ranks and classes stay those of the
// whole period.
Expected expectedSales(const RawData &raw, const SalesRange &range, const QString &fund, SalesGrouping grouping,
                       const QString &search)
{
    // The products' names and whether the search finds them, over every medicine of the product.
    std::map<QString, QString> names, dcis;
    QSet<QString> found;
    for (const auto &[medicine, m] : raw.medicines) {
        const QString key = productKey(medicine, m, grouping);
        const bool molecule = key.startsWith(u'D');
        const QString name = molecule ? m.at(5) : designationOf(m);
        if (!names.count(key) || name < names[key])
            names[key] = name;
        if (!m.at(5).isEmpty() && (!dcis.count(key) || m.at(5) < dcis[key]))
            dcis[key] = m.at(5);
        // The trimmed search must appear in the designation or in the DCI name taken alone,
        // ignoring case; "SACHET AMOX" spans both texts and finds nothing.
        if (search.isEmpty() || designationOf(m).contains(search.trimmed(), Qt::CaseInsensitive) ||
            m.at(5).contains(search.trimmed(), Qt::CaseInsensitive))
            found.insert(key);
    }
    // An empty fund takes every invoice; "1" or "2" must equal the first digit of CODE_CENTRE_AS.
    const auto inFund = [&fund](const RawLine &l) { return fund.isEmpty() || l.fund == fund; };
    Expected expected;
    std::map<QString, ExpectedRow> byKey;
    // Invoices whose amount and surcharge are already added; needed because each invoice comes
    // back once per line.
    QSet<QString> counted;
    for (const RawLine &l : raw.lines) {
        // Both ends of the range are inclusive.
        if (l.day < range.first || l.day > range.last || !inFund(l))
            continue;
        // Invoices without lines pass here too, so their amounts reach the turnover even though
        // they sell no product.
        if (!counted.contains(l.invoice)) {
            counted.insert(l.invoice);
            expected.surchargeCents += l.surchargeCents;
            expected.turnoverCents += l.invoiceCents + l.surchargeCents;
        }
        if (!l.hasLine)
            continue;
        // map::at throws if a line names a medicine missing from medicament, failing the test
        // instead of inventing a product.
        const QString key = productKey(l.medicine, raw.medicines.at(l.medicine), grouping);
        ExpectedRow &row = byKey[key];
        row.key = key;
        row.designation = names[key];
        row.dci = dcis.count(key) ? dcis[key] : QString();
        row.boxes += l.boxes;
        row.cents += l.cents;
        if (l.beneficiary)
            row.patients.insert(*l.beneficiary);
        row.invoices.insert(l.invoice);
        // Totals take every product, before the search removes any, so the summary matches the
        // whole period.
        expected.totalCents += l.cents;
        expected.boxes += l.boxes;
    }
    // The same days one year earlier; QDate::addYears moves 29 February to 28 February.
    const SalesRange before{range.first.addYears(-1), range.last.addYears(-1)};
    for (const RawLine &l : raw.lines)
        if (l.hasLine && l.day >= before.first && l.day <= before.last && inFund(l)) {
            const QString key = productKey(l.medicine, raw.medicines.at(l.medicine), grouping);
            // Only products sold in the period get a year-before figure; one sold only last year
            // adds no row.
            if (byKey.count(key))
                byKey[key].boxesYearBefore = byKey[key].boxesYearBefore.value_or(0) + l.boxes;
        }
    for (auto &[key, row] : byKey)
        expected.rows.push_back(row);
    // Amount descending, then designation, then key; so a 5.00 tie puts ASPEGIC before TOPLEXIL
    // whatever order their keys take.
    std::sort(expected.rows.begin(), expected.rows.end(), [](const ExpectedRow &a, const ExpectedRow &b) {
        if (a.cents != b.cents)
            return a.cents > b.cents;
        if (a.designation != b.designation)
            return a.designation < b.designation;
        return a.key < b.key;
    });
    qint64 cumulative = 0;
    for (size_t i = 0; i < expected.rows.size(); ++i) {
        ExpectedRow &row = expected.rows[i];
        cumulative += row.cents;
        row.cumulativeCents = cumulative;
        row.rank = int(i) + 1;
        // Integers avoid rounding at the limits: on the fixture's day, totals of 1000.00 made of
        // 400, 400, 150 and 50 reach 40 %, 80 %, 95 % and 100 %, giving A, A (exactly 80), B
        // (exactly 95), C.
        row.kind = cumulative * 100 <= expected.totalCents * 80   ? QStringLiteral("A")
                   : cumulative * 100 <= expected.totalCents * 95 ? QStringLiteral("B")
                                                                  : QStringLiteral("C");
        if (row.kind == QLatin1String("A"))
            ++expected.classA;
    }
    // Dropping rows only now keeps rank, cumulative and class as computed over every product.
    std::erase_if(expected.rows, [&found](const ExpectedRow &row) { return !found.contains(row.key); });
    return expected;
}

// What the statement gives, row by row, against the computation above.
void compareWithStatement(Query &query, const Expected &expected)
{
    // salesTotals reads the totals from the opened statement; they must agree with the raw sums
    // whatever the search.
    const SalesTotals totals = salesTotals(query);
    EXPECT_EQ(totals.lineCents, expected.totalCents);
    EXPECT_EQ(totals.surchargeCents, expected.surchargeCents);
    EXPECT_EQ(totals.turnoverCents, expected.turnoverCents);
    EXPECT_EQ(totals.boxes, expected.boxes);
    EXPECT_EQ(totals.classA, expected.classA);
    // A period without rows comes back as one row with an empty rank, so it counts as zero rows
    // here.
    const bool none = query.rowCount() == 1 && query.fieldText(QStringLiteral("rang")).isEmpty();
    ASSERT_EQ(none ? 0 : query.rowCount(), int(expected.rows.size()));
    const double total = double(expected.totalCents);
    int r = 0;
    for (query.first(); !none && !query.eof(); query.next(), ++r) {
        const ExpectedRow &row = expected.rows.at(size_t(r));
        SCOPED_TRACE(row.designation.toStdString());
        EXPECT_EQ(query.fieldInt(QStringLiteral("rang")), row.rank);
        EXPECT_EQ(query.fieldText(QStringLiteral("produit")), row.key);
        EXPECT_EQ(query.fieldText(QStringLiteral("designation")), row.designation);
        EXPECT_EQ(query.fieldText(QStringLiteral("dci")), row.dci);
        EXPECT_EQ(query.fieldInt(QStringLiteral("boites")), row.boxes);
        // Compared as raw text with two decimals: 1907 cents must read "19.07".
        EXPECT_EQ(query.fieldRawText(QStringLiteral("montant")),
                  QStringLiteral("%1.%2").arg(row.cents / 100).arg(row.cents % 100, 2, 10, QLatin1Char('0')));
        // A tolerance of 0.0051 accepts a share rounded to two decimals.
        EXPECT_NEAR(query.fieldFloat(QStringLiteral("part")), row.cents * 100.0 / total, 0.0051);
        EXPECT_NEAR(query.fieldFloat(QStringLiteral("cumul")), row.cumulativeCents * 100.0 / total, 0.0051);
        EXPECT_EQ(query.fieldText(QStringLiteral("classe")), row.kind);
        EXPECT_EQ(query.fieldInt(QStringLiteral("patients")), row.patients.size());
        EXPECT_EQ(query.fieldInt(QStringLiteral("factures")), row.invoices.size());
        EXPECT_NEAR(query.fieldFloat(QStringLiteral("prix_moyen")), row.cents / 100.0 / double(row.boxes), 0.0051);
        // Evolution in percent of last year's boxes: 4 boxes now against 2 gives (4 - 2) * 100 / 2
        // = 100; the wider 0.051 accepts one decimal.
        if (row.boxesYearBefore && *row.boxesYearBefore != 0)
            EXPECT_NEAR(query.fieldFloat(QStringLiteral("evolution")),
                        (row.boxes - *row.boxesYearBefore) * 100.0 / double(*row.boxesYearBefore), 0.051);
        else
            EXPECT_TRUE(query.fieldIsNull(QStringLiteral("evolution")));
    }
}

// Fixture for the statement tests; its members are reused by the page tests below.
class SalesTest : public ::testing::Test
{
protected:
    // Runs once per suite: a home with a desktop for the PDFs, settings aimed at the test server,
    // the fixture loaded, and the server's date read so the tests agree with CURRENT_DATE.
    static void SetUpTestSuite()
    {
        s_home = test::newHomeWithDesktop();
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("sales.sql"));
        serverToday = QDate::fromString(
            test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    }
    // French locale for the formatted numbers and dates checked; the clock fixed on the server's
    // date at 9:00 so the program's today is the statement's today.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        clock::setFixed(QDateTime(serverToday, QTime(9, 0)));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    // Back to the default schema and the real clock, so the next test starts from the defaults.
    void TearDown() override
    {
        test::useSchema(QString());
        clock::reset();
    }

    // Loads the sales template, binds the choices and opens it; returned by pointer so a test can
    // keep several results open and move rows on each.
    std::unique_ptr<Query> sales(const SalesRange &range, const QString &fund, SalesGrouping grouping,
                                 const QString &search = QString())
    {
        auto query = std::make_unique<Query>(connection);
        query->loadTemplate(QStringLiteral("sales"));
        setSalesChoices(*query, range, fund, grouping, search);
        query->open();
        return query;
    }
    // "designation class" of each row, in the statement's order.
    static QStringList classes(Query &query)
    {
        QStringList rows;
        // Skips the row with an empty rank that stands for an empty period.
        for (query.first(); !query.eof(); query.next())
            if (!query.fieldText(QStringLiteral("rang")).isEmpty())
                rows << query.fieldText(QStringLiteral("designation")) + u' ' + query.fieldText(QStringLiteral("classe"));
        return rows;
    }

    // Read from the server, not the local clock, so the fixture's dates relative to CURRENT_DATE
    // line up.
    static inline QDate serverToday;
    static inline QTemporaryDir *s_home = nullptr;
    // Connection with a fixed name; its schema is fixed when the session opens, hence the close()
    // calls after useSchema.
    Connection connection{QStringLiteral("FDConnection1")};
    // Collects the messages the code would show the user; most tests expect it empty, the error
    // tests one message.
    test::RecordingPrompter prompter;
};

// Period ranges from a given day, no database needed; month ends, leap years and 1 January are the
// edge cases.
TEST(SalesPeriods, EveryKindCoversItsDays)
{
    // A fixed day, so the expected ranges can be written out in full.
    const QDate today(2026, 3, 15);
    const struct
    {
        SalesPeriod period;
        QDate today;
        SalesRange range;
    } cases[] = {
        {SalesPeriod::CurrentMonth, today, {QDate(2026, 3, 1), today}},
        {SalesPeriod::PreviousMonth, today, {QDate(2026, 2, 1), QDate(2026, 2, 28)}},
        {SalesPeriod::SinceJanuary, today, {QDate(2026, 1, 1), today}},
        {SalesPeriod::LastTwelveMonths, today, {QDate(2025, 3, 15), today}},
        {SalesPeriod::CurrentMonth, QDate(2026, 1, 1), {QDate(2026, 1, 1), QDate(2026, 1, 1)}},
        {SalesPeriod::PreviousMonth, QDate(2026, 1, 1), {QDate(2025, 12, 1), QDate(2025, 12, 31)}},
        {SalesPeriod::PreviousMonth, QDate(2024, 3, 31), {QDate(2024, 2, 1), QDate(2024, 2, 29)}},
        {SalesPeriod::LastTwelveMonths, QDate(2024, 2, 29), {QDate(2023, 2, 28), QDate(2024, 2, 29)}},
        {SalesPeriod::SinceJanuary, QDate(2026, 1, 1), {QDate(2026, 1, 1), QDate(2026, 1, 1)}},
    };
    // Worked cases: previous month on 31 March 2024 is 1 to 29 February; twelve months back from
    // 29 February 2024 starts on 28 February 2023.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(int(c.period)).arg(c.today.toString(Qt::ISODate)).toStdString());
        EXPECT_EQ(salesPeriodRange(c.period, c.today), c.range);
    }
    // A custom range passes through unchanged when the kind is Range.
    const SalesRange custom{QDate(2026, 1, 10), QDate(2026, 2, 3)};
    EXPECT_EQ(salesPeriodRange(SalesPeriod::Range, today, custom.first, custom.last), custom);

    // Wrong ranges: a message; a day range and exactly five years are fine.
    EXPECT_EQ(salesRangeError({today, today}), QString());
    // Exactly five years back from 15 March 2026 is accepted; one more day, as below, is refused.
    EXPECT_EQ(salesRangeError({QDate(2021, 3, 15), today}), QString());
    EXPECT_EQ(salesRangeError({today, today.addDays(-1)}),
              QStringLiteral("La date de début est postérieure à la date de fin."));
    EXPECT_EQ(salesRangeError({QDate(2021, 3, 14), today}), QStringLiteral("La période ne peut pas dépasser 5 ans."));
}

// Classes on the fixture's day, where cumulative shares land exactly on 80 % and 95 %, and over
// two days, where they pass them.
TEST_F(SalesTest, TheClassesFallOnAndJustPastTheLimits)
{
    const SalesRange day{serverToday, serverToday};
    const SalesRange twoDays{serverToday.addDays(-1), serverToday};
    auto onTheLimits = sales(day, QString(), SalesGrouping::Medicine);
    EXPECT_EQ(classes(*onTheLimits), (QStringList{"AUGMENTIN 1G B/12 SACHET A", "DOLIPRANE 500 B/16 COMPRIME A",
                                                  "GLUCOPHAGE 850 B/30 COMPRIME B", "VASELINE 100 POT/100G POMMADE C"}));
    // Over two days DOLIPRANE leads, and AUGMENTIN's cumulative passes 80 %, so it falls to B.
    auto pastTheLimits = sales(twoDays, QString(), SalesGrouping::Medicine);
    EXPECT_EQ(classes(*pastTheLimits), (QStringList{"DOLIPRANE 500 B/16 COMPRIME A", "AUGMENTIN 1G B/12 SACHET B",
                                                    "GLUCOPHAGE 850 B/30 COMPRIME C", "VASELINE 100 POT/100G POMMADE C"}));
    // By molecule the tie is between the two molecules' names; VASELINE, without DCI, stands for
    // itself with no DCI shown.
    auto molecules = sales(day, QString(), SalesGrouping::Molecule);
    EXPECT_EQ(classes(*molecules), (QStringList{"AMOXICILLINE ACIDE CLAVULANIQUE A", "PARACETAMOL A", "METFORMINE B",
                                                "VASELINE 100 POT/100G POMMADE C"}));
    // Row 3 is VASELINE: no DCI shown, and its key keeps the medicine's "E" prefix.
    molecules->setCurrentRow(3);
    EXPECT_EQ(molecules->fieldText(QStringLiteral("dci")), QString());
    EXPECT_EQ(molecules->fieldText(QStringLiteral("produit")), QStringLiteral("ES5"));

    // Last year: DOLIPRANE 2 boxes then 4 now; AUGMENTIN none then.
    onTheLimits->setCurrentRow(1);
    // DOLIPRANE's 4 boxes against 2 last year give 100.
    EXPECT_EQ(onTheLimits->fieldText(QStringLiteral("evolution")), QStringLiteral("100"));
    onTheLimits->setCurrentRow(0);
    EXPECT_TRUE(onTheLimits->fieldIsNull(QStringLiteral("evolution")));

    // The reconciliation of D, with its surcharged invoice, and a period with a gap.
    EXPECT_EQ(reconciliationText(salesTotals(*onTheLimits)),
              QStringLiteral("Montant des lignes 1_000,00 + majorations 70,00 = C.A 1_070,00")
                  .replace(u'_', QLocale().groupSeparator()));
    // Forty days back, line amounts and surcharges miss the turnover by one cent, so the
    // reconciliation shows that gap as its own term.
    const QString gap = reconciliationText(salesTotals(*sales({serverToday.addDays(-40), serverToday.addDays(-40)},
                                                               QString(), SalesGrouping::Medicine)));
    EXPECT_EQ(gap, QStringLiteral("Montant des lignes 19,00 + majorations 0,00 + écart 0,01 = C.A 19,01"));
}

// "rank designation patients invoices boxes" of each row, worked out by hand.
TEST_F(SalesTest, PatientsAndInvoicesCountedByHand)
{
    // Both days give the same two rows, with or without the CASNOS fund.
    const QStringList tie = {"1 ASPEGIC 100 B/20 SACHET 2 2 2", "2 TOPLEXIL 0.33 FL/150ML SIROP 1 1 2"};
    const struct
    {
        // Days before the server's today, each case one single day.
        int daysBack;
        const char *fund;
        SalesGrouping grouping;
        QStringList rows;
    } cases[] = {
        // Number 99900000001 rank 12, number 999000000011 rank 2, number 999000000012 without rank.
        {30, "", SalesGrouping::Medicine, {"1 ZYRTEC 10 B/15 COMPRIME 3 3 3"}},
        {30, "", SalesGrouping::Molecule, {"1 CETIRIZINE 3 3 3"}},
        // A tie of 5.00 ranked by designation, though the product keys sort the other way round;
        // ASPEGIC bought under two ranks of one insured number, TOPLEXIL on two lines of one
        // invoice; that invoice is of CASNOS by its CODE_CENTRE_AS, of CNAS by its CODE_CENTRE.
        {5, "", SalesGrouping::Medicine, tie},
        {5, "2", SalesGrouping::Medicine, tie},
        {5, "1", SalesGrouping::Medicine, {}},
        {5, "", SalesGrouping::Molecule, {"1 ACIDE ACETYLSALICYLIQUE 2 2 2", "2 OXOMEMAZINE 1 1 2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("D-%1, fund '%2', grouping %3")
                         .arg(c.daysBack)
                         .arg(QLatin1String(c.fund))
                         .arg(int(c.grouping))
                         .toStdString());
        // A single-day range, so each case isolates the fixture's invoices of that day.
        const QDate day = serverToday.addDays(-c.daysBack);
        auto query = sales({day, day}, QLatin1String(c.fund), c.grouping);
        QStringList rows;
        for (query->first(); !query->eof(); query->next())
            if (!query->fieldText(QStringLiteral("rang")).isEmpty())
                rows << QStringList{query->fieldText(QStringLiteral("rang")),
                                    query->fieldText(QStringLiteral("designation")),
                                    query->fieldText(QStringLiteral("patients")),
                                    query->fieldText(QStringLiteral("factures")),
                                    query->fieldText(QStringLiteral("boites"))}
                            .join(QLatin1Char(' '));
        // An empty list expects no ranked row, only the empty-period row.
        EXPECT_EQ(rows, c.rows);
    }
}

// The search finds a text in the designation or in the DCI name, never across the two.
TEST_F(SalesTest, TheSearchMatchesTheDesignationOrTheDciEachAlone)
{
    // For each schema and search, whether any row comes back, under both groupings.
    const struct
    {
        QString where;
        const char *search;
        bool found;
    } cases[] = {
        {schema, "SACHET AMOX", false},    {schema, "SACHET", true},    {schema, "AMOX", true},
        {QString(), "GELULE AMOX", false}, {QString(), "GELULE", true}, {QString(), "AMOX", true},
        {QString(), "COMP PARA", false},   {QString(), "COMP", true},   {QString(), "PARA", true},
    };
    // Twelve months, wide enough to hold every searched product.
    const SalesRange year = salesPeriodRange(SalesPeriod::LastTwelveMonths, serverToday);
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("schema '%1', search '%2'").arg(c.where, QLatin1String(c.search)).toStdString());
        // The schema is read when the session opens, so the connection is closed after each
        // switch.
        test::useSchema(c.where);
        connection.close();
        for (const SalesGrouping grouping : {SalesGrouping::Medicine, SalesGrouping::Molecule}) {
            auto query = sales(year, QString(), grouping, QLatin1String(c.search));
            // Same empty-period test as compareWithStatement.
            const bool none = query->rowCount() == 1 && query->fieldText(QStringLiteral("rang")).isEmpty();
            EXPECT_EQ(!none, c.found) << query->rowCount() << " row(s), grouping " << int(grouping);
        }
    }
}

// Every period kind, fund and grouping on both data sets against expectedSales, then searches over
// twelve months.
TEST_F(SalesTest, StatementMatchesItsOwnComputationForEveryPeriodFundAndGrouping)
{
    const QDate today = serverToday;
    // Besides the page's kinds: one day, two days, and a day three years back expected without
    // sale.
    const std::vector<std::pair<const char *, SalesRange>> periods = {
        {"mois en cours", salesPeriodRange(SalesPeriod::CurrentMonth, today)},
        {"mois précédent", salesPeriodRange(SalesPeriod::PreviousMonth, today)},
        {"depuis le 1er janvier", salesPeriodRange(SalesPeriod::SinceJanuary, today)},
        {"12 derniers mois", salesPeriodRange(SalesPeriod::LastTwelveMonths, today)},
        {"du jour", {today, today}},
        {"d'hier à aujourd'hui", {today.addDays(-1), today}},
        {"sans vente", {today.addYears(-3), today.addYears(-3)}},
    };
    // Rows found on the demo data; if none, the comparison would have checked only empty results.
    int demoRows = 0;
    for (const QString &where : {schema, QString()}) {
        test::useSchema(where);
        connection.close();
        // Raw rows read once per schema and reused by every combination below.
        const RawData raw = readRaw(where);
        for (const auto &[name, range] : periods)
            for (const QString &fund : {QString(), QStringLiteral("1"), QStringLiteral("2")})
                for (const SalesGrouping grouping : {SalesGrouping::Medicine, SalesGrouping::Molecule}) {
                    SCOPED_TRACE(QStringLiteral("schema '%1', %2, fund '%3', grouping %4")
                                     .arg(where, QString::fromUtf8(name), fund)
                                     .arg(int(grouping))
                                     .toStdString());
                    auto query = sales(range, fund, grouping);
                    const Expected expected = expectedSales(raw, range, fund, grouping, QString());
                    compareWithStatement(*query, expected);
                    if (where.isEmpty())
                        demoRows += int(expected.rows.size());
                }
        // The search keeps the ranks and classes of the whole period, in plain text.
        const SalesRange year = salesPeriodRange(SalesPeriod::LastTwelveMonths, today);
        // A percent sign, a quote and padded spaces must match as plain text, not break or widen
        // the statement.
        for (const char *search :
             {"glu", "GLUFORMIN", "paracetamol", "50%", "o'", "  dol  ", "zzz", "SACHET AMOX"})
            for (const SalesGrouping grouping : {SalesGrouping::Medicine, SalesGrouping::Molecule}) {
                SCOPED_TRACE(QStringLiteral("schema '%1', search '%2', grouping %3")
                                 .arg(where, QString::fromUtf8(search))
                                 .arg(int(grouping))
                                 .toStdString());
                auto query = sales(year, QString(), grouping, QString::fromUtf8(search));
                compareWithStatement(*query, expectedSales(raw, year, QString(), grouping, QString::fromUtf8(search)));
            }
    }
    EXPECT_GT(demoRows, 0);
}

// The statement against the slower text it replaced (tests/fixtures/sales_reference.sql), which
// counted patients as pairs of texts over every line: the same columns and rows in the same order,
// for every period kind, fund and grouping and a few searches, on the hand-made fixture and on the
// demo data.
TEST_F(SalesTest, SameRowsAsTheReplacedTextForEveryChoice)
{
    // The reference statement is read from the source tree and run with the same bound choices.
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/sales_reference.sql")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString reference = QString::fromUtf8(file.readAll());
    const auto run = [this](const QString *text, const SalesRange &range, const QString &fund,
                            SalesGrouping grouping, const QString &search) {
        Query query(connection);
        if (text)
            query.setText(*text);
        else
            query.loadTemplate(QStringLiteral("sales"));
        setSalesChoices(query, range, fund, grouping, search);
        // Both texts are opened through openSalesQuery, so they are compared under the same
        // opening.
        openSalesQuery(query);
        return test::rowLines(query, true);
    };
    const QDate today = serverToday;
    // Adds a day five days back and a five-year range, the longest the page accepts.
    const std::vector<SalesRange> periods = {
        salesPeriodRange(SalesPeriod::CurrentMonth, today),  salesPeriodRange(SalesPeriod::PreviousMonth, today),
        salesPeriodRange(SalesPeriod::SinceJanuary, today),  salesPeriodRange(SalesPeriod::LastTwelveMonths, today),
        {today, today},                                      {today.addDays(-1), today},
        {today.addDays(-5), today.addDays(-5)},              {today.addYears(-3), today.addYears(-3)},
        {today.addYears(-5), today},
    };
    int demoRows = 0;
    for (const QString &where : {schema, QString()}) {
        test::useSchema(where);
        // Closing forces a new session that picks up the schema just chosen.
        connection.close(); // the schema is read when the session opens
        for (const SalesRange &range : periods)
            for (const QString &fund : {QString(), QStringLiteral("1"), QStringLiteral("2")})
                for (const SalesGrouping grouping : {SalesGrouping::Medicine, SalesGrouping::Molecule})
                    for (const QString &search : {QString(), QStringLiteral("GLU"), QStringLiteral("zzz")}) {
                        SCOPED_TRACE(QStringLiteral("schema '%1', %2 to %3, fund '%4', grouping %5, search '%6'")
                                         .arg(where, range.first.toString(Qt::ISODate),
                                              range.last.toString(Qt::ISODate), fund)
                                         .arg(int(grouping))
                                         .arg(search)
                                         .toStdString());
                        const QStringList mine = run(nullptr, range, fund, grouping, search);
                        EXPECT_EQ(mine, run(&reference, range, fund, grouping, search));
                        if (where.isEmpty())
                            demoRows += int(mine.size()) - 1;
                    }
    }
    EXPECT_GT(demoRows, 0);
}

// Brands of one product key with box shares per dosage and form, latest PPA and the share sold at
// the lowest PPA.
TEST_F(SalesTest, BrandsOfAMoleculeWithTheirSharesAndTheLowestPrice)
{
    // Runs the brands template for a range, fund and product key and returns each row as
    // "presentation|designation|boxes|share|PPA|share at lowest PPA".
    const auto brands = [this](const SalesRange &range, const QString &fund, const QString &product) {
        Query query(connection);
        query.loadTemplate(QStringLiteral("sales_brands"));
        setBrandChoices(query, range, fund, product);
        query.open();
        QStringList rows;
        for (; !query.eof(); query.next())
            rows << QStringList{query.fieldText(QStringLiteral("presentation")),
                                query.fieldText(QStringLiteral("designation")), query.fieldText(QStringLiteral("boites")),
                                query.fieldText(QStringLiteral("part_boites")), query.fieldText(QStringLiteral("ppa")),
                                query.fieldText(QStringLiteral("part_prix_bas"))}
                        .join(QLatin1Char('|'));
        return rows;
    };
    // Over twelve months GLUCOPHAGE 850 sold 20 boxes and GLUFORMIN 850 3: shares 20/23 = 86.96 %
    // and 3/23 = 13.04 %; GLUFORMIN's PPA of 8 is the lowest, so the presentation's share at the
    // lowest PPA is also 13.04 %.
    const SalesRange year = salesPeriodRange(SalesPeriod::LastTwelveMonths, serverToday);
    EXPECT_EQ(brands(year, QString(), QStringLiteral("DA10BA02")),
              (QStringList{"850 MG COMPRIME|GLUCOPHAGE 850 B/30 COMPRIME|20|86.96|10|13.04",
                           "850 MG COMPRIME|GLUFORMIN 850 B/30 COMPRIME|3|13.04|8|13.04",
                           "1000 MG COMPRIME|GLUCOPHAGE 1000 B/30 COMPRIME|1|100|12|100"}));
    // CASNOS: GLUCOPHAGE 15 boxes today, GLUFORMIN 2; the 1000 sold no box there.
    EXPECT_EQ(brands(year, QStringLiteral("2"), QStringLiteral("DA10BA02")),
              (QStringList{"850 MG COMPRIME|GLUCOPHAGE 850 B/30 COMPRIME|15|88.24|10|11.76",
                           "850 MG COMPRIME|GLUFORMIN 850 B/30 COMPRIME|2|11.76|8|11.76"}));
    // Today alone: GLUFORMIN, unsold, is still listed beside GLUCOPHAGE, which is then the only
    // price, hence the lowest.
    EXPECT_EQ(brands({serverToday, serverToday}, QString(), QStringLiteral("DA10BA02")),
              (QStringList{"850 MG COMPRIME|GLUCOPHAGE 850 B/30 COMPRIME|15|100|10|100",
                           "850 MG COMPRIME|GLUFORMIN 850 B/30 COMPRIME|0|0||100"}));
    // PARALGAN's latest PPA is that of P10, the highest of three invoice numbers of one day.
    EXPECT_EQ(brands(year, QString(), QStringLiteral("DN02BE01")),
              (QStringList{"500 MG COMPRIME|DOLIPRANE 500 B/16 COMPRIME|7|70|100|30",
                           "500 MG COMPRIME|PARALGAN 500 B/16 COMPRIME|3|30|6|30"}));
    // The medicine without DCI is its own molecule; nothing in an empty period.
    EXPECT_EQ(brands(year, QString(), QStringLiteral("ES5")),
              (QStringList{"100 G POMMADE|VASELINE 100 POT/100G POMMADE|3|100|25|100"}));
    // A day without sales gives no row at all, not rows with zero boxes.
    EXPECT_EQ(brands({serverToday.addYears(-3), serverToday.addYears(-3)}, QString(), QStringLiteral("DA10BA02")),
              QStringList());
}

// ---- The page ----

class SalesPageTest : public SalesTest
{
protected:
    // The remembered period is reset to twelve months before the page is built, so each test
    // starts the same whatever an earlier one saved.
    void SetUp() override
    {
        SalesTest::SetUp();
        settings::writeInt(QStringLiteral("VENTES"), QStringLiteral("PERIODE"), int(SalesPeriod::LastTwelveMonths));
        page = std::make_unique<SalesPage>(&connection, &runs);
        page->resize(1500, 900);
    }
    void TearDown() override
    {
        // The page goes first, while the connection, schema and clock it uses are still set.
        page.reset();
        SalesTest::TearDown();
    }
    void show()
    {
        // The page computes when first shown; processing events lets that run before the checks.
        page->show();
        QApplication::processEvents();
    }
    // Choosing "Du … au …" lets the date fields be used; the refresh button then runs the
    // computation with them.
    void chooseRange(const QDate &from, const QDate &to)
    {
        page->periodChoice()->setCurrentIndex(int(SalesPeriod::Range));
        page->fromField()->setDate(from);
        page->toField()->setDate(to);
        page->refreshButton()->click();
    }
    // Reads the grid's shown model, in display order and with its formatted texts.
    QStringList shownColumn(grid::DataGrid *grid, int column) const
    {
        QStringList cells;
        for (int r = 0; r < grid->shownRowCount(); ++r)
            cells << grid->model()->index(r, column).data().toString();
        return cells;
    }

    RunState runs;
    std::unique_ptr<SalesPage> page;
};

// Object names, choices and column titles, then the period written to the settings and read back
// by new pages.
TEST_F(SalesPageTest, GivenNamesTextsAndTheRememberedPeriod)
{
    const std::pair<QObject *, const char *> named[] = {
        {page.get(), "salesPage"},          {page->grid(), "salesGrid"},
        {page->periodChoice(), "salesPeriod"}, {page->fromField(), "salesFrom"},
        {page->toField(), "salesTo"},       {page->fundChoice(), "salesFund"},
        {page->groupingChoice(), "salesGrouping"}, {page->searchField(), "salesSearch"},
        {page->refreshButton(), "salesRefresh"}, {page->summaryLabel(), "salesSummary"},
        {page->chart(), "salesChart"},      {page->brandGrid(), "brandGrid"},
        {page->printButton(), "salesPrint"}, {page->pdfButton(), "salesPdf"}};
    for (const auto &[object, name] : named)
        EXPECT_EQ(object->objectName(), QLatin1String(name));
    const auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(page->periodChoice()), (QStringList{"Mois en cours", "Mois précédent", "Depuis le 1er janvier",
                                                        "12 derniers mois", "Du … au …"}));
    // Comes from the period SetUp wrote before building the page.
    EXPECT_EQ(page->periodChoice()->currentText(), "12 derniers mois");
    EXPECT_EQ(items(page->fundChoice()), (QStringList{"Toutes les caisses", "CNAS", "CASNOS"}));
    EXPECT_EQ(items(page->groupingChoice()), (QStringList{"Par médicament", "Par molécule"}));
    QStringList titles;
    for (int c = 0; c < page->grid()->model()->columnCount(); ++c)
        titles << page->grid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Rang", "Désignation", "DCI", "Boîtes", "Montant", "Part", "Cumul", "Classe",
                                   "Patients", "Factures", "Prix moyen", "Évolution"}));
    // The fields show the period's days and take none from the user.
    EXPECT_EQ(page->fromField()->date(), serverToday.addYears(-1));
    EXPECT_EQ(page->toField()->date(), serverToday);
    EXPECT_FALSE(page->fromField()->isEnabled());

    // The choice is written at once; either line ending is accepted in the file.
    page->periodChoice()->setCurrentIndex(int(SalesPeriod::CurrentMonth));
    EXPECT_TRUE(test::readConfigFile().contains("[VENTES]\r\nPERIODE=0") ||
                test::readConfigFile().contains("[VENTES]\nPERIODE=0"))
        << test::readConfigFile().toStdString();
    SalesPage again(&connection, nullptr);
    EXPECT_EQ(again.periodChoice()->currentText(), "Mois en cours");
    EXPECT_EQ(again.fromField()->date(), QDate(serverToday.year(), serverToday.month(), 1));
    // "Du … au …" remembered: its fields start on the last twelve months, the user's to change.
    page->periodChoice()->setCurrentIndex(int(SalesPeriod::Range));
    SalesPage ranged(&connection, nullptr);
    EXPECT_EQ(ranged.range(), salesPeriodRange(SalesPeriod::LastTwelveMonths, serverToday));
    EXPECT_TRUE(ranged.fromField()->isEnabled());
    // Puts the remembered period back for the page tests that follow.
    page->periodChoice()->setCurrentIndex(int(SalesPeriod::LastTwelveMonths));
}

// The fixture's day through the grid, summary, Pareto chart and brand panel, then twelve months
// and an empty period.
TEST_F(SalesPageTest, GridSummaryChartAndBrandPanelOfADay)
{
    show();
    // Already filled by the first showing, before any choice.
    ASSERT_TRUE(page->hasComputed());
    chooseRange(serverToday, serverToday);
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(shownColumn(page->grid(), 1), (QStringList{"AUGMENTIN 1G B/12 SACHET", "DOLIPRANE 500 B/16 COMPRIME",
                                                         "GLUCOPHAGE 850 B/30 COMPRIME", "VASELINE 100 POT/100G POMMADE"}));
    EXPECT_EQ(shownColumn(page->grid(), 7), (QStringList{"A", "A", "B", "C"}));
    EXPECT_EQ(shownColumn(page->grid(), 4), (QStringList{"400,00", "400,00", "150,00", "50,00"}));
    // The cumulative 40, 80, 95 and 100 % of the fixture's day, formatted.
    EXPECT_EQ(shownColumn(page->grid(), 6), (QStringList{"40,00 %", "80,00 %", "95,00 %", "100,00 %"}));
    // Only DOLIPRANE had boxes a year before; the others show an empty evolution.
    EXPECT_EQ(shownColumn(page->grid(), 11), (QStringList{"", "100,00 %", "", ""}));
    const QString sep = QLocale().groupSeparator();
    EXPECT_EQ(page->summaryLabel()->text(),
              QStringLiteral("4 produit(s) - Montant 1_000,00 - 22 boîte(s) - Classe A : 2 produit(s)     "
                             "Montant des lignes 1_000,00 + majorations 70,00 = C.A 1_070,00")
                  .replace(u'_', sep));
    // Pareto: the bars in rank order, the line cumulating.
    ASSERT_EQ(page->chart()->items().size(), 4u);
    // Bars follow the rank order: the third product's 150.00.
    EXPECT_EQ(page->chart()->bars()->at(2), 150.0);
    EXPECT_EQ(page->chart()->items().at(1).cumulativeShare, 80.0);
    EXPECT_TRUE(page->chart()->itemTooltip(0).contains(QStringLiteral("AUGMENTIN")));
    // By medicine there is no brand panel.
    EXPECT_FALSE(page->brandPanel()->isVisible());

    // By molecule the brand panel appears for the selected molecule.
    page->groupingChoice()->setCurrentIndex(1);
    EXPECT_EQ(shownColumn(page->grid(), 1),
              (QStringList{"AMOXICILLINE ACIDE CLAVULANIQUE", "PARACETAMOL", "METFORMINE", "VASELINE 100 POT/100G POMMADE"}));
    // The grid comes first, the first row's brands as soon as the page has been drawn.
    EXPECT_TRUE(page->brandPanel()->isVisible());
    // The brands are filled only once events run, after the grid.
    EXPECT_EQ(page->brandGrid()->shownRowCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownColumn(page->brandGrid(), 1), QStringList{"AUGMENTIN 1G B/12 SACHET"});
    // Selecting a row reloads the brands of that molecule.
    page->grid()->selectShownRow(1);
    // PARALGAN sold nothing that day: listed, without price; DOLIPRANE's is then the lowest.
    EXPECT_EQ(shownColumn(page->brandGrid(), 1), (QStringList{"DOLIPRANE 500 B/16 COMPRIME", "PARALGAN 500 B/16 COMPRIME"}));
    EXPECT_EQ(shownColumn(page->brandGrid(), 2), (QStringList{"4", "0"}));
    EXPECT_EQ(shownColumn(page->brandGrid(), 3), (QStringList{"100,00 %", "0,00 %"}));
    EXPECT_EQ(shownColumn(page->brandGrid(), 4), (QStringList{"100,00", ""}));
    // The share at the lowest PPA is one figure per dosage and form, said once under the brands.
    EXPECT_EQ(page->brandGrid()->model()->columnCount(), 5);
    EXPECT_EQ(page->brandSummary()->text(),
              QStringLiteral("Part au PPA le plus bas : 100,00 % (500 MG COMPRIME)"));
    // METFORMINE over twelve months: two dosages, each its own share.
    chooseRange(serverToday.addYears(-1), serverToday);
    ASSERT_EQ(shownColumn(page->grid(), 1).value(2), QStringLiteral("METFORMINE"));
    page->grid()->selectShownRow(2);
    EXPECT_EQ(shownColumn(page->brandGrid(), 1),
              (QStringList{"GLUCOPHAGE 850 B/30 COMPRIME", "GLUFORMIN 850 B/30 COMPRIME",
                           "GLUCOPHAGE 1000 B/30 COMPRIME"}));
    EXPECT_EQ(
        page->brandSummary()->text(),
        QStringLiteral("Part au PPA le plus bas : 13,04 % (850 MG COMPRIME) – 100,00 % (1000 MG COMPRIME)"));

    // A period without sale: nothing shown, figures at zero, the chart empty.
    chooseRange(serverToday.addYears(-3), serverToday.addYears(-3));
    EXPECT_EQ(page->grid()->shownRowCount(), 0);
    EXPECT_FALSE(page->brandPanel()->isVisible());
    EXPECT_TRUE(page->chart()->items().empty());
    EXPECT_TRUE(page->summaryLabel()->text().startsWith(QStringLiteral("0 produit(s) - Montant 0,00 - 0 boîte(s)")));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Dates in the wrong order or more than five years apart: a message, and the previous rows stay.
TEST_F(SalesPageTest, AWrongRangeIsSaidBesideTheFieldsAndRunsNothing)
{
    show();
    chooseRange(serverToday, serverToday);
    ASSERT_EQ(page->grid()->shownRowCount(), 4);
    const struct
    {
        QDate from, to;
        const char *message;
    } wrong[] = {{serverToday, serverToday.addDays(-1), "La date de début est postérieure à la date de fin."},
                 {serverToday.addYears(-5).addDays(-1), serverToday, "La période ne peut pas dépasser 5 ans."}};
    for (const auto &c : wrong) {
        chooseRange(c.from, c.to);
        EXPECT_EQ(page->rangeMessage()->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(page->grid()->shownRowCount(), 4); // the rows of the day stay
    }
    // A valid range clears the message and recomputes; over two days the classes are A, B, C, C.
    chooseRange(serverToday.addDays(-1), serverToday);
    EXPECT_EQ(page->rangeMessage()->text(), QString());
    EXPECT_EQ(shownColumn(page->grid(), 7), (QStringList{"A", "B", "C", "C"}));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Search, a month shown from a chart, and the double click on medicine and molecule rows.
TEST_F(SalesPageTest, SearchFundMonthAndDoubleClick)
{
    show();
    page->searchField()->setText(QStringLiteral("glu"));
    page->refreshButton()->click();
    // Ranks stay those of the whole period.
    EXPECT_EQ(shownColumn(page->grid(), 1), (QStringList{"GLUCOPHAGE 850 B/30 COMPRIME", "GLUFORMIN 850 B/30 COMPRIME",
                                                         "GLUCOPHAGE 1000 B/30 COMPRIME"}));
    // Ranks 3, 6 and 7 are those of the whole period, kept after the search.
    EXPECT_EQ(shownColumn(page->grid(), 0), (QStringList{"3", "6", "7"}));

    // A month from a chart, the search still typed: that month as the range, the fund given, and
    // every product of it, the search cleared.
    page->showMonth(serverToday, QStringLiteral("2"));
    EXPECT_EQ(page->periodChoice()->currentText(), "Du … au …");
    EXPECT_EQ(page->fromField()->date(), QDate(serverToday.year(), serverToday.month(), 1));
    // The day after the end is the 1st, so the range ends on the month's last day.
    EXPECT_EQ(page->toField()->date().addDays(1).day(), 1);
    EXPECT_EQ(page->fundChoice()->currentText(), "CASNOS");
    EXPECT_EQ(page->searchField()->text(), QString());
    EXPECT_TRUE(shownColumn(page->grid(), 1).contains(QStringLiteral("GLUCOPHAGE 850 B/30 COMPRIME")));
    EXPECT_TRUE(shownColumn(page->grid(), 1).contains(QStringLiteral("VASELINE 100 POT/100G POMMADE")));
    EXPECT_FALSE(shownColumn(page->grid(), 1).contains(QStringLiteral("AUGMENTIN 1G B/12 SACHET")));

    // A double click on a medicine asks for its dispensings; on a molecule it does nothing.
    QStringList asked;
    // A medicine row emits the shown designation; a molecule row emits nothing.
    QObject::connect(page.get(), &SalesPage::dispensingsRequested, [&asked](const QString &d) { asked << d; });
    const QModelIndex first = page->grid()->model()->index(0, 1);
    Q_EMIT page->grid()->doubleClicked(first);
    EXPECT_EQ(asked, QStringList{page->grid()->model()->index(0, 1).data().toString()});
    page->groupingChoice()->setCurrentIndex(1);
    Q_EMIT page->grid()->doubleClicked(page->grid()->model()->index(0, 1));
    EXPECT_EQ(asked.size(), 1);
    page->groupingChoice()->setCurrentIndex(0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// From a month's bar to its products, on the demo data: for every month of this year, the
// products' amount and the month's surcharges make the bar's turnover, to the cent; every fund
// through the monthly chart's click, each fund against the same template narrowed to it.
TEST_F(SalesPageTest, TheProductsOfAMonthAddUpToItsBar)
{
    // The demo data, whose months fill the monthly chart.
    test::useSchema(QString());
    connection.close();
    MonthlyCharts monthly(&connection);
    Query overview(connection);
    monthly.fillOverviewFirstHalf(overview);
    auto *turnover = monthly.findChild<charts::ChartView *>(QStringLiteral("Chart1"));
    ASSERT_NE(turnover, nullptr);
    std::vector<std::pair<QDate, QString>> clicked;
    QObject::connect(&monthly, &MonthlyCharts::monthClicked,
                     [&clicked](const QDate &month, const QString &fund) { clicked.emplace_back(month, fund); });
    EXPECT_TRUE(charts::pointTooltip(*turnover, 0, 0).endsWith(QStringLiteral("Un clic affiche les produits vendus ce mois-là.")));

    const int year = serverToday.year();
    int months = 0;
    for (int i = 0; i < turnover->pointCount(0); ++i) {
        const QString label = turnover->point(0, i).label;
        // Only the points of the current year; the label's first two characters are read as the
        // month number.
        if (!label.endsWith(QString::number(year)))
            continue;
        SCOPED_TRACE(label.toStdString());
        clicked.clear();
        Q_EMIT turnover->pointClicked(0, i);
        ASSERT_EQ(clicked.size(), 1u);
        EXPECT_EQ(clicked[0].first, QDate(year, label.left(2).toInt(), 1));
        EXPECT_EQ(clicked[0].second, QString());
        page->showMonth(clicked[0].first, clicked[0].second);
        const SalesTotals totals = salesTotals(*page->rows());
        // The products' line amounts plus the month's surcharges must equal the bar, compared in
        // cents after rounding.
        EXPECT_EQ(totals.lineCents + totals.surchargeCents, std::llround(turnover->point(0, i).value * 100));
        EXPECT_EQ(totals.lineCents + totals.surchargeCents, totals.turnoverCents); // no gap in the demo
        ++months;
    }
    // One point per month from January to the current month.
    EXPECT_EQ(months, serverToday.month());

    for (const char *fund : {"1", "2"}) {
        Query perFund(connection);
        // The monthly template narrowed by its Where macro to one fund's first CODE_CENTRE_AS
        // digit and the current year.
        perFund.loadTemplate(QStringLiteral("req120_3"));
        perFund.setMacro(QStringLiteral("Where"),
                         QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE) AND "
                                        "LEFT(CODE_CENTRE_AS, 1) = '%1'")
                             .arg(QLatin1String(fund)));
        perFund.open();
        int fundMonths = 0;
        for (; !perFund.eof(); perFund.next(), ++fundMonths) {
            SCOPED_TRACE((QLatin1String(fund) + u' ' + perFund.fieldText(QStringLiteral("M"))).toStdString());
            // Each fund's month through showMonth, compared with that fund's monthly total.
            page->showMonth(QDate(year, int(perFund.fieldInt(QStringLiteral("MOIS"))), 1), QLatin1String(fund));
            const SalesTotals totals = salesTotals(*page->rows());
            EXPECT_EQ(totals.lineCents + totals.surchargeCents,
                      std::llround(perFund.fieldFloat(QStringLiteral("MT_GLOBAL")) * 100));
        }
        EXPECT_EQ(fundMonths, serverToday.month());
    }
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
}

// During the refresh run choices are ignored and the computation follows its end; a database error
// keeps the shown rows.
TEST_F(SalesPageTest, DatabaseErrorKeepsTheRowsAndNothingRunsDuringTheRefreshRun)
{
    show();
    chooseRange(serverToday, serverToday);
    ASSERT_EQ(page->grid()->shownRowCount(), 4);
    // While busy, neither the fund change nor the refresh button computes.
    runs.setBusy(true);
    page->fundChoice()->setCurrentIndex(2);
    page->refreshButton()->click();
    EXPECT_EQ(page->grid()->shownRowCount(), 4);
    // The computation waits for the event loop, so the rows change only after processEvents.
    runs.setBusy(false);
    EXPECT_EQ(page->grid()->shownRowCount(), 4) << "from the event loop";
    QApplication::processEvents();
    EXPECT_EQ(shownColumn(page->grid(), 1), (QStringList{"GLUCOPHAGE 850 B/30 COMPRIME", "VASELINE 100 POT/100G POMMADE"}));

    // A schema without the tables: the server refuses the statement and one message names the
    // table.
    connection.close();
    test::useSchema(QStringLiteral("lookups_sales_missing"));
    page->fundChoice()->setCurrentIndex(0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("facture")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(page->grid()->shownRowCount(), 2);
}

// PDF on the desktop, the same report handed to the print preview, and the text read back with
// pdftotext.
TEST_F(SalesPageTest, PdfOnTheDesktopHoldsTheChoicesTheRowsAndTheReconciliation)
{
    test::OpenedFiles opened;
    show();
    chooseRange(serverToday.addDays(-1), serverToday);
    page->pdfButton()->click();
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    // Desktop of the suite's home, with today's date in the file name.
    const QString file = s_home->path() + QStringLiteral("/Desktop/VENTES_") +
                         serverToday.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".pdf");
    EXPECT_EQ(SalesPage::pdfPath(), file);
    // The written PDF is opened once.
    EXPECT_EQ(opened.paths, QStringList{file});

    std::optional<Recap> handed;
    QObject::connect(page.get(), &SalesPage::previewRequested, [&handed](const Recap &r) { handed = r; });
    page->printButton()->click();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->pdfPath, file);
    EXPECT_EQ(handed->pdfProperties.title,
              QStringLiteral("Ventes par produit - ") + serverToday.toString(QStringLiteral("dd/MM/yyyy")));

    QProcess text;
    // pdftotext -layout keeps each printed line on one line of text, which the checks below rely
    // on.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    const QString choices = QStringLiteral("Du %1 au %2 - Toutes les caisses - par médicament")
                                .arg(serverToday.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")),
                                     serverToday.toString(QStringLiteral("dd/MM/yyyy")));
    const QStringList inOrder = {QStringLiteral("Ventes par produit"), choices, QStringLiteral("DOLIPRANE 500 B/16 COMPRIME"),
                                 QStringLiteral("AUGMENTIN 1G B/12 SACHET"), QStringLiteral("GLUCOPHAGE 850 B/30 COMPRIME"),
                                 QStringLiteral("VASELINE 100 POT/100G POMMADE"), QStringLiteral("Montant des lignes"),
                                 QStringLiteral("Page 1 / 1")};
    int previous = -1;
    // Each text is searched after the previous one's position; a missing one fails without moving
    // that position, so the later ones are still checked.
    for (const QString &expected : inOrder) {
        const int position = content.indexOf(expected, previous + 1);
        EXPECT_GT(position, previous) << expected.toStdString() << "\n" << content.toStdString();
        if (position > previous)
            previous = position;
    }
    // QRegularExpression's dot does not cross line ends, so amount and class must stand on
    // AUGMENTIN's own line.
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral("AUGMENTIN 1G B/12 SACHET.*400,00.*B"))))
        << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("= C.A 1")));
}

} // namespace
} // namespace ordilux
