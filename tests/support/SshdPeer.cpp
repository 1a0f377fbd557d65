/*
 * Finds or starts an sshd and learns its port from the peer.env file in its folder. A folder named
 * by QM_SSHD_DIR is tried first; only when it yields no port does the constructor make its own
 * folder and run the script there. A port above zero is what counts as running, and m_ownFolder
 * tells whether this process has to stop the server.
 */
#include "tests/support/SshdPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace test {

namespace {

const QString kSshdScript = QStringLiteral(QM_PEERS_DIR "/sshd.sh");

}  // namespace

SshdPeer& SshdPeer::shared()
{
    static SshdPeer peer;
    return peer;
}

SshdPeer::SshdPeer()
{
    m_folder = qEnvironmentVariable("QM_SSHD_DIR");
    if (!m_folder.isEmpty()) {
        readPeerFile();
        if (isRunning())
            return;
    }
    m_ownFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-sshd-XXXXXX"));
    m_folder = m_ownFolder->path();
    const QString output = runScript({QStringLiteral("start"), m_folder});
    readPeerFile();
    if (!isRunning())
        m_failure = QStringLiteral("the private sshd did not start:\n") + output;
}

SshdPeer::~SshdPeer()
{
    // A server found through QM_SSHD_DIR leaves m_ownFolder null and keeps running. The members
    // outlive this body, so the folder still exists while the script works in it.
    if (m_ownFolder && isRunning())
        runScript({QStringLiteral("stop"), m_folder});
}

QStringList SshdPeer::clientOptions() const
{
    return {QStringLiteral("-F"), m_folder + QStringLiteral("/ssh_config")};
}

QString SshdPeer::keyPath(const QString& user) const
{
    return m_folder + QStringLiteral("/keys/") + user;
}

QString SshdPeer::homeOf(const QString& user) const
{
    return m_folder + QStringLiteral("/home/") + user;
}

QString SshdPeer::runScript(const QStringList& arguments) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), QStringList{kSshdScript} + arguments);
    script.waitForFinished(60000);
    return QString::fromUtf8(script.readAll());
}

void SshdPeer::readPeerFile()
{
    QFile file(m_folder + QStringLiteral("/peer.env"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "PORT=2222" gives 2222; text that is no number gives 0, which reads as not running.
        if (line.startsWith("PORT="))
            m_port = line.mid(5).toInt();
    }
}

}  // namespace test
