#include "tests/support/SecretServicePeer.h"

#include <QDir>
#include <QProcess>

#include <libsecret/secret.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {

namespace {

const QString kSecretServiceScript = QStringLiteral(QM_PEERS_DIR "/secret-service.sh");

QString valueOf(const QString& output, const QString& key)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

// Waits, without polling, until a process that is not our child has gone.
void waitForExit(qint64 pid)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return;
    pollfd watch{fd, POLLIN, 0};
    ::poll(&watch, 1, 10000);
    ::close(fd);
}

}  // namespace

SecretServicePeer& SecretServicePeer::shared()
{
    static SecretServicePeer peer;
    return peer;
}

SecretServicePeer::SecretServicePeer()
    : m_dir(QDir::tempPath() + QStringLiteral("/qm-secret-service-XXXXXX"))
{
    const QString output = runScript({QStringLiteral("start"), m_dir.path()});
    const QString address = valueOf(output, QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_busPid = valueOf(output, QStringLiteral("DBUS_PID")).toLongLong();
    m_keyringPid = valueOf(output, QStringLiteral("KEYRING_PID")).toLongLong();
    if (address.isEmpty() || m_keyringPid <= 0) {
        m_failure = QStringLiteral("the private Secret Service did not start:\n") + output;
        for (qint64 pid : {m_busPid, m_keyringPid}) {
            if (pid > 0)
                ::kill(pid_t(pid), SIGTERM);
        }
        m_busPid = m_keyringPid = 0;
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
}

SecretServicePeer::~SecretServicePeer()
{
    if (!isRunning())
        return;
    secret_service_disconnect();
    // Closed here, GLib's D-Bus thread has no bus left to see vanish: it would
    // otherwise take the bus's end apart while the process's statics go.
    // GLib ends the process when its session bus goes away, unless told not to.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    // Plain signals: by now the application object, which QProcess wants, is gone.
    // Both remove their sockets from the folder as they end, so the folder
    // goes only after them: removed beside them, it stays half removed.
    for (qint64 pid : {m_keyringPid, m_busPid}) {
        if (pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
            waitForExit(pid);
        }
    }
}

QString SecretServicePeer::runScript(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), QStringList{kSecretServiceScript} + arguments);
    script.waitForFinished(30000);
    return QString::fromUtf8(script.readAll());
}

void SecretServicePeer::clearItems(const QString& service)
{
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serviceText = service.toUtf8();
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceText.constData()));
    // No schema: items of every schema that carry this service go.
    secret_password_clearv_sync(nullptr, attributes, nullptr, nullptr);
    g_hash_table_unref(attributes);
}

QHash<QString, QString> SecretServicePeer::labels(const QString& service)
{
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serviceText = service.toUtf8();
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(serviceText.constData()));
    GList* found = secret_password_searchv_sync(nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
    g_hash_table_unref(attributes);
    QHash<QString, QString> labels;
    for (GList* item = found; item; item = item->next) {
        auto* retrievable = static_cast<SecretRetrievable*>(item->data);
        GHashTable* itemAttributes = secret_retrievable_get_attributes(retrievable);
        gchar* label = secret_retrievable_get_label(retrievable);
        const auto* account = static_cast<const char*>(g_hash_table_lookup(itemAttributes, "account"));
        labels.insert(QString::fromUtf8(account ? account : ""), QString::fromUtf8(label));
        g_free(label);
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(found, g_object_unref);
    return labels;
}

void SecretServicePeer::stopKeyring()
{
    ::kill(pid_t(m_keyringPid), SIGTERM);
    waitForExit(m_keyringPid);
    m_keyringPid = 0;
    // libsecret keeps its service object with the old keyring's session.
    secret_service_disconnect();
}

void SecretServicePeer::startKeyring()
{
    const QString output = runScript({QStringLiteral("keyring"), m_dir.path()});
    m_keyringPid = valueOf(output, QStringLiteral("KEYRING_PID")).toLongLong();
    if (m_keyringPid <= 0)
        m_failure = QStringLiteral("the keyring did not start again:\n") + output;
}

}  // namespace test
