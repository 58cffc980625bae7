// The stored SQL texts: each one runs on the demo database as the read-only role and returns its
// columns; the figures of the templates on a fixture worked out by hand; the year-to-date bound
// on 29 February.
#include "core/desktop_services.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "tests/support/testdb.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// Lets googletest print QString values as quoted text in failure output; it sits in the global
// namespace beside QString, where googletest's lookup finds it.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints a QStringList as its items joined by commas in brackets, as used when row lists differ.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace ordilux {
namespace {

using Macros = std::vector<std::pair<QString, QString>>;

// Thirty-one stored names; "req120_5" is absent on purpose, and the first test expects loading it
// to throw.
const QStringList storedNames = {
    "req120",     "req120_1",   "req120_2",   "req120_3", "req120_4",   "req120_6",   "req120_7",
    "req120_7_2", "req120_7_3", "req120_7_4", "req120_8", "req120_8_2", "req120_8_3", "req120_8_4",
    "req120_9",   "req120_10",  "req122",     "req123",   "req124",     "req125",     "req126",
    "cond1",      "cond2",      "cond3",      "cond4",    "cond5",      "cond6",      "fdquery1",
    "fdquery2",   "fdquery3",   "fdquery4"};

TEST(StoredTexts, EveryNameLoadsWithoutRegardToCaseAndEndsWithCrLf)
{
    for (const QString &name : storedNames) {
        const QString text = loadResourceText(name);
        EXPECT_FALSE(text.trimmed().isEmpty()) << qPrintable(name);
        // A name in capitals must load the same text as the name as listed.
        EXPECT_EQ(loadResourceText(name.toUpper()), text) << qPrintable(name);
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << qPrintable(name);
        // Matches any line feed that follows a character other than a carriage return.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << qPrintable(name);
    }
    // cond1 is stored without a final line break: it gains exactly one.
    EXPECT_TRUE(
        loadResourceText(QStringLiteral("cond1")).endsWith(QStringLiteral("'YYYY/MM/DD')::DATE\r\n")));
    // A name that is not stored must throw ResourceError.
    EXPECT_THROW(loadResourceText(QStringLiteral("req120_5")), ResourceError);
}

class TemplateTest : public ::testing::Test
{
protected:
    // Writes the password file once for the suite; each test then points its own connection at the
    // test server.
    static void SetUpTestSuite() { test::writeSettingsForTestServer(); }
    void SetUp() override
    {
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    // Returns to the demo schema so a fixture schema chosen by one suite does not leak into the
    // next test.
    void TearDown() override { test::useSchema(QString()); }

    void openTemplate(const QString &name, const Macros &macros = {})
    {
        // Turns off any filter left by an earlier template before loading, so the new rows are not
        // narrowed by a stale condition.
        query.setFiltered(false);
        query.loadTemplate(name);
        for (const auto &[macro, value] : macros)
            query.setMacro(macro, value);
        query.open();
    }
    // Turns filtering off before changing the condition and back on afterwards, so the new
    // condition is applied even when a filter was already on.
    void selectRows(const QString &filter)
    {
        query.setFiltered(false);
        query.setFilter(filter);
        query.setFiltered(true);
    }
    // Every visible row, each column as text.
    QList<QStringList> rows()
    {
        QList<QStringList> all;
        // Walks from the first to the last visible row, so an active filter narrows the result;
        // cells come as display text, such as "28.3".
        for (query.first(); !query.eof(); query.next()) {
            QStringList row;
            for (int c = 0; c < query.columnCount(); ++c)
                row << query.fieldText(query.columnName(c));
            all << row;
        }
        return all;
    }
    QStringList columns() const
    {
        QStringList names;
        for (int c = 0; c < query.columnCount(); ++c)
            names << query.columnName(c);
        return names;
    }

    // Members are built in declaration order, so the connection must come before the query that
    // holds a reference to it.
    Connection connection{QStringLiteral("FDConnection1")};
    Query query{connection};
};

// Every stored text, as the handlers run it, on the demo data under the role pharm.
TEST_F(TemplateTest, EveryTextRunsOnTheDemoDatabaseAndReturnsItsColumns)
{
    const QString lastYear =
        QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) = EXTRACT(YEAR FROM CURRENT_DATE)-1");
    const QString threeYears = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) IN (EXTRACT(YEAR FROM "
                                              "CURRENT_DATE)-2, EXTRACT(YEAR FROM CURRENT_DATE)-1, "
                                              "EXTRACT(YEAR FROM CURRENT_DATE))");
    const QString totals = QStringLiteral("nb_fact,nb_ass,mt_ppa,mt_ass,mt_maj,mt_global");
    const QString yearRates = QStringLiteral("y,ca_jour,m_2,taux2,ca_annee,v2,taux1");
    const QString average = QStringLiteral("y,nb_fact,ca,m_fact");
    // Each case: a stored name, the macros put into its text, the parameters bound, and the
    // expected column names in order, lower case, joined by commas.
    const struct
    {
        QString name;
        Macros macros;
        std::vector<std::pair<QString, QString>> params;
        QString columns;
    } cases[] = {
        {"req120", {}, {}, "caisse,nb_fact,mt_ppa,mt_as,mt_maj,mt_global"},
        {"req120_1",
         {{"Where", "DATE_FACT::date = CURRENT_DATE"}},
         {},
         "nb_fact,mt_ppa,mt_ass,mt_maj,mt_global"},
        {"req120_1", {{"Where", ""}}, {}, "nb_fact,mt_ppa,mt_ass,mt_maj,mt_global"},
        {"req120_2", {{"Where", lastYear + " AND LEFT(CODE_CENTRE_AS,1)='1'"}}, {}, "q," + totals},
        {"req120_3", {{"Where", threeYears}}, {}, "m,annee,mois,nb_fact,nb_ass,mt_ppa,mt_maj,mt_global"},
        {"req120_4", {{"Where", lastYear}}, {}, "q,quant"},
        {"req120_6", {{"Where", threeYears}}, {}, "m,annee,mois,quant"},
        {"req120_7", {{"Where", threeYears}}, {}, "y," + totals},
        {"req120_7_2", {}, {}, "y," + totals},
        {"req120_7_3", {}, {}, "y," + totals},
        {"req120_7_4", {}, {}, "y," + totals},
        {"req120_8", {{"Where", threeYears}}, {}, "y,quant"},
        {"req120_8_2", {}, {}, "y,quant"},
        {"req120_8_3", {}, {}, "y,quant"},
        {"req120_8_4", {}, {}, "y,quant"},
        {"req120_9", {{"Where", lastYear}}, {}, "s," + totals},
        {"req120_10", {{"Where", lastYear}}, {}, "s,quant"},
        {"req122", {{"Where", ""}, {"D", "365"}}, {}, yearRates},
        {"req122", {{"Where", "LEFT(CODE_CENTRE_AS, 1)='2'"}, {"D", "365"}}, {}, yearRates},
        {"req122", {{"Where", loadResourceText("cond1")}, {"D", "60"}}, {}, yearRates},
        {"req122", {{"Where", loadResourceText("cond2")}, {"D", "60"}}, {}, yearRates},
        {"req122", {{"Where", loadResourceText("cond3")}, {"D", "60"}}, {}, yearRates},
        {"req123", {{"Where", lastYear}}, {}, "q,mt_global,q2"},
        {"req124", {{"Where", lastYear}}, {}, "s,mt_global,s2"},
        {"req125", {{"Where", lastYear}}, {}, "caisse,caisse2,c_a,nb_fact,nb_ass,mt_ppa,mt_ass,mt_maj"},
        {"req126", {{"Where", threeYears}}, {}, average},
        {"req126", {{"Where", loadResourceText("cond4")}}, {}, average},
        {"req126", {{"Where", loadResourceText("cond5")}}, {}, average},
        {"req126", {{"Where", loadResourceText("cond6")}}, {}, average},
        {"fdquery1",
         {{"Where", "NUM_BORD=(SELECT NUM_BORD FROM CENTRE WHERE LEFT(CODE_CENTRE,1)='1')"},
          {"OrderBy", "CODE_CENTRE ,1 ,4"}},
         {},
         "n_ass,beneficiaire,num_fact,date_fact,etat,num_bord,mont_off,mont_as,mont_fact,num_assure,rang_ad,"
         "code_centre,taux,type_consult,code_affect,date_soin,mont_maj_fae,mont_maj,type_maj,code_centre_as,"
         "code_sp,"
         "sp,mt_global,num_fact,quant,n_ass,assure"},
        {"fdquery1",
         {{"Where", "DATE_FACT::date = CURRENT_DATE-1"}, {"OrderBy", "CODE_CENTRE ,1 ,4"}},
         {},
         "n_ass,beneficiaire,num_fact,date_fact,etat,num_bord,mont_off,mont_as,mont_fact,num_assure,rang_ad,"
         "code_centre,taux,type_consult,code_affect,date_soin,mont_maj_fae,mont_maj,type_maj,code_centre_as,"
         "code_sp,"
         "sp,mt_global,num_fact,quant,n_ass,assure"},
        {"fdquery2",
         {{"L", ""}},
         {{"A", "%A%"}, {"NUMBER", ""}, {"RANK", ""}},
         "n_assure,assure,last_fact,nb_fact,total_ppa,code_centre,code_centre_as,caisse,taux"},
        {"fdquery3",
         {{"SEARCH", "ILIKE :A"}, {"L", ""}},
         {{"A", "%A%"}},
         "num_enr,date_fact,num_fact,designation,nom_dci,code_dci,duree_trait,qte,ppa,mont,mont_as,num_ass,"
         "benificiaire,caisse,num_fact,num_enr,j_r,p_o"},
        {"fdquery3",
         {{"SEARCH", "@@ to_tsquery(:A)"}, {"L", ""}},
         {{"A", "comprime&500"}},
         "num_enr,date_fact,num_fact,designation,nom_dci,code_dci,duree_trait,qte,ppa,mont,mont_as,num_ass,"
         "benificiaire,caisse,num_fact,num_enr,j_r,p_o"},
        {"fdquery4", {}, {{"AD", "000000000001-00"}}, "n_fact,d_fact,designation,quant,qsp,j_r,p_o"},
    };
    // An empty name selects the demo database's own schema.
    test::useSchema(QString());
    for (const auto &c : cases) {
        query.loadTemplate(c.name);
        for (const auto &[macro, value] : c.macros)
            query.setMacro(macro, value);
        for (const auto &[param, value] : c.params)
            query.setParam(param, value);
        try {
            query.open();
        } catch (const AppError &e) {
            // Records the failing name and goes on, so one broken text does not hide the others.
            ADD_FAILURE() << qPrintable(c.name) << ": " << e.what();
            continue;
        }
        EXPECT_EQ(columns().join(QLatin1Char(',')), c.columns) << qPrintable(c.name);
        // Closes before the next template is loaded into the same query.
        query.close();
    }
}

class TemplateFigures : public TemplateTest
{
protected:
    static void SetUpTestSuite()
    {
        TemplateTest::SetUpTestSuite();
        // Loads the fixture once for the suite into its own schema; each test switches to it, and
        // TearDown switches back.
        test::loadFixture(QStringLiteral("query_figures"), QStringLiteral("query_figures.sql"));
    }
    void SetUp() override
    {
        TemplateTest::SetUp();
        test::useSchema(QStringLiteral("query_figures"));
    }
};

TEST_F(TemplateFigures, CurrentBatchesPerFundIncludingAFundWithoutInvoices)
{
    openTemplate(QStringLiteral("req120"));
    // Two rows, yet fund 9 is read too: filtering on a fund with no row makes every figure read
    // zero.
    EXPECT_EQ(query.rowCount(), 2);
    const struct
    {
        const char *fund;
        double count, ppa, ass, maj, total;
    } funds[] = {
        {"1", 2, 300.00, 240.00, 15.00, 286.75}, {"2", 1, 50.00, 40.00, 2.00, 47.00}, {"9", 0, 0, 0, 0, 0}};
    for (const auto &f : funds) {
        selectRows(QStringLiteral("CAISSE='%1'").arg(QLatin1String(f.fund)));
        EXPECT_EQ(query.fieldFloat(QStringLiteral("NB_FACT")), f.count) << f.fund;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_PPA")), f.ppa) << f.fund;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_AS")), f.ass) << f.fund;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_MAJ")), f.maj) << f.fund;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_GLOBAL")), f.total) << f.fund;
    }
    selectRows(QStringLiteral("CAISSE='1'"));
    // The raw text keeps both decimals as the server sends them.
    EXPECT_EQ(query.fieldRawText(QStringLiteral("MT_GLOBAL")), QStringLiteral("286.75"));
}

