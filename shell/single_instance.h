#pragma once
// One copy of Ordilux per user: the first copy holds a lock file and listens on a local socket,
// both in a folder only the user can write to (the session's runtime folder, else the settings
// folder); a later copy finds the lock taken, asks the first copy to come to the front and ends.
// When the first copy cannot be reached, the later one starts all the same.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLocalServer;
class QWidget;

namespace ordilux {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The key names the lock file and the local socket; one key per user of the workstation.
    explicit SingleInstance(QString key = defaultKey(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();

    // True when this copy is the first one: it then holds the lock and listens for later copies.
    bool becomePrimary();
    // From a later copy: hands the command line to the first copy, which comes to the front
    // (and ignores the arguments). False when the first copy could not be reached.
    bool activatePrimary(const QStringList &arguments);

    // Both steps for the start sequence: true when this copy should end because an earlier one
    // holds the lock and was asked to come to the front.
    bool handedOverToFirstCopy(const QStringList &arguments);

    // Where the lock lives (the empty text when there is no private folder), and the local
    // socket's full name.
    QString lockFilePath() const;
    QString serverName() const;

    // The window brought to the front when a later copy starts (not owned).
    void setWindowToRaise(QWidget *window);

Q_SIGNALS:
    void activationRequested(const QStringList &arguments);

private:
    // Whether the lock file names this very process (and this machine).
    bool heldUnderOwnProcessId() const;
    void onNewConnection();
    void raiseWindow();

    QString m_key;
    QString m_folder;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWidget> m_window;
    bool m_raisePending = false;
};

} // namespace ordilux
