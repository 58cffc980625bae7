#include "data/session_setting.h"

#include "core/errors.h"
#include "data/connection.h"

#include <libpq-fe.h>
#include <memory>

namespace ordilux {

namespace {

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

QString sendSessionSetting(pg_conn *connection, const SettingValue &setting)
{
    const char *values[] = {setting.name, setting.value};
    const Result result(PQexecParams(connection, "SELECT set_config($1, $2, false)", 2, nullptr, values,
                                     nullptr, nullptr, 0));
    if (result && PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return {};
    const QString reason = statementFailureText(connection, result.get());
    return reason.isEmpty() ? QStringLiteral("Le serveur n'a pas répondu.") : reason;
}

SessionSetting::SessionSetting(Connection &connection, const SettingValue &setting)
    : m_connection(connection), m_name(setting.name)
{
    const QString refused = sendSessionSetting(connection.handle(), setting);
    if (!refused.isEmpty())
        throw DatabaseError(
            QStringLiteral("Le serveur refuse le réglage %1 = %2 de la session :\n%3")
                .arg(QString::fromLatin1(setting.name), QString::fromLatin1(setting.value), refused));
}

SessionSetting::~SessionSetting()
{
    // A connection lost meanwhile has no session left to reset.
    if (!m_connection.isOpen())
        return;
    pg_conn *connection = m_connection.handle();
    const std::unique_ptr<char, void (*)(void *)> name(
        PQescapeIdentifier(connection, m_name.constData(), size_t(m_name.size())), PQfreemem);
    if (name) {
        const Result reset(PQexec(connection, (QByteArrayLiteral("RESET ") + name.get()).constData()));
    }
}

} // namespace ordilux
