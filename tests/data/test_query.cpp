// The connection and the query layer against the test server: opening, failures with libpq's
// and the server's own texts, parameters bound as values, reading fields, the result's life.
#include "core/errors.h"
#include "data/connection.h"
#include "data/query.h"
#include "data/session_setting.h"
#include "tests/support/testdb.h"

#include <QCursor>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>

// Exercises the Connection and Query layer against a live PostgreSQL test server with GoogleTest,
// and PrintTo lets gtest print QString values in failure messages. Every fixture starts from
// ConnectionTest, which resets the schema, rewrites the settings folder for the test server and
// points its one Connection at that server's host and port. QueryTest adds a Query on that
// Connection, and LostConnectionTest switches to a throwaway role with its own password file so
// the server can refuse that role's new sessions. Several tests end a session from the superuser
// side and check either a silent replacement or a failure text that joins the server's reason and
// libpq's own words. Raw libpq calls supply reference texts, and helpers dump visible rows as
// server text and check that the session is back idle with no cursor left.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ordilux {
namespace {

using test::TestServer;

void pointAtTestServer(Connection &connection)
{
    // Only host and port come from the test server; the user, database and encoding checked when
    // opening are whatever the Connection and the written settings supply.
    connection.setServer(TestServer::get().host);
    connection.setPort(TestServer::get().port);
}

QString pgpassPath()
{
    // Removing this file leaves the next opening with no password, and
    // test::writeSettingsForTestServer puts it back.
    return test::settingsFolder() + QStringLiteral("/pgpass.conf");
}

// What libpq itself says for these parameters.
QString libpqFailureText(const QString &host, const QString &port)
{
    const QByteArray h = host.toUtf8(), p = port.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "client_encoding", nullptr};
    const char *values[] = {h.constData(), p.constData(), "VAELO_OFFICINE", "pharm", "UTF8", nullptr};
    // expand_dbname is 0, so libpq takes every value literally, as Connection is expected to, and
    // reports the same failure for the same parameters.
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    // Trimmed because libpq ends its messages with a newline, and the messages checked here end
    // without whitespace.
    const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // A PGconn is returned even when connecting fails, so it must still be freed.
    PQfinish(conn);
    return text;
}

class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useSchema(QString());
        test::writeSettingsForTestServer();
        // Comes after the settings are written, so the Connection targets the test server whatever
        // host and port the settings hold.
        pointAtTestServer(connection);
    }
    // One Connection per test; QueryTest's Query and LostConnectionTest's role act on it, so
    // closing or replacing its session affects every Query built on it.
    Connection connection{QStringLiteral("FDConnection1")};
};

