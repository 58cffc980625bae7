// Observance of the chronic treatments on a fixture worked out by hand (tests/fixtures/adherence.sql,
// today 31/03/2024): the statement's figures, the statement for every choice against a computation
// of its own written here over the raw invoice lines (fixture and demo data), and the page through
// its real widgets: names, choices, chart filter, household calendar, errors, the refresh run, PDF.
#include "core/clock.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/statement_pool.h"
#include "patients/adherence_page.h"
#include "reports/report_layouter.h"
#include "tests/support/opened_files.h"
#include "tests/support/recording_prompter.h"
#include "tests/support/testdb.h"
#include "ui/charts/chart_view.h"
#include "ui/grid/cell_rules.h"
#include "ui/grid/data_grid.h"
#include "ui/run_state.h"
#include "ui/search_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <tuple>

// googletest calls PrintTo to show a value in a failed expectation; this shows a QString quoted
// instead of as raw bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Shows a list one item per line, so two lists of rows that differ can be compared by eye.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "[\n  " << list.join(QStringLiteral("\n  ")).toStdString() << "\n]";
}

namespace ordilux {
namespace {

// The schema the hand-made fixture is loaded into, once for the suite.
const QString schema = QStringLiteral("lookups_adherence");
// The fixture's today; SetUp fixes the clock on this day, and the expected figures are counted
// from it.
const QDate fixtureToday(2024, 3, 31);

// ---- The computation of the test's own, over the raw lines -------------------------------------

struct RawLine
{
    QString invoice;
    QDate date;
    QString fundCentre;
    QString insured;
    QString rank;
    QString medicine;
    int boxes = 0;
    int duration = 0;
};

struct Medicine
{
    QString key; // the molecule: "D" + DCI code, or "E" + the medicine's number without one
    QString dciName;
    QString designation;
};

// The raw tables held in memory: medicines keyed by their number (NUM_ENR), names keyed as
// number-rank.
struct RawData
{
    std::vector<RawLine> lines;
    std::map<QString, Medicine> medicines;
    QMap<QString, QString> names; // "number-rank" -> "NAME FIRST NAME"
};

// Reads the three tables whole, with no date or choice filter, so the count below applies the
// period, choices and rules itself.
RawData readRawData(Connection &connection)
{
    RawData data;
    Query medicines(connection);
    medicines.setText(QStringLiteral(
        "SELECT m.num_enr, m.code_dci, m.nom_dci, m.nom_com, m.dosage, m.conditionnement, f.libelle_court "
        "FROM medicament m LEFT JOIN forme f ON f.code_forme = m.code_forme"));
    medicines.open();
    for (int r = 0; r < medicines.rowCount(); ++r) {
        const auto text = [&](int c) { return medicines.rawText(r, c); };
        Medicine m;
        // A blank DCI code makes the medicine its own molecule keyed by its number, so two such
        // medicines never merge into one treatment.
        m.key = text(1).trimmed().isEmpty() ? QStringLiteral("E") + text(0) : QStringLiteral("D") + text(1).trimmed();
        m.dciName = text(2);
        m.designation = QStringList{text(3), text(4), text(5), text(6)}.join(QLatin1Char(' '));
        data.medicines[text(0)] = m;
    }
    Query lines(connection);
    lines.setText(QStringLiteral("SELECT f.num_fact, f.date_fact, f.code_centre_as, f.num_assure, f.rang_ad, "
                                 "d.num_enr, d.qte, d.duree_trait FROM facture f "
                                 "JOIN detail_fact d ON d.num_fact = f.num_fact"));
    lines.open();
    for (int r = 0; r < lines.rowCount(); ++r)
        data.lines.push_back(RawLine{lines.rawText(r, 0), QDate::fromString(lines.rawText(r, 1), Qt::ISODate),
                                     lines.rawText(r, 2), lines.rawText(r, 3), lines.rawText(r, 4),
                                     lines.rawText(r, 5), lines.rawText(r, 6).toInt(), lines.rawText(r, 7).toInt()});
    Query people(connection);
    people.setText(QStringLiteral("SELECT num_assure || '-' || rang_ad, CONCAT(nom, ' ', prenom) FROM beneficiaire"));
    people.open();
    for (int r = 0; r < people.rowCount(); ++r)
        data.names.insert(people.rawText(r, 0), people.rawText(r, 1));
    return data;
}

// One row the statement should give, with its fields in the order text() joins them for the
// comparison with statementRows.
struct ExpectedRow
{
    QString beneficiary, insuredRank, fund, molecule;
    int dispensings = 0, boxes = 0;
    QDate first, last, end;
    int covered = 0, days = 0, tenths = 0;
    QString status;
    int without = 0;
    QString insured, rank, key;
    // Whether the row itself matches the fund, status and search; a row not chosen still stays if
    // another row of its household is chosen.
    bool chosen = false;

