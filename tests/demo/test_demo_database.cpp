// The demo pharmacy database that scripts/test.sh loads: what every page of the dashboard needs
// to find in it, read the way Ordilux reads it (role pharm over TCP, password from the
// pgpass.conf of the settings folder), and the generator itself (same seed, same data; bad
// parameters refused).
#include "tests/support/testdb.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ordilux::test;

struct ConnDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// A connection made like the program's own: role pharm on VAELO_OFFICINE, no password given,
// libpq reading it from the password file of the settings folder.
class PharmConnection
{
public:
    PharmConnection()
    {
        useSchema(QString()); // the demo data in public
        writeSettingsForTestServer();
        const TestServer &s = TestServer::get();
        const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(),
                         passfile = QDir::toNativeSeparators(settingsFolder() + "/pgpass.conf").toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "passfile", "client_encoding", nullptr};
        const char *values[] = {host.constData(),     port.constData(), "VAELO_OFFICINE", "pharm",
                                passfile.constData(), "UTF8",           nullptr};
        m_conn.reset(PQconnectdbParams(keys, values, 0));
    }

    bool ok() const { return PQstatus(m_conn.get()) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(m_conn.get()); }

    // Runs a statement that must succeed; an error fails the current test.
    ResultPtr run(const std::string &sql, const std::vector<std::string> &params = {})
    {
        ResultPtr r = exec(sql, params);
        const auto status = PQresultStatus(r.get());
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << sql << "\n"
                                                                             << PQresultErrorMessage(r.get());
        return r;
    }

    // First column of the first row as text; empty when there is none.
    std::string value(const std::string &sql, const std::vector<std::string> &params = {})
    {
        ResultPtr r = run(sql, params);
        return PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : std::string();
    }

    // SQLSTATE of a statement that is expected to fail ("" when it succeeded).
    std::string sqlState(const std::string &sql)
    {
        ResultPtr r = exec(sql, {});
        const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        return state ? state : "";
    }

private:
    ResultPtr exec(const std::string &sql, const std::vector<std::string> &params)
    {
        std::vector<const char *> values;
        for (const std::string &p : params)
            values.push_back(p.c_str());
        return ResultPtr(PQexecParams(m_conn.get(), sql.c_str(), int(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0));
    }

    std::unique_ptr<PGconn, ConnDeleter> m_conn;
};

class DemoDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<PharmConnection>();
        ASSERT_TRUE(db->ok()) << "pharm cannot connect: " << db->error();
    }
    std::unique_ptr<PharmConnection> db;
};

// ---------------------------------------------------------------------------------------------
// What the dashboard's pages need to find, whatever the day and the scale. Each case is one
// statement that yields true when the data has the property.
// ---------------------------------------------------------------------------------------------

struct DataCase
{
    const char *name;
    const char *sql;
};

std::ostream &operator<<(std::ostream &os, const DataCase &c)
{
    return os << c.name;
}

