#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A private Secret Service for this test process: its own session bus with an
// unlocked gnome-keyring, started from tests/peers/secret-service.sh in a temp
// folder. DBUS_SESSION_BUS_ADDRESS of the process points at it from the first
// use to the end of the process.
//
// GLib keeps one session bus connection per process and never reconnects to
// another bus, so the process has one peer, started on first use and stopped
// when the process ends. Tests keep apart by clearing the items they use.
class SecretServicePeer
{
public:
    // Starts the peer on first use; a start failure fails the calling test.
    static SecretServicePeer& shared();

    ~SecretServicePeer();
    SecretServicePeer(const SecretServicePeer&) = delete;
    SecretServicePeer& operator=(const SecretServicePeer&) = delete;

    bool isRunning() const { return m_busPid > 0; }
    // The start failure, when the peer could not start.
    const QString& failure() const { return m_failure; }

    // Removes every item whose "service" attribute is service.
    void clearItems(const QString& service);
    // The labels of the items whose "service" attribute is service, by their "account".
    QHash<QString, QString> labels(const QString& service);

    // Stops the keyring and waits for it to go: the bus stays, with no
    // Secret Service on it. startKeyring() brings it back with its items.
    void stopKeyring();
    void startKeyring();

private:
    SecretServicePeer();
    QString runScript(const QStringList& arguments);

    QTemporaryDir m_dir;
    qint64 m_busPid = 0;
    qint64 m_keyringPid = 0;
    QString m_failure;
};

}  // namespace test
