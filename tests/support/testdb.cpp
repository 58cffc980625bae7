/*
 * Connects to the test server as its superuser through libpq for setup and checks, and steers the
 * program's own later libpq connections through environment variables (schema, session name,
 * home). Each superuser call opens a connection of its own and closes it on return, so session
 * state such as a SET never carries from one call into the next. Fixture schemas are built in one
 * batch from the demo schema and a fixture file. The remaining helpers write and read the
 * program's settings files and turn query results into comparable lines of text.
 */
#include "tests/support/testdb.h"

#include "data/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace ordilux::test {

namespace {

// An empty or unset variable ends the whole process with exit status 2 instead of throwing, so a
// single test cannot catch it and go on.
QString requiredEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        std::fprintf(stderr,
                     "%s is not set: run the tests through scripts/test.sh, which starts their "
                     "PostgreSQL server\n",
                     name);
        std::exit(2);
    }
    return value;
}

// With these deleters, unique_ptr releases connections and results through PQfinish and PQclear on
// every path out, including the throws below.
struct PgConnDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
struct PgResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using ConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;
using ResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;

ConnPtr connectAsSuperuser(const QString &database)
{
    const TestServer &s = TestServer::get();
    const QByteArray host = s.host.toUtf8(), port = s.port.toUtf8(), user = s.superuser.toUtf8(),
                     db = database.toUtf8();
    // Keys and values are parallel arrays ending in null; the final 0 passed to PQconnectdbParams
    // keeps dbname from being read as a connection string.
    const char *keys[] = {"host", "port", "user", "dbname", "client_encoding", "options", nullptr};
    // The superuser's own statements must not follow a schema chosen for the program.
    const char *values[] = {host.constData(), port.constData(),        user.constData(), db.constData(),
                            "UTF8",           "-c search_path=public", nullptr};
    ConnPtr conn(PQconnectdbParams(keys, values, 0));
    // libpq reports a failed connection through its status and message rather than a null pointer;
    // the unique_ptr frees it as the exception leaves.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn.get()));
    return conn;
}

ResultPtr run(PGconn *conn, const QString &sql)
{
    // PQexec accepts several statements separated by semicolons, as loadFixture sends them; the
    // result is that of the last, and the batch stops at the first failure.
    ResultPtr result(PQexec(conn, sql.toUtf8().constData()));
    const auto status = PQresultStatus(result.get());
    // Both a plain command and a row-returning query count as success; any other status throws
    // with the server's message.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("SQL failed: ") + PQresultErrorMessage(result.get()));
    return result;
}

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

const TestServer &TestServer::get()
{
    // A function-local static: the environment is read once, on the first call, and later changes
    // to those variables are not seen.
    static const TestServer server{requiredEnv("ORDILUX_TEST_PGHOST"), requiredEnv("ORDILUX_TEST_PGPORT"),
                                   requiredEnv("ORDILUX_TEST_PGSUPERUSER"),
                                   requiredEnv("ORDILUX_TEST_PHARM_PASSWORD")};
    return server;
}

void execAsSuperuser(const QString &sql, const QString &database)
{
    ConnPtr conn = connectAsSuperuser(database);
    run(conn.get(), sql);
}

QStringList queryAsSuperuser(const QString &sql, const QString &database)
{
    ConnPtr conn = connectAsSuperuser(database);
    ResultPtr result = run(conn.get(), sql);
    QStringList rows;
    // Only column 0 of each row is read; further columns are ignored.
    for (int i = 0; i < PQntuples(result.get()); ++i)
        rows << QString::fromUtf8(PQgetvalue(result.get(), i, 0));
    return rows;
}

QStringList columnTypesAsSuperuser(const QString &sql)
{
    // Always database VAELO_OFFICINE, with no way to name another.
    ConnPtr conn = connectAsSuperuser(QStringLiteral("VAELO_OFFICINE"));
    ResultPtr result = run(conn.get(), sql);
    QStringList types;
    // PQfmod gives -1 for a type without modifier, so an integer column reads as its oid followed
    // by (-1).
    for (int c = 0; c < PQnfields(result.get()); ++c)
        types << QStringLiteral("%1(%2)").arg(PQftype(result.get(), c)).arg(PQfmod(result.get(), c));
    return types;
}

void loadFixture(const QString &schema, const QString &fixtureFile)
{
    // Double quotes keep the schema name exactly as written, mixed case included.
    const QString quoted = QLatin1Char('"') + schema + QLatin1Char('"');
    // Dropping with CASCADE and creating again makes repeated loads start empty; SET search_path
    // sends the unqualified table names of both SQL files into the new schema.
    QString sql =
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; SET search_path = %1;\n")
            .arg(quoted);
    sql += readFile(sourcePath(QStringLiteral("demo/schema.sql")));
    sql += QLatin1Char('\n');
    // The demo tables are created first, so the fixture's rows have tables to go into.
    sql += readFile(sourcePath(QStringLiteral("tests/fixtures/") + fixtureFile));
    // The grants come last because ALL TABLES covers only the tables that exist when the statement
    // runs.
    sql += QStringLiteral(
               "\nGRANT USAGE ON SCHEMA %1 TO pharm; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO pharm;")
               .arg(quoted);
    // PQexec runs a multi-statement batch as one transaction unless it holds its own BEGIN or
    // COMMIT, so a failure anywhere undoes the drop as well.
    execAsSuperuser(sql);
}