const DataCase kDataCases[] = {
    // The day tiles: today and each of the seven days before, by the server's date.
    {"EachOfTheLastEightDaysHasInvoices",
     "SELECT bool_and(EXISTS (SELECT 1 FROM FACTURE WHERE DATE_FACT::date = CURRENT_DATE - d)) "
     "FROM generate_series(0, 7) d"},
    // The monthly, quarterly and annual pages: every month from January four years ago to now.
    {"EveryMonthOfTheFiveCalendarYearsHasInvoices",
     "SELECT bool_and(EXISTS (SELECT 1 FROM FACTURE WHERE date_trunc('month', DATE_FACT) = m)) "
     "FROM generate_series(date_trunc('year', CURRENT_DATE) - interval '4 years', "
     "date_trunc('month', CURRENT_DATE), interval '1 month') m"},
    {"NoInvoiceOutsideTheFiveYears",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE WHERE DATE_FACT < date_trunc('year', CURRENT_DATE) - interval "
     "'4 years' OR DATE_FACT > CURRENT_DATE)"},
    {"FridayIsTheQuietDay", "SELECT count(*) FILTER (WHERE extract(isodow FROM DATE_FACT) = 5) "
                            "< 0.5 * count(*) FILTER (WHERE extract(isodow FROM DATE_FACT) <> 5) / 6 "
                            "FROM FACTURE WHERE DATE_FACT > CURRENT_DATE - 364"},

    // The current-batch tiles and the batch recaps: one CENTRE row per fund digit, each batch
    // holding invoices of its own fund only.
    {"OneCentreRowPerFundDigit",
     "SELECT array_agg(LEFT(CODE_CENTRE, 1) ORDER BY CODE_CENTRE) = '{1,2,9}' FROM CENTRE"},
    {"EachFundsCurrentBatchHoldsInvoicesOfThatFund",
     "SELECT bool_and((SELECT count(*) FROM FACTURE F WHERE F.NUM_BORD = C.NUM_BORD) > 0 AND "
     "NOT EXISTS (SELECT 1 FROM FACTURE F WHERE F.NUM_BORD = C.NUM_BORD "
     "AND LEFT(F.CODE_CENTRE, 1) <> LEFT(C.CODE_CENTRE, 1))) FROM CENTRE C"},
    {"RecentInvoicesAreInTheirFundsCurrentBatch",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE F WHERE DATE_FACT > CURRENT_DATE - 8 AND NUM_BORD IS DISTINCT "
     "FROM (SELECT NUM_BORD FROM CENTRE C WHERE LEFT(C.CODE_CENTRE, 1) = LEFT(F.CODE_CENTRE, 1)))"},
    {"OlderInvoicesCarryOlderSentBatches",
     "SELECT count(DISTINCT NUM_BORD) > 3 AND bool_and(NUM_BORD < (SELECT min(NUM_BORD) FROM CENTRE)) "
     "FROM FACTURE WHERE NUM_BORD NOT IN (SELECT NUM_BORD FROM CENTRE)"},
    {"NoBatchNumberSharedByTwoFunds", "SELECT NOT EXISTS (SELECT NUM_BORD FROM FACTURE GROUP BY NUM_BORD "
                                      "HAVING count(DISTINCT LEFT(CODE_CENTRE, 1)) > 1)"},
    {"InvoicesArePaidByTheFundsCentres",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE WHERE CODE_CENTRE NOT IN (SELECT CODE_CENTRE FROM CENTRE))"},
    // The per-fund figures read CODE_CENTRE_AS: mostly CNAS and CASNOS, a few of neither.
    {"AFewInsuredCentresAreOfNeitherFund",
     "SELECT avg((LEFT(CODE_CENTRE_AS, 1) NOT IN ('1', '2'))::int) BETWEEN 0.005 AND 0.1 "
     "AND count(*) FILTER (WHERE LEFT(CODE_CENTRE_AS, 1) = '1') > count(*) FILTER (WHERE "
     "LEFT(CODE_CENTRE_AS, 1) = '2') "
     "AND count(*) FILTER (WHERE LEFT(CODE_CENTRE_AS, 1) = '2') > 0 FROM FACTURE"},

    // Beneficiaries: the recaps and look-ups join on NUM_ASSURE||RANG_AD and on the holder "00".
    {"SomeInsuredHasRanks00To03", "SELECT EXISTS (SELECT NUM_ASSURE FROM BENEFICIAIRE GROUP BY NUM_ASSURE "
                                  "HAVING array_agg(RANG_AD ORDER BY RANG_AD) = '{00,01,02,03}')"},
    {"EveryInsuredHasHisHolderRow",
     "SELECT NOT EXISTS (SELECT NUM_ASSURE FROM BENEFICIAIRE GROUP BY NUM_ASSURE "
     "HAVING NOT bool_or(RANG_AD = '00'))"},
    {"KeysHaveTheirFixedLengths",
     "SELECT bool_and(length(NUM_ASSURE) = 12 AND RANG_AD IN ('00', '01', '02', '03') "
     "AND NOM <> '' AND PRENOM <> '') FROM BENEFICIAIRE"},
    {"EveryInvoiceHasItsBeneficiary",
     "SELECT count(*) = 0 FROM FACTURE F WHERE NOT EXISTS (SELECT 1 FROM BENEFICIAIRE B "
     "WHERE B.NUM_ASSURE || B.RANG_AD = F.NUM_ASSURE || F.RANG_AD)"},
    {"EveryInvoiceHasItsSpeciality",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE WHERE CODE_SP NOT IN (SELECT CODE_SP FROM SPECIALITE))"},
    {"RecapColumnsAreFilled",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE WHERE TAUX IS NULL OR CODE_SP IS NULL OR ETAT IS NULL "
     "OR DATE_SOIN IS NULL OR TYPE_CONSULT IS NULL OR CODE_AFFECT IS NULL OR TYPE_MAJ IS NULL "
     "OR DATE_SOIN > DATE_FACT OR NUM_BORD IS NULL)"},

    // Medicines: the traceability look-up finds several brands and presentations under one DCI.
    {"SomeDciHasSeveralBrandsAndPresentations",
     "SELECT EXISTS (SELECT CODE_DCI FROM MEDICAMENT GROUP BY CODE_DCI HAVING count(DISTINCT NOM_COM) > 1 "
     "AND count(DISTINCT (DOSAGE, UNITE, CONDITIONNEMENT, CODE_FORME)) > 1)"},
    {"EveryMedicineHasItsForm",
     "SELECT NOT EXISTS (SELECT 1 FROM MEDICAMENT WHERE CODE_FORME NOT IN (SELECT CODE_FORME FROM FORME)) "
     "AND NOT EXISTS (SELECT 1 FROM MEDICAMENT WHERE UNITE IS NULL OR DOSAGE IS NULL)"},

    // Detail lines and the treatment follow-up.
    {"InvoicesHaveOneToFiveLinesAndAFewNone",
     "SELECT max(n) = 5 AND min(n) = 0 AND avg((n = 0)::int) < 0.01 FROM (SELECT count(D.NUM_FACT) n "
     "FROM FACTURE F LEFT JOIN DETAIL_FACT D ON D.NUM_FACT = F.NUM_FACT GROUP BY F.NUM_FACT) c"},
    {"NoMedicineTwiceOnOneInvoice",
     "SELECT NOT EXISTS (SELECT 1 FROM DETAIL_FACT GROUP BY NUM_FACT, NUM_ENR HAVING count(*) > 1)"},
    // Chronic medicines go out one to three months of boxes at a time (28 or 30 days a box).
    {"LongTreatmentsLastOneToThreeMonths",
     "SELECT array_agg(DISTINCT DUREE_TRAIT) @> '{30,60,90}' AND array_agg(DISTINCT DUREE_TRAIT) "
     "FILTER (WHERE DUREE_TRAIT >= 28) <@ '{28,30,56,60,84,90}' FROM DETAIL_FACT"},
    {"SomeLongTreatmentIsStillRunningToday",
     "SELECT EXISTS (SELECT 1 FROM DETAIL_FACT D JOIN FACTURE F ON F.NUM_FACT = D.NUM_FACT "
     "WHERE D.DUREE_TRAIT > 40 AND D.DUREE_TRAIT - (CURRENT_DATE - F.DATE_FACT) > 0)"},

    // Amounts: exact to the cent and consistent between an invoice and its lines.
    {"LineAmountIsQuantityTimesPrice",
     "SELECT NOT EXISTS (SELECT 1 FROM DETAIL_FACT WHERE MONT <> QTE * PPA OR QTE < 1 OR PPA <= 0)"},
    {"InvoiceAmountsAreTheSumsOfTheirLines",
     "SELECT count(*) = 0 FROM FACTURE F LEFT JOIN (SELECT NUM_FACT, sum(MONT) m, sum(MONT_AS) a "
     "FROM DETAIL_FACT GROUP BY 1) D ON D.NUM_FACT = F.NUM_FACT "
     "WHERE F.MONT_FACT <> coalesce(D.m, 0) OR F.MONT_AS <> coalesce(D.a, 0)"},
    {"InsurerShareFollowsTheRate",
     "SELECT count(*) = 0 FROM DETAIL_FACT D JOIN FACTURE F ON F.NUM_FACT = D.NUM_FACT "
     "WHERE D.MONT_AS <> CASE WHEN F.TAUX = '1' THEN round(D.MONT * 0.8, 2) ELSE D.MONT END"},
    {"BothRatesArePresent", "SELECT bool_or(TAUX = '1') AND bool_or(TAUX <> '1') FROM FACTURE"},
    {"OfficeAmountIsCloseToThePublicPriceAmount",
     "SELECT NOT EXISTS (SELECT 1 FROM FACTURE WHERE MONT_OFF > MONT_FACT OR MONT_OFF < 0.9 * MONT_FACT) "
     "AND EXISTS (SELECT 1 FROM FACTURE WHERE MONT_OFF < MONT_FACT)"},
    // The sales page's ABC classes: as in a real pharmacy, about a fifth of the medicines sold
    // over a year make 80 % of its amount.
    {"AboutAFifthOfTheMedicinesMakeFourFifthsOfAYearsAmount",
     "WITH s AS (SELECT D.NUM_ENR, sum(D.MONT) m FROM FACTURE F JOIN DETAIL_FACT D ON D.NUM_FACT = F.NUM_FACT "
     "WHERE F.DATE_FACT > CURRENT_DATE - 365 GROUP BY 1), r AS (SELECT m, sum(m) OVER (ORDER BY m DESC, NUM_ENR) c, "
     "sum(m) OVER () t FROM s) SELECT count(*) FILTER (WHERE c <= 0.8 * t) BETWEEN 0.12 * count(*) AND 0.3 * count(*) "
     "FROM r"},
    {"SurchargesAreSmallAndPresent",
     "SELECT bool_and(MONT_MAJ BETWEEN 0 AND 100 AND MONT_MAJ_FAE BETWEEN 0 AND 100) "
     "AND bool_or(MONT_MAJ > 0) AND bool_or(MONT_MAJ_FAE > 0) FROM FACTURE"},
};