TEST_F(TemplateFigures, DayTotalsAndADayWithoutInvoices)
{
    openTemplate(QStringLiteral("req120_1"), {{"Where", "DATE_FACT::date = CURRENT_DATE"}});
    EXPECT_EQ(query.fieldInt(QStringLiteral("NB_FACT")), 2);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_PPA")), 30.30);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_ASS")), 24.24);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_MAJ")), 3.00);
    // Display text drops the trailing zero of 28.30.
    EXPECT_EQ(query.fieldText(QStringLiteral("MT_GLOBAL")), QStringLiteral("28.3"));

    // A day without invoices still gives one row: the count is "0" while the sums are null, so
    // they read 0 as numbers and empty as text.
    openTemplate(QStringLiteral("req120_1"), {{"Where", "DATE_FACT::date  = CURRENT_DATE-2"}});
    EXPECT_EQ(query.rowCount(), 1);
    EXPECT_EQ(query.fieldText(QStringLiteral("NB_FACT")), QStringLiteral("0"));
    for (const char *column : {"MT_PPA", "MT_ASS", "MT_MAJ", "MT_GLOBAL"}) {
        EXPECT_EQ(query.fieldFloat(QString::fromLatin1(column)), 0.0) << column;
        EXPECT_EQ(query.fieldText(QString::fromLatin1(column)), QString()) << column;
    }
}

