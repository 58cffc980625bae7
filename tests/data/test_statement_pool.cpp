// A run's statements sent ahead over extra sessions, against the test server: who answered each
// statement (the server process's id tells), what the sessions may do, what happens to a
// statement that fails, to one the plan did not announce, to sessions that cannot open, and that
// nothing stays open on the server once the pool is gone.
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/statement_pool.h"
#include "tests/support/fake_server.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace ordilux;
using namespace ordilux::test;

namespace {

QString applicationName; // of every session this program opens

SentStatement sent(const char *text)
{
    return SentStatement{QByteArray(text), {}};
}

class StatementPoolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        applicationName = nameThisProgramsSessions(QStringLiteral("ordilux-pool-test"));
        writeSettingsForTestServer();
    }
    void SetUp() override
    {
        useSchema(QString());
        connection.setServer(TestServer::get().host);
        connection.setPort(TestServer::get().port);
    }

    // The server process that answered `text`, opened through a query of the working connection.
    qint64 answeringProcess(const char *text)
    {
        Query query(connection);
        query.setText(QString::fromLatin1(text));
        query.open();
        return query.fieldInt(QStringLiteral("pid"));
    }
    qint64 workingProcess()
    {
        Query query(connection);
        query.setText(QStringLiteral("SELECT pg_backend_pid() AS pid"));
        query.open();
        return query.fieldInt(QStringLiteral("pid"));
    }

    Connection connection{QStringLiteral("FDConnection1")};
};

const char *const fivePids[] = {
    "SELECT pg_backend_pid() AS pid, 1 AS k", "SELECT pg_backend_pid() AS pid, 2 AS k",
    "SELECT pg_backend_pid() AS pid, 3 AS k", "SELECT pg_backend_pid() AS pid, 4 AS k",
    "SELECT pg_backend_pid() AS pid, 5 AS k"};

std::vector<SentStatement> fivePidPlan()
{
    std::vector<SentStatement> plan;
    for (const char *text : fivePids)
        plan.push_back(sent(text));
    return plan;
}

TEST_F(StatementPoolTest, OneSessionLeavesEveryStatementToTheWorkingConnection)
{
    const qint64 working = workingProcess();
    StatementPool pool(connection, fivePidPlan(), 1);
    for (const char *text : fivePids)
        EXPECT_EQ(answeringProcess(text), working) << text;
    EXPECT_EQ(pool.answeredAhead(), 0);
    EXPECT_EQ(pool.sessionsOpened(), 0);
}

TEST_F(StatementPoolTest, ExtraSessionsAnswerThePlanAndTheQueriesReadTheirRows)
{
    const qint64 working = workingProcess();
    std::set<qint64> answering;
    {
        StatementPool pool(connection, fivePidPlan(), 3);
        int k = 1;
        for (const char *text : fivePids) {
            Query query(connection);
            query.setText(QString::fromLatin1(text));
            query.open();
            EXPECT_EQ(query.fieldInt(QStringLiteral("k")), k++);
            EXPECT_NE(query.fieldInt(QStringLiteral("pid")), working) << text;
            answering.insert(query.fieldInt(QStringLiteral("pid")));
        }
        EXPECT_EQ(pool.answeredAhead(), 5);
        EXPECT_LE(pool.sessionsOpened(), 3);
    }
    EXPECT_LE(answering.size(), 3u);
    // The working connection stays; the pool's sessions are gone.
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(sessionsNamed(applicationName, 1), 1);
}

