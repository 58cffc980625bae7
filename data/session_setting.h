#pragma once
// Settings of a server session, sent as set_config() with the name and the value bound as
// parameters: the server reads the value as it would a quoted literal ("64MB", "ISO"), and a
// refusal comes back as an error the caller sees.
#include <QByteArray>
#include <QString>

struct pg_conn;

namespace ordilux {

class Connection;

// A setting the program sends: the program's own name and value, never typed text.
struct SettingValue
{
    const char *name;
    const char *value;
};

// Sets `setting` for the rest of the session. Returns the server's refusal (or libpq's text when
// the session is gone), empty when the session took the value. Safe on any thread.
QString sendSessionSetting(pg_conn *connection, const SettingValue &setting);

// What a live server's refusal of `setting` is reported with; `reason` is the server's text.
QString settingRefusedText(const SettingValue &setting, const QString &reason);

// A setting that changes only speed, held for the statements of one handler: set on
// construction, reset on destruction, also when a statement fails. A session that replaces a
// lost one meanwhile receives it too (Connection::send).
class SessionSetting
{
public:
    // Opens the connection when it is closed; a session found lost is replaced once, silently.
    // Throws DatabaseError when the connection cannot be opened, is lost again, or the server
    // refuses the setting, which is then not held.
    SessionSetting(Connection &connection, const SettingValue &setting);
    ~SessionSetting();
    SessionSetting(const SessionSetting &) = delete;
    SessionSetting &operator=(const SessionSetting &) = delete;

private:
    Connection &m_connection;
    QByteArray m_name;
};

} // namespace ordilux
