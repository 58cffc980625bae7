#pragma once
// Guards of the working connection: closed when a scope ends, also when a statement failed (the
// handlers that end with the connection closed declare the closer before their query, so the
// query goes first), and required where a page may have been built without one.
#include "core/errors.h"
#include "data/connection.h"

namespace ordilux {

class ConnectionCloser
{
public:
    explicit ConnectionCloser(Connection &connection) : m_connection(connection) {}
    ~ConnectionCloser() { m_connection.close(); }
    ConnectionCloser(const ConnectionCloser &) = delete;
    ConnectionCloser &operator=(const ConnectionCloser &) = delete;

private:
    Connection &m_connection;
};

// The working connection a page was given; a page built without one says so.
inline Connection &requireConnection(Connection *connection)
{
    if (!connection)
        throw AppError(QStringLiteral("La connexion à Vaelo Officine n'existe pas."));
    return *connection;
}

} // namespace ordilux