TEST_F(TemplateFigures, PerQuarterNarrowedByTheClientFilter)
{
    const QString year2011 = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) = 2011");
    openTemplate(QStringLiteral("req120_2"), {{"Where", year2011}});
    // Only three rows: quarter 2 has none, yet reads zeros through the filter. Quarter 1 matches
    // the months below: 1+2 invoices and totals 111+277=388.
    EXPECT_EQ(query.rowCount(), 3);
    const struct
    {
        int quarter;
        double count, beneficiaries, ppa, ass, maj, total;
    } quarters[] = {{1, 3, 2, 350, 280, 35, 388},
                    {2, 0, 0, 0, 0, 0, 0},
                    {3, 1, 1, 300, 240, 30, 333},
                    {4, 1, 1, 400, 320, 40, 444}};
    for (const auto &q : quarters) {
        selectRows(QStringLiteral("Q=%1").arg(q.quarter));
        EXPECT_EQ(query.fieldFloat(QStringLiteral("NB_FACT")), q.count) << q.quarter;
        EXPECT_EQ(query.fieldFloat(QStringLiteral("NB_ASS")), q.beneficiaries) << q.quarter;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_PPA")), q.ppa) << q.quarter;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_ASS")), q.ass) << q.quarter;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_MAJ")), q.maj) << q.quarter;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("MT_GLOBAL")), q.total) << q.quarter;
    }

    // The box template keeps the filter, as the quarter operation leaves it.
    query.setFilter(QStringLiteral("Q=1"));
    query.setFiltered(true);
    query.loadTemplate(QStringLiteral("req120_4"));
    query.setMacro(QStringLiteral("Where"), year2011);
    query.open();
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "7"}}));
    query.setFiltered(false);
    // Without the filter all quarters show: August's 4 for quarter 3 and December's 5 for quarter
    // 4.
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "7"}, {"3", "4"}, {"4", "5"}}));

    // Narrowed to fund 2, only the August invoice remains, the same figures as quarter 3 above.
    openTemplate(QStringLiteral("req120_2"), {{"Where", year2011 + " AND LEFT(CODE_CENTRE_AS,1)='2'"}});
    EXPECT_EQ(rows(), (QList<QStringList>{{"3", "1", "1", "300", "240", "30", "333"}}));
}

