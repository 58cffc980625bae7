#pragma once
// The throw-away PostgreSQL server that scripts/test.sh starts, as the tests see it.
#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace ordilux {
class Query;
}

namespace ordilux::test {

struct TestServer
{
    QString host;
    QString port;
    QString superuser;
    QString pharmPassword;

    // From the variables scripts/test.sh exports; fails the test program when they are missing.
    static const TestServer &get();
};

// Runs SQL as the superuser on database VAELO_OFFICINE (or another); throws on error.
void execAsSuperuser(const QString &sql, const QString &database = QStringLiteral("VAELO_OFFICINE"));
// Runs a query as the superuser and returns the first column of every row as text.
QStringList queryAsSuperuser(const QString &sql, const QString &database = QStringLiteral("VAELO_OFFICINE"));

// Runs a query as the superuser and returns the server's type of each result column, as
// "type oid(type modifier)": a varchar(15) and a varchar(8) differ.
QStringList columnTypesAsSuperuser(const QString &sql);

// Names every libpq session this test program opens from now on (PGAPPNAME), after the program
// and its process id, and returns that name.
QString nameThisProgramsSessions(const QString &program);
// The sessions carrying that name on the server, the asking one left out. A closed session leaves
// the server's list a moment after the client has gone: waits up to five seconds for `expected`.
int sessionsNamed(const QString &applicationName, int expected);

// Creates schema `schema` in VAELO_OFFICINE holding the demo tables (demo/schema.sql) filled by
// the SQL file tests/fixtures/<fixtureFile>, readable by role pharm. Any earlier schema of that
// name is dropped first.
void loadFixture(const QString &schema, const QString &fixtureFile);

// An open query's rows, each as its raw texts joined by '|', after a line of the column names
// when `withColumns`: two statements compared row for row, column for column.
QStringList rowLines(const Query &query, bool withColumns);
// From now on every libpq connection of this process reads schema `schema` first (PGOPTIONS);
// the empty text goes back to the demo data in public.
void useSchema(const QString &schema);

// Writes config.ini (SERVER, PORT, FIRST=0) and pgpass.conf into the settings folder of this
// process ($XDG_DATA_HOME/Ordilux), pointing at the test server. Removes any earlier config.ini.
void writeSettingsForTestServer();
// A home of the test program's own, where saved PDFs land on the desktop: HOME and
// XDG_CONFIG_HOME point into it and its Desktop folder exists. The suite deletes it.
QTemporaryDir *newHomeWithDesktop();
// The settings folder of this test process.
QString settingsFolder();
// Replaces config.ini of that folder by these bytes (creating the folder).
void writeConfigFile(const QByteArray &bytes);
// The bytes of config.ini; empty when there is none.
QByteArray readConfigFile();

// What libpq itself says when it cannot reach host:port as pharm.
QString libpqFailureText(const QString &host, const QString &port);

// Path of a file under the source tree.
QString sourcePath(const QString &relative);

} // namespace ordilux::test
