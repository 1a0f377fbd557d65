#pragma once

#include "tests/support/PeerRequired.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace test {

// The private FTP servers of tests/peers: vsftpd (FTP and explicit FTPS
// with a test CA, LIST only; vsftpd.sh) and pyftpdlib (plain FTP with MLSD;
// ftpd.py). Under CTest the fixture "ftp" starts one each for all tests in
// the folders "vsftpd" and "pyftpd" below QM_FTP_PEERS_DIR; a test
// program run by hand starts its own on first use and stops it when it
// ends; a test whose server did not start ends with
// QM_PEER_DID_NOT_START(failure()). The user is user() with password();
// root() is the folder on disk that the user sees as "/".
class FtpPeer
{
public:
    static FtpPeer& vsftpd();
    static FtpPeer& pyftpd();
    ~FtpPeer();
    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The same server on the IPv6 loopback "::1", 0 when it has none there.
    int ipv6Port() const { return m_ipv6Port; }
    const QString& root() const { return m_root; }
    // The CA that signed vsftpd's certificate, and one that signed nothing.
    const QString& caFile() const { return m_caFile; }
    const QString& otherCaFile() const { return m_otherCaFile; }
    static QString user() { return QStringLiteral("qmftp"); }
    static QString password() { return QStringLiteral("S3cret pass"); }

    // A new folder below root() for one test, owned by the server's user.
    QString makeFolder(const QString& name) const;
    // Writes a file below root() owned by the server's user.
    void putFile(const QString& path, const QByteArray& content) const;
    // Gives the file or folder to the server's user.
    void ownByUser(const QString& path) const;

private:
    FtpPeer(const char* name, QStringList command, int uid);
    QString runCommand(const QStringList& arguments) const;
    void readPeerFile();

    const QStringList m_command;
    const int m_uid;
    std::unique_ptr<QTemporaryDir> m_ownFolder;
    QString m_folder;
    QString m_root;
    QString m_caFile;
    QString m_otherCaFile;
    int m_port = 0;
    int m_ipv6Port = 0;
    QString m_failure;
};

}  // namespace test