TEST_F(TemplateFigures, PerMonthInYearAndMonthOrder)
{
    openTemplate(QStringLiteral("req120_3"), {{"Where", "EXTRACT(YEAR FROM DATE_FACT) = 2011"}});
    // Rows come in year then month order, with the month label written as MM/YYYY.
    EXPECT_EQ(rows(), (QList<QStringList>{{"01/2011", "2011", "1", "1", "1", "100", "10", "111"},
                                          {"02/2011", "2011", "2", "2", "2", "250", "25", "277"},
                                          {"08/2011", "2011", "8", "1", "1", "300", "30", "333"},
                                          {"12/2011", "2011", "12", "1", "1", "400", "40", "444"}}));
    openTemplate(QStringLiteral("req120_6"), {{"Where", "EXTRACT(YEAR FROM DATE_FACT) IN (2010, 2011)"}});
    // Adding 2010 puts December 2010 with its 9 boxes first.
    EXPECT_EQ(rows(), (QList<QStringList>{{"12/2010", "2010", "12", "9"},
                                          {"01/2011", "2011", "1", "2"},
                                          {"02/2011", "2011", "2", "5"},
                                          {"08/2011", "2011", "8", "4"},
                                          {"12/2011", "2011", "12", "5"}}));
}

TEST_F(TemplateFigures, PerYearAndPerHalfYear)
{
    const QString years = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) IN (2010, 2011)");
    openTemplate(QStringLiteral("req120_7"), {{"Where", years}});
    selectRows(QStringLiteral("Y=2011"));
    // 2011 adds up its quarters: 1+3+1 gives 5 invoices, 350+300+400 gives 1050, and 388+333+444
    // gives 1165.
    EXPECT_EQ(rows(), (QList<QStringList>{{"2011", "5", "3", "1050", "840", "105", "1165"}}));
    selectRows(QStringLiteral("Y=2010"));
    EXPECT_EQ(rows(), (QList<QStringList>{{"2010", "1", "1", "1000", "800", "0", "1000"}}));

    openTemplate(QStringLiteral("req120_8"), {{"Where", years}});
    // 2011's boxes are 7+4+5=16.
    EXPECT_EQ(rows(), (QList<QStringList>{{"2010", "9"}, {"2011", "16"}}));

    openTemplate(QStringLiteral("req126"), {{"Where", years}});
    // The average is the total over the count: 1165/5 gives 233, and 1000/1 gives 1000.
    EXPECT_EQ(rows(), (QList<QStringList>{{"2010", "1", "1000", "1000"}, {"2011", "5", "1165", "233"}}));

    // S is text in the totals and a number in the boxes; S=1 picks January to June in both.
    const QString year2011 = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) = 2011");
    const struct
    {
        const char *name;
        const char *column;
        double first, second;
    } halves[] = {
        {"req120_9", "MT_GLOBAL", 388, 777}, {"req120_10", "QUANT", 7, 9}, {"req124", "MT_GLOBAL", 388, 777}};
    for (const auto &h : halves) {
        openTemplate(QString::fromLatin1(h.name), {{"Where", year2011}});
        selectRows(QStringLiteral("S=1"));
        EXPECT_EQ(query.rowCount(), 1) << h.name;
        EXPECT_DOUBLE_EQ(query.fieldFloat(QString::fromLatin1(h.column)), h.first) << h.name;
        selectRows(QStringLiteral("S=2"));
        EXPECT_DOUBLE_EQ(query.fieldFloat(QString::fromLatin1(h.column)), h.second) << h.name;
    }
}