TEST_F(ConnectionTest, OpensAsPharmWithThePasswordFileOfTheSettingsFolder)
{
    // Constructing a Connection does not connect; only open() does.
    EXPECT_FALSE(connection.isOpen());
    connection.open();
    ASSERT_TRUE(connection.isOpen());
    EXPECT_STREQ(PQuser(connection.handle()), "pharm");
    EXPECT_STREQ(PQdb(connection.handle()), "VAELO_OFFICINE");
    // The session must speak UTF8, since bound values below are compared as UTF-8 bytes.
    EXPECT_STREQ(PQparameterStatus(connection.handle(), "client_encoding"), "UTF8");
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(ConnectionTest, PasswordFileIsLookedForAtEveryAttempt)
{
    // The ASSERT also proves the settings step wrote the file, so the failure that follows comes
    // from its absence.
    ASSERT_TRUE(QFile::remove(pgpassPath()));
    try {
        connection.open();
        FAIL() << "opened without a password";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.what();
        // libpq's trailing newline must not survive into the message.
        EXPECT_FALSE(e.message().back().isSpace());
    }
    EXPECT_FALSE(connection.isOpen());

    // Writing the file back and opening the same Connection shows the file is looked up again at
    // each attempt rather than remembered from the first one.
    test::writeSettingsForTestServer();
    connection.open();
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(ConnectionTest, UnreachableServerFailsWithLibpqsOwnText)
{
    // No PostgreSQL is expected on port 1, so the attempt fails before any login.
    connection.setPort(QStringLiteral("1"));
    try {
        connection.open();
        FAIL() << "opened port 1";
    } catch (const DatabaseError &e) {
        // Exact equality: the message is libpq's text for the same host and port, trimmed, with
        // nothing added around it.
        EXPECT_EQ(e.message(), libpqFailureText(TestServer::get().host, QStringLiteral("1")));
    }
    EXPECT_FALSE(connection.isOpen());
    // The wait cursor shown during the attempt must be taken down even when open() throws.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ConnectionTest, DatabaseNameIsNeverReadAsAConnectionString)
{
    // Read as a connection string, this value would switch both database and user; taken literally
    // it names a database that does not exist, so open() throws.
    connection.setDatabase(QStringLiteral("dbname=postgres user=postgres"));
    EXPECT_THROW(connection.open(), DatabaseError);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(ConnectionTest, SettingAnyParameterClosesTheOpenConnection)
{
    // Each setter passes back the value already held, or an empty password file, so closing must
    // happen on any set, even one that changes nothing.
    const std::vector<std::pair<const char *, std::function<void()>>> setters = {
        {"server", [&] { connection.setServer(connection.server()); }},
        {"port", [&] { connection.setPort(connection.port()); }},
        {"database", [&] { connection.setDatabase(connection.database()); }},
        {"user", [&] { connection.setUser(connection.user()); }},
        {"password file", [&] { connection.setPassFile(QString()); }},
    };
    for (const auto &[name, set] : setters) {
        // Reopened each round because the previous setter closed it.
        connection.open();
        ASSERT_TRUE(connection.isOpen()) << name;
        set();
        EXPECT_FALSE(connection.isOpen()) << name;
    }
}

TEST_F(ConnectionTest, QueryOpensTheClosedConnectionWithTheParametersItHolds)
{
    Query query(connection);
    query.setText(QStringLiteral("SELECT current_user AS u"));
    // A Query opens a closed Connection itself, with no open() on the Connection first.
    query.open();
    EXPECT_TRUE(connection.isOpen());
    // Asking for U finds the column u.
    EXPECT_EQ(query.fieldText(QStringLiteral("U")), QStringLiteral("pharm"));
}

// Ends the session `pid` and waits until it is gone, its reason sent.
void endSession(int pid)
{
    // The second argument is a wait in milliseconds: the call returns once the backend has exited,
    // so the next use of the old session meets a connection the server has already closed.
    test::execAsSuperuser(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid));
}

TEST_F(ConnectionTest, ASessionEndedByTheServerIsReplacedAndTheStatementSentAgainSilently)
{
    connection.open();
    // The backend PID tells the replacement session from the ended one.
    const int pid = PQbackendPID(connection.handle());
    endSession(pid);
    Query query(connection);
    query.setText(QStringLiteral("SELECT 1 AS one"));
    // The statement fails on the dead session; Query must open a new one and send it again without
    // raising anything.
    query.open();
    EXPECT_EQ(query.fieldInt(QStringLiteral("one")), 1);
    EXPECT_NE(PQbackendPID(connection.handle()), pid);
}

TEST_F(ConnectionTest, SettingsHeldGoToTheSessionThatReplacesALostOne)
{
    Query query(connection);
    query.setText(QStringLiteral(
        "SELECT current_setting('enable_hashagg') || ' ' || current_setting('work_mem') AS v"));
    query.open();
    // The server defaults for both settings, to compare with once the SessionSetting objects are
    // gone.
    const QString own = query.fieldText(QStringLiteral("v"));
    ASSERT_EQ(own.section(u' ', 0, 0), QStringLiteral("on"));
    {
        // Each SessionSetting is created right after its session is ended, so sending it meets a
        // lost session and the replacement must carry it together with every setting still held.
        endSession(PQbackendPID(connection.handle()));
        const SessionSetting noHashing(connection, {"enable_hashagg", "off"}); // sent on a lost session
        endSession(PQbackendPID(connection.handle()));
        const SessionSetting memory(connection, {"work_mem", "48MB"}); // and again, the first one held
        endSession(PQbackendPID(connection.handle()));
        // With both settings alive and the session lost a third time, the reopened statement must
        // see both applied: off and 48MB.
        query.open(); // and the statement too
        EXPECT_EQ(query.fieldText(QStringLiteral("v")), QStringLiteral("off 48MB"));
    }
    // Both SessionSetting destructors have run at the end of the block; a replacement made after
    // that gets the server defaults again.
    endSession(PQbackendPID(connection.handle()));
    query.open();
    EXPECT_EQ(query.fieldText(QStringLiteral("v")), own) << "released, a new session has its own again";
}

// A role of the test's own, whose new sessions the server can refuse without touching pharm's.
class LostConnectionTest : public ConnectionTest
{
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // Dropped first in case an earlier run left the role; IN ROLE pharm makes it a member of
        // pharm, so its statements can reach the same tables.
        test::execAsSuperuser(
            QStringLiteral("DROP ROLE IF EXISTS ordilux_lost;"
                           "CREATE ROLE ordilux_lost LOGIN PASSWORD 'perdue' IN ROLE pharm;"));
        // The file lives in the fixture's temporary directory, leaving the settings folder's file
        // for pharm untouched.
        QFile file(dir.filePath(QStringLiteral("pgpass.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("*:*:VAELO_OFFICINE:ordilux_lost:perdue\n");
        // Owner-only permissions, since libpq ignores a password file that group or others can
        // read.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
        connection.setUser(QStringLiteral("ordilux_lost"));
        // Setting user and password file closes any open session, so the next opening logs in as
        // ordilux_lost.
        connection.setPassFile(file.fileName());
    }
    void TearDown() override
    {
        // Closed before the drop, so no session of ordilux_lost is left when the role goes.
        connection.close();
        test::execAsSuperuser(QStringLiteral("DROP ROLE ordilux_lost"));
    }
    // NOLOGIN leaves running sessions alone but makes the server turn away any new login of the
    // role.
    void refuseNewSessions() { test::execAsSuperuser(QStringLiteral("ALTER ROLE ordilux_lost NOLOGIN")); }

    // Removed with its password file when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(LostConnectionTest, ALossWithoutANewSessionSaysSoWithTheServersReasonNeverARefusal)
{
    // What libpq itself reports of the same loss, on a session of its own.
    const auto lossOnRawSession = [] {
        const QByteArray host = TestServer::get().host.toUtf8(), port = TestServer::get().port.toUtf8();
        const QByteArray password = TestServer::get().pharmPassword.toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(),     "VAELO_OFFICINE",
                                "pharm",          password.constData(), nullptr};
        // Connects as pharm with the password given inline, bypassing Connection, so the loss text
        // below is libpq's alone.
        PGconn *raw = PQconnectdbParams(keys, values, 0);
        endSession(PQbackendPID(raw));
        PGresult *result = PQexec(raw, "SELECT 1");
        const QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        PQfinish(raw);
        return text;
    };
    const QString loss = lossOnRawSession();
    // An empty text would make the contains check on the combined message pass without proving
    // anything.
    ASSERT_FALSE(loss.isEmpty());

    // The loss must be reported the same way whether the first thing sent on the dead session is a
    // statement or a session setting.
    const struct
    {
        const char *sent;
        std::function<void()> send;
    } senders[] = {
        {"a statement",
         [this] {
             Query query(connection);
             query.setText(QStringLiteral("SELECT 1 AS one"));
             query.open();
         }},
        {"a session setting",
         [this] {
             const SessionSetting noJit(connection, {"jit", "off"});
         }},
    };
    for (const auto &sender : senders) {
        SCOPED_TRACE(sender.sent);
        // Login is allowed again each round, so open() succeeds before the refusal is switched on.
        test::execAsSuperuser(QStringLiteral("ALTER ROLE ordilux_lost LOGIN"));
        connection.open();
        // Refusal comes before the session is ended, so the reconnection that follows the loss is
        // turned away.
        refuseNewSessions();
        endSession(PQbackendPID(connection.handle()));
        try {
            sender.send();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError &e) {
            // Expected layout: a heading line, the server's FATAL reason, libpq's loss text, a
            // second heading, then the server's refusal as the last line, which names the role.
            const QStringList lines = e.message().split(u'\n');
            EXPECT_EQ(lines.value(0), QStringLiteral("La connexion à Vaelo Officine a été perdue :"))
                << e.what();
            EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("FATAL:"))) << e.what();
            EXPECT_TRUE(lines.value(1).contains(
                QStringLiteral("terminating connection due to administrator command")))
                << e.what();
            EXPECT_TRUE(
                e.message().contains(u'\n' + loss + QStringLiteral("\nElle n'a pas pu être rétablie :\n")))
                << e.what();
            EXPECT_TRUE(lines.last().contains(QStringLiteral("ordilux_lost"))) << e.what(); // not allowed in
            // The word refuse must not appear: the text reports a lost connection that could not
            // be restored, not a refused statement.
            EXPECT_FALSE(e.message().contains(QStringLiteral("refuse"))) << e.what();
        }
        // A failed reconnection leaves the Connection closed.
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST_F(LostConnectionTest, ASessionEndedTwiceWhileTheServerReadsTheStatementShowsNoPieceOfIt)
{
    // The superuser holds the invoices: the statement waits for them while the server reads it,
    // and its session is ended there, as a server stopped meanwhile would end it; so is the
    // session that replaces it.
    std::thread holder([] {
        try {
            test::execAsSuperuser(QStringLiteral(
                "BEGIN; LOCK TABLE public.facture IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(60); COMMIT"));
        } catch (const std::exception &) {
            // cancelled once the statement has failed
        }
    });
    // Polls a superuser query up to 400 times, 25 ms apart, about 10 s in all, and returns the
    // last value read so the caller can see whether expected was reached.
    const auto waitFor = [](const QString &sql, const QString &expected) {
        QString value;
        for (int i = 0; i < 400 && (value = test::queryAsSuperuser(sql).value(0)) != expected; ++i)
            QThread::msleep(25);
        return value;
    };
    // Waits until the holder owns the lock; otherwise the statement could run first and never
    // wait.
    waitFor(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                           "WHERE c.relname = 'facture' AND l.mode = 'AccessExclusiveLock' AND l.granted"),
            QStringLiteral("1"));
    int ended = 0;
    std::thread ender([&waitFor, &ended] {
        // The FILTER calls pg_terminate_backend on each ordilux_lost session waiting on a lock,
        // and counts those it ended, so a result of 1 means exactly one waiting session was ended.
        const QString waiting = QStringLiteral(
            "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 5000)) FROM pg_stat_activity "
            "WHERE usename = 'ordilux_lost' AND wait_event_type = 'Lock'");
        // Two rounds: the first ends the statement's session, the second the replacement that sent
        // the statement again and waited on the same lock.
        for (int loss = 0; loss < 2; ++loss)
            ended += waitFor(waiting, QStringLiteral("1")) == QLatin1String("1") ? 1 : 0;
    });
    Query query(connection);
    // The newlines and the table name let the checks below see whether any quoted line of the
    // statement leaks into the message.
    query.setText(QStringLiteral("SELECT count(*) AS n\nFROM facture f\nWHERE f.num_fact <> ''"));
    QString message;
    try {
        // Blocks on the lock until the ender has ended two sessions; the error is kept so both
        // threads can be joined before any check.
        query.open();
    } catch (const DatabaseError &e) {
        message = e.message();
    }
    // Joined before the holder is cancelled, so both terminations happen while the lock is still
    // held.
    ender.join();
    // Cancels the holder's pg_sleep so its transaction ends and its thread can be joined; the
    // cancelling session itself is left out by its own PID.
    test::execAsSuperuser(QStringLiteral("SELECT pg_cancel_backend(pid) FROM pg_stat_activity "
                                         "WHERE query LIKE '%pg_sleep(60)%' AND pid <> pg_backend_pid()"));
    holder.join();

    EXPECT_EQ(ended, 2);
    const QStringList lines = message.split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("La connexion à Vaelo Officine a été perdue :"))
        << message.toStdString();
    EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("FATAL:"))) << message.toStdString();
    EXPECT_TRUE(
        lines.value(1).contains(QStringLiteral("terminating connection due to administrator command")))
        << message.toStdString();
    // More than three lines: the heading, the reason, and at least one line of the loss itself.
    EXPECT_GT(lines.size(), 3) << "the loss itself follows the reason";
    for (const QString &line : lines) {
        // A server error can quote the statement with a caret under the position; neither the
        // caret nor the table name may reach the message.
        EXPECT_NE(line.trimmed(), QStringLiteral("^")) << message.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("facture"))) << message.toStdString();
    }
    EXPECT_FALSE(connection.isOpen());
}

