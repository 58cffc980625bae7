// The beneficiary list takes one latest rate per beneficiary, so that each invoice counts once,
// and otherwise returns what the text it replaces returned (tests/fixtures/fdquery2_original.sql):
// on the hand-made fixture and on every beneficiary of the demo database whose latest day holds
// a single invoice.
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/session_setting.h"
#include "data/statement_pool.h"
#include "lookups/lookup_frame.h"
#include "lookups/lookup_search.h"
#include "sales/sales_page.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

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

const QString schema = QStringLiteral("lookups_queries");

QString originalText()
{
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/fdquery2_original.sql")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("fdquery2_original.sql is missing");
    return QString::fromUtf8(file.readAll());
}

class BeneficiaryListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("lookups.sql"));
    }
    void SetUp() override
    {
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    void TearDown() override { test::useSchema(QString()); }

    // Every row as "column=value, ...", sorted; only the rows whose n_assure passes `keep`.
    QStringList rows(bool mended, const QString &pattern,
                     const std::function<bool(const QString &)> &keep = {})
    {
        Query query(connection);
        if (mended)
            query.loadTemplate(QStringLiteral("fdquery2"));
        else
            query.setText(originalText());
        query.setParam(QStringLiteral("A"), pattern);
        query.setParam(QStringLiteral("NUMBER"), QString());
        query.setParam(QStringLiteral("RANK"), QString());
        query.open();
        QStringList result;
        for (int r = 0; r < query.rowCount(); ++r) {
            if (keep && !keep(query.rawText(r, query.columnIndex(QStringLiteral("n_assure")))))
                continue;
            QStringList cells;
            for (int c = 0; c < query.columnCount(); ++c)
                cells << query.columnName(c) + QLatin1Char('=') + query.rawText(r, c);
            result << cells.join(QStringLiteral(", "));
        }
        result.sort();
        return result;
    }

    Connection connection{QStringLiteral("FDConnection1")};
};

TEST_F(BeneficiaryListTest, SeveralInvoicesOnTheLatestDayCountOnceWithTheLatestInvoiceRate)
{
    test::useSchema(schema);
    // Two invoices on the latest day, rates '1' (F02) and '0' (F03): one row, F03's rate.
    EXPECT_EQ(rows(true, QStringLiteral("%AHMED%")),
              QStringList{"n_assure=100000000001-00, assure=BENALI AHMED, last_fact=" +
                          test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE - 10")).value(0) +
                          ", nb_fact=4, total_ppa=175.00, code_centre=16001, code_centre_as=16001, "
                          "caisse=CNAS, taux=100%"});
    EXPECT_EQ(rows(false, QStringLiteral("%AHMED%")).size(), 2); // the text it replaces: one row per rate
    // Two invoices on the latest day with the same rate: counted once each.
    const QStringList fatima = rows(true, QStringLiteral("%FATIMA%"));
    ASSERT_EQ(fatima.size(), 1);
    EXPECT_TRUE(fatima[0].contains(QStringLiteral("nb_fact=3, total_ppa=65.00"))) << fatima[0].toStdString();
    EXPECT_TRUE(
        rows(false, QStringLiteral("%FATIMA%"))[0].contains(QStringLiteral("nb_fact=6, total_ppa=130.00")));
}

TEST_F(BeneficiaryListTest, OtherBeneficiariesKeepTheirRows)
{
    test::useSchema(schema);
    for (const char *pattern : {"%YACINE%", "%HADDAD%", "%ZERROUK%", "%MANSOURI%", "2%", "10000000000102%"}) {
        const QString text = QString::fromUtf8(pattern);
        EXPECT_EQ(rows(true, text), rows(false, text)) << pattern;
    }
    EXPECT_EQ(rows(true, QStringLiteral("%YACINE%")).size(), 2);           // two paying centres, two rows
    EXPECT_TRUE(rows(true, QStringLiteral("100000000001-00%")).isEmpty()); // no dash in the number searched
}