TEST_F(StatementPoolTest, ExtraSessionsNeverWriteAndGiveTheSameAnswersAsTheWorkingConnection)
{
    const char *const readOnly = "SELECT current_setting('transaction_read_only') AS ro";
    const char *const figures = "SELECT count(*) AS n, sum(MONT_FACT) AS total FROM FACTURE";
    Query alone(connection);
    alone.setText(QString::fromLatin1(figures));
    alone.open();
    const QString expected =
        alone.fieldRawText(QStringLiteral("n")) + u'/' + alone.fieldRawText(QStringLiteral("total"));

    StatementPool pool(connection, {sent(readOnly), sent(figures)}, 2);
    Query query(connection);
    query.setText(QString::fromLatin1(readOnly));
    query.open();
    EXPECT_EQ(query.fieldText(QStringLiteral("ro")), QStringLiteral("on"));
    query.setText(QString::fromLatin1(figures));
    query.open();
    EXPECT_EQ(query.fieldRawText(QStringLiteral("n")) + u'/' + query.fieldRawText(QStringLiteral("total")),
              expected);
    EXPECT_EQ(pool.answeredAhead(), 2);
}

// A page's one statement sent beside its own: one session, however many were allowed, running it
// with the settings it is written for; the working connection keeps its own settings meanwhile.
TEST_F(StatementPoolTest, OneStatementBesideTheWorkingConnectionTakesOneSessionWithItsSettings)
{
    const qint64 working = workingProcess();
    const char *const beside = "SELECT pg_backend_pid() AS pid, current_setting('work_mem') AS work_mem, "
                               "current_setting('enable_hashagg') AS hashagg, "
                               "current_setting('transaction_read_only') AS ro";
    const SettingValue settings[] = {{"work_mem", "64MB"}, {"enable_hashagg", "off"}};
    StatementPool pool(connection, {sent(beside)}, 4, {}, settings);
    EXPECT_EQ(pool.sessionsOpened(), 1);

    Query own(connection);
    own.setText(QStringLiteral("SELECT pg_backend_pid() AS pid, current_setting('work_mem') AS work_mem"));
    own.open();
    EXPECT_EQ(own.fieldInt(QStringLiteral("pid")), working);
    EXPECT_NE(own.fieldText(QStringLiteral("work_mem")), QStringLiteral("64MB"));

    Query query(connection);
    query.setText(QString::fromLatin1(beside));
    query.open();
    EXPECT_NE(query.fieldInt(QStringLiteral("pid")), working);
    EXPECT_EQ(query.fieldText(QStringLiteral("work_mem")), QStringLiteral("64MB"));
    EXPECT_EQ(query.fieldText(QStringLiteral("hashagg")), QStringLiteral("off"));
    EXPECT_EQ(query.fieldText(QStringLiteral("ro")), QStringLiteral("on"));
    EXPECT_EQ(pool.answeredAhead(), 1);
}

TEST_F(StatementPoolTest, AStatementOutsideThePlanRunsOnTheWorkingConnection)
{
    const qint64 working = workingProcess();
    StatementPool pool(connection, {sent(fivePids[0])}, 3);
    EXPECT_EQ(answeringProcess(fivePids[1]), working);
    EXPECT_NE(answeringProcess(fivePids[0]), working);
}

TEST_F(StatementPoolTest, AFailingStatementGivesTheErrorOfTheWorkingConnectionAndLaterOnesStillWork)
{
    const char *const failing = "SELECT 1/0 AS x";
    QString sequentialError;
    {
        Query query(connection);
        query.setText(QString::fromLatin1(failing));
        try {
            query.open();
        } catch (const DatabaseError &error) {
            sequentialError = error.message();
        }
    }
    ASSERT_FALSE(sequentialError.isEmpty());

    StatementPool pool(connection, {sent(fivePids[0]), sent(failing), sent(fivePids[1])}, 3);
    answeringProcess(fivePids[0]);
    Query query(connection);
    query.setText(QString::fromLatin1(failing));
    try {
        query.open();
        FAIL() << "the statement did not fail";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.message(), sequentialError);
    }
    EXPECT_FALSE(query.isOpen());
    EXPECT_NO_THROW(answeringProcess(fivePids[1]));
}

