#include "data/connection.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/wait_cursor.h"

#include <QFileInfo>
#include <libpq-fe.h>

namespace ordilux {

namespace {

QString trimmedMessage(const char *message)
{
    QString text = QString::fromUtf8(message ? message : "");
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

void Connection::Deleter::operator()(pg_conn *c) const
{
    PQfinish(c);
}

Connection::Connection(QString objectName) : m_objectName(std::move(objectName)) {}

Connection::~Connection() = default;

void Connection::setServer(const QString &server)
{
    close();
    m_server = server;
}

void Connection::setPort(const QString &port)
{
    close();
    m_port = port;
}

void Connection::setDatabase(const QString &database)
{
    close();
    m_database = database;
}

void Connection::setUser(const QString &user)
{
    close();
    m_user = user;
}

void Connection::setPassFile(const QString &path)
{
    close();
    m_passFile = path;
}

void Connection::open()
{
    if (isOpen())
        return;
    close();

    // The password file is looked for afresh at every attempt: the user may have put it in
    // place after the first failure.
    QString passFile = m_passFile;
    if (passFile.isEmpty()) {
        const QString candidate = settings::folderPath() + QStringLiteral("/pgpass.conf");
        if (QFileInfo(candidate).isFile())
            passFile = candidate;
    }

    const QByteArray host = m_server.toUtf8(), port = m_port.toUtf8(), dbname = m_database.toUtf8(),
                     user = m_user.toUtf8(), pass = passFile.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "client_encoding", nullptr, nullptr};
    const char *values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(), "UTF8",
                            nullptr,          nullptr};
    if (!passFile.isEmpty()) {
        keys[5] = "passfile";
        values[5] = pass.constData();
    }

    std::unique_ptr<pg_conn, Deleter> conn;
    {
        WaitCursor wait;
        // expand_dbname = 0: the database name is a name, never read as a connection string.
        conn.reset(PQconnectdbParams(keys, values, 0));
    }
    if (!conn)
        throw DatabaseError(
            QStringLiteral("Mémoire insuffisante pour ouvrir la connexion à la base de données."));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw DatabaseError(trimmedMessage(PQerrorMessage(conn.get())));
    // Dates come back as yyyy-mm-dd whatever the server's own date style is.
    std::unique_ptr<PGresult, void (*)(PGresult *)> set(PQexec(conn.get(), "SET DateStyle TO ISO"), PQclear);
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK)
        throw DatabaseError(trimmedMessage(PQresultErrorMessage(set.get())));
    m_conn = std::move(conn);
}

void Connection::close()
{
    m_conn.reset();
}

bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn.get()) == CONNECTION_OK;
}

pg_conn *Connection::handle()
{
    // A connection the server dropped (restart, network) counts as closed and is opened again.
    if (!isOpen())
        open();
    return m_conn.get();
}

} // namespace ordilux
