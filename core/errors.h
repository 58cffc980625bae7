#pragma once
// Errors are exceptions carrying the message the general error box shows.
#include <QString>
#include <exception>

namespace ordilux {

class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the database layer; the message is the layer's own text (libpq's, the server's).
class DatabaseError : public AppError
{
public:
    using AppError::AppError;
};

// The settings file could not be written.
class SettingsWriteError : public AppError
{
public:
    using AppError::AppError;
};

// A stored resource (template, sound, picture) that does not exist.
class ResourceError : public AppError
{
public:
    using AppError::AppError;
};

// The message to show for any exception that reaches the general error handler.
inline QString errorMessage(const std::exception &e)
{
    if (auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace ordilux
