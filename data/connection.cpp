#include "data/connection.h"

#include "core/errors.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/wait_cursor.h"

#include <QFileInfo>
#include <QStringList>
#include <libpq-fe.h>
#include <vector>

namespace ordilux {

namespace {

QString trimmedMessage(const char *message)
{
    QString text = QString::fromUtf8(message ? message : "");
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

const char *const kConnectTimeoutSeconds = "15";

const QString kSection = QStringLiteral("VAELO_OFFICINE");

// [VAELO_OFFICINE] SSLMODE as libpq spells it; empty when the key is missing or empty, so that
// libpq's own default (prefer) applies.
QByteArray sslModeSetting()
{
    static const char *const known[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    const QString value = settings::readString(kSection, QStringLiteral("SSLMODE"), QString()).trimmed();
    if (value.isEmpty())
        return {};
    for (const char *mode : known) {
        if (value.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0)
            return mode;
    }
    throw DatabaseError(
        QStringLiteral("La valeur « %1 » de SSLMODE (section [VAELO_OFFICINE] du fichier "
                       "config.ini) est inconnue.\nValeurs possibles : disable, allow, prefer, "
                       "require, verify-ca, verify-full.")
            .arg(value));
}

// libpq skips a password file that others can read (it only warns on the error output) and then
// reports that no password was supplied: say what is wrong and how to mend it.
QString ignoredPassFileText(const QString &passFile)
{
    if (!platform::othersMayReadFile(passFile))
        return {};
    const QFileInfo info(passFile);
    return QStringLiteral("Le fichier de mots de passe « %1 » est accessible à d'autres utilisateurs : "
                          "PostgreSQL l'ignore.\nPour le rendre privé, exécutez :\n    chmod 600 '%1'")
        .arg(info.absoluteFilePath());
}

// A session ended while the server read a statement (waiting for a table, say) can carry the
// statement's position: libpq then shows the statement's line and a caret under the place. Of a
// lost connection the user needs the reason, not a piece of SQL that looks like a program fault.
QString withoutStatementPosition(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).trimmed() != QLatin1String("^"))
            continue;
        lines.removeAt(i);
        if (i > 0)
            lines.removeAt(--i); // the statement's line, above its caret
    }
    return lines.join(u'\n');
}

} // namespace

QString statementFailureText(pg_conn *connection, const pg_result *result)
{
    const QString held = trimmedMessage(PQerrorMessage(connection));
    const QString own = result ? trimmedMessage(PQresultErrorMessage(result)) : QString();
    if (PQstatus(connection) != CONNECTION_BAD)
        return own.isEmpty() ? held : own;
    if (own.isEmpty())
        return withoutStatementPosition(held);
    // The connection's message is the server's last word followed by what libpq saw of the loss.
    QString reason = held;
    if (const qsizetype at = reason.indexOf(own); at >= 0)
        reason.remove(at, own.size());
    reason = reason.trimmed();
    if (reason.isEmpty() || own.contains(reason))
        return withoutStatementPosition(own);
    return withoutStatementPosition(reason + u'\n' + own);
}

QString lostConnectionText(const QString &loss, const QString &retry)
{
    QString text = QStringLiteral("La connexion à Vaelo Officine a été perdue :\n") + loss;
    if (retry.isEmpty() || retry == loss)
        return text + QStringLiteral("\nElle n'a pas pu être rétablie.");
    return text + QStringLiteral("\nElle n'a pas pu être rétablie :\n") + retry;
}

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

SessionParameters Connection::sessionParameters() const
{
    // The password file is looked for afresh at every attempt: the user may have put it in
    // place after the first failure.
    QString passFile = m_passFile;
    if (passFile.isEmpty()) {
        const QString candidate = settings::folderPath() + QStringLiteral("/pgpass.conf");
        if (QFileInfo(candidate).isFile())
            passFile = candidate;
    }
    // A server that accepts the connection and never answers must not hold the program for ever;
    // statements themselves keep no time-out.
    SessionParameters parameters;
    const auto add = [&](const char *key, const QByteArray &value) {
        if (!value.isEmpty()) {
            parameters.keys.emplace_back(key);
            parameters.values.push_back(value);
        }
    };
    add("host", m_server.toUtf8());
    add("port", m_port.toUtf8());
    add("dbname", m_database.toUtf8());
    add("user", m_user.toUtf8());
    add("client_encoding", "UTF8");
    add("connect_timeout", kConnectTimeoutSeconds);
    add("passfile", passFile.toUtf8());
    add("sslmode", sslModeSetting());
    add("sslrootcert",
        settings::readString(kSection, QStringLiteral("SSLROOTCERT"), QString()).trimmed().toUtf8());
    return parameters;
}