    // The rate kept in tenths of a percent: 492 gives "49.2" and 1000 gives "100.0".
    QString rate() const { return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10); }
    QString text() const
    {
        return QStringList{beneficiary,
                           insuredRank,
                           fund,
                           molecule,
                           QString::number(dispensings),
                           QString::number(boxes),
                           first.toString(Qt::ISODate),
                           last.toString(Qt::ISODate),
                           end.toString(Qt::ISODate),
                           QString::number(covered),
                           QString::number(days),
                           rate(),
                           status,
                           QString::number(without),
                           insured,
                           rank,
                           key,
                           chosen ? QStringLiteral("t") : QStringLiteral("f")}
            .join(QLatin1Char('|'));
    }
};

// The rule as a pharmacist would count it on paper: each dispensing's days marked one by one on
// a calendar, starting on its date or on the first free day after the days already marked.
std::vector<ExpectedRow> expectedRows(const RawData &data, const QDate &today, const AdherenceChoices &choices,
                                      const QString &meantSearch)
{
    // The period's first day: 12 months before 31/03/2024 is 31/03/2023, and a line on that day
    // counts (only dates before it are dropped).
    const QDate first = today.addMonths(-choices.months);
    // One invoice's total for one treatment: several lines of one invoice for the same molecule
    // merge into one dispensing.
    struct Dispensing
    {
        QString invoice;
        QDate date;
        QString fundCentre;
        int supply = 0;
        int boxes = 0;
    };
    // (insured, rank, molecule) -> invoice -> dispensing
    std::map<std::tuple<QString, QString, QString>, std::map<QString, Dispensing>> treatments;
    for (const RawLine &line : data.lines) {
        if (line.date < first || line.date > today)
            continue;
        Dispensing &d =
            treatments[{line.insured, line.rank, data.medicines.at(line.medicine).key}][line.invoice];
        d.invoice = line.invoice;
        d.date = line.date;
        d.fundCentre = line.fundCentre;
        // The merged dispensing supplies its longest line's days, not their sum, while its boxes
        // add up.
        d.supply = std::max(d.supply, line.duration);
        d.boxes += line.boxes;
    }
    const QString search = meantSearch.toLower();
    std::vector<ExpectedRow> rows;
    for (const auto &[treatment, invoices] : treatments) {
        // Only dispensings of at least 28 days count; a shorter one leaves the count entirely,
        // with its boxes.
        std::vector<Dispensing> counted;
        for (const auto &[invoice, d] : invoices)
            if (d.supply >= 28)
                counted.push_back(d);
        // Same date: the invoice numbers are ordered as numbers, shorter first, so "9" comes
        // before "10".
        std::sort(counted.begin(), counted.end(), [](const Dispensing &a, const Dispensing &b) {
            if (a.date != b.date)
                return a.date < b.date;
            if (a.invoice.size() != b.invoice.size())
                return a.invoice.size() < b.invoice.size();
            return a.invoice < b.invoice;
        });
        // A treatment needs counted dispensings on two different dates; two invoices of one day
        // are one date.
        if (counted.empty() || counted.front().date == counted.back().date)
            continue;
        const QDate index = counted.front().date;
        // Days from the index date to today, both included: 01/01/2024 to 31/03/2024 is 90 + 1 =
        // 91 days and is kept, while a 90-day treatment is dropped.
        const int days = int(index.daysTo(today)) + 1;
        if (days < 91)
            continue;
        // Each dispensing starts on its own date or on the first day after those already marked,
        // whichever is later: supply bought early is carried forward, and days between the end of
        // one supply and a later dispensing stay unmarked.
        std::set<QDate> calendar;
        QDate nextFree = index;
        for (const Dispensing &d : counted) {
            QDate day = std::max(d.date, nextFree);
            for (int n = 0; n < d.supply; ++n, day = day.addDays(1))
                calendar.insert(day);
            nextFree = day;
        }
        // The last day marked; SAIDI OMAR's two dispensings run to 2024-06-11, past today.
        const QDate end = nextFree.addDays(-1);
        int covered = 0;
        for (const QDate &day : calendar)
            covered += day <= today;
        ExpectedRow row;
        row.insured = std::get<0>(treatment);
        row.rank = std::get<1>(treatment);
        row.insuredRank = std::get<0>(treatment) + QLatin1Char('-') + std::get<1>(treatment);
        // A beneficiary missing from the table gets a single blank as a name.
        row.beneficiary = data.names.value(row.insuredRank, QStringLiteral(" "));
        row.key = std::get<2>(treatment);
        // The molecule's name: its DCI name (the first one), or the designation without DCI code.
        QStringList dciNames;
        // An empty search finds every treatment; otherwise any medicine of the molecule whose DCI
        // name or designation holds the search in lower case finds it.
        bool found = search.isEmpty();
        for (const auto &[number, medicine] : data.medicines) {
            if (medicine.key != row.key)
                continue;
            if (!medicine.dciName.isEmpty())
                dciNames << medicine.dciName;
            // An "E" key holds one medicine's number, so only that medicine matches it and its
            // designation names the row.
            if (row.key.startsWith(QLatin1Char('E')))
                row.molecule = medicine.designation;
            found = found || medicine.dciName.toLower().contains(search) ||
                    medicine.designation.toLower().contains(search);
        }
        // A DCI code shared by several medicines takes the alphabetically first of their DCI
        // names, or an empty name if none has one.
        if (row.key.startsWith(QLatin1Char('D'))) {
            std::sort(dciNames.begin(), dciNames.end());
            row.molecule = dciNames.value(0);
        }
        // The fund is read from the first character of the latest dispensing's centre code; an
        // empty code or any other digit gives INCONNU.
        const QChar fundDigit = counted.back().fundCentre.isEmpty() ? QChar() : counted.back().fundCentre.at(0);
        row.fund = fundDigit == u'1'   ? QStringLiteral("CNAS")
                   : fundDigit == u'2' ? QStringLiteral("CASNOS")
                                       : QStringLiteral("INCONNU");
        row.dispensings = int(counted.size());
        for (const Dispensing &d : counted)
            row.boxes += d.boxes;
        row.first = index;
        row.last = counted.back().date;
        row.end = end;
        row.covered = covered;
        row.days = days;
        // Same as the floor of covered * 1000 / days + 0.5: SAIDI FATIMA's 67 of 352 days give
        // (134000 + 352) / 704 = 190, so 19.0.
        row.tenths = (covered * 2000 + days) / (2 * days); // to the nearest tenth, halves up
        // Days from the end of coverage to today, and 0 when coverage runs past today: KACI's end
        // of 01/03/2024 gives 30.
        row.without = std::max<int>(0, int(end.daysTo(today)));
        // More than 30 days without treatment is Interrompu whatever the rate: KACI at exactly 30
        // days stays Faible, HADDAD at 31 is Interrompu.
        row.status = end.daysTo(today) > 30 ? QStringLiteral("Interrompu")
                     : row.tenths >= 800    ? QStringLiteral("Observant")
                     : row.tenths >= 500    ? QStringLiteral("Partiel")
                                            : QStringLiteral("Faible");
        row.chosen = (choices.fund.isEmpty() || row.fund == choices.fund) &&
                     (choices.status.isEmpty() || row.status == choices.status) && found;
        rows.push_back(row);
    }
    // Every row of a household with at least one chosen row is kept, as the statement keeps them
    // for the household grid.
    QSet<QString> households;
    for (const ExpectedRow &row : rows)
        if (row.chosen)
            households.insert(row.insured);
    std::erase_if(rows, [&](const ExpectedRow &row) { return !households.contains(row.insured); });
    return rows;
}

// The page's own path to the rows: the same template, the same choices set before opening, and the
// same today for both calls.
QStringList statementRows(Connection &connection, const QDate &today, const AdherenceChoices &choices)
{
    Query query(connection);
    query.loadTemplate(QStringLiteral("adherence"));
    setAdherenceChoices(query, today, choices);
    openAdherenceRows(query, today, choices);
    return test::rowLines(query, false);
}

// ---- The fixture ------------------------------------------------------------------------------

class AdherenceTest : public ::testing::Test
{
protected:
    // Once for the suite: a home directory with a desktop for the PDF, settings pointing at the
    // test server, and the fixture loaded into its schema.
    static void SetUpTestSuite()
    {
        s_home = test::newHomeWithDesktop();
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("adherence.sql"));
    }
    // French locale for the texts compared, the clock fixed at 09:00 on the fixture's today, the
    // fixture's schema and the test server.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        clock::setFixed(QDateTime(fixtureToday, QTime(9, 0)));
        test::useSchema(schema);
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    // Puts the schema and clock back, so a test elsewhere sees neither the fixed day nor this
    // schema.
    void TearDown() override
    {
        test::useSchema(QString());
        clock::reset();
    }