TEST_F(BeneficiaryListTest, DemoBeneficiariesWithOneInvoiceOnTheirLatestDayAreUnchanged)
{
    // The demo data in public: the beneficiaries whose latest day holds exactly one invoice.
    const QStringList single = test::queryAsSuperuser(
        QStringLiteral("SELECT num_assure || '-' || rang_ad FROM (SELECT num_assure, rang_ad, date_fact, "
                       "count(*) OVER (PARTITION BY num_assure, rang_ad, date_fact) AS same_day, "
                       "max(date_fact) OVER (PARTITION BY num_assure, rang_ad) AS latest FROM facture) f "
                       "WHERE date_fact = latest AND same_day = 1 GROUP BY 1"));
    ASSERT_GT(single.size(), 50);
    const QSet<QString> keep(single.begin(), single.end());
    const auto kept = [&](const QString &insured) { return keep.contains(insured); };
    const QStringList mended = rows(true, QStringLiteral("%%%"), kept);
    EXPECT_EQ(mended, rows(false, QStringLiteral("%%%"), kept));
    EXPECT_GE(mended.size(), single.size());
}

// Every setting the program sends, with what the session shows while it holds: the server takes
// each one (a value it refused, such as work_mem 64MB sent without quotes, went unnoticed before).
TEST_F(BeneficiaryListTest, EverySettingTheProgramSendsIsTakenByTheServer)
{
    const auto current = [&](const char *name) {
        Query show(connection);
        show.setText(QStringLiteral("SELECT current_setting(:NAME) AS v"));
        show.setParam(QStringLiteral("NAME"), QLatin1String(name));
        show.open();
        return show.fieldText(QStringLiteral("v"));
    };
    const struct
    {
        const char *name;
        const char *shown; // while the setting holds
    } shownValues[] = {
        {"DateStyle", "ISO"}, // then the server's own order of day and month
        {"default_transaction_read_only", "on"},
        {"max_parallel_workers_per_gather", "0"},
        {"jit", "off"},
        {"work_mem", "64MB"},
        {"work_mem", "128MB"},
        {"enable_hashagg", "off"},
    };
    const struct
    {
        const char *sender;
        std::vector<SettingValue> settings;
        bool heldForAScope; // by SessionSetting, not for the whole session
    } senders[] = {
        {"every session", {std::begin(sessionStartSettings), std::end(sessionStartSettings)}, false},
        {"the run's extra sessions",
         {std::begin(extraSessionSettings), std::end(extraSessionSettings)},
         false},
        {"the look-ups",
         {std::begin(lookup::lookupSpeedSettings), std::end(lookup::lookupSpeedSettings)},
         true},
        {"the sales page", {std::begin(salesSpeedSettings), std::end(salesSpeedSettings)}, true},
    };
    for (const auto &sender : senders)
        for (const SettingValue &setting : sender.settings) {
            SCOPED_TRACE(std::string(sender.sender) + ": " + setting.name + " = " + setting.value);
            const auto row = std::find_if(std::begin(shownValues), std::end(shownValues),
                                          [&](const auto &r) {
                                              return qstrcmp(r.name, setting.name) == 0 &&
                                                     (qstrcmp(r.name, "work_mem") != 0 ||
                                                      qstrcmp(r.shown, setting.value) == 0);
                                          });
            ASSERT_NE(row, std::end(shownValues)) << "a setting without its row";
            connection.close();
            const QString before = current(setting.name);
            {
                const SessionSetting held(connection, setting);
                EXPECT_EQ(current(setting.name).section(u',', 0, 0), QLatin1String(row->shown));
            }
            if (sender.heldForAScope) {
                EXPECT_EQ(current(setting.name), before) << "held for its scope only";
            }
        }

    // A look-up statement runs with the look-ups' settings, and the session has its own again after.
    const QString sessionWorkMem = current("work_mem");
    Query probe(connection);
    probe.setText(
        QStringLiteral("SELECT current_setting('jit') || ' ' || current_setting('work_mem') || ' ' || "
                       "current_setting('enable_hashagg') AS v"));
    lookup::openLookupQuery(probe);
    EXPECT_EQ(probe.fieldText(QStringLiteral("v")), "off 64MB off");
    EXPECT_EQ(current("work_mem"), sessionWorkMem);

    // Any value reaches the server whole; one it refuses is an error that names it, never held.
    {
        const SessionSetting quoted(connection, {"application_name", "l'officine; RESET ALL"});
        EXPECT_EQ(current("application_name"), "l'officine; RESET ALL");
    }
    for (const SettingValue refused :
         {SettingValue{"work_mem", "64 bananas"}, SettingValue{"no_such_setting", "1"}}) {
        SCOPED_TRACE(refused.name);
        try {
            const SessionSetting held(connection, refused);
            ADD_FAILURE() << "taken";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Le serveur refuse le réglage %1 = %2 de la session :\n")
                    .arg(QLatin1String(refused.name), QLatin1String(refused.value))))
                << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String(refused.name))) << e.what();
        }
        EXPECT_EQ(current("work_mem"), sessionWorkMem);
    }

    // A connection that cannot be opened fails as the statement would.
    Connection unreachable{QStringLiteral("FDConnection1")};
    unreachable.setServer(test::TestServer::get().host);
    unreachable.setPort(QStringLiteral("1"));
    EXPECT_THROW(SessionSetting(unreachable, {"jit", "off"}), DatabaseError);
}

} // namespace
} // namespace ordilux