pg_conn *openSession(const SessionParameters &parameters, QString &error)
{
    std::vector<const char *> keys, values;
    for (size_t i = 0; i < parameters.keys.size(); ++i) {
        keys.push_back(parameters.keys[i].constData());
        values.push_back(parameters.values[i].constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname = 0: the database name is a name, never read as a connection string.
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> conn(PQconnectdbParams(keys.data(), values.data(), 0),
                                                       PQfinish);
    if (!conn) {
        error = QStringLiteral("Mémoire insuffisante pour ouvrir la connexion à la base de données.");
        return nullptr;
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        error = trimmedMessage(PQerrorMessage(conn.get()));
        return nullptr;
    }
    for (const SettingValue &setting : sessionStartSettings) {
        error = sendSessionSetting(conn.get(), setting);
        if (!error.isEmpty())
            return nullptr;
    }
    return conn.release();
}

void Connection::open()
{
    if (isOpen())
        return;
    close();

    const SessionParameters parameters = sessionParameters();
    QString error;
    std::unique_ptr<pg_conn, Deleter> conn;
    {
        WaitCursor wait;
        conn.reset(openSession(parameters, error));
    }
    if (!conn) {
        QString passFile;
        for (size_t i = 0; i < parameters.keys.size(); ++i)
            if (parameters.keys[i] == "passfile")
                passFile = QString::fromUtf8(parameters.values[i]);
        const QString passFileProblem = ignoredPassFileText(passFile);
        throw DatabaseError(passFileProblem.isEmpty() ? error : passFileProblem + u'\n' + error);
    }
    // A session opened while a handler holds settings (after a loss) runs its statements as the
    // lost one did.
    for (const auto &[name, value] : m_heldSettings) {
        const SettingValue setting{name.constData(), value.constData()};
        const QString refused = sendSessionSetting(conn.get(), setting);
        if (!refused.isEmpty())
            throw DatabaseError(
                PQstatus(conn.get()) == CONNECTION_BAD ? refused : settingRefusedText(setting, refused));
    }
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

namespace {

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A failed result on a session that libpq now marks as gone: nothing came back of the statement.
bool lostBefore(pg_conn *connection, const PGresult *result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && PQstatus(connection) == CONNECTION_BAD;
}

} // namespace

pg_result *Connection::send(const Sender &statement)
{
    pg_conn *connection = handle();
    Result first(statement(connection));
    if (!lostBefore(connection, first.get()))
        return first.release();
    const QString loss = statementFailureText(connection, first.get());
    first.reset();
    try {
        close();
        open();
    } catch (const DatabaseError &e) {
        throw DatabaseError(lostConnectionText(loss, e.message()));
    }
    connection = m_conn.get();
    Result second(statement(connection));
    if (!lostBefore(connection, second.get()))
        return second.release();
    throw DatabaseError(lostConnectionText(loss, statementFailureText(connection, second.get())));
}

QString Connection::failureText(const pg_result *result)
{
    const QString text = statementFailureText(m_conn.get(), result);
    return text.isEmpty() ? QStringLiteral("Le serveur n'a pas répondu.") : text;
}

void Connection::holdSetting(const SettingValue &setting)
{
    m_heldSettings.emplace_back(setting.name, setting.value);
}

void Connection::releaseSetting(const QByteArray &name)
{
    for (auto it = m_heldSettings.end(); it != m_heldSettings.begin();) {
        --it;
        if (it->first == name) {
            m_heldSettings.erase(it);
            return;
        }
    }
}

} // namespace ordilux
