#pragma once
// A PostgreSQL connection with the parameters it holds (FDConnection1, FDConnection2).
// Opened with PQconnectdbParams; the role's password comes from the pgpass.conf file of the
// settings folder when there is one, otherwise from libpq's own defaults. Every attempt gives up
// after 15 s without an answer, and follows [VAELO_OFFICINE] SSLMODE and SSLROOTCERT of the
// settings file when they are set (libpq's sslmode and sslrootcert).
#include "data/query.h"
#include "data/session_setting.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace ordilux {

class StatementPool;

// Everything libpq needs to open one more session like a connection's own: keywords and values,
// resolved once (password file, TLS settings) so that another thread can open it.
struct SessionParameters
{
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
};

// What every session sets first: dates come back as yyyy-mm-dd whatever the server's own date
// style is.
inline constexpr SettingValue sessionStartSettings[] = {{"DateStyle", "ISO"}};

// Opens a session with these parameters and sessionStartSettings. Safe on any thread. Returns
// nullptr and libpq's message (or the server's refusal of a setting) in `error` when it fails.
pg_conn *openSession(const SessionParameters &parameters, QString &error);

// The text of a failed statement: the result's own message (libpq's, the server's), and, when
// the server ended the session, first the reason it gave, which libpq keeps in the connection's
// message rather than in the result's; the lines that show the statement's position (its line
// and a caret) are left out then. `result` may be nullptr (nothing could be sent).
QString statementFailureText(pg_conn *connection, const pg_result *result);

// What a lost connection is reported with: `loss`, the failure text of the lost session (the
// server's reason first, no statement), and `retry`, why a new session could not take over.
QString lostConnectionText(const QString &loss, const QString &retry);

class Connection
{
public:
    explicit Connection(QString objectName);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &objectName() const { return m_objectName; }

    // Changing a parameter of an open connection closes it first.
    void setServer(const QString &server);
    void setPort(const QString &port);
    void setDatabase(const QString &database);
    void setUser(const QString &user);
    // Empty (the default): <settings folder>/pgpass.conf when that file exists at the moment of
    // opening, otherwise libpq's own default password file.
    void setPassFile(const QString &path);
    QString server() const { return m_server; }
    QString port() const { return m_port; }
    QString database() const { return m_database; }
    QString user() const { return m_user; }

    // Throws DatabaseError with libpq's own message; the connection stays closed then.
    void open();
    void close();
    bool isOpen() const;

    // The open libpq connection, opening it with the parameters held when it is closed.
    pg_conn *handle();

    // Sends one statement through `statement` on the open session (opened when closed) and
    // returns its result, owned by the caller (nullptr when nothing could be sent). A session that
    // turns out lost before an answer came back (ended by the server, or by a restart of the
    // server while the program waited) is replaced by a new one, given the settings held, and the
    // statement is sent again, once and silently: the program only reads, so a second sending
    // changes nothing. When that fails too, throws DatabaseError with lostConnectionText. Any
    // other failure is left in the result: failureText() reads it.
    using Sender = std::function<pg_result *(pg_conn *)>;
    pg_result *send(const Sender &statement);
    // The text of a failed result of send() (statementFailureText on the session that answered).
    QString failureText(const pg_result *result);

    // Settings held for a handler's statements (SessionSetting): a session opened while they are
    // held, after a loss for example, receives them too. Released by name, the latest first.
    void holdSetting(const SettingValue &setting);
    void releaseSetting(const QByteArray &name);

    // The parameters open() would use now. Throws DatabaseError for an unknown SSLMODE setting.
    SessionParameters sessionParameters() const;

    // The statements of a run sent ahead over more sessions: while one is attached, the queries
    // of this connection take their results from it (data/statement_pool.h). Not owned.
    void setStatementPool(StatementPool *pool) { m_pool = pool; }
    StatementPool *statementPool() const { return m_pool; }

    // Told of every statement a query executed on this connection, as sent (its text and its
    // values), and of the nanoseconds the server took to answer; for measurements, none by default.
    using StatementObserver = std::function<void(const SentStatement &statement, qint64 nanoseconds)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }
    const StatementObserver &statementObserver() const { return m_observer; }

private:
    QString m_objectName;
    QString m_server = QStringLiteral("localhost");
    QString m_port = QStringLiteral("5432");
    QString m_database = QStringLiteral("VAELO_OFFICINE");
    QString m_user = QStringLiteral("pharm");
    QString m_passFile;
    struct Deleter
    {
        void operator()(pg_conn *c) const;
    };
    std::unique_ptr<pg_conn, Deleter> m_conn;
    StatementObserver m_observer;
    StatementPool *m_pool = nullptr;
    std::vector<std::pair<QByteArray, QByteArray>> m_heldSettings; // name, value
};

} // namespace ordilux