class QueryTest : public ConnectionTest
{
protected:
    // Built on the fixture's Connection, so closing or replacing that session concerns this Query
    // too.
    Query query{connection};
    void run(const QString &sql)
    {
        // Setting the text drops any earlier result before open() runs the new statement.
        query.setText(sql);
        query.open();
    }
};

TEST_F(QueryTest, ReadsFieldsByNameWithoutRegardToCase)
{
    run(QStringLiteral(
        "SELECT EXTRACT(YEAR FROM DATE '2024-05-01') AS annee, 12.50::numeric(12,2) AS mt, "
        "3.0::float8 AS f, 7::int8 AS i, 42::int2 AS small, '42' AS s, 'abc' AS t, "
        "DATE '2024-02-29' AS d, 1234567890123.45::numeric(15,2) AS big, -0.50::numeric AS neg"));
    EXPECT_EQ(query.fieldText(QStringLiteral("ANNEE")), QStringLiteral("2024"));
    EXPECT_EQ(query.fieldInt(QStringLiteral("Annee")), 2024);
    // numeric 12.50 reads as 12.5 through fieldText and keeps the server's 12.50 through
    // fieldRawText, while fieldInt rounds 12.5 up to 13 rather than cutting it to 12.
    EXPECT_EQ(query.fieldText(QStringLiteral("MT")), QStringLiteral("12.5"));
    EXPECT_EQ(query.fieldRawText(QStringLiteral("MT")), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("mt")), 12.5);
    EXPECT_EQ(query.fieldInt(QStringLiteral("mt")), 13);
    // float8 3.0 reads as 3, with no decimal part.
    EXPECT_EQ(query.fieldText(QStringLiteral("F")), QStringLiteral("3"));
    EXPECT_EQ(query.fieldInt(QStringLiteral("I")), 7);
    EXPECT_EQ(query.fieldText(QStringLiteral("SMALL")), QStringLiteral("42"));
    // A text column holding digits converts to numbers on demand.
    EXPECT_DOUBLE_EQ(query.fieldFloat(QStringLiteral("S")), 42.0);
    EXPECT_EQ(query.fieldInt(QStringLiteral("S")), 42);
    EXPECT_EQ(query.fieldText(QStringLiteral("T")), QStringLiteral("abc"));
    EXPECT_EQ(query.fieldText(QStringLiteral("D")), QStringLiteral("2024-02-29"));
    EXPECT_EQ(query.fieldText(QStringLiteral("BIG")), QStringLiteral("1234567890123.45"));
    EXPECT_EQ(query.fieldText(QStringLiteral("NEG")), QStringLiteral("-0.5"));
    // Text that is not a number refuses numeric reads, and an unknown column name throws instead
    // of reading as empty.
    EXPECT_THROW(query.fieldFloat(QStringLiteral("T")), AppError);
    EXPECT_THROW(query.fieldInt(QStringLiteral("T")), AppError);
    EXPECT_THROW(query.fieldText(QStringLiteral("nothing")), AppError);
}

