#pragma once
// A stand-in for a PostgreSQL server on 127.0.0.1, for what a real server would not do: answer
// the start-up with an error text of our choosing, never answer at all, or ask for the password
// in clear. It runs on its own thread, because libpq blocks the thread that connects.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace ordilux::test {

class FakeServer
{
public:
    enum class Behaviour
    {
        RejectStartup,    // refuses SSL, then answers the start-up with a FATAL error holding the text
        NeverAnswer,      // accepts the connection and stays silent (for at most holdSeconds)
        AskPlainPassword, // refuses SSL, asks for the password in clear, records it, then refuses
        OfferSsl,         // says yes to SSL, then hangs up (the client checks its own settings first)
    };

    explicit FakeServer(Behaviour behaviour, QString errorText = QStringLiteral("accès refusé"),
                        int holdSeconds = 60);
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString port() const { return QString::number(m_port); }

    // What the server saw so far.
    int sslRequests() const { return m_sslRequests; }
    int startupMessages() const { return m_startupMessages; }
    QByteArray passwordReceived() const;
    // Connections taken so far, and those held silent now (NeverAnswer): a connection counts as
    // no longer held before the server hangs up on it.
    int connectionsAccepted() const { return m_accepted; }
    int connectionsHeld() const { return m_held; }
    // NeverAnswer: hangs up on the connections held now, and on each one taken from now on as
    // soon as it is taken, without waiting for the hold to end.
    void hangUp();

private:
    void run();
    void serve(int client);

    Behaviour m_behaviour;
    QByteArray m_errorText;
    int m_holdSeconds;
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_hangUpPipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_sslRequests{0};
    std::atomic<int> m_startupMessages{0};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_held{0};
    mutable std::mutex m_mutex;
    QByteArray m_password;
    std::thread m_thread;
};

} // namespace ordilux::test