    // The suite's home directory; the PDF test reads its Desktop path from it.
    static inline QTemporaryDir *s_home = nullptr;
    Connection connection{QStringLiteral("FDConnection1")};
    // Records the messages shown to the user instead of showing them; the page tests require it
    // empty, or holding the one error expected.
    test::RecordingPrompter prompter;
};

// "beneficiary|molecule|dispensings|boxes|first|last|end|covered|days|rate|status|without|fund".
QStringList handFigures(Connection &connection, int months)
{
    Query query(connection);
    query.loadTemplate(QStringLiteral("adherence"));
    // Fund, status and search left empty, so every treatment of the period shows.
    setAdherenceChoices(query, fixtureToday, AdherenceChoices{months, {}, {}, {}});
    openAdherenceRows(query, fixtureToday, AdherenceChoices{months, {}, {}, {}});
    QStringList rows;
    for (int r = 0; r < query.rowCount(); ++r) {
        QStringList cells;
        // The statement's columns are read by name, so their order in the template does not matter
        // here.
        for (const char *field : {"beneficiaire", "molecule", "delivrances", "boites", "premiere", "derniere",
                                  "fin_couverture", "jours_couverts", "jours_periode", "observance", "statut",
                                  "jours_sans", "caisse"})
            cells << query.rawText(r, query.columnIndex(QLatin1String(field)));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST_F(AdherenceTest, StatementGivesTheFiguresWorkedOutByHand)
{
    // Worst first. Not there: LARBI (one dispensing; two of 20 days), BOUZID (90 days from the
    // index date), the 20-day dispensing of KACI, the dispensing after today of BENALI.
    EXPECT_EQ(handFigures(connection, 12),
              (QStringList{
                  "SAIDI FATIMA|ATORVASTATINE|3|3|2023-04-15|2024-03-25|2024-04-23|67|352|19.0|Faible|0|CNAS",
                  "KACI SAMIR|ATORVASTATINE|2|3|2023-12-01|2024-02-01|2024-03-01|60|122|49.2|Faible|30|CNAS",
                  "HAMDI RACHID|KARDEGIC 75 B/30 SACHET|5|5|2023-07-01|2024-03-01|2024-03-30|150|275|54.5|Partiel|1|"
                  "INCONNU",
                  "SAIDI FATIMA|AMLODIPINE|2|3|2023-11-01|2024-01-01|2024-01-30|90|152|59.2|Interrompu|61|CNAS",
                  "MANSOURI LINA|AMLODIPINE|3|7|2023-06-01|2024-03-20|2024-04-18|192|305|63.0|Partiel|0|CASNOS",
                  "HADDAD KARIM|ATORVASTATINE|2|2|2024-01-01|2024-01-20|2024-02-29|60|91|65.9|Interrompu|31|CNAS",
                  "ZERROUK NADIA|LEVOTHYROXINE|2|4|2023-11-02|2024-01-02|2024-03-01|120|151|79.5|Partiel|30|CASNOS",
                  "BENALI AHMED|METFORMINE|3|3|2024-01-01|2024-03-15|2024-04-13|77|91|84.6|Observant|0|CNAS",
                  "BELKACEM SARA|LEVOTHYROXINE|2|3|2024-01-01|2024-03-01|2024-03-30|90|91|98.9|Observant|1|CASNOS",
                  "CHERIF MERIEM|HUILE D'ONAGRE 100%|2|4|2024-01-01|2024-03-15|2024-04-29|91|91|100.0|Observant|0|"
                  "CASNOS",
                  "SAIDI OMAR|LEVOTHYROXINE|2|6|2023-12-15|2024-02-15|2024-06-11|108|108|100.0|Observant|0|CNAS",
              }));
    // Six months: LINA's June dispensing falls out, her gap weighs less.
    const QStringList six = handFigures(connection, 6);
    // From 01/12/2023 her 102 covered days of 122 give 83.6, above the 80 % of Observant.
    EXPECT_TRUE(six.contains(
        "MANSOURI LINA|AMLODIPINE|2|4|2023-12-01|2024-03-20|2024-04-18|102|122|83.6|Observant|0|CASNOS"))
        << six.join(u'\n').toStdString();
    // 24 months: NADIA's dispensing of 01/06/2022 opens her period.
    const QStringList two = handFigures(connection, 24);
    EXPECT_TRUE(two.contains(
        "ZERROUK NADIA|LEVOTHYROXINE|3|6|2022-06-01|2024-01-02|2024-03-01|180|670|26.9|Faible|30|CASNOS"))
        << two.join(u'\n').toStdString();
    // The treatments seen over 24 months only, in the statement's order: exactly 28 days count
    // (LAMRI RYM), two invoices of one day are one date (LAMRI HOCINE: not there), the period's
    // first day counts and two long lines of one invoice supply the longest (KHELIFI AICHA), the
    // fund is the latest dispensing's, read from CODE_CENTRE_AS (BRAHIMI NABIL), exactly 50 % is
    // Partiel (GHERBI LEILA) and exactly 80 % Observant (GHERBI FARID).
    const QStringList older = {
        "LAMRI RYM|ATORVASTATINE|2|2|2022-09-01|2022-10-01|2022-10-28|56|578|9.7|Interrompu|520|CNAS",
        "REZIG ALI|AMLODIPINE|2|2|2022-12-01|2023-02-01|2023-03-02|60|487|12.3|Interrompu|395|CNAS",
        "REZIG SARA|AMLODIPINE|2|2|2022-12-15|2023-02-15|2023-03-16|60|473|12.7|Interrompu|381|CNAS",
        "REZIG NOUR|AMLODIPINE|2|4|2023-01-01|2023-03-01|2023-03-30|60|456|13.2|Interrompu|367|CNAS",
        "KHELIFI AICHA|METFORMINE|2|4|2022-03-31|2022-06-15|2022-08-13|120|732|16.4|Interrompu|596|CASNOS",
        "BRAHIMI NABIL|LEVOTHYROXINE|3|8|2022-08-09|2024-03-11|2024-05-09|201|601|33.4|Faible|0|CASNOS",
        "GHERBI LEILA|ATORVASTATINE|3|9|2022-10-09|2024-01-02|2024-03-31|270|540|50.0|Partiel|0|CNAS",
        "GHERBI FARID|ATORVASTATINE|4|12|2023-01-07|2024-01-02|2024-03-31|360|450|80.0|Observant|0|CNAS",
    };
    const QStringList olderNames = {"LAMRI RYM",     "LAMRI HOCINE", "REZIG ALI",
                                    "REZIG SARA",    "REZIG NOUR",   "KHELIFI AICHA",
                                    "BRAHIMI NABIL", "GHERBI LEILA", "GHERBI FARID"};
    // Keeps the two-year rows of these names in the statement's own order.
    QStringList olderShown;
    for (const QString &row : two)
        if (olderNames.contains(row.section(u'|', 0, 0)))
            olderShown << row;
    EXPECT_EQ(olderShown, older);
    // None of them within the last 12 or 6 months.
    for (const int months : {12, 6})
        for (const QString &row : handFigures(connection, months))
            EXPECT_FALSE(olderNames.contains(row.section(u'|', 0, 0))) << months << ": " << row.toStdString();
    // The number without rank shows with its dash, as the others.
    Query numbers(connection);
    numbers.loadTemplate(QStringLiteral("adherence"));
    // The search keeps only the three amlodipine households whose numbers would read alike without
    // the dash.
    setAdherenceChoices(numbers, fixtureToday, AdherenceChoices{24, {}, {}, QStringLiteral("amlodipine")});
    openAdherenceRows(numbers, fixtureToday, AdherenceChoices{24, {}, {}, QStringLiteral("amlodipine")});
    QStringList shownNumbers;
    for (int r = 0; r < numbers.rowCount(); ++r)
        shownNumbers << numbers.rawText(r, numbers.columnIndex(QStringLiteral("num_ass")));
    // Number and rank joined without a dash, 99900000001 with 12 and 999000000011 with 2 would
    // both read 9990000000112; the dash keeps them apart.
    for (const char *number : {"99900000001-12", "999000000011-2", "999000000012-"})
        EXPECT_TRUE(shownNumbers.contains(QLatin1String(number)))
            << number << ": " << shownNumbers.join(u' ').toStdString();
}

// The statement against the test's own count of the raw lines, for every choice of the page, on
// the hand-made fixture (its today) and on the demo data (the server's today).
TEST_F(AdherenceTest, SameRowsAsAnIndependentCountForEveryChoice)
{
    // What is typed in the search box, and what the count of its own looks for.
    const struct
    {
        QString typed;
        QString meant; // what the search looks for: controls as blanks, blanks at both ends cut
    } searches[] = {
        {QString(), QString()},
        {QStringLiteral("METF"), QStringLiteral("METF")},
        {QStringLiteral("gluco"), QStringLiteral("gluco")},
        {QStringLiteral("D'ONAGRE"), QStringLiteral("D'ONAGRE")},
        {QStringLiteral("100%"), QStringLiteral("100%")},
        {QStringLiteral("%"), QStringLiteral("%")},
        {QStringLiteral("E_"), QStringLiteral("E_")},
        {QStringLiteral("\\"), QStringLiteral("\\")},
        {QStringLiteral("\tb/30\n"), QStringLiteral("b/30")},
        {QStringLiteral("75 B/30\tSACHET"), QStringLiteral("75 B/30 SACHET")},
    };
    const QString statuses[] = {QString(), QStringLiteral("Observant"), QStringLiteral("Partiel"),
                                QStringLiteral("Faible"), QStringLiteral("Interrompu")};
    const QString funds[] = {QString(), QStringLiteral("CNAS"), QStringLiteral("CASNOS")};
    // The demo data is counted from the server's date, not the fixed clock.
    const QDate serverToday =
        QDate::fromString(test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    int demoRows = 0;
    // First the fixture's schema, then the empty schema name, which holds the demo data.
    for (const QString &where : {schema, QString()}) {
        test::useSchema(where);
        connection.close(); // the schema is read when the session opens
        const RawData data = readRawData(connection);
        const QDate today = where.isEmpty() ? serverToday : fixtureToday;
        // The demo data is tried with the first four searches only: 3 periods, 3 funds and 5
        // statuses make 45 choices, each tried with 4 searches on the demo and all 10 on the
        // fixture.
        const int searchCount = where.isEmpty() ? 4 : int(std::size(searches));
        for (const int months : {6, 12, 24})
            for (const QString &fund : funds)
                for (const QString &status : statuses)
                    for (int s = 0; s < searchCount; ++s) {
                        const AdherenceChoices choices{months, fund, status, searches[s].typed};
                        SCOPED_TRACE(QStringLiteral("schema '%1', %2 months, fund '%3', status '%4', search '%5'")
                                         .arg(where)
                                         .arg(months)
                                         .arg(fund, status, searches[s].typed)
                                         .toStdString());
                        QStringList mine = statementRows(connection, today, choices);
                        std::vector<ExpectedRow> expected = expectedRows(data, today, choices, searches[s].meant);
                        // The statement's order: worst rate first, then beneficiary, number, molecule.
                        std::stable_sort(expected.begin(), expected.end(),
                                         [](const ExpectedRow &a, const ExpectedRow &b) {
                                             return std::tie(a.tenths, a.beneficiary, a.insuredRank, a.molecule) <
                                                    std::tie(b.tenths, b.beneficiary, b.insuredRank, b.molecule);
                                         });
                        QStringList theirs;
                        for (const ExpectedRow &row : expected)
                            theirs << row.text();
                        // Rows equal in every sorting key may come in either order.
                        QStringList mineSorted = mine, theirsSorted = theirs;
                        mineSorted.sort();
                        theirsSorted.sort();
                        // ASSERT stops at the first choice that differs, so one fault does not
                        // fill the output with every following combination.
                        ASSERT_EQ(mineSorted, theirsSorted);
                        // Where the two orders differ at one position, both rows must at least
                        // name the same beneficiary, number and molecule.
                        for (int r = 0; r < mine.size(); ++r) {
                            const auto key = [](const QString &row) {
                                const QStringList cells = row.split(u'|');
                                return QStringList{cells.value(0), cells.value(1), cells.value(3)};
                            };
                            if (mine[r] != theirs[r]) {
                                EXPECT_EQ(key(mine[r]), key(theirs[r])) << "row " << r;
                            }
                        }
                        if (where.isEmpty())
                            demoRows += int(mine.size());
                    }
    }
    EXPECT_GT(demoRows, 0); // the demo data holds chronic treatments, or the comparison shows nothing
}

// The demo data reads like a pharmacy's: the treatments the page follows are daily ones
// (diabetes, blood pressure, cholesterol, thyroid, asthma, epilepsy, depression, gout), never a
// painkiller, an antibiotic or a cough syrup, even one now and then dispensed for a month.
TEST_F(AdherenceTest, OnTheDemoDataTheFollowedMoleculesAreChronicOnes)
{
    // The demo's chronic names.
    QSet<QString> chronic;
    // Each string is a group of the demo's chronic molecules, separated by bars.
    for (const char *names : {"METFORMINE|GLICLAZIDE|GLIBENCLAMIDE|INSULINE GLARGINE",
                              "AMLODIPINE|LOSARTAN|VALSARTAN|RAMIPRIL|BISOPROLOL|FUROSEMIDE",
                              "ATORVASTATINE|CLOPIDOGREL|ACIDE ACETYLSALICYLIQUE|LEVOTHYROXINE",
                              "MONTELUKAST|SALBUTAMOL|ALLOPURINOL|ACIDE VALPROIQUE|CARBAMAZEPINE|SERTRALINE"})
        for (const QString &name : QString::fromLatin1(names).split(u'|'))
            chronic.insert(name);
    test::useSchema(QString());
    // Closed so that the next session reads the demo schema.
    connection.close();
    const QDate serverToday = QDate::fromString(
        test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE")).value(0), Qt::ISODate);
    for (const int months : {6, 12, 24}) {
        SCOPED_TRACE(QStringLiteral("%1 months").arg(months).toStdString());
        Query query(connection);
        query.loadTemplate(QStringLiteral("adherence"));
        setAdherenceChoices(query, serverToday, AdherenceChoices{months, {}, {}, {}});
        openAdherenceRows(query, serverToday, AdherenceChoices{months, {}, {}, {}});
        QSet<QString> followed;
        for (int r = 0; r < query.rowCount(); ++r)
            followed.insert(query.rawText(r, query.columnIndex(QStringLiteral("molecule"))));
        // Fewer than five molecules would make the check below prove little.
        EXPECT_GE(followed.size(), 5) << "too few treatments on the demo to tell";
        for (const QString &molecule : followed)
            EXPECT_TRUE(chronic.contains(molecule)) << molecule.toStdString();
        // The chart's molecules, those with the most patients, are among them.
        const AdherenceRows rows(query);
        for (const MoleculeShare &share : rows.moleculeShares(15))
            EXPECT_TRUE(chronic.contains(share.molecule)) << share.molecule.toStdString();
    }
}

// The shorter lines' boxes go to their own beneficiary's treatment only: the number, the rank
// and the molecule each matched whole, a missing rank being the empty one.
TEST_F(AdherenceTest, TheShorterLinesBoxesGoToTheirOwnBeneficiarysTreatmentOnly)
{
    // Six treatment rows, each with a number, rank, molecule and boxes, in the order of k.
    Query rows(connection);
    rows.setText(QStringLiteral(
        "SELECT * FROM (VALUES ('100', '00', 'D1', 5, 1), ('100', '01', 'D1', 7, 2), ('100', '', 'D1', 2, 3), "
        "('10', '001', 'D1', 4, 4), ('100', '00', 'D12', 6, 5), ('200', '00', 'D1', 3, 6)) "
        "AS t(num_assure, rang_ad, treatment, boites, k) ORDER BY k"));
    rows.open();
    Query shortBoxes(connection);
    // Shorter lines to add: 1000 with rank 1 would read 10001 joined, like 100 with 01 or 10 with
    // 001, and 200-00 D12 has no row.
    shortBoxes.setText(QStringLiteral(
        "SELECT * FROM (VALUES ('100', '01', 'D1', 10), ('100', '', 'D1', 20), ('1000', '1', 'D1', 40), "
        "('200', '00', 'D12', 80)) AS t(num_assure, rang_ad, treatment, boites)"));
    shortBoxes.open();
    addShortLineBoxes(rows, shortBoxes);
    const struct
    {
        const char *beneficiary;
        qlonglong boxes;
    } expected[] = {{"100-00 D1", 5}, {"100-01 D1", 17}, {"100- D1", 22},
                    {"10-001 D1", 4}, {"100-00 D12", 6}, {"200-00 D1", 3}};
    ASSERT_EQ(rows.rowCount(), int(std::size(expected)));
    const int boxes = rows.columnIndex(QStringLiteral("boites"));
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_EQ(rows.value(r, boxes), QVariant(expected[r].boxes)) << expected[r].beneficiary;
}

// Opened while a refresh run's pool is attached to the connection, the rows are the same and the
// run's pool is still the one attached afterwards.
TEST_F(AdherenceTest, ARunsPoolAttachedToTheConnectionStaysAttached)
{
    const AdherenceChoices choices{24, {}, {}, {}};
    const QStringList alone = statementRows(connection, fixtureToday, choices);
    {
        // A pool made for a refresh run and attached to the connection for as long as it lives.
        StatementPool run(connection, {}, 1);
        EXPECT_EQ(statementRows(connection, fixtureToday, choices), alone);
        EXPECT_EQ(connection.statementPool(), &run);
    }
    // Once the run's pool is gone, no pool is left attached.
    EXPECT_EQ(connection.statementPool(), nullptr);
}

TEST_F(AdherenceTest, SummaryChartAndHouseholdOfTheRows)
{
    Query query(connection);
    query.loadTemplate(QStringLiteral("adherence"));
    // The default choices give the eleven rows of the 12-month period.
    setAdherenceChoices(query, fixtureToday, AdherenceChoices{});
    openAdherenceRows(query, fixtureToday, AdherenceChoices{});
    const AdherenceRows rows(query);
    const AdherenceSummary summary = rows.summary();
    EXPECT_EQ(summary.treatments, 11);
    // 4 observant of 11 treatments, shown below as 36,4 %.
    EXPECT_EQ(summary.observant, 4);
    EXPECT_EQ(summary.interrupted, 2);
    // The sixth of the eleven rates in order, HADDAD's 65.9.
    EXPECT_EQ(summary.medianRate, 65.9);
    EXPECT_EQ(summaryText(summary),
              "11 traitements chroniques – 36,4 % observants – 2 interrompus – observance médiane : 65,9 %");
    EXPECT_EQ(summaryText(AdherenceSummary{}), "Aucun traitement chronique pour ces choix");
    // An even count: the mean of the two middle ones.
    EXPECT_EQ(summaryText(AdherenceSummary{2, 1, 1, 50.5}),
              "2 traitements chroniques – 50,0 % observants – 1 interrompu – observance médiane : 50,5 %");

    QStringList shares;
    for (const MoleculeShare &share : rows.moleculeShares(15))
        shares << QStringLiteral("%1 %2/%3").arg(share.molecule).arg(share.observant).arg(share.patients);
    // Most patients first, equal counts in alphabetical order; each share is observant patients
    // over patients.
    EXPECT_EQ(shares, (QStringList{"ATORVASTATINE 0/3", "LEVOTHYROXINE 2/3", "AMLODIPINE 0/2",
                                   "HUILE D'ONAGRE 100% 1/1", "KARDEGIC 75 B/30 SACHET 0/1", "METFORMINE 1/1"}));
    EXPECT_EQ(rows.moleculeShares(2).size(), 2u);

    QStringList household;
    // The rows of one insured number, across all its beneficiaries, soonest coverage end first.
    for (const int row : rows.household(QStringLiteral("100000000005")))
        household << query.rawText(row, query.columnIndex(QStringLiteral("beneficiaire"))) + u' ' +
                         query.rawText(row, query.columnIndex(QStringLiteral("molecule"))) + u' ' +
                         query.rawText(row, query.columnIndex(QStringLiteral("fin_couverture")));
    EXPECT_EQ(household, (QStringList{"SAIDI FATIMA AMLODIPINE 2024-01-30", "SAIDI FATIMA ATORVASTATINE 2024-04-23",
                                      "SAIDI OMAR LEVOTHYROXINE 2024-06-11"}));
}

// ---- The page ---------------------------------------------------------------------------------

class AdherencePageTest : public AdherenceTest
{
protected:
    void SetUp() override
    {
        AdherenceTest::SetUp();
        // The page shares the connection and the run state whose busy flag the refresh-run test
        // sets.
        page = std::make_unique<AdherencePage>(&connection, &runs);
        page->resize(1600, 900);
    }
    void TearDown() override
    {
        // The page goes before the schema and clock are put back, while its connection is still
        // set up.
        page.reset();
        AdherenceTest::TearDown();
    }
    void show()
    {
        // Lets the events queued by showing the page run, the first computation among them.
        page->show();
        QApplication::processEvents();
    }
    // The grid's proxy orders and filters the rows, so a shown row is mapped to its row in the
    // model before its field is read.
    static QString cell(grid::DataGrid *grid, int row, const char *field)
    {
        const int source = grid->proxy()->mapToSource(grid->proxy()->index(row, 0)).row();
        return grid->gridModel()->value(source, QLatin1String(field)).toString();
    }
    // "beneficiary molecule" of each row shown.
    static QStringList shownRows(grid::DataGrid *grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->shownRowCount(); ++r)
            rows << cell(grid, r, "beneficiaire") + u' ' + cell(grid, r, "molecule");
        return rows;
    }
    // -1 when the row is not shown.
    int shownRowOf(const QString &beneficiaryAndMolecule) const
    {
        return int(shownRows(page->grid()).indexOf(beneficiaryAndMolecule));
    }
    // A click in the chart on the row of the bar `index` (from the bottom), away from the bar.
    void clickChartRow(int index)
    {
        charts::ChartView *chart = page->chart();
        const QRectF plot = chart->chart()->plotArea();
        // Five pixels left of the plot area's right edge, mapped from the chart's scene to the
        // view, at the height of the bar's anchor.
        const QPoint at(int(chart->mapFromScene(chart->chart()->mapToScene(plot.topRight())).x()) - 5,
                        int(chart->anchorOf(0, index).y()));
        // A press then a release, sent straight to the viewport as a click would.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart->viewport(), &event);
        }
    }

    RunState runs;
    std::unique_ptr<AdherencePage> page;
};

// The 12-month rows as the grid shows them, worst rate first, as the statement gives them.
const QStringList allRows = {
    "SAIDI FATIMA ATORVASTATINE", "KACI SAMIR ATORVASTATINE", "HAMDI RACHID KARDEGIC 75 B/30 SACHET",
    "SAIDI FATIMA AMLODIPINE",    "MANSOURI LINA AMLODIPINE", "HADDAD KARIM ATORVASTATINE",
    "ZERROUK NADIA LEVOTHYROXINE", "BENALI AHMED METFORMINE", "BELKACEM SARA LEVOTHYROXINE",
    "CHERIF MERIEM HUILE D'ONAGRE 100%", "SAIDI OMAR LEVOTHYROXINE"};

TEST_F(AdherencePageTest, ComputesWhenFirstShownWithTheGivenTextsNamesAndColours)
{
    const std::pair<QWidget *, const char *> named[] = {
        {page.get(), "adherencePage"},         {page->grid(), "adherenceGrid"},
        {page->monthsChoice(), "adherenceMonths"}, {page->fundChoice(), "adherenceFund"},
        {page->statusChoice(), "adherenceStatus"}, {page->searchBox(), "adherenceSearch"},
        {page->refreshButton(), "adherenceRefresh"}, {page->summaryLabel(), "adherenceSummary"},
        {page->chart(), "adherenceChart"},     {page->householdGrid(), "householdGrid"},
        {page->printButton(), "adherencePrint"}, {page->pdfButton(), "adherencePdf"}};
    for (const auto &[widget, name] : named)
        EXPECT_EQ(widget->objectName(), QLatin1String(name));
    EXPECT_EQ(page->refreshButton()->text(), "Actualiser");
    EXPECT_EQ(page->printButton()->text(), "Imprimer");
    EXPECT_EQ(page->pdfButton()->text(), "PDF");
    const auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The period starts at 12 months when the settings remember none.
    EXPECT_EQ(items(page->monthsChoice()), (QStringList{"6 mois", "12 mois", "24 mois"}));
    EXPECT_EQ(page->monthsChoice()->currentText(), "12 mois");
    EXPECT_EQ(items(page->fundChoice()), (QStringList{"Toutes les caisses", "CNAS", "CASNOS"}));
    EXPECT_EQ(items(page->statusChoice()), (QStringList{"Tous", "Observant", "Partiel", "Faible", "Interrompu"}));
    QStringList titles;
    for (int c = 0; c < page->grid()->model()->columnCount(); ++c)
        titles << page->grid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Bénéficiaire", "N° Assuré", "Caisse", "Molécule", "Délivrances", "Boîtes",
                                   "1re délivrance", "Dernière délivrance", "Fin de couverture", "Jours couverts",
                                   "Jours de la période", "Observance (%)", "Statut", "Jours sans traitement"}));

    // Shown for a moment only: nothing asked yet.
    page->show();
    page->hide();
    QApplication::processEvents();
    EXPECT_FALSE(page->hasComputed());
    show();
    // Printed with its text if a message was shown, since the rows below would then mean little.
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    EXPECT_EQ(shownRows(page->grid()), allRows);
    EXPECT_EQ(page->summaryLabel()->text(),
              "11 traitements chroniques – 36,4 % observants – 2 interrompus – observance médiane : 65,9 %");

    // Every row's rate with one decimal and its colour, every status's colour.
    const QAbstractItemModel *shown = page->grid()->model();
    // The rate column (11) is coloured by the rate alone, the status column (12) by the status: an
    // interrupted treatment at 59,2 % has an amber rate and a red status.
    const struct
    {
        int row;
        const char *rate;
        QColor colour;
        const char *status;
        QColor statusColour;
    } colours[] = {
        {0, "19,0", grid::followUpRed, "Faible", grid::followUpRed},
        {1, "49,2", grid::followUpRed, "Faible", grid::followUpRed},
        {2, "54,5", grid::adherenceAmber, "Partiel", grid::adherenceAmber},
        {3, "59,2", grid::adherenceAmber, "Interrompu", grid::followUpRed},
        {4, "63,0", grid::adherenceAmber, "Partiel", grid::adherenceAmber},
        {5, "65,9", grid::adherenceAmber, "Interrompu", grid::followUpRed},
        {6, "79,5", grid::adherenceAmber, "Partiel", grid::adherenceAmber},
        {7, "84,6", grid::followUpTeal, "Observant", grid::followUpTeal},
        {8, "98,9", grid::followUpTeal, "Observant", grid::followUpTeal},
        {9, "100,0", grid::followUpTeal, "Observant", grid::followUpTeal},
        {10, "100,0", grid::followUpTeal, "Observant", grid::followUpTeal},
    };
    for (const auto &c : colours) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(shown->index(c.row, 11).data().toString(), QLatin1String(c.rate));
        EXPECT_EQ(shown->index(c.row, 11).data(Qt::ForegroundRole).value<QColor>(), c.colour);
        EXPECT_EQ(shown->index(c.row, 12).data().toString(), QLatin1String(c.status));
        EXPECT_EQ(shown->index(c.row, 12).data(Qt::ForegroundRole).value<QColor>(), c.statusColour);
    }
    // The end of coverage is shown as a French short date, not in ISO form.
    EXPECT_EQ(shown->index(7, 8).data().toString(), QLocale().toString(QDate(2024, 4, 13), QLocale::ShortFormat));
}