TEST_F(TemplateFigures, DistributionPerQuarterAndPerFund)
{
    const QString year2011 = QStringLiteral("EXTRACT(YEAR FROM DATE_FACT) = 2011");
    openTemplate(QStringLiteral("req123"), {{"Where", year2011}});
    EXPECT_EQ(rows(),
              (QList<QStringList>{{"1", "388", "TRIM 1"}, {"3", "333", "TRIM 3"}, {"4", "444", "TRIM 4"}}));
    openTemplate(QStringLiteral("req125"), {{"Where", year2011}});
    // The two funds share 2011's 1165: 832+333. Fund 1 has 4 of the 5 invoices and 750 of the
    // 1050.
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "CNAS", "832", "4", "2", "750", "600", "75"},
                                          {"2", "CASNOS", "333", "1", "1", "300", "240", "30"}}));
}

TEST_F(TemplateFigures, AverageDailyTurnoverAndGrowthRates)
{
    query.setText(QStringLiteral("SELECT EXTRACT(YEAR FROM CURRENT_DATE) AS y"));
    query.open();
    // The year is taken from the server, so the expected years follow its clock and not the test
    // machine's.
    const qint64 year = query.fieldInt(QStringLiteral("Y"));

    query.loadTemplate(QStringLiteral("req122"));
    query.setMacro(QStringLiteral("Where"), QStringLiteral("LEFT(CODE_CENTRE_AS, 1)='2'"));
    // D is the number of days the yearly total is divided by.
    query.setMacro(QStringLiteral("D"), 365);
    query.open();
    // Y-3: 365, Y-2: 1095, Y-1: 730, Y: none. Y-3 is outside the window and Y has no row.
    ASSERT_EQ(query.rowCount(), 2);
    EXPECT_EQ(query.fieldInt(QStringLiteral("Y")), year - 2);
    // Year Y-2: 1095/365 gives 3 a day against 1 the year before, so TAUX2 is (3-1)/1·100=200;
    // TAUX1 compares the year totals the same way, (1095-365)/365·100=200.
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("CA_JOUR")), 3.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("M_2")), 1.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("TAUX2")), 200.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("CA_ANNEE")), 1095.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("V2")), 365.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("TAUX1")), 200.0);
    query.next();
    EXPECT_EQ(query.fieldInt(QStringLiteral("Y")), year - 1);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("CA_JOUR")), 2.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("M_2")), 3.0);
    // Year Y-1: 730/365 gives 2 against 3, so (2-3)/3·100; -100/3 has no exact double, hence the
    // tolerance.
    EXPECT_NEAR(query.fieldFloat(QStringLiteral("TAUX2")), -100.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("CA_ANNEE")), 730.0);
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("V2")), 1095.0);
    EXPECT_NEAR(query.fieldFloat(QStringLiteral("TAUX1")), -100.0 / 3, 1e-9);
    query.next();
    EXPECT_TRUE(query.eof());
}

