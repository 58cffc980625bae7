/*
 * Sets a server session parameter with set_config, binding the name and value as query parameters
 * and passing false so the value lasts for the session rather than one transaction.
 * sendSessionSetting runs it on a bare libpq connection and returns failure as text.
 * SessionSetting runs it through Connection::send and records it with holdSetting. On destruction
 * it releases the setting and, if the connection is still open, sends RESET for the escaped name.
 */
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

PGresult *setConfig(pg_conn *connection, const SettingValue &setting)
{
    const char *values[] = {setting.name, setting.value};
    return PQexecParams(connection, "SELECT set_config($1, $2, false)", 2, nullptr, values, nullptr, nullptr,
                        0);
}

// set_config answers with one row, so success is PGRES_TUPLES_OK. A null result, which libpq gives
// when it cannot send, counts as failure.
bool taken(const PGresult *result)
{
    return result && PQresultStatus(result) == PGRES_TUPLES_OK;
}

} // namespace

QString sendSessionSetting(pg_conn *connection, const SettingValue &setting)
{
    const Result result(setConfig(connection, setting));
    if (taken(result.get()))
        return {};
    const QString reason = statementFailureText(connection, result.get());
    // Empty means accepted, so a failure never comes back empty: the fixed message is used when
    // there is no other text.
    return reason.isEmpty() ? QStringLiteral("Le serveur n'a pas répondu.") : reason;
}

QString settingRefusedText(const SettingValue &setting, const QString &reason)
{
    return QStringLiteral("Le serveur refuse le réglage %1 = %2 de la session :\n%3")
        .arg(QString::fromLatin1(setting.name), QString::fromLatin1(setting.value), reason);
}

SessionSetting::SessionSetting(Connection &connection, const SettingValue &setting)
    : m_connection(connection), m_name(setting.name)
{
    // A lost session never reaches here as a refusal: send() replaces it or says it is lost.
    const Result result(
        connection.send([&setting](pg_conn *session) { return setConfig(session, setting); }));
    if (!taken(result.get()))
        throw DatabaseError(settingRefusedText(setting, connection.failureText(result.get())));
    connection.holdSetting(setting);
}

SessionSetting::~SessionSetting()
{
    m_connection.releaseSetting(m_name);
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