class DemoData : public DemoDatabase, public ::testing::WithParamInterface<DataCase>
{
};

TEST_P(DemoData, Holds)
{
    EXPECT_EQ(db->value(GetParam().sql), "t") << GetParam().sql;
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoData, ::testing::ValuesIn(kDataCases),
                         [](const ::testing::TestParamInfo<DataCase> &info) { return info.param.name; });

// Ordilux only reads: the role refuses to write, also when a session turns read-only off.
TEST_F(DemoDatabase, PharmCannotWrite)
{
    struct Case
    {
        const char *sql;
        const char *readOnlyState;  // with the role's default_transaction_read_only
        const char *privilegeState; // once the session switches it off
    };
    const Case cases[] = {
        {"INSERT INTO FACTURE (NUM_FACT, DATE_FACT) VALUES ('X-1', CURRENT_DATE)", "25006", "42501"},
        {"UPDATE CENTRE SET NUM_BORD = NUM_BORD + 1", "25006", "42501"},
        {"DELETE FROM DETAIL_FACT", "25006", "42501"},
        {"CREATE TABLE ORDILUX_NOTE (A integer)", "25006", "42501"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db->sqlState(c.sql), c.readOnlyState) << c.sql;
    db->run("SET default_transaction_read_only = off");
    for (const Case &c : cases)
        EXPECT_EQ(db->sqlState(c.sql), c.privilegeState) << c.sql;
    // And it can read every table.
    for (const char *table :
         {"FACTURE", "DETAIL_FACT", "BENEFICIAIRE", "MEDICAMENT", "FORME", "SPECIALITE", "CENTRE"})
        EXPECT_NE(db->value(std::string("SELECT count(*) FROM ") + table), "0") << table;
}

// ---------------------------------------------------------------------------------------------
// The generator, run the way scripts/load-demo.sh runs it (psql with -v scale and -v seed),
// into scratch schemas of VAELO_OFFICINE.
// ---------------------------------------------------------------------------------------------

struct PsqlRun
{
    int exitCode = -1;
    QString errors;
};

QString psqlProgram()
{
    QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty()) {
        const QStringList bins =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!bins.isEmpty())
            psql = QStringLiteral("/usr/lib/postgresql/%1/bin/psql").arg(bins.last());
    }
    return psql;
}