TEST_F(AdherencePageTest, EveryChoiceRecomputesAndThePeriodIsRemembered)
{
    show();
    // Median of the two interrupted rates, (59.2 + 65.9) / 2 = 62.55, shown as 62,6 %.
    page->statusChoice()->setCurrentIndex(4); // Interrompu
    EXPECT_EQ(shownRows(page->grid()), (QStringList{"SAIDI FATIMA AMLODIPINE", "HADDAD KARIM ATORVASTATINE"}));
    EXPECT_EQ(page->summaryLabel()->text(),
              "2 traitements chroniques – 0,0 % observants – 2 interrompus – observance médiane : 62,6 %");
    page->statusChoice()->setCurrentIndex(0);
    page->fundChoice()->setCurrentIndex(2); // CASNOS
    EXPECT_EQ(shownRows(page->grid()),
              (QStringList{"MANSOURI LINA AMLODIPINE", "ZERROUK NADIA LEVOTHYROXINE", "BELKACEM SARA LEVOTHYROXINE",
                           "CHERIF MERIEM HUILE D'ONAGRE 100%"}));
    // Six months: LINA's 83.6 % makes her Observant.
    page->monthsChoice()->setCurrentIndex(0); // 6 months: LINA observant
    EXPECT_EQ(cell(page->grid(), shownRowOf("MANSOURI LINA AMLODIPINE"), "statut"), "Observant");
    page->fundChoice()->setCurrentIndex(0);

    // The search: looked for as typed, on Enter.
    page->searchBox()->setText(QStringLiteral("d'onagre 100%"));
    // Typing alone asks nothing: the grid still shows the eleven rows.
    EXPECT_EQ(shownRows(page->grid()).size(), 11) << "nothing asked before Enter";
    Q_EMIT page->searchBox()->invokeSearch();
    EXPECT_EQ(shownRows(page->grid()), (QStringList{"CHERIF MERIEM HUILE D'ONAGRE 100%"}));
    // An underscore is looked for as a character and matches none of the rows.
    page->searchBox()->setText(QStringLiteral("_"));
    Q_EMIT page->searchBox()->invokeSearch();
    EXPECT_EQ(page->grid()->shownRowCount(), 0);
    EXPECT_EQ(page->summaryLabel()->text(), "Aucun traitement chronique pour ces choix");
    // With no row left, the household grid is emptied too.
    EXPECT_EQ(page->householdGrid()->shownRowCount(), 0);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The period chosen is written to the settings file, with either line end.
    EXPECT_TRUE(test::readConfigFile().contains("[OBSERVANCE]\r\nMOIS=6") ||
                test::readConfigFile().contains("[OBSERVANCE]\nMOIS=6"))
        << test::readConfigFile().toStdString();
    // A new page, without a run state, opens on the period written above.
    AdherencePage again(&connection, nullptr);
    EXPECT_EQ(again.monthsChoice()->currentText(), "6 mois");
    page->monthsChoice()->setCurrentIndex(1);
}

