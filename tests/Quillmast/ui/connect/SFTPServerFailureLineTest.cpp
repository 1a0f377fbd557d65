/*
 * Drives the SFTP connection dialog's connection test against five ways a server can fail, and
 * checks how the failure is shown. The fixture builds the dialog with a provider factory that aims
 * ssh at the shared sshd peer, and each parameter changes one input, such as the host, the port,
 * the password or the known hosts file. The test then compares the status line, the dialog's size
 * and the details behind the button with what the case lists. Pauses are ended by hand, so the
 * reset of the line is checked without waiting for real time.
 */
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"
#include "Quillmast/ui/connect/StatusLineLabel.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/SshdPeer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port that takes connections and never says a word: ssh waits for the
// server's greeting until its connect time-out.
class SilentPort
{
public:
    // Listens on loopback without calling accept(): the kernel completes the handshake from the
    // backlog, so a client sees an open connection that stays mute. If a call fails, port() stays
    // 0.
    SilentPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        // The zeroed address leaves the port at 0, which makes bind() pick a free one;
        // getsockname() then writes the chosen port back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// Each value changes one thing in the test body: the password, the port (1 or the silent one), the
// host name, or the known hosts file. The rest stays as for a login that would work.
enum class Server { wrongPassword, refusedPort, stalled, unknownHost, plantedKey };

struct FailureCase
{
    const char* name;
    Server server;
    // What the line says, in ssh's words or ours.
    const char* lineHolds;
    // What only the details hold; empty: the line is the whole reason.
    const char* detailsHold;
};

// Ctrl+K's dialog testing servers that fail in the ways a user meets: one
// line in the dialog's width, the rest behind "Details...".
class SFTPServerFailureLineTest : public ::testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
    }

    // The provider factory captures this fixture and hands out a pointer to m_defaults. So the
    // dialog goes first, then the pool is drained, and only after this body are the members
    // destroyed that such work may still use.
    ~SFTPServerFailureLineTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
    }

    // Makes a fresh key pair and records its public half as the peer's host key. The peer presents
    // another key, so ssh sees a changed host. Returns the path of the known hosts file.
    QString plantWrongKey()
    {
        const QString key = m_dir(QStringLiteral("planted"));
        ProcessRequest keygen;
        keygen.program = QStringLiteral("ssh-keygen");
        keygen.arguments = {QStringLiteral("-q"),
                            QStringLiteral("-t"),
                            QStringLiteral("ed25519"),
                            QStringLiteral("-N"),
                            QString(),
                            QStringLiteral("-f"),
                            key};
        ProcessRunner::run(keygen);
        QFile publicKey(key + QStringLiteral(".pub"));
        publicKey.open(QIODevice::ReadOnly);
        // A .pub file reads "type key comment"; the first two fields are kept, as a known hosts
        // line wants "host type key". The host is written with brackets and port because the peer
        // is addressed by an explicit port.
        const QByteArray fields = publicKey.readAll().split(' ').mid(0, 2).join(' ');
        return m_dir.file(QStringLiteral("known_hosts"),
                          "[127.0.0.1]:" + QByteArray::number(m_peer.port()) + ' ' + fields + '\n');
    }

    // Builds and shows a new dialog that replaces any earlier one; the reference lasts until the
    // next call or the fixture's end. An empty knownHosts adds no option of its own to the peer's.
    SFTPConnectionDialog& dialog(const QString& knownHosts)
    {
        ConnectionDialogServices services;
        services.context = &m_context;
        services.pause = m_pauses.pause();
        services.sshConfigPath = m_dir(QStringLiteral("ssh_config"));
        // Runs later, when the dialog needs a provider, so knownHosts is captured by value: the
        // parameter is gone by then.
        services.makeSFTPProvider = [this, knownHosts](const SFTPConnectionConfig& config) {
            SSHTools tools;
            tools.leadingOptions = m_peer.clientOptions();
            // Bounds the stalled case: ssh gives up on the silent port after two seconds.
            tools.leadingOptions << QStringLiteral("-o") << QStringLiteral("ConnectTimeout=2");
            if (!knownHosts.isEmpty())
                tools.leadingOptions << QStringLiteral("-o")
                                     << QStringLiteral("UserKnownHostsFile=") + knownHosts;
            return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults);
        };
        m_dialog = std::make_unique<SFTPConnectionDialog>(std::move(services));
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        // Waits for the list to finish loading, so the test measures and fills a dialog that has
        // settled.
        QCoro::waitFor(m_dialog->reloadSavedConnections());
        return *m_dialog;
    }

    test::SshdPeer& m_peer = test::SshdPeer::shared();
    test::TempDir m_dir;
    // Its path comes from m_dir, so m_dir must stay declared above it. In the same way m_context
    // takes the addresses of m_prompter and m_center.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    test::ManualPauses m_pauses;
    SilentPort m_silent;
    std::unique_ptr<SFTPConnectionDialog> m_dialog;
};