// Creates schema `schema` holding the demo tables and fills it with the generator.
PsqlRun generateInto(const QString &schema, const QString &scale, const QString &seed)
{
    execAsSuperuser(
        QStringLiteral(
            "SET client_min_messages = warning; DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1")
            .arg(schema));
    const TestServer &s = TestServer::get();
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + schema);
    psql.setProcessEnvironment(env);
    psql.start(psqlProgram(), {"-X", "-q",
                               "-v", "ON_ERROR_STOP=1",
                               "-h", s.host,
                               "-p", s.port,
                               "-U", s.superuser,
                               "-d", "VAELO_OFFICINE",
                               "-v", "scale=" + scale,
                               "-v", "seed=" + seed,
                               "-f", sourcePath(QStringLiteral("demo/schema.sql")),
                               "-f", sourcePath(QStringLiteral("demo/generate.sql"))});
    PsqlRun run;
    if (!psql.waitForFinished(600000)) {
        run.errors = QStringLiteral("psql did not finish: ") + psql.errorString();
        return run;
    }
    run.exitCode = psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1;
    run.errors = QString::fromUtf8(psql.readAllStandardError());
    return run;
}

// One line per table: its row count and a digest of all its rows.
QStringList fingerprint(const QString &schema)
{
    QStringList lines;
    for (const char *table :
         {"FORME", "SPECIALITE", "MEDICAMENT", "CENTRE", "BENEFICIAIRE", "FACTURE", "DETAIL_FACT"})
        lines << table + QStringLiteral(" ") +
                     queryAsSuperuser(
                         QStringLiteral("SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, "
                                        "E'\\n' ORDER BY t::text)), '') FROM %1.%2 t")
                             .arg(schema, QLatin1String(table)))
                         .value(0);
    return lines;
}

