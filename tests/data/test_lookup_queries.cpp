// The beneficiary list takes one latest rate per beneficiary, so that each invoice counts once,
// and otherwise returns what the text it replaces returned (tests/fixtures/fdquery2_original.sql):
// on the hand-made fixture and on every beneficiary of the demo database whose latest day holds
// a single invoice.
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/session_setting.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSet>
#include <QStringList>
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

TEST_F(BeneficiaryListTest, SessionSettingHoldsForItsScopeOnly)
{
    const auto current = [&](const QString &name) {
        Query show(connection);
        show.setText(QStringLiteral("SHOW ") + name);
        show.open();
        return show.fieldText(name);
    };
    const QString before = current(QStringLiteral("jit"));
    {
        const SessionSetting noJit(connection, "jit", "off");
        EXPECT_EQ(current(QStringLiteral("jit")), "off");
        // A setting the server does not know is left alone, without an error.
        const SessionSetting unknown(connection, "no_such_setting", "1");
        EXPECT_EQ(current(QStringLiteral("jit")), "off");
    }
    EXPECT_EQ(current(QStringLiteral("jit")), before);
    // A connection that cannot be opened fails as the statement would.
    Connection unreachable{QStringLiteral("FDConnection1")};
    unreachable.setServer(test::TestServer::get().host);
    unreachable.setPort(QStringLiteral("1"));
    EXPECT_THROW(SessionSetting(unreachable, "jit", "off"), DatabaseError);
}

} // namespace
} // namespace ordilux