TEST_F(AdherencePageTest, AClickOnAMoleculeOfTheChartFiltersTheGridAndASecondClearsIt)
{
    show();
    charts::ChartView *chart = page->chart();
    // Bars from the bottom up: the molecules with the most patients on top.
    ASSERT_EQ(chart->pointCount(0), 6);
    QStringList bars;
    for (int i = 0; i < chart->pointCount(0); ++i)
        bars << chart->point(0, i).label + u' ' + chart->markText(0, i);
    EXPECT_EQ(bars, (QStringList{"METFORMINE 100 % (1)", "KARDEGIC 75 B/30 SACHET 0 % (1)",
                                 "HUILE D'ONAGRE 100% 100 % (1)", "AMLODIPINE 0 % (2)", "LEVOTHYROXINE 67 % (3)",
                                 "ATORVASTATINE 0 % (3)"}));

    // ATORVASTATINE has no observant patient: its bar has no length, its row still answers.
    clickChartRow(5);
    EXPECT_EQ(shownRows(page->grid()), (QStringList{"SAIDI FATIMA ATORVASTATINE", "KACI SAMIR ATORVASTATINE",
                                                    "HADDAD KARIM ATORVASTATINE"}));
    // The chosen molecule's bar turns amber; the others stay teal.
    EXPECT_EQ(chart->pointColor(0, 5), grid::adherenceAmber);
    // Clicking another bar changes the filter to its molecule instead of adding to it.
    clickChartRow(4); // another molecule replaces it
    EXPECT_EQ(shownRows(page->grid()),
              (QStringList{"ZERROUK NADIA LEVOTHYROXINE", "BELKACEM SARA LEVOTHYROXINE", "SAIDI OMAR LEVOTHYROXINE"}));
    // "Actualiser" keeps the filter; a second click on the same molecule clears it.
    page->refreshButton()->click();
    // Three rows: the refresh run kept the LEVOTHYROXINE filter.
    EXPECT_EQ(page->grid()->shownRowCount(), 3);
    clickChartRow(4);
    EXPECT_EQ(shownRows(page->grid()), allRows);
    EXPECT_EQ(chart->pointColor(0, 4), grid::followUpTeal);

    // A computation whose chart has no bar for the filtered molecule drops the filter: the grid
    // shows the new rows, and keeps showing them all once the molecule's bar is back.
    clickChartRow(4);
    ASSERT_EQ(page->grid()->shownRowCount(), 3);
    page->searchBox()->setText(QStringLiteral("METFORMINE"));
    Q_EMIT page->searchBox()->invokeSearch();
    EXPECT_EQ(page->moleculeFilter(), QString());
    EXPECT_EQ(shownRows(page->grid()), QStringList{"BENALI AHMED METFORMINE"});
    page->searchBox()->setText(QString());
    Q_EMIT page->searchBox()->invokeSearch();
    EXPECT_EQ(shownRows(page->grid()), allRows);
    for (int i = 0; i < chart->pointCount(0); ++i)
        EXPECT_EQ(chart->pointColor(0, i), grid::followUpTeal) << i;
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
}