class DemoGenerator : public ::testing::Test
{
protected:
    void TearDown() override
    {
        execAsSuperuser("SET client_min_messages = warning; DROP SCHEMA IF EXISTS demo_gen_a CASCADE; "
                        "DROP SCHEMA IF EXISTS demo_gen_b CASCADE; "
                        "DROP SCHEMA IF EXISTS demo_gen_c CASCADE");
    }
};

TEST_F(DemoGenerator, SameSeedGivesTheSameDatabaseAndAnotherSeedAnother)
{
    ASSERT_FALSE(psqlProgram().isEmpty()) << "psql not found";
    for (const char *schema : {"demo_gen_a", "demo_gen_b"}) {
        const PsqlRun run = generateInto(schema, "0.02", "0.5");
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    }
    const QStringList a = fingerprint("demo_gen_a");
    EXPECT_EQ(a, fingerprint("demo_gen_b"));
    EXPECT_NE(queryAsSuperuser("SELECT count(*) FROM demo_gen_a.FACTURE").value(0), "0");

    const PsqlRun other = generateInto("demo_gen_c", "0.02", "-0.5");
    ASSERT_EQ(other.exitCode, 0) << other.errors.toStdString();
    const QStringList c = fingerprint("demo_gen_c");
    EXPECT_EQ(a.filter("MEDICAMENT "), c.filter("MEDICAMENT ")); // the catalogue does not depend on the seed
    EXPECT_NE(a.filter("FACTURE "), c.filter("FACTURE "));
    EXPECT_NE(a.filter("BENEFICIAIRE "), c.filter("BENEFICIAIRE "));
}

// A wrong scale or seed stops the generator with a message that says which, before anything is
// written; the parameter is data, never SQL.
TEST_F(DemoGenerator, RefusesBadParameters)
{
    ASSERT_FALSE(psqlProgram().isEmpty()) << "psql not found";
    struct Case
    {
        const char *scale;
        const char *seed;
        const char *message;
    };
    const Case cases[] = {
        {"0", "0.42", "Échelle invalide : « 0 »"},
        {"-1", "0.42", "Échelle invalide"},
        {"abc", "0.42", "Échelle invalide"},
        {"", "0.42", "Échelle invalide"},
        {"1); DROP TABLE FACTURE; --", "0.42", "Échelle invalide"},
        {"0.01", "1.5", "Graine invalide : « 1.5 »"},
        {"0.01", "x", "Graine invalide"},
    };
    for (const Case &c : cases) {
        const PsqlRun run = generateInto("demo_gen_a", c.scale, c.seed);
        EXPECT_NE(run.exitCode, 0) << c.scale << " / " << c.seed;
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << run.errors.toStdString();
        EXPECT_EQ(queryAsSuperuser("SELECT count(*) FROM demo_gen_a.FACTURE").value(0), "0") << c.scale;
        EXPECT_EQ(queryAsSuperuser("SELECT count(*) FROM demo_gen_a.FORME").value(0), "0") << c.scale;
    }
}

} // namespace
