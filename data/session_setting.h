#pragma once
// A setting of the server session that changes only speed, held for the statements of one
// handler: SET on construction, RESET on destruction, also when a statement fails.
#include <QString>

namespace ordilux {

class Connection;

class SessionSetting
{
public:
    // Opens the connection when it is closed (throws DatabaseError when it cannot). A setting the
    // server refuses (an older server without it) is left alone: it was only about speed.
    // `name` and `value` are the program's own, never typed text.
    SessionSetting(Connection &connection, const char *name, const char *value);
    ~SessionSetting();
    SessionSetting(const SessionSetting &) = delete;
    SessionSetting &operator=(const SessionSetting &) = delete;

private:
    Connection &m_connection;
    QString m_name;
    bool m_set = false;
};

} // namespace ordilux
