#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// The system's Python, which nobody may run (a user's own may lie in a
// home folder nobody cannot enter).
QString systemPython()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

// The real helper as systemd would run it, on a socket of the test's own,
// with a stand-in for pkcheck that counts its questions; the probe, its
// client, in a folder only root may change, run as nobody.
class HelperCaller : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the helper runs as root";
        m_probe = m_probeDir(QStringLiteral("quillmast"));
        ::chmod(QFile::encodeName(m_probeDir.path()).constData(), 0755);
        ASSERT_TRUE(QFile::copy(probeProgram(), m_probe));
        const QString standIn = m_dir.file(QStringLiteral("pkcheck"),
                                           QStringLiteral("#!/bin/sh\necho asked >> '%1'\nexit 0\n")
                                               .arg(m_dir(QStringLiteral("asked")))
                                               .toUtf8());
        ::chmod(QFile::encodeName(standIn).constData(), 0755);
        m_socket = m_dir(QStringLiteral("helper.sock"));
        m_target = m_dir(QStringLiteral("made"));
        m_helper.setProcessChannelMode(QProcess::MergedChannels);
        m_helper.start(QStringLiteral("systemd-socket-activate"),
                       {QStringLiteral("--seqpacket"), QStringLiteral("-l"), m_socket,
                        QStringLiteral(QM_HELPER_BINARY), QStringLiteral("--serve"),
                        QStringLiteral("--client"), m_probe, QStringLiteral("--authoriser"), standIn});
        while (!m_helper.readAll().contains("Listening on") && m_helper.waitForReadyRead(-1)) { }
        if (!QFileInfo::exists(m_socket))
            QM_PEER_DID_NOT_START(QStringLiteral("systemd-socket-activate did not listen"));
        // The tool binds 0644; systemd's unit asks for 0666.
        ::chmod(QFile::encodeName(m_socket).constData(), 0666);
    }
    // The client built as the application is, position independent.
    virtual QString probeProgram() const { return QStringLiteral(QM_HELPER_PROBE); }

    void TearDown() override
    {
        m_helper.kill();
        m_helper.waitForFinished(-1);
        if (HasFailure())
            std::fprintf(stderr, "%s%s", m_log.constData(), m_helper.readAll().constData());
    }

    // Runs a program as nobody; its output.
    QString runAsNobody(const QStringList& command, const QStringList& environment = {})
    {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : environment)
            variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(variables);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")}
                          + command);
        process.waitForFinished(-1);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QString probe(const QString& mode, const QStringList& environment = {})
    {
        return runAsNobody({m_probe, m_socket, mode, m_target}, environment);
    }
    // Whether the helper logs the line, read as it comes (the helper logs a
    // refusal before it closes, so the line is there once the probe saw it).
    bool helperLogs(const QString& line)
    {
        while (!m_log.contains(line.toUtf8()) && m_helper.waitForReadyRead(-1))
            m_log += m_helper.readAll();
        return m_log.contains(line.toUtf8());
    }
    bool authoriserAsked() const { return QFileInfo::exists(m_dir(QStringLiteral("asked"))); }

    test::TempDir m_dir;
    test::TempDir m_probeDir;
    QString m_probe;
    QString m_socket;
    QString m_target;
    QProcess m_helper;
    QByteArray m_log;
};

TEST_F(HelperCaller, ServesTheProbe)
{
    EXPECT_EQ(probe(QStringLiteral("served")), QStringLiteral("served"));
    EXPECT_TRUE(authoriserAsked());
    EXPECT_TRUE(QFileInfo(m_target).isDir());
}