TEST_F(AdherencePageTest, SelectingARowShowsTheWholeHouseholdSoonestEndFirst)
{
    show();
    // Each shown household row with its first column, the end of coverage.
    const auto household = [this] {
        QStringList rows;
        for (int r = 0; r < page->householdGrid()->shownRowCount(); ++r)
            rows << cell(page->householdGrid(), r, "beneficiaire") + u' ' +
                        cell(page->householdGrid(), r, "molecule") + u' ' +
                        page->householdGrid()->model()->index(r, 0).data().toString();
        return rows;
    };
    // The short French date the household grid shows for a day of 2024.
    const auto day = [](int d, int m) { return QLocale().toString(QDate(2024, m, d), QLocale::ShortFormat); };
    const QStringList saidi = {"SAIDI FATIMA AMLODIPINE " + day(30, 1), "SAIDI FATIMA ATORVASTATINE " + day(23, 4),
                               "SAIDI OMAR LEVOTHYROXINE " + day(11, 6)};
    page->grid()->selectShownRow(shownRowOf("SAIDI OMAR LEVOTHYROXINE"));
    EXPECT_EQ(household(), saidi);
    // The title names the insured number of the household.
    EXPECT_TRUE(page->householdTitle()->text().contains(QStringLiteral("100000000005")));
    page->grid()->selectShownRow(shownRowOf("HADDAD KARIM ATORVASTATINE"));
    EXPECT_EQ(household(), (QStringList{"HADDAD KARIM ATORVASTATINE " + day(29, 2)}));
    // Only the interrupted treatments in the grid: the household keeps all of its treatments.
    page->statusChoice()->setCurrentIndex(4);
    page->grid()->selectShownRow(shownRowOf("SAIDI FATIMA AMLODIPINE"));
    EXPECT_EQ(household(), saidi);
}

