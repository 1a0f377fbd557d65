/*
 * Plants a different ed25519 key for the test server in a known_hosts file of its own, connects,
 * and expects a refusal that names both keys. The expected fingerprints come from ssh-keygen run
 * on the two public key files, so the message is checked against an independent reading. The test
 * runs under both values of sshStrictHostKeyChecking, and the planted file has to come out
 * unchanged. Key, known_hosts, settings and log live in a TempDir declared before the objects that
 * use them.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace sftpServerHostKeyTest {

namespace {

// The "SHA256:..." of `ssh-keygen -lf key.pub`.
QString fingerprintOf(const QString& publicKey)
{
    ProcessRequest request;
    request.program = QStringLiteral("ssh-keygen");
    request.arguments = {QStringLiteral("-lf"), publicKey};
    const QString line = QString::fromUtf8(ProcessRunner::run(request).standardOutput);
    // Picks the fingerprint out of a line that also holds the key size, comment and type. Without
    // a match the result is empty, so the test asserts that it is not before building the expected
    // lines.
    return QRegularExpression(QStringLiteral("SHA256:\\S+")).match(line).captured();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The marker makes an unreadable file differ from an empty one in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A known-hosts file of the test's own that records another key for the
// server, under either host-key policy.
class SFTPServerHostKeyTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(SFTPServerHostKeyTest, AChangedKeyIsRefusedWithBothFingerprints)
{
    test::SshdPeer& peer = test::SshdPeer::shared();
    if (!peer.isRunning())
        QM_PEER_DID_NOT_START(peer.failure());
    test::TempDir files;
    const QString wrongKey = files(QStringLiteral("planted"));
    ProcessRequest keygen;
    keygen.program = QStringLiteral("ssh-keygen");
    keygen.arguments = {QStringLiteral("-q"),
                        QStringLiteral("-t"),
                        QStringLiteral("ed25519"),
                        QStringLiteral("-N"),
                        QString(),
                        QStringLiteral("-f"),
                        wrongKey};
    ASSERT_EQ(ProcessRunner::run(keygen).exitCode, 0);
    const QString name = QStringLiteral("[127.0.0.1]:") + QString::number(peer.port());
    // A .pub file reads "type key comment"; its first two fields, put after the host name, make a
    // known_hosts line.
    const QByteArray plantedKey = contentOf(wrongKey + QStringLiteral(".pub")).split(' ').mid(0, 2).join(' ');
    // One line only, hence the ":1" in the message checked below.
    const QString knownHosts
        = files.file(QStringLiteral("known_hosts"), name.toUtf8() + ' ' + plantedKey + '\n');

    UserDefaults defaults(files(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("sshStrictHostKeyChecking"), GetParam());
    DiagnosticLog log(files(QStringLiteral("diagnostic.log")), &defaults);
    SFTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = QStringLiteral("qmpass");
    config.password = test::SshdPeer::password();
    SSHTools tools;
    tools.leadingOptions = peer.clientOptions();
    tools.leadingOptions << QStringLiteral("-o") << QStringLiteral("UserKnownHostsFile=") + knownHosts;
    SFTPProvider provider(config, QStringLiteral("~"), tools, &defaults, &log);

    QString message;
    try {
        provider.connect();
        ADD_FAILURE() << "connected to a server whose key changed";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        message = error.errorDescription();
    }
    // Splitting an empty message still gives one empty string, so first() is valid even if
    // connect() did not throw.
    const QStringList lines = message.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first(),
              QStringLiteral("Connection failed: The host key of ") + name + QStringLiteral(" has changed"));
    const QString offered = fingerprintOf(peer.folder() + QStringLiteral("/host_key.pub"));
    const QString recorded = fingerprintOf(wrongKey + QStringLiteral(".pub"));
    ASSERT_FALSE(offered.isEmpty());
    ASSERT_FALSE(recorded.isEmpty());
    // contains() on a list compares whole lines, so extra text on the line fails too.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Offered by the server: ") + offered + QStringLiteral(" (ED25519)")))
        << message.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Recorded: ") + name + QStringLiteral(" ED25519 ") + recorded))
        << message.toStdString();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Offending ED25519 key in ") + knownHosts + QStringLiteral(":1")))
        << message.toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("If the change is expected, remove the recorded key with: ssh-keygen -f \"")
        + knownHosts + QStringLiteral("\" -R \"") + name + QLatin1Char('"')))
        << message.toStdString();
    EXPECT_FALSE(provider.isConnected());
    // Nothing took the server's new key.
    EXPECT_EQ(contentOf(knownHosts), name.toUtf8() + ' ' + plantedKey + '\n');
}

INSTANTIATE_TEST_SUITE_P(Policies, SFTPServerHostKeyTest, ::testing::Bool(), [](const auto& info) {
    // gtest allows only letters, digits and underscores in this suffix.
    return info.param ? std::string("Strict") : std::string("AcceptNew");
});

}  // namespace

}  // namespace sftpServerHostKeyTest