// The look-ups' statements against the texts they replace (tests/fixtures/fdquery*_reference.sql):
// the same columns, types and rows, the same order where the replaced text orders, for a table of
// searches on the demo database and on the look-up fixtures. The one difference allowed is the
// mend of glued keys (invoice||medicine, number||rank), shown by its own fixture.
namespace ordilux {
namespace {

const QString keysSchema = QStringLiteral("lookup_keys");

enum class Statement
{
    Beneficiaries,
    Dispensings,
    History
};

struct Search
{
    Statement statement;
    const char *schema; // "" for the demo data in public
    const char *value;  // A (beneficiaries, dispensings) or AD (history)
    const char *match;  // the SEARCH macro of the dispensings
};

QString fixtureText(const QString &name)
{
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return QString::fromUtf8(file.readAll());
}

struct Rows
{
    QStringList columns; // name:server type
    QStringList rows;    // every cell as the server's text, in the order received
};

class LookupStatementsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::writeSettingsForTestServer();
        test::loadFixture(schema, QStringLiteral("lookups.sql"));
        test::loadFixture(keysSchema, QStringLiteral("lookup_keys.sql"));
    }
    void SetUp() override
    {
        connection.setServer(test::TestServer::get().host);
        connection.setPort(test::TestServer::get().port);
    }
    void TearDown() override { test::useSchema(QString()); }

    static const char *templateOf(Statement statement)
    {
        switch (statement) {
        case Statement::Beneficiaries:
            return "fdquery2";
        case Statement::Dispensings:
            return "fdquery3";
        case Statement::History:
            break;
        }
        return "fdquery4";
    }

    // The statement's text: the replaced one, the program's own, or the program's own with the
    // line count that switches it to its second way set to `manyLines`.
    QString textOf(Statement statement, bool reference, const char *manyLines = nullptr)
    {
        const QString name = QLatin1String(templateOf(statement));
        if (reference)
            return fixtureText(name + QStringLiteral("_reference.sql"));
        Query loader(connection);
        loader.loadTemplate(name);
        QString text = loader.text();
        if (manyLines)
            text.replace(QStringLiteral("40000"), QLatin1String(manyLines));
        return text;
    }