// A database without any current batch, and invoices whose insured person belongs to no fund.
class TemplateEdges : public TemplateTest
{
protected:
    static void SetUpTestSuite()
    {
        TemplateTest::SetUpTestSuite();
        // A second fixture in its own schema, loaded once for the suite.
        test::loadFixture(QStringLiteral("query_no_batch"), QStringLiteral("query_no_batch.sql"));
    }
    void SetUp() override
    {
        TemplateTest::SetUp();
        test::useSchema(QStringLiteral("query_no_batch"));
    }
};

TEST_F(TemplateEdges, NoCurrentBatchGivesNoRowAndEveryFundReadsZero)
{
    openTemplate(QStringLiteral("req120"));
    // No current batch means no row at all; each fund filter below then reads zeros.
    EXPECT_EQ(query.rowCount(), 0);
    for (const char *fund : {"1", "2", "9"}) {
        selectRows(QStringLiteral("CAISSE='%1'").arg(QLatin1String(fund)));
        for (const char *column : {"NB_FACT", "MT_PPA", "MT_AS", "MT_MAJ", "MT_GLOBAL"})
            EXPECT_EQ(query.fieldFloat(QString::fromLatin1(column)), 0.0) << fund << " " << column;
    }
}

TEST_F(TemplateEdges, FundOfNoSchemeHasItsOwnRowWithoutName)
{
    openTemplate(QStringLiteral("req125"), {{"Where", "EXTRACT(YEAR FROM DATE_FACT) = 2012"}});
    // Fund 5 belongs to no scheme: it keeps its own row and its figures, and the null name shows
    // as empty text.
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "CNAS", "111", "1", "1", "100", "80", "10"},
                                          {"5", "", "66", "2", "2", "60", "48", "6"}}));
    selectRows(QStringLiteral("CAISSE='5'"));
    EXPECT_TRUE(query.fieldIsNull(QStringLiteral("CAISSE2")));
}