TEST_F(AdherencePageTest, DatabaseErrorKeepsThePreviousRowsAndNothingRunsDuringTheRefreshRun)
{
    show();
    ASSERT_EQ(page->grid()->shownRowCount(), 11);
    // While a refresh run is busy, neither a choice nor the button computes; the grid keeps its
    // eleven rows.
    runs.setBusy(true);
    page->fundChoice()->setCurrentIndex(1);
    page->refreshButton()->click();
    EXPECT_EQ(page->grid()->shownRowCount(), 11);
    runs.setBusy(false);
    // The computation asked for while busy waits for the event loop; it is not run inside setBusy.
    EXPECT_EQ(page->grid()->shownRowCount(), 11) << "from the event loop";
    QApplication::processEvents();
    // Six CNAS rows once the waiting computation has run.
    EXPECT_EQ(page->grid()->shownRowCount(), 6); // CNAS

    connection.close();
    // The next session opens on a schema without the tables, so the statement fails on one of
    // them.
    test::useSchema(QStringLiteral("lookups_adherence_missing"));
    page->fundChoice()->setCurrentIndex(0);
    // One message for the failure, and the grid and summary keep the six CNAS rows computed
    // before.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.contains(QStringLiteral("medicament")) ||
                prompter.messages.at(0).text.contains(QStringLiteral("facture")))
        << prompter.messages.at(0).text.toStdString();
    EXPECT_EQ(page->grid()->shownRowCount(), 6);
    EXPECT_EQ(page->summaryLabel()->text(),
              "6 traitements chroniques – 33,3 % observants – 2 interrompus – observance médiane : 62,6 %");
}

