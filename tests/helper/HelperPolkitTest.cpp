/*
 * Puts questions to the real CommandAuthoriser and a real polkitd, kept apart from the system's
 * own. SetUp starts a shell script that builds a private bus and daemon with nothing but the
 * helper's policy, waits for its "ready", and then points this process at that bus. The tests read
 * what the script printed about the action or ask for a verdict. TearDown puts the bus address
 * back and closes the script's input, which makes it stop both daemons. Without root the tests are
 * skipped.
 */
#include "helper/lib/CommandAuthoriser.h"
#include "helper/lib/HelperPeer.h"
#include "helper/lib/UniqueFd.h"

#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// In a mount namespace of its own, with the helper's policy bound over the
// system's actions folder: a private system bus and polkitd on it. It says
// "ready" (or why not) and runs until its standard input closes.
const char* const polkitScript = R"sh(
dir=$1
mount --bind "$dir/actions" /usr/share/polkit-1/actions || { echo "cannot bind the actions folder"; exit 1; }
dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid=3 3>"$dir/bus.pid" || { echo "no bus"; exit 1; }
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/bus
/usr/lib/polkit-1/polkitd --no-debug >"$dir/polkitd.log" 2>&1 &
polkitd=$!
until busctl --address="$DBUS_SYSTEM_BUS_ADDRESS" list 2>/dev/null | grep -q org.freedesktop.PolicyKit1; do
  kill -0 $polkitd 2>/dev/null || { echo "polkitd ended"; exit 1; }
done
pkaction --verbose --action-id com.quillmast.helper.authorize
echo ready
cat >/dev/null
kill $polkitd "$(cat "$dir/bus.pid")"
wait $polkitd
)sh";

// SetUp puts the temp folder in place of %1, and the resulting socket must be the one the script
// exports as its bus address. The open policy lets polkitd claim its name and any caller reach it.
const char* const busConfig
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

class HelperPolkit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "a private polkitd needs root";
        if (!QFile::exists(QStringLiteral("/usr/lib/polkit-1/polkitd")))
            QM_PEER_DID_NOT_START(QStringLiteral("polkitd is not installed (scripts/install-deps.sh)"));
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        m_dir.mkdir(QStringLiteral("actions"));
        // The policy is the one file in this folder, so once it is bound over the system's folder
        // the daemon knows no other actions.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QM_HELPER_POLICY),
                                m_dir(QStringLiteral("actions/com.quillmast.helper.policy"))));
        m_dir.file(QStringLiteral("bus.conf"), QString::fromUtf8(busConfig).arg(m_dir.path()).toUtf8());
        // With sh -c the first argument after the script becomes $0, hence the second "sh"; the
        // temp folder then arrives as $1.
        m_polkit.start(QStringLiteral("unshare"),
                       {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QString::fromUtf8(polkitScript), QStringLiteral("sh"), m_dir.path()});
        // There is no time limit. The loop ends when "ready" has come or when the script has
        // exited and nothing more can be read.
        while (!m_output.contains("ready\n") && m_polkit.waitForReadyRead(-1))
            m_output += m_polkit.readAllStandardOutput();
        if (!m_output.contains("ready\n"))
            QM_PEER_DID_NOT_START(QStringLiteral("no private polkitd: ") + QString::fromLocal8Bit(m_output)
                                  + QString::fromLocal8Bit(m_polkit.readAllStandardError()));
        m_previousBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_dir(QStringLiteral("bus"))));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too; no script was started then and the
        // bus address was not touched.
        if (m_polkit.state() == QProcess::NotRunning)
            return;
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousBus);
        // End of input ends the script's cat, after which it kills polkitd and the bus. Without
        // this the unlimited wait below would not return.
        m_polkit.closeWriteChannel();
        m_polkit.waitForFinished(-1);
    }

    // Asks for a verdict on one process. The start time goes along with the pid because a pid
    // alone may be reused by a later process. Both socket ends stay open until the verdict is in,
    // so the helper's end sees no hang-up meanwhile.
    HelperVerdict authorise(pid_t pid, uid_t uid)
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        const UniqueFd client(ends[0]);
        const UniqueFd helper(ends[1]);
        HelperPeer peer;
        peer.pid = pid;
        CommandAuthoriser pkcheck;
        return pkcheck.authorise(
            {pid, peer.startTime(), uid, {{QStringLiteral("operation"), QStringLiteral("test")}}},
            helper.get());
    }

    test::TempDir m_dir;
    QProcess m_polkit;
    // Holds all the script printed up to "ready", including the action's description from
    // pkaction.
    QByteArray m_output;
    QByteArray m_previousBus;
};

// pkaction pads its labels into a column, so the spaces are part of the match. Only an active
// session may keep an authorisation for a while.
TEST_F(HelperPolkit, KnowsTheActionWithItsThreeDefaults)
{
    EXPECT_TRUE(m_output.contains("implicit any:      auth_admin\n")) << m_output.constData();
    EXPECT_TRUE(m_output.contains("implicit inactive: auth_admin\n"));
    EXPECT_TRUE(m_output.contains("implicit active:   auth_admin_keep\n"));
}

// The policy asks for an administrator's password. Root passes without one, and for anyone else no
// agent is there to ask for it, so the answer is a denial.
TEST_F(HelperPolkit, AllowsRootAndDeniesNobodyWithoutAnAgent)
{
    EXPECT_EQ(authorise(getpid(), 0), HelperVerdict::allowed);
    // The verdict needs a live process that really runs as uid 65534. cat serves, as it waits on
    // its input until the channel is closed below.
    QProcess nobody;
    nobody.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), QStringLiteral("cat")});
    ASSERT_TRUE(nobody.waitForStarted(-1));
    EXPECT_EQ(authorise(pid_t(nobody.processId()), 65534), HelperVerdict::denied);
    nobody.closeWriteChannel();
    nobody.waitForFinished(-1);
}

}  // namespace