// The year-to-date texts with a fixed day in place of the server's CURRENT_DATE.
class YearToDateBound : public TemplateTest
{
protected:
    static void SetUpTestSuite()
    {
        TemplateTest::SetUpTestSuite();
        test::loadFixture(QStringLiteral("query_leapday"), QStringLiteral("query_leapday.sql"));
    }
    void SetUp() override
    {
        TemplateTest::SetUp();
        test::useSchema(QStringLiteral("query_leapday"));
    }

    // The bound as the texts now compute it, and as they were first written.
    static QString mendedBound()
    {
        // The server's date shifted by the year difference as an interval; PostgreSQL keeps the
        // date valid, so 2024-02-29 shifted to 2023 gives 2023-02-28.
        return QStringLiteral("(CURRENT_DATE + (EXTRACT(YEAR FROM DATE_FACT) - EXTRACT(YEAR FROM "
                              "CURRENT_DATE)) * INTERVAL '1 YEAR')");
    }
    static QString firstBound(const QString &text)
    {
        // Follows the separator of the text's own date format, so the built bound matches what
        // that text uses.
        const QString separator = text.contains(QStringLiteral("'YYYY-MM-DD'")) ? "-" : "/";
        // Joins the invoice's year to today's month and day: with today 2024-02-29 and an invoice
        // from 2023, this gives 2023/02/29, which is no date, and the cast fails.
        return QStringLiteral("(TO_CHAR(DATE_FACT, 'YYYY')||TO_CHAR(CURRENT_DATE, '%1MM%1DD'))::DATE")
            .arg(separator);
    }

    struct Statement
    {
        QString text;
        QString where; // for the fragments: the statement that takes them
    };
    // The twelve year-to-date texts as the handlers run them: templates alone, fragments as Where.
    static std::vector<std::pair<QString, Statement>> statements()
    {
        // Twelve entries: six templates run alone, then three fragments inside req122 and three
        // inside req126.
        std::vector<std::pair<QString, Statement>> list;
        for (const char *name :
             {"req120_7_2", "req120_7_3", "req120_7_4", "req120_8_2", "req120_8_3", "req120_8_4"})
            list.push_back(
                {QString::fromLatin1(name), {loadResourceText(QString::fromLatin1(name)), QString()}});
        for (const char *name : {"cond1", "cond2", "cond3"})
            list.push_back(
                {QString::fromLatin1(name),
                 {loadResourceText(QStringLiteral("req122")), loadResourceText(QString::fromLatin1(name))}});
        for (const char *name : {"cond4", "cond5", "cond6"})
            list.push_back(
                {QString::fromLatin1(name),
                 {loadResourceText(QStringLiteral("req126")), loadResourceText(QString::fromLatin1(name))}});
        return list;
    }

    QList<QStringList> runOn(const Statement &s, const QString &day, bool original)
    {
        // The bound is swapped first, because firstBound itself holds CURRENT_DATE; only then is
        // every CURRENT_DATE replaced by the fixed day.
        auto fix = [&](QString text) {
            if (original)
                text.replace(mendedBound(), firstBound(text));
            return text.replace(QStringLiteral("CURRENT_DATE"), QStringLiteral("DATE '%1'").arg(day));
        };
        query.setText(fix(s.text));
        query.setMacro(QStringLiteral("Where"), fix(s.where));
        // D is the fixed day's number in its year, 60 for 2024-02-29.
        query.setMacro(QStringLiteral("D"), QDate::fromString(day, Qt::ISODate).dayOfYear());
        query.open();
        return rows();
    }
};

