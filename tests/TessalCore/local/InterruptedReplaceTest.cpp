/*
 * Drives the program named by QM_REPLACE_STEP_TOOL through replaces and judges the result by
 * snapshots, lists of entries with their hashes. A case prepares shared data once; then each run
 * gets a folder of its own, takes snapshots of source and destination, steps the child with
 * nextStop and kills it at the chosen stop or lets it finish. A LocalCopier in the test process
 * then copies a small file into the same folder to set off the tidying. LiveReplace checks the
 * opposite: what a living child still uses must be left alone.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/FileStreamCopy.h"
#include "TessalCore/local/LocalCopier.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A child process replaces a destination by copy or move and stops itself at
// every step of the replace; each test kills it at one step after another
// and checks that the destination holds the old item or the new one,
// complete, and that the next copy into the folder tidies what was left.

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// A controlled copy reports after each chunk: a file of several chunks is
// killed at its first report with most of it still to come, and an odd
// tail ends the copy with a short chunk.
constexpr qint64 kBigFileSize = 8 * FileStreamCopy::chunkSize + 3;

QString hashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The marker can't equal a hex digest, so an unreadable file differs from any readable one in
    // a comparison.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QStringLiteral("<unreadable>");
    return QString::fromLatin1(hash.result().toHex());
}

// What is at path, whole: every entry below it with its kind, size and
// content hash. Empty when nothing is there.
QStringList snapshot(const QString& path)
{
    struct stat status;
    // lstat looks at a link itself, so a link whose target is gone still counts as present.
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return {};
    const auto describe = [](const QString& entry, const QString& relative) {
        const QFileInfo info(entry);
        // Links are tested first because isDir follows them, and a link to a folder would
        // otherwise be described as a folder.
        if (info.isSymLink())
            return relative + QStringLiteral(" link ") + info.symLinkTarget();
        if (info.isDir())
            return relative + QStringLiteral(" folder");
        return relative + QStringLiteral(" file %1 %2").arg(info.size()).arg(hashOf(entry));
    };
    // The item itself is listed as "." and not by its name, so that the snapshots of a source and
    // of its copy under another name can be equal.
    QStringList entries{describe(path, QStringLiteral("."))};
    if (S_ISDIR(status.st_mode)) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            // Cutting off the path leaves names such as "/deep/old-b". The old folder of these
            // tests yields ". folder", "/deep folder", "/deep/old-b file 77" and "/old-a file
            // 1048577", the files followed by their hashes.
            entries.append(describe(entry, entry.mid(path.size())));
        }
    }
    // The order of directory iteration is not defined, and the lists are compared element by
    // element.
    entries.sort();
    return entries;
}

QStringList siblingsIn(const QString& folder)
{
    // The names begin with a dot, so they are listed only because Hidden is set.
    return QDir(folder).entryList({QStringLiteral(".qm-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void writePattern(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // One chunk of at most 1 MiB is written repeatedly and the last write is cut to what remains:
    // 3 MiB + 5 takes three full chunks and then 5 bytes.
    const QByteArray chunk = test::LocalCopyFixture::pattern(std::min(size, kMiB));
    for (qint64 written = 0; written < size; written += chunk.size())
        ASSERT_EQ(file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written)),
                  std::min<qint64>(chunk.size(), size - written));
}

void hardLink(const QString& existing, const QString& link)
{
    // A link gives a big file a second name without copying its data, so a run can have a source
    // of its own cheaply. Both names must be on one volume, or link fails.
    ASSERT_EQ(::link(PathCodec::encode(existing).constData(), PathCodec::encode(link).constData()), 0);
}

// The tool in a child process, which stops itself at every step.
class ReplaceChild
{
public:
    ReplaceChild(const char* operation, const QString& source, const QString& destination)
    {
        // These arrays own the bytes that the argument list points to, so they have to live until
        // posix_spawn has returned.
        const QByteArray encodedSource = PathCodec::encode(source);
        const QByteArray encodedDestination = PathCodec::encode(destination);
        char* const arguments[] = {const_cast<char*>(QM_REPLACE_STEP_TOOL), const_cast<char*>(operation),
                                   const_cast<char*>(encodedSource.constData()),
                                   const_cast<char*>(encodedDestination.constData()), nullptr};
        if (::posix_spawn(&m_pid, QM_REPLACE_STEP_TOOL, nullptr, nullptr, arguments, environ) != 0)
            ADD_FAILURE() << "cannot start " << QM_REPLACE_STEP_TOOL;
    }

    // Ends a child that is still there, for instance when a failed assertion leaves the test
    // early. SIGKILL also works on a stopped process.
    ~ReplaceChild()
    {
        if (m_pid > 0)
            kill();
    }

    // Waits for the next stop; false when the child ended instead.
    bool nextStop()
    {
        // No child to wait for: it has ended, was killed or could not be waited for.
        if (m_pid <= 0)
            return false;
        // Between calls the child stays stopped, so the test can look at files that don't change.
        // The first call has nothing to continue and simply waits.
        if (m_stopped) {
            ::kill(m_pid, SIGCONT);
            m_stopped = false;
        }
        for (;;) {
            int status = 0;
            // WUNTRACED makes waitpid report a stop as well as an end.
            if (::waitpid(m_pid, &status, WUNTRACED) < 0) {
                ADD_FAILURE() << "waitpid failed";
                m_pid = 0;
                return false;
            }
            if (WIFSTOPPED(status)) {
                m_stopped = true;
                return true;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                // A child ended by a signal gets -1, which the test can't mistake for success.
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                // The child has been reaped and its id may be given to another process, so it must
                // not be signalled again.
                m_pid = 0;
                return false;
            }
        }
    }

    // Needs a child that has not been reaped: with a process id of 0 the signal would go to the
    // test's own process group. Waiting for the end ensures that the child can't touch the files
    // any more when the caller looks at them.
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

    // Meaningful once nextStop has returned false; it is -1 until then and after kill().
    int exitCode() const { return m_exitCode; }

private:
    pid_t m_pid = 0;
    bool m_stopped = false;
    int m_exitCode = -1;
};

// Where one run of a case works: its folder, and a folder of shared data
// (on another volume for the move between volumes).
struct Layout
{
    // Fresh for each run, so leftovers of one kill point can't affect the next.
    QString work;
    QString data;
};

struct InterruptedCase
{
    const char* name;
    const char* operation;
    // Makes the data once per test (big files to link or copy from).
    std::function<void(const QString& data)> prepare;
    // Makes the source and the old destination of one run, returns the source.
    std::function<QString(const Layout&)> setUp;
    // Stops of a run to its end: the first progress report of a copy, then
    // the steps of the replace.
    int stops;
    // Whether the source data comes from another volume than the destination.
    bool otherVolume = false;
};

const QString kDestination = QStringLiteral("target");

void makeOldFile(const Layout& layout)
{
    writePattern(layout.work + QLatin1Char('/') + kDestination, 3 * kMiB + 5);
}

// The nested file makes a half removed or half moved folder visible in the snapshot.
void makeOldFolder(const Layout& layout)
{
    const QString folder = layout.work + QLatin1Char('/') + kDestination;
    writePattern(folder + QStringLiteral("/old-a"), kMiB + 1);
    writePattern(folder + QStringLiteral("/deep/old-b"), 77);
}

void makeBigFile(const QString& data)
{
    writePattern(data + QStringLiteral("/big"), kBigFileSize);
}

// Returns its argument so that a setUp function can hand it on as the source. The big file gives a
// copy of the folder several chunks to report on.
QString makeNewFolder(const QString& path)
{
    writePattern(path + QStringLiteral("/a"), 2 * kMiB);
    writePattern(path + QStringLiteral("/sub/b"), 12345);
    writePattern(path + QStringLiteral("/sub/big"), kBigFileSize);
    return path;
}

class InterruptedReplace : public test::LocalCopyFixture,
                           public ::testing::WithParamInterface<InterruptedCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().otherVolume) {
            struct stat shm;
            struct stat here;
            // The move between volumes needs two different devices, which is what st_dev tells
            // apart; otherwise the case is skipped.
            if (::stat("/dev/shm", &shm) != 0
                || ::stat(PathCodec::encode(m_dir.path()).constData(), &here) != 0
                || shm.st_dev == here.st_dev)
                GTEST_SKIP() << "no tmpfs on another device than the temp folder";
            m_otherVolume = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qm-test-XXXXXX"));
            ASSERT_TRUE(m_otherVolume->isValid());
        }
        m_data = m_otherVolume ? m_otherVolume->path() : m_dir.mkdir(QStringLiteral("data"));
        GetParam().prepare(m_data);
    }

    // The run number is part of the folder's name, and the case with another volume also uses that
    // name to keep its sources apart.
    Layout layoutOfRun(int run) { return {m_dir.mkdir(QStringLiteral("run%1").arg(run)), m_data}; }

    std::unique_ptr<QTemporaryDir> m_otherVolume;
    QString m_data;
};

}  // namespace

TEST_P(InterruptedReplace, LeavesTheOldDestinationOrTheNewOneAndTheNextCopyTidiesUp)
{
    const InterruptedCase& param = GetParam();
    // With three stops, runs 0, 1 and 2 are killed at the first, second and third stop, and run 3
    // goes to the end.
    for (int killAt = 0; killAt <= param.stops; ++killAt) {
        SCOPED_TRACE(killAt == param.stops ? std::string("run to the end")
                                           : "killed at stop " + std::to_string(killAt));
        const Layout layout = layoutOfRun(killAt);
        const QString source = param.setUp(layout);
        const QString destination = layout.work + QLatin1Char('/') + kDestination;
        // Both snapshots must be taken before the child starts, since a move takes the source
        // away. They have to differ, or the checks could not tell the old item from the new.
        const QStringList oldItem = snapshot(destination);
        const QStringList newItem = snapshot(source);
        ASSERT_FALSE(oldItem.isEmpty());
        ASSERT_NE(oldItem, newItem);

        ReplaceChild child(param.operation, source, destination);
        int stops = 0;
        bool killed = false;
        while (child.nextStop()) {
            // The second condition matters in the last run: a stop beyond the expected number is
            // then counted and reported as a wrong count instead of leading to a kill.
            if (stops == killAt && killAt < param.stops) {
                child.kill();
                killed = true;
                break;
            }
            ++stops;
        }

        const QStringList after = snapshot(destination);
        EXPECT_TRUE(after == oldItem || after == newItem) << after.join(QLatin1Char('\n')).toStdString();
        // A child that ends before its kill point gets here too and fails on the number of stops.
        if (!killed) {
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_EQ(stops, param.stops);
            EXPECT_EQ(after, newItem);
            EXPECT_TRUE(siblingsIn(layout.work).isEmpty()) << siblingsIn(layout.work).join(' ').toStdString();
            continue;
        }
        // A move that left the new item outside the destination kept it whole:
        // at the source, or beside the destination under a "moving" name.
        QStringList moving = QDir(layout.work)
                                 .entryList({QStringLiteral(".qm-moving-*")},
                                            QDir::AllEntries | QDir::Hidden | QDir::System);
        // A copy leaves its source alone, and if the destination already holds the new item
        // nothing can be lost, so only a move that still shows the old item needs this check.
        if (after == oldItem && QLatin1String(param.operation) == QLatin1String("mv")) {
            const bool atSource = snapshot(source) == newItem;
            const bool aside
                = moving.size() == 1 && snapshot(layout.work + QLatin1Char('/') + moving[0]) == newItem;
            EXPECT_TRUE(atSource || aside);
        }

        // Made outside the run's folder, so that the copy alone brings it there.
        const QString later = m_dir.file(QStringLiteral("later%1").arg(killAt), "later");
        LocalCopier(environment()).cp(later, layout.work + QStringLiteral("/later"), false, {});

        EXPECT_EQ(snapshot(destination), after);
        const QStringList left = siblingsIn(layout.work);
        // Items under a "moving" name may be the only whole copy of what was moved, so the tidying
        // must keep them and log each path; other siblings have to be gone.
        EXPECT_EQ(left, moving);
        for (const QString& kept : left)
            EXPECT_TRUE(logText().contains(QStringLiteral("[copy] replace: kept ") + layout.work
                                           + QLatin1Char('/') + kept));
    }
}

// The expected stops follow a pattern: two steps where a file replaces a file, four where a folder
// is on either side, and one more where data is copied and progress reported. So copying a file
// over a file takes 1 + 2 = 3 and moving a folder 4. Adding or removing a step in the replace
// changes these numbers.
INSTANTIATE_TEST_SUITE_P(
    LocalReplace, InterruptedReplace,
    ::testing::Values(InterruptedCase{"CopyOfABigFileOverAFile", "cp", makeBigFile,
                                      [](const Layout& layout) {
                                          makeOldFile(layout);
                                          return layout.data + QStringLiteral("/big");
                                      },
                                      3},
                      InterruptedCase{"CopyOfAFolderOverAFolder", "cp", [](const QString&) {},
                                      [](const Layout& layout) {
                                          makeOldFolder(layout);
                                          return makeNewFolder(layout.work + QStringLiteral("/source"));
                                      },
                                      5},
                      InterruptedCase{"CopyOfAFileOverAFolder", "cp", makeBigFile,
                                      [](const Layout& layout) {
                                          makeOldFolder(layout);
                                          return layout.data + QStringLiteral("/big");
                                      },
                                      5},
                      InterruptedCase{"MoveOfABigFileOverAFile", "mv", makeBigFile,
                                      [](const Layout& layout) {
                                          makeOldFile(layout);
                                          const QString source = layout.work + QStringLiteral("/source");
                                          // A move uses up its source, so each run gets a new link
                                          // and the shared big file stays for the next.
                                          hardLink(layout.data + QStringLiteral("/big"), source);
                                          return source;
                                      },
                                      2},
                      InterruptedCase{"MoveOfAFolderOverAFolder", "mv", [](const QString&) {},
                                      [](const Layout& layout) {
                                          makeOldFolder(layout);
                                          return makeNewFolder(layout.work + QStringLiteral("/source"));
                                      },
                                      4},
                      InterruptedCase{"MoveOfAFolderOverAFile", "mv", [](const QString&) {},
                                      [](const Layout& layout) {
                                          makeOldFile(layout);
                                          return makeNewFolder(layout.work + QStringLiteral("/source"));
                                      },
                                      4},
                      InterruptedCase{"MoveOfABigFileFromAnotherVolumeOverAFile", "mv", makeBigFile,
                                      [](const Layout& layout) {
                                          makeOldFile(layout);
                                          // The source has to lie on the data's volume, both for
                                          // the link and for the move to cross volumes. The run
                                          // folder's name, as in "source-run0", keeps it unique.
                                          const QString source = layout.data + QStringLiteral("/source-")
                                              + QFileInfo(layout.work).fileName();
                                          hardLink(layout.data + QStringLiteral("/big"), source);
                                          return source;
                                      },
                                      3, true}),
    [](const auto& info) { return std::string(info.param.name); });

class LiveReplace : public test::LocalCopyFixture
{
};

TEST_F(LiveReplace, TheNextCopyIntoItsFolderLeavesItAloneAndTidiesOnceItIsOver)
{
    const QString source = m_dir.file(QStringLiteral("source"), pattern(8 * kMiB));
    const QString work = m_dir.mkdir(QStringLiteral("work"));
    const QString destination = m_dir.file(QStringLiteral("work/target"), "old");
    ReplaceChild child("cp", source, destination);
    // Held mid-copy, its unfinished copy beside the destination.
    ASSERT_TRUE(child.nextStop());
    // Exactly one sibling is expected, and its name is remembered for comparison after the other
    // copy.
    const QStringList live = siblingsIn(work);
    ASSERT_EQ(live.size(), 1);

    // Runs in the test process while the child is stopped but alive, so the tidying meets a
    // sibling that is still in use.
    LocalCopier(environment()).cp(source, work + QStringLiteral("/beside"), false, {});

    EXPECT_EQ(siblingsIn(work), live);
    // Resumes the child at each further stop until it ends, which shows that its unfinished copy
    // was still usable.
    while (child.nextStop()) { }
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(contents(destination), pattern(8 * kMiB));
    EXPECT_TRUE(siblingsIn(work).isEmpty());

    // A leftover with no running replace behind it, placed here by the test itself; the next copy
    // into the folder must remove it.
    m_dir.file(QStringLiteral("work/.qm-replace-0123ABCD-target"), "left by a killed copy");
    LocalCopier(environment()).cp(source, work + QStringLiteral("/after"), false, {});

    EXPECT_TRUE(siblingsIn(work).isEmpty());
}
