#include "data/session_setting.h"

#include "data/connection.h"

#include <libpq-fe.h>
#include <memory>

namespace ordilux {

namespace {

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};

// Runs one command; its error text, empty on success.
QString runCommand(pg_conn *conn, const QString &command)
{
    const std::unique_ptr<PGresult, ResultDeleter> result(PQexec(conn, command.toUtf8().constData()));
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return {};
    QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return message.isEmpty() ? QStringLiteral("La commande « %1 » a échoué.").arg(command) : message;
}

} // namespace

SessionSetting::SessionSetting(Connection &connection, const char *name, const char *value)
    : m_connection(connection), m_name(QString::fromLatin1(name))
{
    m_set = runCommand(connection.handle(), QStringLiteral("SET %1 = %2").arg(m_name, QString::fromLatin1(value)))
                .isEmpty();
}

SessionSetting::~SessionSetting()
{
    // A connection lost meanwhile has no session left to reset.
    if (m_set && m_connection.isOpen())
        runCommand(m_connection.handle(), QStringLiteral("RESET %1").arg(m_name));
}

} // namespace ordilux
