/*
 * Runs the helper as root behind systemd-socket-activate and drives it through the admin probe,
 * which runs as uid 65534. A test sets the answer of the pkcheck script, runs the probe with an
 * operation, and checks the lines the probe printed, the state of the root-only folder and the
 * JSON lines of the audit log. The script, socket, folders and log lie under m_dir, which belongs
 * to one test's fixture, so the audit count starts again at one in the next test.
 */
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real helper as systemd would run it, with a stand-in for pkcheck
// that answers as the test says; its client is the application's admin
// client (the admin probe), run as nobody against a folder only root may
// change.
class AdminClientHelper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does;
        // killing a helper that never started is harmless.
        if (geteuid() != 0)
            GTEST_SKIP() << "the helper runs as root";
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(m_probeDir.path()).constData(), 0755);
        m_probe = m_probeDir(QStringLiteral("quillmast"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QM_ADMIN_PROBE), m_probe));
        // The script and the probe must be in place before the helper starts, since both paths go
        // on its command line.
        answerWith(0);
        m_root = m_dir.mkdir(QStringLiteral("root-only"));
        m_dir.file(QStringLiteral("root-only/file.txt"), "root's");
        m_user = m_dir.mkdir(QStringLiteral("nobody"));
        ::chown(QFile::encodeName(m_user).constData(), 65534, 65534);
        m_socket = m_dir(QStringLiteral("helper.sock"));
        startHelper();
    }
    void TearDown() override
    {
        m_helper.kill();
        m_helper.waitForFinished(-1);
    }
    void startHelper()
    {
        // Both output channels are read as one, so the wait below finds the listening message on
        // either.
        m_helper.setProcessChannelMode(QProcess::MergedChannels);
        m_helper.start(QStringLiteral("systemd-socket-activate"),
                       {QStringLiteral("--seqpacket"), QStringLiteral("-l"), m_socket,
                        QStringLiteral(QM_HELPER_BINARY), QStringLiteral("--serve"), QStringLiteral("--client"),
                        m_probe, QStringLiteral("--authoriser"), m_dir(QStringLiteral("pkcheck"))});
        QByteArray output;
        // The wait ends too when the process exits without listening; the socket's presence then
        // tells the two outcomes apart.
        while (!output.contains("Listening on") && m_helper.waitForReadyRead(-1))
            output += m_helper.readAll();
        if (!QFileInfo::exists(m_socket))
            QM_PEER_DID_NOT_START(QStringLiteral("systemd-socket-activate did not listen"));
        ::chmod(QFile::encodeName(m_socket).constData(), 0666);
    }
    // pkcheck's exit: 0 allows, 3 is a dismissed prompt, anything else denies.
    void answerWith(int code)
    {
        // The script is written again under the same path, so a later call changes the answer of a
        // helper that is already running.
        const QString script = m_dir.file(QStringLiteral("pkcheck"),
                                          QStringLiteral("#!/bin/sh\nexit %1\n").arg(code).toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
    }
    // Runs the probe as uid 65534 and waits without a time limit. The result holds the non-empty
    // lines it printed: the outcome of each operation, then the state of the audit log, as in
    // "ok", "audit ok 1".
    QStringList probe(const QStringList& operation)
    {
        QProcess process;
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), m_probe, m_socket, audit()}
                          + operation);
        process.waitForFinished(-1);
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString audit() const { return m_user + QStringLiteral("/admin.log"); }
    // One object for each non-empty line, in file order; an absent log gives an empty list.
    QList<QJsonObject> auditLines() const
    {
        QFile file(audit());
        QList<QJsonObject> lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }
    static uid_t ownerOf(const QString& path)
    {
        // lstat reads a link's own owner, not its target's; a failed call gives uid_t(-1), which
        // cannot pass for root's 0.
        struct stat status;
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
    }

    test::TempDir m_dir;
    test::TempDir m_probeDir;
    QString m_probe;
    QString m_socket;
    QString m_root;
    QString m_user;
    QProcess m_helper;
};

TEST_F(AdminClientHelper, EachOperationRunsAsRootWithOneAuditLine)
{
    m_dir.file(QStringLiteral("nobody/mine.txt"), "mine");
    ::chown(QFile::encodeName(m_dir(QStringLiteral("nobody/mine.txt"))).constData(), 65534, 65534);

    // Each call starts a new probe, yet the audit number rises from 1 to 4, because the runs share
    // one log file.
    EXPECT_EQ(probe({"copy", m_user + "/mine.txt", m_root + "/copied.txt"}), (QStringList{"ok", "audit ok 1"}));
    EXPECT_EQ(probe({"mkdir", m_root + "/made/deeper"}), (QStringList{"ok", "audit ok 2"}));
    EXPECT_EQ(probe({"symlink", m_root + "/file.txt", m_root + "/link"}), (QStringList{"ok", "audit ok 3"}));
    EXPECT_EQ(probe({"remove", m_root + "/file.txt"}), (QStringList{"ok", "audit ok 4"}));

    EXPECT_TRUE(QFileInfo(m_root + "/copied.txt").isFile());
    EXPECT_TRUE(QFileInfo(m_root + "/made/deeper").isDir());
    EXPECT_EQ(ownerOf(m_root + "/made/deeper"), 0u);
    // file.txt is gone by now, so the link dangles; its target can still be read from the link
    // itself.
    EXPECT_EQ(QFileInfo(m_root + "/link").symLinkTarget(), m_root + "/file.txt");
    EXPECT_FALSE(QFileInfo::exists(m_root + "/file.txt"));
    const QList<QJsonObject> lines = auditLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).value("op").toString(), QStringLiteral("copy"));
    EXPECT_EQ(lines.at(0).value("args").toString(), m_user + "/mine.txt | " + m_root + "/copied.txt");
    EXPECT_EQ(lines.at(1).value("op").toString(), QStringLiteral("mkdir"));
    EXPECT_EQ(lines.at(2).value("args").toString(), m_root + "/file.txt | " + m_root + "/link");
    EXPECT_EQ(lines.at(3).value("op").toString(), QStringLiteral("remove"));
}

TEST_F(AdminClientHelper, DismissedAndDeniedPromptsEndTheOperationWithAnErrLine)
{
    answerWith(3);
    // Exit 3 becomes error 3 with a fixed text, and the refused operation still adds its audit
    // line.
    EXPECT_EQ(probe({"mkdir", m_root + "/a"}), (QStringList{"err 3 Authorization was cancelled", "audit ok 1"}));
    answerWith(1);
    const QStringList denied = probe({"mkdir", m_root + "/b"});
    ASSERT_EQ(denied.size(), 2);
    EXPECT_TRUE(denied.at(0).startsWith("err 0 Authorization failed: ")) << denied.at(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_root + "/a"));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/b"));
    const QList<QJsonObject> lines = auditLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).value("result").toString(), QStringLiteral("err: Authorization was cancelled"));
    EXPECT_TRUE(lines.at(1).value("result").toString().startsWith("err: Authorization failed: "));
}

TEST_F(AdminClientHelper, TwoOperationsShareOneConnection)
{
    m_dir.file(QStringLiteral("root-only/two.txt"), "x");
    // One probe run does both removals, so it prints two outcomes and then one audit line counting
    // 2.
    EXPECT_EQ(probe({"twice", m_root + "/file.txt", m_root + "/two.txt"}),
              (QStringList{"ok", "ok", "audit ok 2"}));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/file.txt"));
    EXPECT_FALSE(QFileInfo::exists(m_root + "/two.txt"));
}

}  // namespace