TEST_F(YearToDateBound, EveryTextHoldsTheMendedBoundOnce)
{
    for (const auto &[name, s] : statements()) {
        // For a fragment the bound is in the fragment, not in the template that takes it.
        const QString text = s.where.isEmpty() ? s.text : s.where;
        EXPECT_EQ(text.count(mendedBound()), 1) << qPrintable(name);
        EXPECT_FALSE(text.contains(QStringLiteral("TO_CHAR(CURRENT_DATE"))) << qPrintable(name);
    }
}

TEST_F(YearToDateBound, OtherDaysGiveWhatTheFirstTextsGave)
{
    // Days around month and year ends and around 28 February in leap and other years, where both
    // bounds must pick the same rows.
    const char *days[] = {"2023-03-01", "2024-12-31", "2023-02-28", "2024-02-28", "2024-03-01",
                          "2022-12-30", "2021-02-27", "2024-01-01", "2023-12-31"};
    for (const auto &[name, s] : statements()) {
        bool someRows = false;
        for (const char *day : days) {
            const QList<QStringList> mended = runOn(s, QString::fromLatin1(day), false);
            const QList<QStringList> first = runOn(s, QString::fromLatin1(day), true);
            EXPECT_EQ(mended, first) << qPrintable(name) << " on " << day;
            someRows = someRows || !mended.isEmpty();
        }
        // At least one day must give rows, so the comparisons are not only of empty results.
        EXPECT_TRUE(someRows) << qPrintable(name);
    }
}

TEST_F(YearToDateBound, OnTheTwentyNinthOfFebruaryOtherYearsStopOnTheTwentyEighth)
{
    const QString leapDay = QStringLiteral("2024-02-29");
    for (const auto &[name, s] : statements()) {
        // On 29 February, firstBound builds the 29th in years that lack one, and the cast fails.
        EXPECT_THROW(runOn(s, leapDay, true), DatabaseError) << qPrintable(name) << ": the first text";
        EXPECT_NO_THROW(runOn(s, leapDay, false)) << qPrintable(name);
    }

    // All funds: 2022 and 2023 up to 28 February, 2024 up to the 29th.
    const auto byName = [this](const char *name) {
        for (const auto &[n, s] : statements())
            if (n == QLatin1String(name))
                return s;
        // An unknown name gives an empty statement.
        return Statement{};
    };
    QList<QStringList> totals = runOn(byName("req120_7_2"), leapDay, false);
    ASSERT_EQ(totals.size(), 3);
    const QList<QStringList> yearCountPpa = {
        {"2022", "2", "192"}, {"2023", "2", "3072"}, {"2024", "3", "114688"}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((QStringList{totals[i][0], totals[i][1], totals[i][3]}), yearCountPpa[i]);
    // The averages are the ppa totals over the counts: 192/2 gives 96, 3072/2 gives 1536, and
    // 114688/3 gives 38229.33….
    EXPECT_EQ(runOn(byName("cond4"), leapDay, false),
              (QList<QStringList>{{"2022", "2", "192", "96"},
                                  {"2023", "2", "3072", "1536"},
                                  {"2024", "3", "114688", "38229.333333333333"}}));
    // CASNOS (odd days) boxes: 1 January each year, and 29 February in 2024 (29 boxes).
    QList<QStringList> boxes = runOn(byName("req120_8_4"), leapDay, false);
    // Sorted so the check does not depend on the order the rows come in.
    std::sort(boxes.begin(), boxes.end());
    // 2024 counts 1 for 1 January plus the 29 of 29 February, giving 30.
    EXPECT_EQ(boxes, (QList<QStringList>{{"2022", "1"}, {"2023", "1"}, {"2024", "30"}}));
}

} // namespace
} // namespace ordilux