TEST_F(QueryTest, TypedValuesForGridsAndReports)
{
    run(QStringLiteral("SELECT 7::int4 AS i, 12.50::numeric(12,2) AS mt, DATE '2024-02-29' AS d, 'abc' AS t, "
                       "NULL::date AS nd, NULL::int AS ni"));
    ASSERT_EQ(query.columnCount(), 6);
    EXPECT_EQ(query.columnName(2), QStringLiteral("d"));
    // An int4 column comes back as a LongLong QVariant, numeric as Double, date as QDate.
    EXPECT_EQ(query.value(0, 0), QVariant(qlonglong(7)));
    EXPECT_EQ(query.value(0, 0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(query.value(0, 1).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(query.value(0, 1).toDouble(), 12.5);
    EXPECT_EQ(query.rawText(0, 1), QStringLiteral("12.50"));
    EXPECT_EQ(query.value(0, 2), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(query.value(0, 3), QVariant(QStringLiteral("abc")));
    // Typed NULLs give a null QVariant whatever the column type.
    EXPECT_TRUE(query.value(0, 4).isNull());
    EXPECT_TRUE(query.value(0, 5).isNull());
    EXPECT_TRUE(query.value(1, 0).isNull()); // no such row
    EXPECT_EQ(query.columnType(2), QMetaType::fromType<QDate>());
    // The column type follows the declared type, so a column that is NULL in its only row still
    // reports QDate.
    EXPECT_EQ(query.columnType(4), QMetaType::fromType<QDate>());
    EXPECT_EQ(query.columnIndex(QStringLiteral("MT")), 1);
}

TEST_F(QueryTest, NullAndMissingRowsReadAsZeroAndEmptyText)
{
    // Three ways to get nothing: explicit NULLs, no row at all, and aggregates over no rows, which
    // return one row of NULLs.
    const char *statements[] = {"SELECT NULL::numeric AS n, NULL::text AS t",
                                "SELECT 5 AS n, 'x' AS t WHERE false",
                                "SELECT SUM(x) AS n, MAX('x') AS t FROM (SELECT 1 AS x WHERE false) v"};
    for (const char *sql : statements) {
        run(QString::fromLatin1(sql));
        // Each case reads as 0 and empty text, so callers need no NULL check first.
        EXPECT_EQ(query.fieldFloat(QStringLiteral("N")), 0.0) << sql;
        EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 0) << sql;
        EXPECT_EQ(query.fieldText(QStringLiteral("N")), QString()) << sql;
        EXPECT_EQ(query.fieldText(QStringLiteral("T")), QString()) << sql;
        // fieldIsNull is true even when there is no current row.
        EXPECT_TRUE(query.fieldIsNull(QStringLiteral("T"))) << sql;
    }
}

TEST_F(QueryTest, WalksTheRowsToTheEnd)
{
    run(QStringLiteral("SELECT n FROM generate_series(1, 3) AS n ORDER BY n"));
    EXPECT_EQ(query.rowCount(), 3);
    QList<qint64> seen;
    // eof turns true once next() has stepped past the last row.
    while (!query.eof()) {
        seen << query.fieldInt(QStringLiteral("N"));
        query.next();
    }
    EXPECT_EQ(seen, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 3); // the last row stays current
    query.first();
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 1);
    // Row 1 is the second row, so the field reads 2.
    query.setCurrentRow(1);
    EXPECT_EQ(query.currentRow(), 1);
    EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 2);

    run(QStringLiteral("SELECT 1 AS n WHERE false"));
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.rowCount(), 0);
    // An empty result has no current row, reported as -1.
    EXPECT_EQ(query.currentRow(), -1);
}

