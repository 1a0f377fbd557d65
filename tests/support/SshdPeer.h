#pragma once

#include "tests/support/PeerRequired.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace test {

// The private sshd of tests/peers/sshd.sh. Under CTest the fixture "sshd"
// starts one for all tests and QM_SSHD_DIR names its folder; a test program
// run by hand starts its own on first use and stops it when it ends.
// A test whose server did not start ends with QM_PEER_DID_NOT_START(failure()).
// Its users: qmpass (password()), qmkey (keyPath("qmkey") with
// passphrase()), qmsftp (sftp only) and qmjump (the "jumphost" alias).
class SshdPeer
{
public:
    static SshdPeer& shared();
    ~SshdPeer();
    SshdPeer(const SshdPeer&) = delete;
    SshdPeer& operator=(const SshdPeer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString folder() const { return m_folder; }
    // "-F <folder>/ssh_config": known hosts, no agent, the jumphost alias.
    QStringList clientOptions() const;
    QString keyPath(const QString& user) const;
    QString homeOf(const QString& user) const;
    static QString password() { return QStringLiteral("S3cret pass"); }
    static QString passphrase() { return QStringLiteral("key phrase"); }

private:
    SshdPeer();
    QString runScript(const QStringList& arguments) const;
    void readPeerFile();

    std::unique_ptr<QTemporaryDir> m_ownFolder;
    QString m_folder;
    int m_port = 0;
    QString m_failure;
};

}  // namespace test