    Rows run(const Search &search, const QString &text)
    {
        test::useSchema(QLatin1String(search.schema));
        connection.close(); // the schema is read when the session opens
        Query query(connection);
        query.setText(text);
        if (search.statement == Statement::Dispensings)
            query.setMacro(QStringLiteral("SEARCH"), QLatin1String(search.match));
        query.setParam(search.statement == Statement::History ? QStringLiteral("AD") : QStringLiteral("A"),
                       QString::fromUtf8(search.value));
        query.setParam(QStringLiteral("NUMBER"), QString()); // the beneficiaries: a name or a prefix
        query.setParam(QStringLiteral("RANK"), QString());
        lookup::openLookupQuery(query);
        Rows rows;
        // The exact types, lengths included, as the server describes the result (parameters NULL).
        QString probe = query.expandedText();
        probe.replace(QRegularExpression(QStringLiteral("\\$[0-9]+")), QStringLiteral("NULL::text"));
        const QStringList typeNames = test::columnTypesAsSuperuser(probe);
        for (int c = 0; c < query.columnCount(); ++c)
            rows.columns << query.columnName(c) + QLatin1Char(':') + typeNames.value(c);
        for (int r = 0; r < query.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < query.columnCount(); ++c)
                cells << query.rawText(r, c);
            rows.rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The ordering key of a row where the replaced text orders: (date, designation) of the history.
    static QString historyKey(const QString &row)
    {
        const QStringList cells = row.split(QLatin1Char('|'));
        return cells.value(1) + QLatin1Char('|') + cells.value(2);
    }

    Connection connection{QStringLiteral("FDConnection1")};
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const Search searches[] = {
    // beneficiaries: names, numbers with and without rank, wildcards, two paying centres, nobody
    {Statement::Beneficiaries, "lookups_queries", "%BENALI%", ""},
    {Statement::Beneficiaries, "lookups_queries", "%YACINE%", ""},
    {Statement::Beneficiaries, "lookups_queries", "1000%", ""},
    {Statement::Beneficiaries, "lookups_queries", "10000000000102%", ""},
    {Statement::Beneficiaries, "lookups_queries", "%B_NALI%", ""},
    {Statement::Beneficiaries, "lookups_queries", "%%%", ""},
    {Statement::Beneficiaries, "lookups_queries", "%NOBODY%", ""},
    {Statement::Beneficiaries, "", "%A%", ""},
    {Statement::Beneficiaries, "", "%HADJ%", ""},
    {Statement::Beneficiaries, "", "1%", ""},
    {Statement::Beneficiaries, "", "%E_A%", ""},
    // dispensings: part words, whole words, wildcards, a medicine without NOM_COM, the follow-up
    // thresholds (EFFERALGAN), nothing found
    {Statement::Dispensings, "lookups_queries", "%PARA%", "ILIKE :A"},
    {Statement::Dispensings, "lookups_queries", "%EFFERALGAN%", "ILIKE :A"},
    {Statement::Dispensings, "lookups_queries", "%AMLODIPINE%", "ILIKE :A"},
    {Statement::Dispensings, "lookups_queries", "doliprane&b/16", "@@ to_tsquery(:A)"},
    {Statement::Dispensings, "lookups_queries", "%D_LI%500%", "ILIKE :A"},
    {Statement::Dispensings, "lookups_queries", "%ZZZ%", "ILIKE :A"},
    {Statement::Dispensings, "", "%PARA%", "ILIKE :A"},
    {Statement::Dispensings, "", "%DOLI%B/16%", "ILIKE :A"},
    {Statement::Dispensings, "", "doliprane&b/16", "@@ to_tsquery(:A)"},
    {Statement::Dispensings, "", "sirop&2.4", "@@ to_tsquery(:A)"},
    {Statement::Dispensings, "", "amoxicilline", "@@ to_tsquery(:A)"},
    {Statement::Dispensings, "", "%%%", "ILIKE :A"},
    {Statement::Dispensings, "", "%_%", "ILIKE :A"},
    // history: each beneficiary of the fixture (thresholds, no NOM_COM, two centres), nobody
    {Statement::History, "lookups_queries", "100000000001-00", ""},
    {Statement::History, "lookups_queries", "100000000001-01", ""},
    {Statement::History, "lookups_queries", "100000000001-02", ""},
    {Statement::History, "lookups_queries", "100000000002-00", ""},
    {Statement::History, "lookups_queries", "200000000003-00", ""},
    {Statement::History, "lookups_queries", "100000000001", ""},
    {Statement::History, "lookups_queries", "-", ""},
    {Statement::History, "lookups_queries", "", ""},
};

TEST_F(LookupStatementsTest, SameColumnsTypesAndRowsAsTheReplacedTexts)
{
    std::vector<Search> all(std::begin(searches), std::end(searches));
    // The history of a handful of demo beneficiaries, the busiest first.
    for (const QString &insured : test::queryAsSuperuser(QStringLiteral(
             "(SELECT num_assure || '-' || rang_ad FROM facture GROUP BY 1 ORDER BY count(*) DESC, 1 LIMIT "
             "3) "
             "UNION ALL (SELECT num_assure || '-' || rang_ad FROM facture GROUP BY 1 ORDER BY 1 LIMIT 3)"))) {
        static std::vector<QByteArray> kept;
        kept.push_back(insured.toUtf8());
        all.push_back({Statement::History, "", kept.back().constData(), ""});
    }
    for (const Search &search : all) {
        SCOPED_TRACE(std::string(templateOf(search.statement)) + " [" + search.schema + "] " + search.value);
        const Rows reference = run(search, textOf(search.statement, true));
        const Rows mine = run(search, textOf(search.statement, false));
        EXPECT_EQ(mine.columns, reference.columns);
        EXPECT_EQ(sorted(mine.rows), sorted(reference.rows));
        if (search.statement == Statement::Dispensings) {
            // Both ways of the statement, whatever the number of lines reached.
            EXPECT_EQ(run(search, textOf(search.statement, false, "1")).rows, mine.rows);
            // Newest first, then by invoice and medicine (the replaced text leaves the order open).
            QStringList ordered = mine.rows;
            std::stable_sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
                const QStringList x = a.split(QLatin1Char('|')), y = b.split(QLatin1Char('|'));
                if (x[1] != y[1])
                    return x[1] > y[1];
                if (x[2] != y[2])
                    return x[2] < y[2];
                if (x[0] != y[0])
                    return x[0] < y[0];
                return x[6].toInt() < y[6].toInt();
            });
            EXPECT_EQ(mine.rows, ordered);
        }
        if (search.statement == Statement::History) {
            QStringList mineKeys, referenceKeys;
            for (const QString &row : mine.rows)
                mineKeys << historyKey(row);
            for (const QString &row : reference.rows)
                referenceKeys << historyKey(row);
            EXPECT_EQ(mineKeys, referenceKeys);
        }
    }
}