TEST_F(QueryTest, ParametersAreBoundAsValuesNeverAsStatementText)
{
    const QString hostile = QStringLiteral("x' OR '1'='1'; DROP TABLE facture; --");
    // Parameter names match without regard to case, so :A and :a are one parameter sharing $1; :B
    // becomes $2, numbered in order of first appearance.
    query.setText(QStringLiteral("SELECT :A AS v, :a || '!' AS w, length(:B) AS n"));
    query.setParam(QStringLiteral("a"), hostile);
    query.setParam(QStringLiteral("B"), QStringLiteral("héhé"));
    EXPECT_EQ(query.expandedText(), QStringLiteral("SELECT $1 AS v, $1 || '!' AS w, length($2) AS n"));
    query.open();
    // The quote and semicolons come back as the value itself, so none of it was run as SQL.
    EXPECT_EQ(query.fieldText(QStringLiteral("V")), hostile);
    EXPECT_EQ(query.fieldText(QStringLiteral("W")), hostile + QLatin1Char('!'));
    // héhé is 4 characters but 6 UTF-8 bytes; a length of 4 shows the server read the value as
    // UTF-8 text.
    EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 4);
}

TEST_F(QueryTest, EveryBoundValueReachesTheServerWholeItsControlCharactersAsBlanks)
{
    // libpq reads values as C strings: a NUL would end the value there.
    const struct
    {
        QString typed;
        QString received;
    } cases[] = {
        {QStringLiteral("AMOX") + QChar(0) + QStringLiteral("ICILLINE"), QStringLiteral("AMOX ICILLINE")},
        {QString(QChar(0)), QStringLiteral(" ")},
        {QChar(0) + QStringLiteral("AMOX"), QStringLiteral(" AMOX")},
        {QStringLiteral("a\tb\r\nc") + QChar(0x7f) + QChar(0x85) + QChar(0x2028) + QChar(0x2029) +
             QChar(0x1b),
         QStringLiteral("a b  c     ")},
        {QStringLiteral("é ü \u00a0 % _ '"), QStringLiteral("é ü \u00a0 % _ '")},
    };
    query.setText(QStringLiteral("SELECT :A AS v, length(:A) AS n"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.received.toStdString());
        query.setParam(QStringLiteral("A"), c.typed);
        // statementToSend gives the bytes that will go to libpq, checked here before open() sends
        // them.
        EXPECT_EQ(query.statementToSend().values, std::vector<QByteArray>{c.received.toUtf8()});
        query.open();
        EXPECT_EQ(query.fieldText(QStringLiteral("v")), c.received);
        // The server's character count equals the expected string's length, so no character was
        // lost or added on the way.
        EXPECT_EQ(query.fieldInt(QStringLiteral("n")), c.received.size());
    }
}

