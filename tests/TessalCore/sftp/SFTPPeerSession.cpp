/*
 * Sets up a provider logged in to the local test server, together with an empty folder that
 * belongs to the login account. The constructor works in steps and stops at the first problem,
 * leaving its text in m_failure. A caller has to look at failure() before using provider(), since
 * the pointer is still null when the server is not running.
 */
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace test {

SFTPPeerSession::SFTPPeerSession(bool shell, const QString& folderName)
{
    SshdPeer& peer = SshdPeer::shared();
    if (!peer.isRunning()) {
        m_failure = peer.failure();
        return;
    }
    const QString user = shell ? QStringLiteral("qmpass") : QStringLiteral("qmsftp");
    SFTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = user;
    if (shell)
        config.password = SshdPeer::password();
    else
        config.privateKeyPath = peer.keyPath(user);
    SSHTools tools;
    tools.leadingOptions = peer.clientOptions();
    m_provider = std::make_unique<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults, &m_log);
    try {
        m_provider->connect();
    } catch (const TessalError& error) {
        m_failure = QStringLiteral("connect: ") + error.errorDescription();
        return;
    }
    // A login can succeed in the wrong mode, and the tests would then exercise the other code path
    // unnoticed.
    if (m_provider->shellExecWorks() != shell) {
        m_failure = QStringLiteral("connected in the other mode");
        return;
    }
    const QString home = peer.homeOf(user);
    struct stat status;
    if (::stat(PathCodec::encode(home).constData(), &status) != 0) {
        m_failure = QStringLiteral("no home folder ") + home;
        return;
    }
    // The owner of the home folder supplies the uid that handOver() needs later.
    m_uid = status.st_uid;
    m_folder = home + QLatin1Char('/') + folderName;
    // Clears what an earlier run left; mkdir then fails if anything is still there.
    if (QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_folder}) != 0
        || ::mkdir(PathCodec::encode(m_folder).constData(), 0755) != 0)
        m_failure = QStringLiteral("cannot make ") + m_folder;
    else
        handOver();
}

QString SFTPPeerSession::logText()
{
    m_log.flush();
    QFile file(m_files(QStringLiteral("diagnostic.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void SFTPPeerSession::handOver() const
{
    const QString owner = QString::number(m_uid) + QLatin1Char(':') + QString::number(m_uid);
    // With -h a symbolic link is changed itself, not its target, which may lie outside the folder.
    EXPECT_EQ(QProcess::execute(QStringLiteral("chown"),
                                {QStringLiteral("-R"), QStringLiteral("-h"), owner, QStringLiteral("--"), m_folder}),
              0);
}

QString currentTestFolderName(const QString& prefix)
{
    // Null outside a running test, so call this only from a test or its fixture.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized names contain slashes: "Formats/Some" becomes "Formats-Some", which keeps the
    // result a single folder.
    return prefix + QString::fromUtf8(info->test_suite_name()).replace(QLatin1Char('/'), QLatin1Char('-'))
        + QLatin1Char('-') + QString::fromUtf8(info->name()).replace(QLatin1Char('/'), QLatin1Char('-'));
}

}  // namespace test