TEST_F(AdherencePageTest, PdfOnTheDesktopHoldsTheRowsGroupedByStatus)
{
    // Records the files the page opens instead of opening them.
    test::OpenedFiles opened;
    show();
    page->pdfButton()->click();
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.value(0).text.toStdString();
    // Written on the desktop of the suite's home and named after today.
    const QString file = s_home->path() + QStringLiteral("/Desktop/OBSERVANCE_31-03-2024.pdf");
    EXPECT_EQ(AdherencePage::pdfPath(), file);
    EXPECT_EQ(opened.paths, QStringList{file});

    std::optional<Recap> handed;
    // The print button hands the report to whoever shows the preview, here the lambda, with the
    // PDF's path and title.
    QObject::connect(page.get(), &AdherencePage::previewRequested, [&handed](const Recap &r) { handed = r; });
    page->printButton()->click();
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->pdfPath, file);
    EXPECT_EQ(handed->pdfProperties.title, "Observance des traitements chroniques - 31/03/2024");
    ASSERT_NE(handed->report, nullptr);
    EXPECT_EQ(handed->report->pageCount(), 1);

    QProcess text;
    // pdftotext with -layout writes the text to standard output, keeping each table row on one
    // line for the regular expression below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    text.waitForFinished(60000);
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    // The groups, the patients to call first at the top, each with its rows in the grid's order.
    const QStringList inOrder = {"Observance des traitements chroniques",
                                 "12 mois - Toutes les caisses - Tous",
                                 "Statut : Interrompu",
                                 "SAIDI FATIMA",
                                 "HADDAD KARIM",
                                 "2 traitement(s)",
                                 "Statut : Faible",
                                 "SAIDI FATIMA",
                                 "KACI SAMIR",
                                 "Statut : Partiel",
                                 "HAMDI RACHID",
                                 "MANSOURI LINA",
                                 "ZERROUK NADIA",
                                 "Statut : Observant",
                                 "BENALI AHMED",
                                 "BELKACEM SARA",
                                 "CHERIF MERIEM",
                                 "SAIDI OMAR",
                                 "4 traitement(s)",
                                 "Page 1 / 1"};
    // Each text must be found after the previous one; a text not found leaves the position as it
    // was, so the later texts are still checked.
    int previous = -1;
    for (const QString &expected : inOrder) {
        const int position = content.indexOf(expected, previous + 1);
        EXPECT_GT(position, previous) << expected.toStdString() << "\n" << content.toStdString();
        if (position > previous)
            previous = position;
    }
    // BENALI's line: his figures as the grid shows them.
    EXPECT_TRUE(content.contains(QRegularExpression(QStringLiteral(
        "BENALI AHMED\\s+100000000001-00\\s+CNAS\\s+METFORMINE\\s+3\\s+3\\s+01/01/2024\\s+15/03/2024\\s+"
        "13/04/2024\\s+77\\s+91\\s+84,6\\s+0"))))
        << content.toStdString();
}

} // namespace
} // namespace ordilux