TEST_F(QueryTest, ParameterWithoutValueIsRefusedBeforeAnythingIsSent)
{
    query.setText(QStringLiteral("SELECT :A AS v, :Missing AS w"));
    query.setParam(QStringLiteral("A"), QStringLiteral("1"));
    try {
        query.open();
        FAIL() << "opened with a parameter unset";
    } catch (const AppError &e) {
        // The message names the parameter with its colon.
        EXPECT_TRUE(e.message().contains(QStringLiteral(":Missing"))) << e.what();
    }
    EXPECT_FALSE(query.isOpen());
}

TEST_F(QueryTest, ServerErrorCarriesTheServersMessageAndLeavesTheQueryClosed)
{
    // A successful run first, so the test also shows that a failed opening drops the earlier
    // result.
    run(QStringLiteral("SELECT 1 AS one"));
    query.setText(QStringLiteral("SELECT * FROM no_such_table"));
    try {
        query.open();
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        // The message starts with the server's own severity word.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ERROR:"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.what();
        EXPECT_FALSE(e.message().back().isSpace());
    }
    EXPECT_FALSE(query.isOpen());
    // The wait cursor is taken down even though the statement failed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QueryTest, TheRoleCannotWrite)
{
    // The test role has no right to create tables, so the server rejects this statement.
    query.setText(QStringLiteral("CREATE TABLE should_not_exist (a int)"));
    EXPECT_THROW(query.open(), DatabaseError);
}

// Has the shape of a libpq notice processor; the notice text is ignored and only whether a wait
// cursor is shown at that moment is recorded.
void rememberCursor(void *seen, const char *)
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    *static_cast<bool *>(seen) = cursor && cursor->shape() == Qt::WaitCursor;
}

TEST_F(QueryTest, HourGlassWhileTheStatementRuns)
{
    bool waitCursorDuringStatement = false;
    // Notices arrive while the statement runs, so the processor samples the cursor in the middle
    // of it.
    PQsetNoticeProcessor(connection.handle(), rememberCursor, &waitCursorDuringStatement);
    run(QStringLiteral("DO $$BEGIN RAISE NOTICE 'running'; END$$"));
    PQsetNoticeProcessor(connection.handle(), nullptr, nullptr);
    EXPECT_TRUE(waitCursorDuringStatement);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QueryTest, NewTextOrMacroDropsTheResultNewParameterDoesNot)
{
    // A parameter set before the text is kept and used by the first opening.
    query.setParam(QStringLiteral("A"), QStringLiteral("one"));
    run(QStringLiteral("SELECT :A AS v {IF !W} WHERE !W {FI}"));
    // Changing a parameter keeps the open result; the new value only counts at the next opening.
    query.setParam(QStringLiteral("A"), QStringLiteral("two"));
    EXPECT_TRUE(query.isOpen());
    EXPECT_EQ(query.fieldText(QStringLiteral("V")), QStringLiteral("one"));
    query.open(); // opening again runs the statement again
    EXPECT_EQ(query.fieldText(QStringLiteral("V")), QStringLiteral("two"));

    // Macro names match without regard to case, and setting one closes the query; with w false the
    // statement returns no row, where the first run, with no macro set, returned one.
    query.setMacro(QStringLiteral("w"), QStringLiteral("false"));
    EXPECT_FALSE(query.isOpen());
    query.open();
    EXPECT_EQ(query.rowCount(), 0);

    // Setting the same text again still drops the result.
    query.setText(query.text());
    EXPECT_FALSE(query.isOpen());
    query.open(); // macros and parameters stay set across a new text
    EXPECT_EQ(query.rowCount(), 0);
    // A macro can take a number: !w in the new text runs as 1.
    query.setMacro(QStringLiteral("W"), 1);
    query.setText(QStringLiteral("SELECT !w AS n"));
    query.open();
    EXPECT_EQ(query.fieldInt(QStringLiteral("n")), 1);
}

