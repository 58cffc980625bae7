#include "shell/single_instance.h"

#include "core/platform.h"
#include "core/settings.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace ordilux {

namespace {

// The lock and the socket live in a folder of the user's own, never in the shared temporary
// folder, where another user could plant a file of the same name first. The session's runtime
// folder when it is there and private, otherwise the settings folder.
QString privateFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && platform::isPrivateFolder(runtime))
        return runtime;
    const QString data = settings::folderPath();
    if (!QFileInfo(data).isDir()) {
        QDir().mkpath(data);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return platform::isPrivateFolder(data) ? data : QString();
}

constexpr int reachTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QString key, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_folder(privateFolder()), m_lock(lockFilePath())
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

QString SingleInstance::lockFilePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(m_key + QStringLiteral(".lock"));
}

QString SingleInstance::serverName() const
{
    return platform::localServerName(m_folder, m_key);
}

bool SingleInstance::becomePrimary()
{
    if (m_folder.isEmpty()) {
        // No private folder at all: better one copy too many than a program that never starts.
        qWarning("Ordilux: no private folder for the single-instance lock");
        return true;
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false; // another copy holds it
        // No lock can be written at all (temporary folder not writable): better one copy too many
        // than a program that never starts.
        qWarning("Ordilux: the single-instance lock %s cannot be written", qPrintable(lockFilePath()));
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name can only be left over from a copy that died.
    QLocalServer::removeServer(serverName());
    if (!m_server->listen(serverName()))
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
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            platform::allowFirstCopyToComeForward();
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

bool SingleInstance::handedOverToFirstCopy(const QStringList &arguments)
{
    if (becomePrimary())
        return false;
    if (activatePrimary(arguments))
        return true;
    // The lock is held but nobody answers on the socket: start rather than end without a word.
    qWarning("Ordilux: another copy holds %s but cannot be reached; starting anyway",
             qPrintable(lockFilePath()));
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
