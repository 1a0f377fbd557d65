#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// The running instance's end of the single-instance hand-over: a local
// socket at a path in a folder only this user can enter. Each connection
// must come from a process of this user (checked by its credentials) and
// carry one InstanceMessage frame; it is answered and closed. GUI thread.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(QString socketPath, QObject* parent = nullptr);
    ~InstanceServer() override;

    const QString& socketPath() const { return m_socketPath; }

    // Listens at the socket path. A socket file there that no process
    // answers at is left from a crashed run and is replaced; anything else
    // there (a live instance, a file, another user's socket) stays, and
    // PlatformException names the path.
    void listen();

Q_SIGNALS:
    // A second launch's arguments, from one whole, well-formed frame.
    void argumentsReceived(const QStringList& arguments);

private:
    void removeStaleSocket();
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server;
};