TEST_P(SFTPServerFailureLineTest, TestShowsOneLineInTheDialogsWidthAndDetailsHoldTheRest)
{
    const FailureCase& failure = GetParam();
    SFTPConnectionDialog& sftp = dialog(failure.server == Server::plantedKey ? plantWrongKey() : QString());
    // Taken before the failure is shown, to prove below that a long reason does not stretch the
    // dialog.
    const QSize size = sftp.size();
    // The .invalid domain is reserved and does not resolve, so this case fails on the name before
    // a port matters.
    sftp.hostField()->setText(failure.server == Server::unknownHost ? QStringLiteral("no-such-host.invalid")
                                                                    : m_peer.host());
    // Port 1 stands for a port without a listener. The silent port shares the loopback address
    // with the peer, so the stalled case needs no other host.
    const int port = failure.server == Server::refusedPort ? 1
        : failure.server == Server::stalled                ? m_silent.port()
                                                           : m_peer.port();
    sftp.portField()->setText(QString::number(port));
    sftp.usernameField()->setText(QStringLiteral("qmpass"));
    sftp.passwordField()->setText(failure.server == Server::wrongPassword ? QStringLiteral("wrong")
                                                                          : test::SshdPeer::password());

    QCoro::waitFor(sftp.testConnection());
    ConnectionDialogForm& form = sftp.form();
    const QString line = form.statusLabel()->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Test failed: Connection failed: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QLatin1String(failure.lineHolds))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    EXPECT_EQ(sftp.size(), size);
    EXPECT_EQ(size.width(), 450);
    EXPECT_LE(form.statusLine()->width(), sftp.width());

    const bool hasDetails = *failure.detailsHold != '\0';
    // Even a case without extra details shows the button when the line is elided, since the full
    // text must then be readable somewhere. Whether it is elided depends on the fonts of the
    // machine.
    EXPECT_EQ(form.detailsButton()->isVisible(), hasDetails || form.statusLine()->isElided());
    if (hasDetails) {
        EXPECT_TRUE(form.failureDetails().startsWith(line));
        EXPECT_TRUE(form.failureDetails().contains(QLatin1String(failure.detailsHold)))
            << form.failureDetails().toStdString();
        QTest::mouseClick(form.detailsButton(), Qt::LeftButton);
        // The alert is found as a child of the dialog, so it has to be open and parented there
        // right after the click.
        auto* shown = sftp.findChild<AlertDialog*>();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->details());
        EXPECT_TRUE(shown->details()->isVisible());
        EXPECT_TRUE(shown->details()->toPlainText().startsWith(line));
        EXPECT_TRUE(shown->details()->toPlainText().contains(QLatin1String(failure.detailsHold)));
        shown->close();
    }

    // The line clears after 3.0 s; the reason is still behind "Details...".
    ASSERT_GE(m_pauses.pendingCount(), 1);
    // Ends the wait by hand that would otherwise clear the line.
    m_pauses.endOldest();
    EXPECT_TRUE(form.statusLabel()->text().isEmpty());
    // The label is empty now, so elision no longer decides: the button stays as long as there is a
    // stored reason.
    EXPECT_EQ(form.detailsButton()->isVisible(), hasDetails || !form.failureDetails().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SFTPServerFailureLineTest,
    ::testing::Values(FailureCase{"WrongPassword", Server::wrongPassword, "Permission denied", ""},
                      FailureCase{"RefusedPort", Server::refusedPort, "Connection refused", ""},
                      FailureCase{"Stalled", Server::stalled, "timed out", ""},
                      FailureCase{"UnknownHost", Server::unknownHost, "Could not resolve", ""},
                      FailureCase{"PlantedKey", Server::plantedKey,
                                  "The host key of [127.0.0.1]:", "REMOTE HOST IDENTIFICATION HAS CHANGED"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
