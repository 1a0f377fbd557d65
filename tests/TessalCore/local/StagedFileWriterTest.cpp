/*
 * Tests the writer that stages a file and commits it under its final name, and the function that
 * forces written data out to disk. The commit tests run a writer to its end with and without a
 * file in the way, then look at the outcome, the content and the names left in the folder. Where a
 * flush test expects data to reach the disk, it first makes sure that the data still waits in the
 * cache, since otherwise a flush that did nothing would pass; it skips where the file system
 * doesn't delay its writes.
 */
#include "TessalCore/local/StagedFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WriteBack.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing or unreadable file from looking like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Enough to leave a few pages waiting in the cache.
const QByteArray kPayload(64 * 1024, 'n');

struct CommitCase
{
    const char* name;
    bool destinationExists;
    bool overwrite;
    bool kept;
};

class StagedFileWriterCommitTest : public ::testing::TestWithParam<CommitCase>
{
protected:
    test::TempDir m_dir;
    // Initialised from m_dir, so it has to be declared after it.
    QString m_destination = m_dir(QStringLiteral("file.bin"));
};

TEST_P(StagedFileWriterCommitTest, PutsTheWholeFileInPlaceOrKeepsWhatIsThere)
{
    if (GetParam().destinationExists)
        m_dir.file(QStringLiteral("file.bin"), "the user's file");
    std::optional<TessalError> failure;
    {
        StagedFileWriter writer(m_destination);
        writer.append(kPayload);
        // Before the commit the payload must not show under the final name, which is either free
        // or still has the old content.
        EXPECT_FALSE(QFile::exists(m_destination) && contentOf(m_destination) == kPayload);
        try {
            writer.commit(GetParam().overwrite);
        } catch (const TessalError& error) {
            failure = error;
        }
    }
    // The writer is destroyed by now, so its clean-up has run before the folder is listed; failure
    // is declared outside the block to outlive it.
    if (GetParam().kept) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), TessalError::Kind::alreadyExists);
        EXPECT_EQ(failure->path(), m_destination);
        EXPECT_EQ(contentOf(m_destination), "the user's file");
    } else {
        EXPECT_FALSE(failure) << failure->what();
        EXPECT_EQ(contentOf(m_destination), kPayload);
    }
    // Holds after a refused commit as well: the staging file must not stay behind.
    EXPECT_EQ(namesIn(m_dir.path()), QStringList{QStringLiteral("file.bin")});
}

// Only an existing destination without leave to overwrite is kept; overwrite makes no difference
// on a free name.
INSTANTIATE_TEST_SUITE_P(Local, StagedFileWriterCommitTest,
                         ::testing::Values(CommitCase{"NewName", false, false, false},
                                           CommitCase{"NewNameMayOverwrite", false, true, false},
                                           CommitCase{"ExistingKept", true, false, true},
                                           CommitCase{"ExistingReplaced", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlushCase
{
    const char* name;
    // Makes the item in dir and gives its path.
    std::function<QString(test::TempDir&)> make;
    // An errno value, 0 for success.
    int error;
    // The file whose data must have reached the disk, if any.
    const char* flushed;
};

class FlushToDiskTest : public ::testing::TestWithParam<FlushCase>
{
};

TEST_P(FlushToDiskTest, FlushesARegularFileAndLeavesEverythingElse)
{
    test::TempDir dir;
    // Only cases that name a flushed file depend on delayed writes, so the others run without this
    // condition.
    if (GetParam().flushed && !test::delaysAllocation(dir(QStringLiteral("probe"))))
        GTEST_SKIP() << "this file system writes at once: nothing waits in the cache";
    const QString path = GetParam().make(dir);
    const QString flushed = GetParam().flushed ? dir(QString::fromUtf8(GetParam().flushed)) : QString();
    if (!flushed.isEmpty())
        ASSERT_EQ(test::awaitsWriteBack(flushed), true);
    EXPECT_EQ(flushToDisk(path), GetParam().error);
    if (!flushed.isEmpty())
        EXPECT_EQ(test::awaitsWriteBack(flushed), false);
}

INSTANTIATE_TEST_SUITE_P(
    Local, FlushToDiskTest,
    ::testing::Values(
        FlushCase{"RegularFile", [](test::TempDir& dir) { return dir.file(QStringLiteral("f"), kPayload); },
                  0, "f"},
        FlushCase{"Link",
                  [](test::TempDir& dir) {
                      dir.file(QStringLiteral("f"), kPayload);
                      return dir.symlink(QStringLiteral("f"), QStringLiteral("link"));
                  },
                  0, nullptr},
        FlushCase{"Folder", [](test::TempDir& dir) { return dir.mkdir(QStringLiteral("folder")); }, 0,
                  nullptr},
        // A FIFO without a writer would hold a blocking open for ever.
        FlushCase{"Fifo", [](test::TempDir& dir) { return dir.fifo(QStringLiteral("fifo")); }, 0, nullptr},
        FlushCase{"Missing", [](test::TempDir& dir) { return dir(QStringLiteral("missing")); }, ENOENT,
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskFlushTest, AFileThisUserMayNotOpenIsFlushedWithItsFileSystem)
{
    // Root may open a file whatever its mode, so mode 0 locks nothing unless the test runs as an
    // ordinary user.
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    if (!test::delaysAllocation(dir(QStringLiteral("probe"))))
        GTEST_SKIP() << "this file system writes at once: nothing waits in the cache";
    const QString path = dir.file(QStringLiteral("locked"), kPayload);
    ASSERT_EQ(test::awaitsWriteBack(path), true);
    ::chmod(PathCodec::encode(path).constData(), 0);
    // With mode 0 even the owner can't open the file, so its data has to reach the disk without a
    // descriptor of its own. The result is held until mode 0600 is back and the file is readable
    // again.
    const int error = flushToDisk(path);
    ::chmod(PathCodec::encode(path).constData(), 0600);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(test::awaitsWriteBack(path), false);
}

}  // namespace
