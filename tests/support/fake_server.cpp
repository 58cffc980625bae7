/*
 * Plays a PostgreSQL server on a loopback port just far enough for connection tests. A background
 * thread started by the constructor accepts clients and answers each one by the chosen behaviour.
 * A served client has its SSL or GSS requests refused, or with OfferSsl an SSL request accepted
 * and the connection dropped. Its startup message is then counted, a cleartext password is asked
 * for and stored if so configured, and a FATAL error with the given text is sent. With
 * NeverAnswer, connections stay open and silent until the hold ends, hangUp() is called, or the
 * server is destroyed; two pipes carry those signals into the thread's poll loop.
 */
#include "tests/support/fake_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ordilux::test {

namespace {

constexpr quint32 kSslRequestCode = 80877103;
constexpr quint32 kGssRequestCode = 80877104;
// 3 << 16, protocol version 3.0 as the startup message carries it.
constexpr quint32 kProtocol3 = 196608;

// Reads a network-order 32-bit value; p must hold at least 4 bytes.
quint32 bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

void appendBigEndian32(QByteArray &out, quint32 value)
{
    out += char(value >> 24);
    out += char(value >> 16);
    out += char(value >> 8);
    out += char(value);
}

// Waits for the client (or the stop pipe) at most timeoutMs; false on stop, time-out or hang-up.
bool readExactly(int fd, int stopFd, char *buffer, size_t size, int timeoutMs = 10000)
{
    size_t done = 0;
    while (done < size) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // A stop byte wins even when client data is also waiting; poll returning 0 is the
        // time-out.
        if (::poll(fds, 2, timeoutMs) <= 0 || (fds[1].revents & POLLIN))
            return false;
        const ssize_t got = ::recv(fd, buffer + done, size - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed client from raising SIGPIPE in the test process; a failed
        // send just gives up.
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

// Builds an ErrorResponse: each field is a code byte, its text and a NUL, then a final NUL; the
// length after 'E' counts itself but not the type byte. 28000 is the SQLSTATE for invalid
// authorization.
QByteArray errorResponse(const QByteArray &text)
{
    QByteArray fields;
    for (const auto &[code, value] :
         {std::pair<char, QByteArray>{'S', "FATAL"}, {'V', "FATAL"}, {'C', "28000"}, {'M', text}}) {
        fields += code;
        fields += value;
        fields += '\0';
    }
    fields += '\0';
    QByteArray message("E");
    appendBigEndian32(message, quint32(fields.size() + 4));
    return message + fields;
}

} // namespace

FakeServer::FakeServer(Behaviour behaviour, QString errorText, int holdSeconds)
    : m_behaviour(behaviour), m_errorText(errorText.toUtf8()), m_holdSeconds(holdSeconds)
{
    if (::pipe(m_stopPipe) != 0 || ::pipe(m_hangUpPipe) != 0)
        throw std::runtime_error("fake server: no pipe");
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads back the port it gave.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    const char stop = 's';
    // The stop byte is never read, so it stays readable and ends both the poll loop and any
    // readExactly in progress.
    [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
    ::close(m_hangUpPipe[0]);
    ::close(m_hangUpPipe[1]);
}

void FakeServer::hangUp()
{
    const char now = 'h';
    [[maybe_unused]] const ssize_t written = ::write(m_hangUpPipe[1], &now, 1);
}

QByteArray FakeServer::passwordReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_password;
}

void FakeServer::run()
{
    using Clock = std::chrono::steady_clock;
    std::vector<int> held; // silent connections, closed when the hold ends, when told, or on stop
    Clock::time_point holdEnd{};
    bool hangingUp = false; // told to hang up: nothing is held any more
    for (;;) {
        // Without held connections the poll waits with no time-out; otherwise it ends with the
        // hold, e.g. a 5-second hold begun 2 seconds ago leaves about 3000 ms.
        int timeoutMs = -1;
        if (!held.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(holdEnd - Clock::now());
            timeoutMs = int(std::max<long long>(0, left.count()));
        }
        pollfd fds[3] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}, {m_hangUpPipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 3, timeoutMs);
        if (fds[1].revents & POLLIN)
            break;
        if (fds[2].revents & POLLIN) {
            char told;
            [[maybe_unused]] const ssize_t got = ::read(m_hangUpPipe[0], &told, 1);
            hangingUp = true;
        }
        // The hold is over, or the test says so: hang up, so that a client without a time-out ends too.
        if (ready == 0 || (hangingUp && !held.empty())) {
            for (int fd : held) {
                --m_held;
                ::close(fd);
            }
            held.clear();
            continue;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_accepted;
        if (m_behaviour == Behaviour::NeverAnswer) {
            // After hangUp, newcomers are closed at once instead of held.
            if (hangingUp) {
                ::close(client);
                continue;
            }
            // The hold timer starts with the first held connection and is shared by those that
            // follow, so later ones may be held for less.
            if (held.empty())
                holdEnd = Clock::now() + std::chrono::seconds(m_holdSeconds);
            ++m_held;
            held.push_back(client);
            continue;
        }
        // Clients are served one after another on this thread, so a slow one delays the next
        // accept.
        serve(client);
        ::close(client);
    }
    for (int fd : held) {
        --m_held;
        ::close(fd);
    }
}

void FakeServer::serve(int client)
{
    for (;;) {
        char header[8];
        // The first message has no type byte: a 4-byte length that includes itself, then a 4-byte
        // code.
        if (!readExactly(client, m_stopPipe[0], header, 4))
            return;
        const quint32 length = bigEndian32(header);
        // A length under 8 leaves no room for the code; anything over 10000 is refused to bound
        // the buffer.
        if (length < 8 || length > 10000)
            return;
        QByteArray body(qsizetype(length - 4), '\0');
        if (!readExactly(client, m_stopPipe[0], body.data(), size_t(body.size())))
            return;
        const quint32 code = bigEndian32(body.constData());
        if (code == kSslRequestCode || code == kGssRequestCode) {
            if (code == kSslRequestCode)
                ++m_sslRequests;
            if (code == kSslRequestCode && m_behaviour == Behaviour::OfferSsl) {
                sendAll(client, "S");
                return;
            }
            // After an 'N', the client may send its startup message on the same connection, hence
            // the loop.
            sendAll(client, "N"); // no encryption here: the client decides whether to go on
            continue;
        }
        if (code != kProtocol3)
            return;
        ++m_startupMessages;
        break;
    }

    if (m_behaviour == Behaviour::AskPlainPassword) {
        QByteArray ask("R");
        appendBigEndian32(ask, 8);
        // Authentication request: type 'R', length 8, code 3.
        appendBigEndian32(ask, 3); // AuthenticationCleartextPassword
        sendAll(client, ask);
        char header[5];
        if (!readExactly(client, m_stopPipe[0], header, 5) || header[0] != 'p')
            return;
        const quint32 length = bigEndian32(header + 1);
        if (length < 4 || length > 10000)
            return;
        QByteArray password(qsizetype(length - 4), '\0');
        if (!readExactly(client, m_stopPipe[0], password.data(), size_t(password.size())))
            return;
        // The password message ends in a NUL, which is dropped before storing.
        if (password.endsWith('\0'))
            password.chop(1);
        std::lock_guard lock(m_mutex);
        m_password = password;
    }
    // Every path that gets this far ends with this error, so no login ever succeeds.
    sendAll(client, errorResponse(m_errorText));
}

} // namespace ordilux::test