QString nameThisProgramsSessions(const QString &program)
{
    // Example: program "dashboard" in process 4242 gives "dashboard-4242", so test programs
    // sharing the server count only their own sessions.
    const QString name = QStringLiteral("%1-%2").arg(program).arg(QCoreApplication::applicationPid());
    // libpq reads PGAPPNAME when a connection opens, so only connections opened after this call
    // carry the name.
    qputenv("PGAPPNAME", name.toUtf8());
    return name;
}

int sessionsNamed(const QString &applicationName, int expected)
{
    // The counting connection is itself a libpq session opened after PGAPPNAME was set and so
    // carries the same name; pg_backend_pid() leaves it out.
    const QString count =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = '%1' "
                       "AND pid <> pg_backend_pid()")
            .arg(applicationName);
    int sessions = 0;
    // 250 tries 20 ms apart make the five seconds; the last count is returned even when it never
    // reached expected, so the caller's assertion shows the real number.
    for (int tries = 0; tries < 250; ++tries) {
        sessions = queryAsSuperuser(count).value(0).toInt();
        if (sessions == expected)
            break;
        QThread::msleep(20);
    }
    return sessions;
}

void useSchema(const QString &schema)
{
    // Example: "t_periods" makes libpq send "-c search_path=t_periods" with every later
    // connection; connections already open keep their path.
    if (schema.isEmpty())
        qunsetenv("PGOPTIONS");
    else
        qputenv("PGOPTIONS", QStringLiteral("-c search_path=%1").arg(schema).toUtf8());
}

QString settingsFolder()
{
    // GenericDataLocation follows XDG_DATA_HOME, which the test entry point sets to a temporary
    // folder, so this path lies inside that folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ordilux");
}

void writeSettingsForTestServer()
{
    const TestServer &s = TestServer::get();
    QDir().mkpath(settingsFolder());
    QFile config(settingsFolder() + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write config.ini");
    // Truncate drops any earlier content; lines end in CRLF.
    config.write(QStringLiteral("[VAELO_OFFICINE]\r\nSERVER=%1\r\nPORT=%2\r\n[DASHBOARD]\r\nFIRST=0\r\n")
                     .arg(s.host, s.port)
                     .toUtf8());
    QFile pgpass(settingsFolder() + QStringLiteral("/pgpass.conf"));
    if (!pgpass.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write pgpass.conf");
    // Fields are host:port:database:user:password; the two wildcards match any host and port, but
    // only database VAELO_OFFICINE as pharm.
    pgpass.write(QStringLiteral("*:*:VAELO_OFFICINE:pharm:%1\n").arg(s.pharmPassword).toUtf8());
    pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeConfigFile(const QByteArray &bytes)
{
    QDir().mkpath(settingsFolder());
    QFile file(settingsFolder() + QStringLiteral("/config.ini"));
    // A short write counts as a failure as well as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write config.ini");
}

QByteArray readConfigFile()
{
    QFile file(settingsFolder() + QStringLiteral("/config.ini"));
    // A missing or unreadable file gives an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString libpqFailureText(const QString &host, const QString &port)
{
    const QByteArray h = host.toUtf8(), p = port.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", nullptr};
    const char *values[] = {h.constData(), p.constData(), "VAELO_OFFICINE", "pharm", nullptr};
    // No password is given; only the error text is returned, and it is empty when the connection
    // succeeds.
    ConnPtr conn(PQconnectdbParams(keys, values, 0));
    // libpq ends its messages with a newline, which trimmed() removes.
    return QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
}

QString sourcePath(const QString &relative)
{
    // ORDILUX_SOURCE_DIR is a string literal joined to "/" at compile time.
    return QStringLiteral(ORDILUX_SOURCE_DIR "/") + relative;
}

QTemporaryDir *newHomeWithDesktop()
{
    // Returned raw: the folder and its contents last until the caller deletes the object.
    auto *home = new QTemporaryDir;
    // HOME and XDG_CONFIG_HOME change for the whole process and stay changed after the folder is
    // deleted.
    qputenv("HOME", home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/.config")).toLocal8Bit());
    QDir(home->path()).mkpath(QStringLiteral("Desktop"));
    return home;
}

QStringList rowLines(const Query &query, bool withColumns)
{
    QStringList lines;
    if (withColumns) {
        QStringList columns;
        for (int c = 0; c < query.columnCount(); ++c)
            columns << query.columnName(c);
        // Example: columns A and B and one row 1, x give the lines "A|B" and "1|x".
        lines << columns.join(QLatin1Char('|'));
    }
    for (int r = 0; r < query.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < query.columnCount(); ++c)
            cells << query.rawText(r, c);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace ordilux::test
