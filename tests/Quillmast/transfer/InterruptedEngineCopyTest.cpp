/*
 * Starts an external copy tool as a child process, kills it at a chosen point of the copy and then
 * looks at what is left on disk. One large sparse source is written once for the suite and shared
 * by its cases, while each case makes its own work folder for the destination. When copyAndKill
 * reports success the child has already been reaped, so the checks after it look at a folder the
 * tool no longer writes to. They read the source back against its pattern and expect the old file,
 * or nothing, under the final name.
 */
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace interruptedEngineCopyTest {

namespace {

// A 1 GiB file that is mostly a hole, with a mark every 128 MiB, so every
// part of it can be checked without writing a gigabyte first.
constexpr qint64 kSize = qint64(1) << 30;
// Gives eight marks, the last at 939524096. It is a multiple of the 4 MiB chunk in isWholeSource,
// so with full reads a mark never straddles two chunks, which the comparison there could not
// match.
constexpr qint64 kMarkEvery = qint64(128) << 20;

QByteArray markAt(qint64 offset)
{
    return "mark at " + QByteArray::number(offset);
}

void makeSource(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data; the parts no mark covers read back as zero bytes,
    // which isWholeSource relies on.
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    for (qint64 offset = 0; offset < kSize; offset += kMarkEvery) {
        const QByteArray mark = markAt(offset);
        ASSERT_EQ(::pwrite(fd, mark.constData(), size_t(mark.size()), offset), mark.size());
    }
    ::close(fd);
}

// Reads the whole file and compares it with the source's pattern.
bool isWholeSource(const QString& path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    QByteArray chunk(4 << 20, Qt::Uninitialized);
    qint64 offset = 0;
    bool same = true;
    while (same) {
        const ssize_t count = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (count <= 0)
            break;
        QByteArray expected(count, '\0');
        // Rounds the offset up to the next mark: 0 stays 0, while 4194304 gives 134217728, which
        // lies past that chunk, so the chunk is expected to be all zeros.
        for (qint64 mark = (offset + kMarkEvery - 1) / kMarkEvery * kMarkEvery; mark < offset + count;
             mark += kMarkEvery) {
            const QByteArray text = markAt(mark);
            expected.replace(mark - offset, text.size(), text);
        }
        same = chunk.left(count) == expected;
        offset += count;
    }
    ::close(fd);
    // The loop also ends on a read error or at an early end of the file, and the length check
    // turns both into false.
    return same && offset == kSize;
}

QByteArray contentOf(const QString& path)
{
    QByteArray content;
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY);
    if (fd < 0)
        return content;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, count);
    ::close(fd);
    return content;
}

bool exists(const QString& path)
{
    // lstat does not follow links, so even a dangling link under the name counts as existing.
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0;
}

// Runs the tool until it stops at the fraction, then kills it there.
// False when it ended before stopping.
bool copyAndKill(const QString& source, const QString& destination, bool overwrite, double fraction,
                 const QString& work)
{
    // Holds the bytes that argv points into, so it must live until posix_spawn has returned.
    const QByteArray arguments[]
        = {QByteArray(QM_ENGINE_COPY_TOOL),  PathCodec::encode(source),    PathCodec::encode(destination),
           overwrite ? "overwrite" : "keep", QByteArray::number(fraction), PathCodec::encode(work)};
    char* argv[] = {const_cast<char*>(arguments[0].constData()),
                    const_cast<char*>(arguments[1].constData()),
                    const_cast<char*>(arguments[2].constData()),
                    const_cast<char*>(arguments[3].constData()),
                    const_cast<char*>(arguments[4].constData()),
                    const_cast<char*>(arguments[5].constData()),
                    nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, QM_ENGINE_COPY_TOOL, nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "cannot start " << QM_ENGINE_COPY_TOOL;
        return false;
    }
    int status = 0;
    // WUNTRACED makes waitpid report a child that has merely stopped; without it the call would
    // block until the tool ended.
    if (::waitpid(pid, &status, WUNTRACED) < 0 || !WIFSTOPPED(status))
        return false;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return true;
}

struct KillCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    double fraction;
    bool oldDestination;
};

class InterruptedEngineCopyTest : public ::testing::TestWithParam<KillCase>
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new test::TempDir;
        makeSource(source());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString source() { return (*s_dir)(QStringLiteral("source.bin")); }

    // Set only between SetUpTestSuite and TearDownTestSuite, so source() must not be called
    // outside them.
    static test::TempDir* s_dir;
};

test::TempDir* InterruptedEngineCopyTest::s_dir = nullptr;

TEST_P(InterruptedEngineCopyTest, AKilledCopyLeavesTheSourceWholeAndNoPartialUnderTheFinalName)
{
    test::TempDir work;
    const QString folder = work.mkdir(QStringLiteral("out"));
    const QString destination = folder + QStringLiteral("/copy.bin");
    if (GetParam().oldDestination)
        work.file(QStringLiteral("out/copy.bin"), "the old content");
    ASSERT_TRUE(
        copyAndKill(source(), destination, GetParam().oldDestination, GetParam().fraction, work.path()))
        << "the copy ended before the point to kill it";

    EXPECT_TRUE(isWholeSource(source()));
    if (GetParam().oldDestination)
        EXPECT_EQ(contentOf(destination), "the old content");
    else
        EXPECT_FALSE(exists(destination));
    // Whatever the copy left is under a temporary name of its own.
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name != QStringLiteral("copy.bin"))
            EXPECT_TRUE(name.startsWith(QStringLiteral(".qm-replace-"))) << name.toStdString();
    }
}

// Even at 1.0 the final name must still be missing or hold the old content, so the tool's stop has
// to come before the finished file is put in place.
INSTANTIATE_TEST_SUITE_P(Engine, InterruptedEngineCopyTest,
                         ::testing::Values(KillCase{"AtTheStart", 0.0, false}, KillCase{"Midway", 0.5, false},
                                           KillCase{"AtTheLastByte", 1.0, false},
                                           KillCase{"MidwayOverAnOldFile", 0.5, true},
                                           KillCase{"AtTheLastByteOverAnOldFile", 1.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace interruptedEngineCopyTest