TEST_F(LookupStatementsTest, KeysAreComparedColumnByColumnNeverGlued)
{
    const Search beneficiaries{Statement::Beneficiaries, "lookup_keys", "%COLLE%", ""};
    const Search history{Statement::History, "lookup_keys", "10000000001-23", ""};
    const Search dispensings{Statement::Dispensings, "lookup_keys", "%KEYCAP%", "ILIKE :A"};
    const QString d10 = test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE - 10")).value(0);
    const QString d5 = test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE - 5")).value(0);
    const QString d2 = test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE - 2")).value(0);
    const QString next80 = test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE + 80")).value(0);
    const QString next55 = test::queryAsSuperuser(QStringLiteral("SELECT CURRENT_DATE + 55")).value(0);

    // Each beneficiary with its own invoices only, and the rate of its own latest invoice.
    EXPECT_EQ(sorted(run(beneficiaries, textOf(Statement::Beneficiaries, false)).rows),
              QStringList({"10000000001-23|COLLE ANIS|" + d2 + "|2|50.00|16001|16001|CNAS|100%",
                           "100000000012-3|COLLE BADIS|" + d5 + "|1|15.00|26001|26001|CASNOS|80%"}));
    EXPECT_EQ(run(beneficiaries, textOf(Statement::Beneficiaries, true)).rows.size(), 4); // glued: mixed

    // One history row per invoice and medicine, with its own follow-up.
    EXPECT_EQ(run(history, textOf(Statement::History, false)).rows,
              QStringList({"123|" + d2 + "|KEYCAP 45 MG COMPRIME B/30|2|10|0|",
                           "12|" + d10 + "|KEYCAP 345 MG COMPRIME B/30|3|90|80|" + next80}));
    const QStringList gluedHistory = run(history, textOf(Statement::History, true)).rows;
    EXPECT_EQ(gluedHistory.size(), 4); // each row twice, once with the other line's follow-up
    EXPECT_TRUE(gluedHistory.contains("123|" + d2 + "|KEYCAP 45 MG COMPRIME B/30|2|10|80|" + next80));

    const QStringList expected{
        "45|" + d2 +
            "|123|KEYCAP 45 B/30 COMPRIME|KEYCAPINE|K001|10|2|10.00|20.00|20.00|10000000001-23|"
            "COLLE ANIS|CNAS|123|45|0|",
        "45|" + d5 +
            "|7|KEYCAP 45 B/30 COMPRIME|KEYCAPINE|K001|60|1|15.00|15.00|12.00|100000000012-3|"
            "COLLE BADIS|CASNOS|7|45|55|" +
            next55,
        "345|" + d10 +
            "|12|KEYCAP 345 B/30 COMPRIME|KEYCAPINE|K001|90|3|10.00|30.00|24.00|10000000001-23|"
            "COLLE ANIS|CNAS|12|345|80|" +
            next80};
    EXPECT_EQ(run(dispensings, textOf(Statement::Dispensings, false)).rows, expected);
    EXPECT_EQ(run(dispensings, textOf(Statement::Dispensings, false, "1")).rows, expected);
    EXPECT_EQ(run(dispensings, textOf(Statement::Dispensings, true)).rows.size(), 10);
}

