/*
 * Runs the helper as root on a socket and checks which callers it serves, what it logs and when it
 * asks polkit. SetUp copies a probe to the path the helper accepts, writes the pkcheck script and
 * starts the helper; a test then runs the probe or another program as uid 65534 and looks at its
 * output, the helper's log and the files. Script and tests talk through files in m_dir: "asked"
 * counts questions, "deny" and "swap" change what the script does. Derived fixtures use another
 * probe build or start the helper under a lower descriptor limit.
 */
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"

#include "helper/lib/HelperFraming.h"
#include "helper/lib/HelperMessages.h"

#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace helperCallerTest {

namespace {

// The system's Python, which nobody may run (a user's own may lie in a
// home folder nobody cannot enter).
QString systemPython()
{
    // Empty when /usr/bin has no python3, so callers check before they use it.
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

// The real helper as systemd would run it, on a socket of the test's own,
// with a stand-in for pkcheck that counts its questions; the probe, its
// client, in a folder only root may change, run as nobody.
class HelperCaller : public ::testing::Test
{
protected:
    // The script, the copied probe and the socket path must be settled before the helper starts,
    // since all three go on its command line. The skip for a user other than root leaves only this
    // function; a derived SetUp has to ask IsSkipped() itself.
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the helper runs as root";
        // The probe has a folder apart from m_dir, where tests hand files to another owner.
        m_probe = m_probeDir(QStringLiteral("quillmast"));
        ::chmod(QFile::encodeName(m_probeDir.path()).constData(), 0755);
        ASSERT_TRUE(QFile::copy(probeProgram(), m_probe));
        // It counts its questions; a file "deny" makes it say no, a file
        // "swap" makes it put a link in place of the folder "box" first.
        const QString standIn
            = m_dir.file(QStringLiteral("pkcheck"),
                         QStringLiteral("#!/bin/sh\ncd '%1'\necho asked >> asked\n"
                                        "if [ -e swap ]; then mv box box.checked && ln -s decoy box; fi\n"
                                        "if [ -e deny ]; then exit 1; fi\nexit 0\n")
                             .arg(m_dir.path())
                             .toUtf8());
        ::chmod(QFile::encodeName(standIn).constData(), 0755);
        m_socket = m_dir(QStringLiteral("helper.sock"));
        m_target = m_dir(QStringLiteral("made"));
        m_helper.setProcessChannelMode(QProcess::MergedChannels);
        // An empty launcher() makes systemd-socket-activate the program; otherwise the launcher's
        // first word is, and the rest becomes its arguments.
        const QStringList command = launcher()
            + QStringList{QStringLiteral("systemd-socket-activate"),
                          QStringLiteral("--seqpacket"),
                          QStringLiteral("-l"),
                          m_socket,
                          QStringLiteral(QM_HELPER_BINARY),
                          QStringLiteral("--serve"),
                          QStringLiteral("--client"),
                          m_probe,
                          QStringLiteral("--authoriser"),
                          standIn};
        m_helper.start(command.first(), command.mid(1));
        // Output read here does not go into m_log. The loop also ends when the process exits, and
        // the socket's absence then tells that it never listened.
        while (!m_helper.readAll().contains("Listening on") && m_helper.waitForReadyRead(-1)) { }
        if (!QFileInfo::exists(m_socket))
            QM_PEER_DID_NOT_START(QStringLiteral("systemd-socket-activate did not listen"));
        // The tool binds 0644; systemd's unit asks for 0666.
        ::chmod(QFile::encodeName(m_socket).constData(), 0666);
    }
    // The client built as the application is, position independent.
    virtual QString probeProgram() const { return QStringLiteral(QM_HELPER_PROBE); }
    // What the helper's service is started through.
    virtual QStringList launcher() const { return {}; }

    // A failed test prints the log read so far and then what was still unread, after the helper
    // has ended, so nothing more can come.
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
        // Waits without a time limit and returns standard output alone, trimmed, so a word such as
        // "closed" compares without its line break.
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // Split at the first equals sign: "A=b=c" sets A to "b=c". An entry replaces the inherited
        // variable of that name.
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
        // The log kept so far is searched first, so a line read during an earlier call is still
        // found. With no match the loop waits until the helper's output ends.
        while (!m_log.contains(line.toUtf8()) && m_helper.waitForReadyRead(-1))
            m_log += m_helper.readAll();
        return m_log.contains(line.toUtf8());
    }
    // The script makes this file on its first question, so its absence means polkit was not asked.
    bool authoriserAsked() const { return QFileInfo::exists(m_dir(QStringLiteral("asked"))); }
    int authoriserQuestions() const
    {
        // One line break is written for each question; without the file the count is 0.
        QFile asked(m_dir(QStringLiteral("asked")));
        return asked.open(QIODevice::ReadOnly) ? int(asked.readAll().count('\n')) : 0;
    }
    // Sends one request as the probe; what became of it.
    QString request(const QString& selector, const QCborArray& arguments)
    {
        // The arguments travel as CBOR in hex digits, so line feeds and bytes that are not UTF-8
        // survive the command line.
        return runAsNobody({m_probe, m_socket, QStringLiteral("request"), selector,
                            QString::fromLatin1(QCborValue(arguments).toCbor().toHex())});
    }
    // The journal's lines of answered requests, once one holds `expected`.
    QStringList journalLines(const QString& expected)
    {
        helperLogs(expected);
        QStringList lines;
        for (const QByteArray& line : m_log.split('\n')) {
            // Lines without one of these prefixes, such as the activation tool's own, are left
            // out.
            if (line.startsWith("<4>") || line.startsWith("<5>"))
                lines.append(QString::fromUtf8(line));
        }
        return lines;
    }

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
    // A request served without a question would also make the folder, so the question is checked
    // on its own.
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
    // The copy has the same bytes, so the refusal rests on which file runs, not on its content.
    ASSERT_TRUE(QFile::copy(m_probe, copy));
    EXPECT_EQ(runAsNobody({copy, m_socket, QStringLiteral("served"), m_target}), QStringLiteral("closed"));
    EXPECT_TRUE(helperLogs(QStringLiteral("runs another program")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesAProbeThatLoadsALibraryNobodyOwns)
{
    const QString library = m_dir(QStringLiteral("libpreloaded.so"));
    // A real library is used so that the loader maps it into the probe; its owner, uid 65534,
    // could change it, which is what the helper refuses.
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
    // The probe gets this line only after the seizure, so the trace is in place by the time it
    // goes on.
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
    // The log line shows that the refusal falls on a single record, by the pid that sent it.
    EXPECT_TRUE(helperLogs(QStringLiteral("Refused a record of pid")));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST_F(HelperCaller, RefusesAnotherProgram)
{
    // Python connects and asks in the probe's place: same user, another program.
    const QString python = systemPython();
    ASSERT_FALSE(python.isEmpty());
    // An empty result from recv means the other end has closed, while the helper's hello would
    // print "greeted".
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
    // The test builds the record itself with a token of its own, since this caller writes before
    // it has read any hello.
    const QByteArray request
        = HelperMessages::request(1, QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"),
                                  {m_target.toUtf8(), 0, false}, QByteArray(32, '\0'));
    // Python makes its sockets close on exec; dup2 gives descriptor 3 a copy that stays open, and
    // execv keeps the pid. So the same process, now running the probe, holds a connection on which
    // another program has already written.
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
    // The path is expected right after the text, so finding the mapped file's name has to work
    // with this build's addresses too.
    EXPECT_TRUE(helperLogs(QStringLiteral("runs code that others may change: ") + library));
    EXPECT_FALSE(authoriserAsked());
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

// One request, the answer the script gives and the traces it must leave. With the folder /tmp/t,
// "@/tree" in arguments or line becomes "/tmp/t/tree".
struct JournalCase
{
    const char* name;
    QString selector;
    // "@" stands for the test's folder in the paths.
    QCborArray arguments;
    bool deny;
    // How often polkit is asked: 0 when the request is turned down before that point.
    int questions;
    // The line after "pid N uid 65534 "; its text ends the probe's word when it failed.
    QString line;
    // Compared with the start of the probe's output, as an error text may follow.
    QString probeSays;
};

// Replaces each "@" in a byte string and passes numbers and flags through unchanged. File contents
// are byte strings too, so test data must hold no "@" that should stay; "WRITTEN CONTENT" comes
// out as it went in.
QCborValue withFolder(const QCborValue& value, const QString& folder)
{
    if (!value.isByteArray())
        return value;
    QByteArray bytes = value.toByteArray();
    return bytes.replace('@', QFile::encodeName(folder));
}

// Each request the helper answers leaves one line for the journal, and
// polkit is asked only about those that can run.
class HelperJournal : public HelperCaller, public ::testing::WithParamInterface<JournalCase>
{
protected:
    void SetUp() override
    {
        HelperCaller::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // files would be made for a test that does not run.
        if (IsSkipped())
            return;
        m_dir.file(QStringLiteral("secret.txt"), "SECRET CONTENT");
        m_dir.file(QStringLiteral("owned"), "x");
        m_dir.mkdir(QStringLiteral("tree/sub"));
        m_dir.file(QStringLiteral("tree/sub/file"), "x");
    }
};

TEST_P(HelperJournal, OneLinePerRequestAndPolkitOnlyForThoseThatCanRun)
{
    const JournalCase& c = GetParam();
    if (c.deny)
        m_dir.file(QStringLiteral("deny"), "");
    QCborArray arguments;
    for (const QCborValue& value : c.arguments)
        arguments.append(withFolder(value, m_dir.path()));
    const QString said = request(c.selector, arguments);
    EXPECT_TRUE(said.startsWith(c.probeSays)) << c.name << ": " << said.toStdString();
    QString expected = c.line;
    expected.replace(QLatin1Char('@'), m_dir.path());
    const QStringList lines = journalLines(expected);
    ASSERT_EQ(lines.size(), 1) << c.name << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    // The pid differs from run to run, so the pattern fixes its form alone, and the text after it
    // is compared as the line's end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[45]>pid [1-9][0-9]* uid 65534 "))
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(expected)) << lines.first().toStdString() << "\nnot ending\n"
                                                  << expected.toStdString();
    // The file contents used by the cases must stay out of the log; a write shows its size
    // instead, 15 bytes for "WRITTEN CONTENT".
    EXPECT_FALSE(m_log.contains("SECRET CONTENT") || m_log.contains("WRITTEN CONTENT"));
    EXPECT_EQ(authoriserQuestions(), c.questions) << c.name;
}

// Modes are logged in octal, so 0644 reads as 644. A relative path, a path with "..", a folder
// read as a file and a wrong number of arguments fail before polkit is asked, so their question
// count is 0. In lineFeed the path holds a line feed and a byte that is not UTF-8; both must be
// logged as escapes, so that a path cannot start a log line of its own.
INSTANTIATE_TEST_SUITE_P(
    Requests, HelperJournal,
    ::testing::Values(
        JournalCase{"read",
                    "readFileWithPath:reply:",
                    {QByteArray("@/secret.txt")},
                    false,
                    1,
                    "readFile path=\"@/secret.txt\"; polkit allowed; done",
                    "served"},
        JournalCase{"write",
                    "writeFileWithPath:data:permissions:reply:",
                    {QByteArray("@/written"), QByteArray("WRITTEN CONTENT"), 0644},
                    false,
                    1,
                    "writeFile path=\"@/written\" data=15 bytes permissions=644; polkit allowed; done",
                    "served"},
        JournalCase{"chown",
                    "chownWithPath:uid:gid:recursive:reply:",
                    {QByteArray("@/owned"), 65534, 65534, false},
                    false,
                    1,
                    "chown path=\"@/owned\" uid=65534 gid=65534 recursive=false; polkit allowed; done",
                    "served"},
        JournalCase{"chmodRecursive",
                    "chmodWithPath:permissions:recursive:reply:",
                    {QByteArray("@/tree"), 0700, true},
                    false,
                    1,
                    "chmod path=\"@/tree\" permissions=700 recursive=true; polkit allowed; done",
                    "served"},
        JournalCase{"copy",
                    "copyItemWithSource:destination:overwrite:reply:",
                    {QByteArray("@/secret.txt"), QByteArray("@/copy.txt"), false},
                    false,
                    1,
                    "copyItem source=\"@/secret.txt\" destination=\"@/copy.txt\" overwrite=false; polkit "
                    "allowed; done",
                    "served"},
        JournalCase{"remove",
                    "removeItemWithPath:recursive:reply:",
                    {QByteArray("@/tree"), true},
                    false,
                    1,
                    "removeItem path=\"@/tree\" recursive=true; polkit allowed; done",
                    "served"},
        JournalCase{"symlink",
                    "createSymlinkWithSource:destination:reply:",
                    {QByteArray("/etc/passwd"), QByteArray("@/link")},
                    false,
                    1,
                    "createSymlink source=\"/etc/passwd\" destination=\"@/link\"; polkit allowed; done",
                    "served"},
        JournalCase{"denied",
                    "createDirectoryWithPath:permissions:recursive:reply:",
                    {QByteArray("@/denied"), 0, false},
                    true,
                    1,
                    "createDirectory path=\"@/denied\" permissions=0 recursive=false; polkit denied; not run",
                    "refused"},
        JournalCase{"relativePath",
                    "removeItemWithPath:recursive:reply:",
                    {QByteArray("tree"), true},
                    false,
                    0,
                    "removeItem path=\"tree\" recursive=true; polkit not asked; Invalid path: tree",
                    "failed"},
        JournalCase{
            "dotDot",
            "readFileWithPath:reply:",
            {QByteArray("@/tree/../secret.txt")},
            false,
            0,
            "readFile path=\"@/tree/../secret.txt\"; polkit not asked; Invalid path: @/tree/../secret.txt",
            "failed"},
        JournalCase{"readAFolder",
                    "readFileWithPath:reply:",
                    {QByteArray("@/tree")},
                    false,
                    0,
                    "readFile path=\"@/tree\"; polkit not asked; @/tree: Is a directory",
                    "failed"},
        JournalCase{
            "wrongArguments",
            "removeItemWithPath:recursive:reply:",
            {QByteArray("@/tree")},
            false,
            0,
            "invalid request; polkit not asked; removeItemWithPath:recursive:reply: takes 2 arguments, not 1",
            "refused"},
        JournalCase{
            "lineFeed",
            "createDirectoryWithPath:permissions:recursive:reply:",
            {QByteArray("@/a\nb\xff"), 0, false},
            false,
            1,
            "createDirectory path=\"@/a\\nb\\xFF\" permissions=0 recursive=false; polkit allowed; done",
            "served"}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

TEST_F(HelperCaller, AFolderSwappedForALinkWhilePolkitAsksKeepsTheWorkOnTheCheckedFolder)
{
    m_dir.mkdir(QStringLiteral("box"));
    m_dir.mkdir(QStringLiteral("decoy"));
    // Tells the script to move "box" to "box.checked" and to put a link to "decoy" in its place
    // while the helper waits for the answer.
    m_dir.file(QStringLiteral("swap"), "");
    const QByteArray made = QFile::encodeName(m_dir(QStringLiteral("box/made")));
    EXPECT_EQ(
        request(QStringLiteral("createDirectoryWithPath:permissions:recursive:reply:"), {made, 0, false}),
        QStringLiteral("served"));
    // Shows that the swap did take place; without it the next two checks would prove nothing.
    EXPECT_TRUE(QFileInfo(m_dir(QStringLiteral("box"))).isSymLink());
    // The new folder lies in the moved one, so the helper worked on the folder it had checked and
    // did not look the path up again.
    EXPECT_TRUE(QFileInfo(m_dir(QStringLiteral("box.checked/made"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(m_dir(QStringLiteral("decoy/made"))));
}

// Each level adds "/d" to the path, so 3000 levels need about 6000 bytes, past Linux's PATH_MAX of
// 4096, and the depth also exceeds the 1024 descriptors of the low-limit fixture.
constexpr int chainDepth = 3000;

// A chain of folders "d", each holding a file "f", deeper than PATH_MAX
// lets a path name: made and counted by descriptors.
void makeChain(const QString& top)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(top).constData(), 0755), 0);
    int at = ::open(QFile::encodeName(top).constData(), O_PATH | O_DIRECTORY);
    // At the start of each round, at is the folder of this level. It is closed as soon as its
    // child is open, so the chain's depth does not use up the test's own descriptors.
    for (int level = 0; level < chainDepth; ++level) {
        ASSERT_EQ(::mkdirat(at, "d", 0755), 0) << std::strerror(errno);
        const int file = ::openat(at, "f", O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        const int next = ::openat(at, "d", O_PATH | O_DIRECTORY);
        ::close(at);
        at = next;
    }
    ::close(at);
}

// The levels of the chain at top that hold their folder and file.
int chainLevels(const QString& top)
{
    int levels = 0;
    int at = ::open(QFile::encodeName(top).constData(), O_PATH | O_DIRECTORY);
    // The lowest folder is empty, so opening "d" fails there and the count stops at the number of
    // full levels, 3000 for a whole chain. A top that cannot be opened gives 0.
    while (at >= 0) {
        struct stat status
        {
        };
        const int next = ::openat(at, "d", O_PATH | O_DIRECTORY);
        // A missing file ends the count like a missing folder, so a half copied level is not
        // counted; close(-1) merely fails.
        if (next < 0 || ::fstatat(at, "f", &status, AT_SYMLINK_NOFOLLOW) != 0) {
            ::close(next);
            break;
        }
        ::close(at);
        at = next;
        ++levels;
    }
    ::close(at);
    return levels;
}

// The helper under systemd's default descriptor limits, which it cannot raise.
class HelperCallerUnderLowLimit : public HelperCaller
{
protected:
    QStringList launcher() const override
    {
        // Sets the soft and the hard limit to 1024; what follows the "--" is the command prlimit
        // runs.
        return {QStringLiteral("prlimit"), QStringLiteral("--nofile=1024:1024"), QStringLiteral("--")};
    }
};

TEST_F(HelperCallerUnderLowLimit, ATreeTooDeepToHoldIsRefusedWholeAndNothingChanges)
{
    const QString chain = m_dir(QStringLiteral("chain"));
    makeChain(chain);
    const QString copy = m_dir(QStringLiteral("copy"));
    EXPECT_EQ(runAsNobody({m_probe, m_socket, QStringLiteral("remove"), chain}),
              QStringLiteral("failed ") + chain
                  + QStringLiteral(" is nested too deeply: nothing was removed"));
    EXPECT_EQ(runAsNobody({m_probe, m_socket, QStringLiteral("copy"), chain, copy}),
              QStringLiteral("failed ") + chain
                  + QStringLiteral(" is nested too deeply: nothing was copied"));
    // All 3000 levels are still there, so the removal gave up before its first change, not
    // partway.
    EXPECT_EQ(chainLevels(chain), chainDepth);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The names start with a dot, so the listing needs the Hidden filter to show any left behind.
    EXPECT_EQ(QDir(m_dir.path())
                  .entryList({QStringLiteral(".quillmast-helper-*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    EXPECT_EQ(authoriserQuestions(), 0);
}

TEST_F(HelperCaller, ADeepTreeIsCopiedAndRemovedWholeWithTheRaisedLimit)
{
    // The helper inherits this limit from the test, as this fixture starts it without a launcher.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // At 3000 levels this asks for a hard limit of at least 12000; with less the test is skipped,
    // not failed.
    if (limit.rlim_max < rlim_t(4 * chainDepth))
        GTEST_SKIP() << "the hard descriptor limit " << limit.rlim_max << " cannot hold a copy " << chainDepth
                     << " levels deep";
    const QString chain = m_dir(QStringLiteral("chain"));
    makeChain(chain);
    const QString copy = m_dir(QStringLiteral("copy"));
    EXPECT_EQ(runAsNobody({m_probe, m_socket, QStringLiteral("copy"), chain, copy}),
              QStringLiteral("served"));
    EXPECT_EQ(chainLevels(copy), chainDepth);
    EXPECT_EQ(runAsNobody({m_probe, m_socket, QStringLiteral("remove"), chain}), QStringLiteral("served"));
    EXPECT_FALSE(QFileInfo::exists(chain));
}

}  // namespace

}  // namespace helperCallerTest
