/*
 * Runs a transfer in a separate tool process, kills it part way together with its children, and
 * checks on disk what it left behind. The tests write known byte patterns, give the tool a mode,
 * its paths and the fraction at which to stop, and leave the killing to runAndKill. Then they
 * compare contents and list the target folder, where only the expected names and hidden
 * temporaries may remain. Local copies and moves, WebDAV uploads and FTP uploads go through the
 * same helpers.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalCopier.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsVolume.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace killedTransferTest {

namespace {

// The i / 4093 term keeps the bytes from repeating every 256, so a block that lands 4096 bytes off
// is noticed: 13 * 4096 is a multiple of 256, but the quotient has grown by 1 or 2. With seed 0,
// byte 4093 is (53209 + 1) & 0xff = 218. Byte 0 is the seed itself, and files with different small
// seeds differ at every offset.
QByteArray pattern(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 13 + seed + i / 4093) & 0xff);
    return bytes;
}

// A file that is missing or cannot be opened gives a marker text rather than an empty array, so it
// cannot pass for an empty file and shows up readably in a failed comparison.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList namesBelow(const QString& folder)
{
    QStringList names;
    // Hidden is needed because the temporaries looked for start with a dot; System adds broken
    // links and special files, which would otherwise go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    return names;
}

// The processes below pid, deepest first.
QList<pid_t> descendantsOf(pid_t pid)
{
    // The kernel keeps a list of children for each thread, so the lists of all the threads are
    // read. The recursion adds what is below a child before the child itself. A process that has
    // ended has no task folder and gives an empty list.
    QList<pid_t> found;
    for (const QString& task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            // The kernel writes a space after each pid, the last one too, so the split leaves an
            // empty part at the end.
            if (child.trimmed().isEmpty())
                continue;
            const pid_t childPid = child.trimmed().toInt();
            found += descendantsOf(childPid);
            found.append(childPid);
        }
    }
    return found;
}

// Runs the tool until it stops itself at its point, then kills it there,
// with every process it started (as a crash of the application takes its
// tools along). False when it ended before stopping.
bool runAndKill(const QList<QByteArray>& arguments)
{
    QList<QByteArray> all{QByteArray(QM_CORE_TRANSFER_TOOL)};
    all += arguments;
    // posix_spawn wants writable, null-terminated strings and a null pointer at the end. The
    // pointers lead into the arrays of the list above, which must stay alive and unchanged until
    // the spawn has returned.
    std::vector<char*> argv;
    for (QByteArray& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, QM_CORE_TRANSFER_TOOL, nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << QM_CORE_TRANSFER_TOOL;
        return false;
    }
    int status = 0;
    // WUNTRACED makes waitpid return when the tool stops as well as when it ends. If it has ended,
    // this call has also reaped it, so there is nothing left to kill.
    if (::waitpid(pid, &status, WUNTRACED) < 0 || !WIFSTOPPED(status))
        return false;
    // The children are looked up while the tool still exists: once it is dead they get another
    // parent and are no longer found below pid. Being stopped, the tool can neither start more of
    // them nor react to their deaths.
    for (const pid_t tool : descendantsOf(pid))
        ::kill(tool, SIGKILL);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return true;
}

// With otherVolume the target lies on a tmpfs of its own, where a move cannot be a plain rename
// and has to copy the bytes.
struct LocalKillCase
{
    const char* name;
    const char* mode;
    bool otherVolume;
};

class KilledLocalTransferTest : public ::testing::TestWithParam<LocalKillCase>
{
};

// A folder of several files, killed at 40 %: every name of the copy holds a
// whole file (files go four at a time, so some are cut short), what is cut
// short is under a hidden sibling, the sources are whole, and the next copy
// into the folder tidies the siblings away.
TEST_P(KilledLocalTransferTest, LeavesEveryNameWholeOrAbsentAndTheSourcesWhole)
{
    test::TempDir dir;
    // Declared after dir, so it is destroyed before the directory whose path it was given.
    std::unique_ptr<test::TmpfsVolume> volume;
    QString target = dir.path();
    if (GetParam().otherVolume) {
        volume = std::make_unique<test::TmpfsVolume>(dir.path(), 64 << 20);
        if (!volume->isUsable())
            return;
        target = volume->path();
    }
    // Ten files of 3 MiB make 30 MiB, which fits the 64 MiB volume. The index of a file is the
    // seed of its pattern, so the content of one under the name of another is noticed.
    constexpr int kFiles = 10;
    constexpr qint64 kSize = 3 << 20;
    for (int i = 0; i < kFiles; ++i)
        dir.file(QStringLiteral("tree/k%1.bin").arg(i), pattern(kSize, i));
    const QString copy = target + QStringLiteral("/copy");

    ASSERT_TRUE(runAndKill(
        {GetParam().mode, PathCodec::encode(dir(QStringLiteral("tree"))), PathCodec::encode(copy), "0.4"}))
        << "the transfer ended before the point to kill it";

    // This holds for the move too: at the point of the kill, none of the ten sources may have been
    // removed yet.
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(contentOf(dir(QStringLiteral("tree/k%1.bin").arg(i))), pattern(kSize, i)) << i;
    int whole = 0;
    int siblings = 0;
    for (const QString& name : namesBelow(copy)) {
        if (name.startsWith(QStringLiteral(".qm-replace-"))) {
            ++siblings;
            continue;
        }
        // For k7.bin the dot is at index 2, so one character is taken from index 1, and 7 is both
        // the file's index and its seed.
        const int i = name.mid(1, name.indexOf(QLatin1Char('.')) - 1).toInt();
        EXPECT_EQ(contentOf(copy + QLatin1Char('/') + name), pattern(kSize, i)) << name.toStdString();
        ++whole;
    }
    // Ten whole files would mean that the kill came too late to show anything.
    EXPECT_LT(whole, kFiles);
    EXPECT_GT(siblings, 0) << "nothing was being copied when the copy was killed";

    LocalCopier().cp(dir.file(QStringLiteral("later.txt"), "later"), copy + QStringLiteral("/later.txt"),
                     false, {});
    // The prefix is shorter than the one above, so other hidden names that begin like this must be
    // gone as well.
    for (const QString& name : namesBelow(copy))
        EXPECT_FALSE(name.startsWith(QStringLiteral(".qm-"))) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Local, KilledLocalTransferTest,
                         ::testing::Values(LocalKillCase{"CopyAFolder", "copy", false},
                                           LocalKillCase{"MoveAFolderToAnotherVolume", "move", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The private rclone of tests/peers/rclone-webdav.sh, which writes a PUT
// straight into its target: stopped when it goes.
class RcloneWebDAV
{
public:
    // Runs the script with "start" for up to a minute and takes the port from its output: a line
    // PORT=8080 gives 8080, the text after the first five characters. Without such a line the port
    // stays 0 and m_failure takes what the script printed.
    RcloneWebDAV()
    {
        QProcess start;
        start.start(QStringLiteral("/bin/bash"),
                    {QStringLiteral(QM_RCLONE_WEBDAV_PEER), QStringLiteral("start"), m_dir.path()});
        start.waitForFinished(60000);
        const QString output = QString::fromUtf8(start.readAllStandardOutput());
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("PORT=")))
                m_port = line.mid(5).toInt();
        }
        if (m_port == 0)
            m_failure = output + QString::fromUtf8(start.readAllStandardError());
    }
    // Runs after a failed start too. The members are destroyed after this body, so the folder
    // still exists while the script stops the server.
    ~RcloneWebDAV()
    {
        QProcess::execute(QStringLiteral("/bin/bash"),
                          {QStringLiteral(QM_RCLONE_WEBDAV_PEER), QStringLiteral("stop"), m_dir.path()});
    }

    const QString& failure() const { return m_failure; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QString root() const { return m_dir.path() + QStringLiteral("/root"); }

private:
    test::TempDir m_dir;
    int m_port = 0;
    QString m_failure;
};

TEST(KilledWebDAVUpload, LeavesTheOldFileWholeOnAServerThatWritesPutsInPlace)
{
    RcloneWebDAV server;
    if (!server.failure().isEmpty())
        QM_PEER_DID_NOT_START(server.failure());
    test::TempDir dir;
    const QByteArray old = pattern(2 << 20, 1);
    // The old file is put straight into the server's folder on disk, so no request is involved
    // before the upload under test.
    QFile placed(server.root() + QStringLiteral("/target.bin"));
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write(old);
    placed.close();
    // 0.4 of 64 MiB is about 25.6 MiB, far more than the 2 MiB of the old file, and the seeds
    // differ: an upload written over the target would have replaced its content by then.
    const QString source = dir.file(QStringLiteral("new.bin"), pattern(64 << 20, 2));

    ASSERT_TRUE(
        runAndKill({"webdav", server.url().toUtf8(), PathCodec::encode(source), "/target.bin", "0.4"}))
        << "the upload ended before the point to kill it";

    EXPECT_EQ(contentOf(server.root() + QStringLiteral("/target.bin")), old);
    for (const QString& name : namesBelow(server.root()))
        EXPECT_TRUE(name == QStringLiteral("target.bin") || name.startsWith(QStringLiteral(".qm-upload-")))
            << name.toStdString();
}

// Apache stages a PUT itself; the upload must not rely on it.
TEST(HttpPeerKilledWebDAVUpload, LeavesTheOldFileWholeOnApache)
{
    test::WebDAVPeerSession session(QStringLiteral("basic"));
    if (!session.failure().isEmpty())
        QM_PEER_DID_NOT_START(session.failure());
    const QString path = session.folder() + QStringLiteral("/target.bin");
    const QByteArray old = pattern(2 << 20, 1);
    session.place(path, old);
    test::TempDir dir;
    const QString source = dir.file(QStringLiteral("new.bin"), pattern(64 << 20, 2));

    ASSERT_TRUE(
        runAndKill({"webdav", test::HttpPeer::shared().http(QStringLiteral("/basic/")).toString().toUtf8(),
                    PathCodec::encode(source), path.toUtf8(), "0.4"}))
        << "the upload ended before the point to kill it";

    // Read from disk and not through the server, so that the comparison sees what the killed
    // upload really left.
    EXPECT_EQ(contentOf(PathCodec::decode(session.diskPath(path))), old);
    // Beside it at most our temporary, or Apache's own staging of it.
    for (const QString& name : namesBelow(PathCodec::decode(session.diskPath(session.folder()))))
        EXPECT_TRUE(name == QStringLiteral("target.bin") || name.startsWith(QStringLiteral(".qm-upload-"))
                    || name.startsWith(QStringLiteral(".davfs.tmp")))
            << name.toStdString();
}

struct FtpKillCase
{
    const char* name;
    // A function and not a reference, so the peer is asked for inside the running test and not
    // while the cases are being registered.
    test::FtpPeer& (*peer)();
    // A file of root's, whose mode the server will not let its user set.
    bool rootsFile;
};

class FTPServerKilledUpload : public ::testing::TestWithParam<FtpKillCase>
{
};

// Over a 0640 file, killed at 40 % with its curl: the file keeps its old
// content, whether or not the server lets its mode be kept.
TEST_P(FTPServerKilledUpload, LeavesTheOldFileWholeWhateverItsMode)
{
    test::FtpPeer& peer = GetParam().peer();
    if (!peer.isRunning())
        QM_PEER_DID_NOT_START(peer.failure());
    const QString folderName = QStringLiteral("killed-%1").arg(QLatin1String(GetParam().name));
    const QString folder = peer.makeFolder(folderName);
    const QString target = folder + QStringLiteral("/f");
    const QByteArray old = pattern(1 << 20, 3);
    if (GetParam().rootsFile) {
        // Opened by the test process itself, which makes the user running the tests the owner; the
        // other branch leaves the creation to the peer. The QFile goes out of scope with this
        // branch, which flushes and closes it before the mode is set below.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    } else {
        peer.putFile(target, old);
    }
    ::chmod(PathCodec::encode(target).constData(), 0640);
    test::TempDir dir;
    const QString source = dir.file(QStringLiteral("new.bin"), pattern(32 << 20, 4));

    // The tool gets the path as the server shows it, such as /killed-PyftpdModeKept/f, while
    // target is the same file's path on disk.
    ASSERT_TRUE(
        runAndKill({"ftp", peer.host().toUtf8(), QByteArray::number(peer.port()), PathCodec::encode(source),
                    (QLatin1Char('/') + folderName + QStringLiteral("/f")).toUtf8(), "0.4"}))
        << "the upload ended before the point to kill it";

    EXPECT_EQ(contentOf(target), old);
    for (const QString& name : namesBelow(folder))
        EXPECT_TRUE(name == QStringLiteral("f") || name.startsWith(QStringLiteral(".qm-upload-")))
            << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, FTPServerKilledUpload,
                         ::testing::Values(FtpKillCase{"VsftpdModeNotSettable", &test::FtpPeer::vsftpd, true},
                                           FtpKillCase{"PyftpdModeKept", &test::FtpPeer::pyftpd, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace killedTransferTest