TEST_F(StatementPoolTest, DestroyingThePoolCancelsWhatStillRunsAndClosesItsSessions)
{
    // A statement that would hold a session for ten minutes: the pool must not wait for it.
    {
        StatementPool pool(connection, {sent(fivePids[0]), sent("SELECT pg_sleep(600) AS pid")}, 2);
        answeringProcess(fivePids[0]);
        // Until the sleeping statement has started, so that there is something to cancel.
        const QString sleeping =
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                           "'%1' AND query LIKE 'SELECT pg_sleep(600)%'")
                .arg(applicationName);
        for (int tries = 0; queryAsSuperuser(sleeping).value(0).toInt() == 0; ++tries) {
            ASSERT_LT(tries, 1500) << "the sleeping statement never started";
            QThread::msleep(20);
        }
    }
    EXPECT_EQ(sessionsNamed(applicationName, 1), 1); // the working connection alone
}

TEST_F(StatementPoolTest, TheRunStartsOnlyOnceEverySessionHasOpenedOrGivenUp)
{
    // A server that takes the sessions' connections, says nothing for a second, then hangs up:
    // a run started at once would find them all still waiting.
    FakeServer server(FakeServer::Behaviour::NeverAnswer, QString(), 1);
    connection.setServer(server.host());
    connection.setPort(server.port());
    StatementPool pool(connection, fivePidPlan(), 3);
    EXPECT_GE(server.connectionsAccepted(), 3);
    EXPECT_EQ(server.connectionsHeld(), 0);
    EXPECT_EQ(pool.sessionsOpened(), 0);
}

TEST_F(StatementPoolTest, ThePoolIsNotBuiltWhileItsSessionsAreStillOpening)
{
    // A server that takes the sessions' connections and says nothing until it is told to hang up.
    // Once all three sessions wait on it, and for half a second more, the pool must still be in
    // the making; only the hang-up, which makes them give up, lets it be built. Nothing here
    // depends on how fast the sessions connect: the hang-up waits for them.
    FakeServer server(FakeServer::Behaviour::NeverAnswer, QString(), 600);
    connection.setServer(server.host());
    connection.setPort(server.port());
    std::atomic<bool> built{false};
    bool builtBeforeTheHangUp = false;
    int heldAtTheHangUp = 0;
    std::thread hangUp([&] {
        using Clock = std::chrono::steady_clock;
        for (const auto start = Clock::now();
             server.connectionsHeld() < 3 && Clock::now() - start < std::chrono::seconds(30);)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int waited = 0; waited < 50 && !built; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        heldAtTheHangUp = server.connectionsHeld();
        builtBeforeTheHangUp = built;
        server.hangUp();
    });
    {
        StatementPool pool(connection, fivePidPlan(), 3);
        built = true;
        hangUp.join();
        EXPECT_EQ(pool.sessionsOpened(), 0);
    }
    EXPECT_EQ(heldAtTheHangUp, 3);
    EXPECT_FALSE(builtBeforeTheHangUp) << "the pool was built while its sessions were still opening";
    EXPECT_EQ(server.connectionsHeld(), 0);
}

TEST_F(StatementPoolTest, SessionsThatCannotOpenLeaveTheirShareToTheWorkingConnection)
{
    // A role allowed a single connection: the working connection takes it, the sessions are refused.
    execAsSuperuser(
        QStringLiteral("DROP ROLE IF EXISTS ordilux_one_session;"
                       "CREATE ROLE ordilux_one_session LOGIN PASSWORD 'une-seule' CONNECTION LIMIT 1;"));
    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass.conf"));
    {
        QFile file(passFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("*:*:VAELO_OFFICINE:ordilux_one_session:une-seule\n");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    connection.setUser(QStringLiteral("ordilux_one_session"));
    connection.setPassFile(passFile);
    const qint64 working = workingProcess();
    std::vector<std::pair<int, int>> reports;
    {
        StatementPool pool(connection, fivePidPlan(), 3,
                           [&reports](int done, int planned) { reports.emplace_back(done, planned); });
        for (const char *text : fivePids)
            EXPECT_EQ(answeringProcess(text), working) << text;
        EXPECT_EQ(pool.answeredAhead(), 0);
        EXPECT_EQ(pool.sessionsOpened(), 0);
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(5, 5));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
    connection.close();
    execAsSuperuser(QStringLiteral("DROP ROLE ordilux_one_session;"));
}

} // namespace