// Whole words as a pharmacist types them reach the server's full-text search without ever
// breaking it: rows or none, never an error.
TEST_F(LookupStatementsTest, WholeWordTextsNeverBreakTheQuery)
{
    struct Case
    {
        const char *typed;
        int finds; // 1 rows, 0 none, -1 either (a rarer medicine of the demo)
    };
    const Case cases[] = {
        {"DOLIPRANE B/16", 1},  {"SIROP 2.4", 1},      {"AUGMENTIN 500/62.5", -1}, {"L'EAU DOLIPRANE", 0},
        {"DOLIPRANE & | !", 1}, {"(DOLI:*) <-> B", 0}, {"DOLIPRANE  B/16", 1},     {"\\DOLIPRANE\\", 1},
        {"--- ...", 0},         {"% _ %", 0},          {"\"DOLIPRANE\"", 1},       {"DOLIPRANE\tB/16", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<lookup::MedicineSearch> search =
            lookup::medicineSearch(QString::fromUtf8(c.typed), true);
        ASSERT_TRUE(search);
        const QByteArray pattern = search->pattern.toUtf8();
        const Search onDemo{Statement::Dispensings, "", pattern.constData(), "@@ to_tsquery(:A)"};
        Rows rows;
        EXPECT_NO_THROW(rows = run(onDemo, textOf(Statement::Dispensings, false)));
        if (c.finds >= 0) {
            EXPECT_EQ(!rows.rows.isEmpty(), c.finds == 1);
        }
    }
}

} // namespace
} // namespace ordilux