TEST_F(HelperCaller, RefusesAProbeLeftDumpable)
{
    EXPECT_EQ(probe(QStringLiteral("dumpable")), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("is dumpable")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesACopyOfTheProbeElsewhere)
{
    const QString copy = m_probeDir(QStringLiteral("copy"));
    ASSERT_TRUE(QFile::copy(m_probe, copy));
    EXPECT_EQ(runAsNobody({copy, m_socket, QStringLiteral("served"), m_target}), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("runs another program")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesAProbeThatLoadsALibraryNobodyOwns)
{
    const QString library = m_dir(QStringLiteral("libpreloaded.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libacl.so.1"), library));
    ::chown(QFile::encodeName(library).constData(), 65534, 65534);
    EXPECT_EQ(probe(QStringLiteral("served"), {QStringLiteral("LD_PRELOAD=") + library}),
              QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("runs code that others may change: ") + library));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesATracedProbe)
{
    QProcess traced;
    // A sanitizer build's leak check at exit traces the process, which fails
    // in one that is traced already and drops its unflushed output.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    traced.setProcessEnvironment(environment);
    traced.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), m_probe, m_socket, QStringLiteral("wait"), m_target});
    ASSERT_TRUE(traced.waitForStarted(-1));
    // setpriv becomes the probe in the same process, so seizing it now holds.
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, traced.processId(), nullptr, nullptr), 0) << std::strerror(errno);
    traced.write("go\n");
    traced.waitForFinished(-1);
    EXPECT_EQ(QString::fromUtf8(traced.readAllStandardOutput()).trimmed(), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("is traced")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesARequestWithAnotherToken)
{
    EXPECT_EQ(probe(QStringLiteral("wrong-token")), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("without its token")));
    EXPECT_FALSE(authoriserAsked());
}

TEST_F(HelperCaller, RefusesARequestSentByTheProbesChild)
{
    EXPECT_EQ(probe(QStringLiteral("child-sends")), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("Refused a record of pid")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesAnotherProgram)
{
    // Python connects and asks in the probe's place: same user, another program.
    const QString python = systemPython();
    ASSERT_FALSE(python.isEmpty());
    const QString script = QStringLiteral("import socket,sys\n"
                                          "s=socket.socket(socket.AF_UNIX,socket.SOCK_SEQPACKET)\n"
                                          "s.connect(sys.argv[1])\n"
                                          "print('closed' if not s.recv(70000) else 'greeted')\n");
    EXPECT_EQ(runAsNobody({python, QStringLiteral("-c"), script, m_socket}), QStringLiteral("closed"));
    EXPECT_FALSE(authoriserAsked());
}

TEST_F(HelperCaller, RefusesAProgramThatWritesARequestThenBecomesTheProbe)
{
    const QString python = systemPython();
    ASSERT_FALSE(python.isEmpty());
    const QByteArray request
        = HelperMessages::request(1, QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                                  {m_target.toUtf8(), 0, false}, QByteArray(32, '\0'));
    const QString script
        = QStringLiteral("import os,socket,sys\n"
                         "s=socket.socket(socket.AF_UNIX,socket.SOCK_SEQPACKET)\n"
                         "s.connect(sys.argv[1])\n"
                         "s.send(bytes.fromhex(sys.argv[2]))\n"
                         "os.dup2(s.fileno(),3)\n"
                         "os.execv(sys.argv[3],[sys.argv[3],sys.argv[1],'read-fd',sys.argv[4]])\n");
    const QString record = QString::fromLatin1(HelperFraming::records(request).at(0).toHex());
    EXPECT_EQ(runAsNobody({python, QStringLiteral("-c"), script, m_socket, record, m_probe, m_target}),
              QStringLiteral("closed"));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

// The same client built without PIE: its maps name addresses padded to
// eight digits, which its map files do not.
class HelperCallerWithoutPie : public HelperCaller
{
protected:
    QString probeProgram() const override { return QStringLiteral(QM_HELPER_PROBE_NO_PIE); }
};

TEST_F(HelperCallerWithoutPie, ServesTheProbe)
{
    EXPECT_EQ(probe(QStringLiteral("served")), QStringLiteral("served"));
    EXPECT_TRUE(authoriserAsked());
    EXPECT_TRUE(QFileInfo(m_target).isDir());
}

TEST_F(HelperCallerWithoutPie, RefusesItWithALibraryNobodyOwnsNamingTheLibrary)
{
    const QString library = m_dir(QStringLiteral("libpreloaded.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libacl.so.1"), library));
    ::chown(QFile::encodeName(library).constData(), 65534, 65534);
    EXPECT_EQ(probe(QStringLiteral("served"), {QStringLiteral("LD_PRELOAD=") + library}),
              QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("runs code that others may change: ") + library));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

}  // namespace
