/*
 * Finds or starts a private FTP server and gives tests its ports, certificates and root folder.
 * The constructor first looks for a server already running below QM_FTP_PEERS_DIR and otherwise
 * runs the start script in a temporary folder; either way the details come from the peer.env file
 * in that folder. Tests then prepare files directly on disk below the root and hand them to the
 * server's user, without going through FTP.
 */
#include "tests/support/FtpPeer.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace test {

namespace {

const QString kPeers = QStringLiteral(QM_PEERS_DIR);

}  // namespace

FtpPeer& FtpPeer::vsftpd()
{
    // vsftpd switches to the user's own uid for the session.
    static FtpPeer peer("vsftpd", {QStringLiteral("/bin/bash"), kPeers + QStringLiteral("/vsftpd.sh")}, 4242);
    return peer;
}

FtpPeer& FtpPeer::pyftpd()
{
    // pyftpdlib serves everything as the user that runs it.
    static FtpPeer peer("pyftpd", {QStringLiteral("/usr/bin/python3"), kPeers + QStringLiteral("/ftpd.py")},
                        int(::getuid()));
    return peer;
}

FtpPeer::FtpPeer(const char* name, QStringList command, int uid)
    : m_command(std::move(command))
    , m_uid(uid)
{
    const QString peers = qEnvironmentVariable("QM_FTP_PEERS_DIR");
    if (!peers.isEmpty()) {
        m_folder = peers + QLatin1Char('/') + QLatin1String(name);
        // A missing peer.env leaves the port at 0, so isRunning() is false and the code below
        // starts an own server.
        readPeerFile();
        if (isRunning())
            return;
    }
    // Besides holding the folder, this pointer marks the server as ours to stop.
    m_ownFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qm-ftp-peer-XXXXXX"));
    m_folder = m_ownFolder->path();
    const QString output = runCommand({QStringLiteral("start"), m_folder});
    readPeerFile();
    // Success is judged by the port in peer.env, not by the script's exit code; its output becomes
    // the failure text.
    if (!isRunning())
        m_failure = QStringLiteral("the private FTP server did not start:\n") + output;
}

FtpPeer::~FtpPeer()
{
    // A server found through the environment is left running for other tests. The temporary folder
    // is still there at this point, as members are destroyed after this body.
    if (m_ownFolder && isRunning())
        runCommand({QStringLiteral("stop"), m_folder});
}

QString FtpPeer::makeFolder(const QString& name) const
{
    const QString path = m_root + QLatin1Char('/') + name;
    // The server's root outlives a ctest run: a folder an earlier run left
    // would hand this test its files.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    ownByUser(path);
    return path;
}

void FtpPeer::putFile(const QString& path, const QByteArray& content) const
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    file.close();
    ownByUser(path);
}

void FtpPeer::ownByUser(const QString& path) const
{
    // The one number serves as user and group id. A failure is only a warning, so the test goes
    // on.
    if (::chown(PathCodec::encode(path).constData(), uid_t(m_uid), gid_t(m_uid)) != 0)
        qWarning("could not give %s to the FTP user", qPrintable(path));
}

QString FtpPeer::runCommand(const QStringList& arguments) const
{
    QProcess script;
    // Merged so that error messages of the script reach failure() too.
    script.setProcessChannelMode(QProcess::MergedChannels);
    // The first entry is the interpreter, the rest its script, giving for example "/bin/bash",
    // then the path of vsftpd.sh, "start" and the folder.
    script.start(m_command.first(), m_command.mid(1) + arguments);
    script.waitForFinished(60000);
    return QString::fromUtf8(script.readAll());
}

void FtpPeer::readPeerFile()
{
    QFile file(m_folder + QStringLiteral("/peer.env"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The equals sign is part of the match, so "PORT6=" is not taken for "PORT=". Text that is
        // not a number gives port 0.
        if (text.startsWith(QLatin1String("PORT=")))
            m_port = text.mid(5).toInt();
        else if (text.startsWith(QLatin1String("PORT6=")))
            m_ipv6Port = text.mid(6).toInt();
        else if (text.startsWith(QLatin1String("ROOT=")))
            m_root = text.mid(5);
        else if (text.startsWith(QLatin1String("CA_FILE=")))
            m_caFile = text.mid(8);
        else if (text.startsWith(QLatin1String("OTHER_CA_FILE=")))
            m_otherCaFile = text.mid(14);
    }
}

}  // namespace test