// Every visible row of the query, each as its cells' server texts ("NULL" for NULL).
QStringList visibleRows(const Query &query)
{
    QStringList rows;
    for (int r = 0; r < query.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < query.columnCount(); ++c)
            cells << (query.value(r, c).isNull() ? QStringLiteral("NULL") : query.rawText(r, c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The session is back outside any transaction, its cursor gone: what follows runs on its own.
void expectSessionIdle(Connection &connection)
{
    // PQTRANS_IDLE means no transaction is left open on the session.
    EXPECT_EQ(PQtransactionStatus(connection.handle()), PQTRANS_IDLE);
    Query probe(connection);
    // The probe is an ordinary query, so it would see an ordilux_parts cursor left behind on the
    // session.
    probe.setText(QStringLiteral("SELECT count(*) AS cursors FROM pg_cursors WHERE name = 'ordilux_parts'"));
    probe.open();
    EXPECT_EQ(probe.fieldInt(QStringLiteral("cursors")), 0);
}

TEST_F(QueryTest, RowsOpenedInPartsAreTheRowsOfOneOpeningInTheirOrder)
{
    // Seven rows in descending order with NULL every third, so order, NULLs and decimals are all
    // compared.
    const QString sql =
        QStringLiteral("SELECT n, 'r' || n AS t, CASE WHEN n % 3 = 0 THEN NULL ELSE n * 1.5 END AS x "
                       "FROM generate_series(1, 7) n ORDER BY n DESC");
    run(sql);
    const QStringList all = visibleRows(query);
    ASSERT_EQ(all.size(), 7);
    // The filter hides the row with n 6, which the lambda mirrors by dropping the row whose text
    // starts with 6|.
    query.setFilter(QStringLiteral("N <> 6"));
    const auto shown = [](const QStringList &rows, bool filtered) {
        QStringList kept;
        for (const QString &row : rows)
            if (!filtered || !row.startsWith(QLatin1String("6|")))
                kept << row;
        return kept;
    };
    QList<QByteArray> sent;
    // Records every statement text sent: only the query's own SQL may be reported, once, whatever
    // carries it.
    connection.setStatementObserver([&](const SentStatement &statement, qint64) { sent << statement.text; });
    for (const bool filtered : {false, true}) {
        query.setFiltered(filtered);
        // Sizes below, at and above the 7 rows: for 1 to 7 the callback runs once after that many
        // rows, while 8 or 50 hold the whole result and it never runs.
        for (const int firstRows : {1, 2, 6, 7, 8, 50}) {
            SCOPED_TRACE(QStringLiteral("first %1, filtered %2").arg(firstRows).arg(filtered).toStdString());
            sent.clear();
            int calls = 0;
            QStringList firstPart;
            query.openInParts(firstRows, [&] {
                ++calls;
                EXPECT_TRUE(query.isOpen());
                // The current row in the callback is the first, r7, since the order is descending.
                EXPECT_EQ(query.fieldText(QStringLiteral("t")), QStringLiteral("r7")); // on the first row
                firstPart = visibleRows(query);
            });
            // Called when the first part is full, so that more rows may follow it.
            EXPECT_EQ(calls, firstRows <= 7 ? 1 : 0);
            if (calls) {
                // The first part is the first rows before filtering, filtered afterwards: with 6
                // rows and the filter on, the first six are 7 down to 2, row 6 drops out and 5
                // remain.
                EXPECT_EQ(firstPart, shown(all.mid(0, firstRows), filtered));
            }
            // Once the call returns every row is there, in the same order as a single opening.
            EXPECT_EQ(visibleRows(query), shown(all, filtered));
            EXPECT_EQ(query.fieldText(QStringLiteral("t")), QStringLiteral("r7"));
            EXPECT_EQ(sent, QList<QByteArray>{sql.toUtf8()}) << "the statement itself, whatever carries it";
            expectSessionIdle(connection);
        }
    }
    // Cleared because the observer captures the local list sent, which is gone once the test ends.
    connection.setStatementObserver({});
    query.setFiltered(false);
}

TEST_F(QueryTest, AFailureInEitherPartLeavesTheQueryClosedAndTheSessionOutOfItsTransaction)
{
    const struct
    {
        const char *name;
        const char *sql;
        // With parts of 2, 1/(n-1) fails on the very first row, before the callback; 1/(n-5) fails
        // at row 5, after the first part was shown.
        bool firstPartShown;
        bool firstPartThrows;
        const char *message; // part of the error's text
    } cases[] = {
        {"statement refused", "SELECT * FROM no_such_table", false, false, "no_such_table"},
        {"error in the first rows", "SELECT 1 / (n - 1) AS v FROM generate_series(1, 10) n", false, false,
         "division by zero"},
        {"error in the rest", "SELECT 1 / (n - 5) AS v FROM generate_series(1, 10) n", true, false,
         "division by zero"},
        {"first part refused by its window", "SELECT n FROM generate_series(1, 10) n", true, true, "refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A successful run first, so a stale result would show if a failure left it in place.
        run(QStringLiteral("SELECT 1 AS one"));
        query.setText(QString::fromLatin1(c.sql));
        bool shown = false;
        try {
            // The callback may throw itself; its AppError must end the opening like a server error
            // does.
            query.openInParts(2, [&] {
                shown = true;
                if (c.firstPartThrows)
                    throw AppError(QStringLiteral("refused"));
            });
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.what();
        }
        EXPECT_EQ(shown, c.firstPartShown);
        EXPECT_FALSE(query.isOpen());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Whichever part failed, the session must be idle, with no cursor left.
        expectSessionIdle(connection);
    }
}

TEST_F(QueryTest, ASessionLostBeforeTheFirstRowsIsReplacedSilently)
{
    connection.open();
    const int pid = PQbackendPID(connection.handle());
    endSession(pid);
    query.setText(QStringLiteral("SELECT n FROM generate_series(1, 5) n"));
    int calls = 0;
    // The loss is met when the statement first reaches the server; the replacement session runs
    // it, and the callback still runs once after two rows.
    query.openInParts(2, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(query.rowCount(), 5);
    EXPECT_NE(PQbackendPID(connection.handle()), pid);
    expectSessionIdle(connection);
}

TEST_F(QueryTest, FetchedRowsOutliveTheConnection)
{
    run(QStringLiteral("SELECT n FROM generate_series(1, 2) AS n"));
    // Closing the connection leaves the rows already fetched readable.
    connection.close();
    EXPECT_TRUE(query.isOpen());
    EXPECT_EQ(query.rowCount(), 2);
    EXPECT_EQ(query.fieldInt(QStringLiteral("N")), 1);
}

TEST_F(QueryTest, ClosedQueryHasNoFields)
{
    // A Query never opened throws on a field read but gives eof, zero counts and a null value
    // through the other accessors.
    EXPECT_THROW(query.fieldText(QStringLiteral("num_ass")), AppError);
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.rowCount(), 0);
    EXPECT_EQ(query.columnCount(), 0);
    EXPECT_TRUE(query.value(0, 0).isNull());
}

TEST_F(QueryTest, FirstOfTwoEquallyNamedColumnsAnswers)
{
    // Unquoted names fold to lower case, so both columns are num_fact: name lookup takes the
    // first, while index 1 still reads the second.
    run(QStringLiteral("SELECT 1 AS num_fact, 2 AS NUM_FACT"));
    EXPECT_EQ(query.fieldInt(QStringLiteral("NUM_FACT")), 1);
    EXPECT_EQ(query.value(0, 1), QVariant(qlonglong(2)));
}

// A figure completed from another statement reads as the server's own through every accessor,
// a NULL included; a column the result lacks, a hidden row or a wrong count is refused.
TEST_F(QueryTest, AColumnCompletedByTheProgramReadsLikeTheServersOwn)
{
    // Row 2 holds NULL, so replacing a NULL with a number is checked too.
    run(QStringLiteral("SELECT n, CASE WHEN n = 2 THEN NULL ELSE n * 10 END AS boites "
                       "FROM generate_series(1, 3) AS n ORDER BY n"));
    // A column the result lacks and 2 values for 3 rows are both refused.
    EXPECT_THROW(query.replaceColumn(QStringLiteral("absente"), {"1", "2", "3"}), AppError);
    EXPECT_THROW(query.replaceColumn(QStringLiteral("boites"), {"1", "2"}), AppError);
    // The name matches without regard to case, and the values are given as server-style text.
    query.replaceColumn(QStringLiteral("BOITES"), {"11", "7", "33"});
    const int boxes = query.columnIndex(QStringLiteral("boites"));
    EXPECT_EQ(query.rawText(1, boxes), QStringLiteral("7"));
    // The replaced text converts as the column's type does, here to LongLong.
    EXPECT_EQ(query.value(1, boxes), QVariant(qlonglong(7)));
    EXPECT_EQ(query.value(2, boxes), QVariant(qlonglong(33)));
    // next moves to the second row, the one that held NULL.
    query.next();
    EXPECT_FALSE(query.fieldIsNull(QStringLiteral("boites")));
    EXPECT_EQ(query.fieldInt(QStringLiteral("boites")), 7);
    EXPECT_EQ(query.fieldInt(QStringLiteral("n")), 2); // the other columns stay the server's

    query.setFilter(QStringLiteral("n > 1"));
    query.setFiltered(true);
    // n > 1 hides the first row, so visible row 1 is n 3, with 33.
    ASSERT_EQ(query.rowCount(), 2);
    EXPECT_EQ(query.rawText(1, boxes), QStringLiteral("33"));
    // With a row hidden, even three values, one per row of the whole result, are refused.
    EXPECT_THROW(query.replaceColumn(QStringLiteral("boites"), {"1", "2", "3"}), AppError);
}

TEST_F(QueryTest, TemplatesAreLoadedByNameWithoutRegardToCase)
{
    // Template names compare without regard to case, so both loads give the same text.
    query.loadTemplate(QStringLiteral("req120_1"));
    const QString lower = query.text();
    query.loadTemplate(QStringLiteral("REQ120_1"));
    EXPECT_EQ(query.text(), lower);
    // The template text keeps CRLF line ends.
    EXPECT_TRUE(lower.startsWith(QStringLiteral("SELECT\r\nCOUNT(*) NB_FACT,\r\n")));
    // A name with no template throws ResourceError.
    EXPECT_THROW(query.loadTemplate(QStringLiteral("req120_5")), ResourceError);
}

} // namespace
} // namespace ordilux
