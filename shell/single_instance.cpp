#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

namespace ordilux {

namespace {

QString lockPath(const QString &key)
{
    return QDir::temp().filePath(key + QStringLiteral(".lock"));
}

constexpr int reachTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QString key, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_lock(lockPath(m_key))
{
    // A lock left by a copy that died is taken over; a live copy's lock never goes stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    // Per user: the home folder tells the users of a workstation apart.
    const QByteArray home = QDir::homePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("Ordilux-") + QString::fromLatin1(digest);
}

bool SingleInstance::becomePrimary()
{
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false; // another copy holds it
        // No lock can be written at all (temporary folder not writable): better one copy too many
        // than a program that never starts.
        qWarning("Ordilux: the single-instance lock %s cannot be written", qPrintable(lockPath(m_key)));
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name can only be left over from a copy that died.
    QLocalServer::removeServer(m_key);
    if (!m_server->listen(m_key))
        qWarning("Ordilux: %s", qPrintable(m_server->errorString()));
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::activatePrimary(const QStringList &arguments)
{
    QElapsedTimer waited;
    waited.start();
    // The first copy may have taken the lock an instant before it listens.
    while (waited.elapsed() < reachTimeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(500)) {
            QByteArray message;
            QDataStream out(&message, QIODevice::WriteOnly);
            out << arguments;
            socket.write(message);
            const bool sent = socket.waitForBytesWritten(reachTimeoutMs);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(reachTimeoutMs);
            return sent;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::setWindowToRaise(QWidget *window)
{
    m_window = window;
    if (m_raisePending)
        raiseWindow();
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The later copy writes its whole message and hangs up; read it once it is complete.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            QStringList arguments;
            QDataStream in(socket->readAll());
            in >> arguments; // handed over, not used
            socket->deleteLater();
            Q_EMIT activationRequested(arguments);
            raiseWindow();
        });
    }
}

void SingleInstance::raiseWindow()
{
    if (!m_window) {
        m_raisePending = true;
        return;
    }
    m_raisePending = false;
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace ordilux
