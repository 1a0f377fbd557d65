#include "TessalCore/platform/CoalescingFileWriter.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace coalescingFileWriterTest {

using namespace std::chrono_literals;

namespace {

// A write delay no test outlives: only a flush or the end writes.
constexpr auto kNever = std::chrono::hours(24);

// Stands in for the disk: keeps each write's contents, lets a test wait
// for a number of writes and can fail the next one.
class RecordingDisk
{
public:
    CoalescingFileWriter::Replace replace()
    {
        // The function keeps a pointer to this object, so the disk must outlive the writer that
        // holds it.
        return [this](const QString& path, const QByteArray& contents) {
            std::lock_guard lock(m_mutex);
            // The exchange runs first, so an armed failure is used up by one write even while the
            // disk is full. A refused write throws before it is recorded, so waitForWrites() does
            // not count it.
            if (std::exchange(m_failNext, false) || m_full)
                throw TessalError::permissionDenied(path);
            m_writes.push_back(contents);
            m_wrote.notify_all();
        };
    }

    std::vector<QByteArray> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    bool waitForWrites(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before the first wait, so writes that came earlier count too.
        // The time limit turns a write that never comes into false instead of a hang.
        return m_wrote.wait_for(lock, 60s, [&] { return m_writes.size() >= count; });
    }
    void failNext()
    {
        std::lock_guard lock(m_mutex);
        m_failNext = true;
    }
    // Every write fails while the disk is full.
    void setFull(bool full)
    {
        std::lock_guard lock(m_mutex);
        m_full = full;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wrote;
    std::vector<QByteArray> m_writes;
    bool m_failNext = false;
    bool m_full = false;
};

// What a writer told of its trouble: the failure's text, or "" for a write
// that succeeded again.
class TroubleLog
{
public:
    CoalescingFileWriter::Trouble trouble()
    {
        return [this](const std::optional<TessalError>& failure) {
            std::lock_guard lock(m_mutex);
            // A success is kept as a null QString, so a refusal and the recovery after it read as
            // {text, QString()}.
            m_told.push_back(failure ? failure->errorDescription() : QString());
            m_changed.notify_all();
        };
    }
    std::vector<QString> told() const
    {
        std::lock_guard lock(m_mutex);
        return m_told;
    }
    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The disk signals a write before the writer can report its success, so a test that has
        // seen the write must still wait here for the news.
        return m_changed.wait_for(lock, 60s, [&] { return m_told.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QString> m_told;
};

// Each test gets a fresh fixture, so versions start at 0 and the number a test expects in the file
// is its count of changes.
class CoalescingFileWriterTest : public ::testing::Test
{
protected:
    std::unique_ptr<CoalescingFileWriter> makeWriter(std::chrono::milliseconds delay)
    {
        // The contents are made when the writer asks for them, not when a change is marked, so a
        // late write holds the newest version. The functions refer to fixture members; the tests
        // keep the writer in a local variable, which is gone before those are.
        return std::make_unique<CoalescingFileWriter>(
            m_dir(QStringLiteral("file")), delay, [this] { return QByteArray::number(m_version.load()); },
            m_disk.replace(), m_trouble.trouble());
    }
    // A new version of the contents, and the writer told so.
    void change(CoalescingFileWriter& writer)
    {
        // The version must go up before the writer is told. The other way round, it could write
        // the old number and count the change as done.
        ++m_version;
        writer.markChanged();
    }

    test::TempDir m_dir;
    std::atomic<int> m_version{0};
    RecordingDisk m_disk;
    TroubleLog m_trouble;
};

}  // namespace

TEST_F(CoalescingFileWriterTest, ABurstOfChangesIsOneWriteOfTheNewestContents)
{
    auto writer = makeWriter(kNever);
    for (int i = 0; i < 1000; ++i)
        change(*writer);
    EXPECT_TRUE(m_disk.writes().empty()) << "nothing is written while the changes go on";

    // A flush returns only after the write was tried, so the record can be read without waiting.
    writer->flush();
    EXPECT_EQ(m_disk.writes(), std::vector<QByteArray>{"1000"});
    EXPECT_EQ(writer->writeCount(), 1);
}

TEST_F(CoalescingFileWriterTest, WritesByItselfOnceTheChangesRest)
{
    auto writer = makeWriter(1ms);
    change(*writer);
    ASSERT_TRUE(m_disk.waitForWrites(1));
    EXPECT_EQ(m_disk.writes(), std::vector<QByteArray>{"1"});

    // The first write was awaited, so the second change cannot merge with it.
    change(*writer);
    ASSERT_TRUE(m_disk.waitForWrites(2));
    EXPECT_EQ(m_disk.writes().back(), "2");
}

TEST_F(CoalescingFileWriterTest, FlushWithNothingChangedWritesNothing)
{
    auto writer = makeWriter(kNever);
    // Nothing is pending here, nor at the last flush below, since the middle one already wrote the
    // change.
    writer->flush();
    change(*writer);
    writer->flush();
    writer->flush();
    EXPECT_EQ(m_disk.writes().size(), 1u);
}

TEST_F(CoalescingFileWriterTest, TheEndWritesWhatIsStillUnwritten)
{
    auto writer = makeWriter(kNever);
    change(*writer);
    change(*writer);
    // With this delay only the end can write, and it must finish before reset() returns, because
    // the record is read at once.
    writer.reset();
    EXPECT_EQ(m_disk.writes(), std::vector<QByteArray>{"2"});
}

TEST_F(CoalescingFileWriterTest, AFailedWriteReturnsFromFlushAndTheNextChangeWritesAgain)
{
    auto writer = makeWriter(kNever);
    m_disk.failNext();
    change(*writer);
    writer->flush();
    EXPECT_TRUE(m_disk.writes().empty());
    // The count is of tries: this one failed, so nothing was recorded and yet it is 1.
    EXPECT_EQ(writer->writeCount(), 1);

    change(*writer);
    writer->flush();
    EXPECT_EQ(m_disk.writes(), std::vector<QByteArray>{"2"});
}

TEST_F(CoalescingFileWriterTest, FailingWritesAreToldOncePerRunAndTriedAgainUntilTheFileIsWritten)
{
    auto writer = makeWriter(1ms);
    m_disk.setFull(true);
    change(*writer);
    writer->flush();
    change(*writer);
    writer->flush();
    const QString refused = TessalError::permissionDenied(m_dir(QStringLiteral("file"))).errorDescription();
    // At least two writes have failed by now, and with a delay of 1 ms perhaps retries as well,
    // but the log holds a single entry.
    EXPECT_EQ(m_trouble.told(), std::vector<QString>{refused});

    // No further change: the changes kept reach the file by themselves.
    m_disk.setFull(false);
    ASSERT_TRUE(m_disk.waitForWrites(1));
    EXPECT_EQ(m_disk.writes(), std::vector<QByteArray>{"2"});
    ASSERT_TRUE(m_trouble.waitFor(2));
    EXPECT_EQ(m_trouble.told(), (std::vector<QString>{refused, QString()}));

    m_disk.setFull(true);
    change(*writer);
    writer->flush();
    ASSERT_TRUE(m_trouble.waitFor(3));
    EXPECT_EQ(m_trouble.told().back(), refused) << "a new run of failures is told again";
}

TEST_F(CoalescingFileWriterTest, TheEndTriesAFailingWriteOnceAndReturns)
{
    auto writer = makeWriter(kNever);
    m_disk.setFull(true);
    change(*writer);
    // That this returns is part of the check: an end that retried until it succeeded would hang on
    // a disk that stays full.
    writer.reset();
    EXPECT_TRUE(m_disk.writes().empty());
    EXPECT_EQ(m_trouble.told().size(), 1u);
}

TEST_F(CoalescingFileWriterTest, WritesFromManyThreadsNeverGoBack)
{
    // Without a delay, writes start while the threads are still making changes.
    auto writer = makeWriter(0ms);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                change(*writer);
        });
    }
    for (auto& thread : threads)
        thread.join();
    writer->flush();

    const std::vector<QByteArray> writes = m_disk.writes();
    ASSERT_FALSE(writes.empty());
    // Equal neighbours are allowed. Two threads may raise the version to 2 before either tells the
    // writer, and each mark can then lead to a write of "2".
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_LE(writes[i - 1].toInt(), writes[i].toInt()) << "write " << i;
    // Four threads with 500 changes each make 2000, and the flush after the joins must bring the
    // last one to the disk.
    EXPECT_EQ(writes.back(), "2000");
}

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info;
    // The mask keeps the set-id and sticky bits along with the permissions. A missing file gives
    // 0, which no test here expects.
    return ::stat(PathCodec::encode(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

TEST(CoalescingFileWriterReplace, MakesMissingFoldersAndLeavesOnlyTheUsersFile)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("a/b/file"));
    // With no mask, the modes found below are the ones the code asked for; a mask of 077 would
    // make even a careless 0666 look like 0600. The mask belongs to the whole process, so it is
    // put back right after the call.
    const mode_t previous = ::umask(0);
    CoalescingFileWriter::replaceAtomically(path, "one");
    ::umask(previous);

    EXPECT_EQ(readAll(path), "one");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(dir(QStringLiteral("a/b"))), 0700u);
    // Hidden entries are listed too, or a temporary file with a leading dot would be missed.
    EXPECT_EQ(
        QDir(dir(QStringLiteral("a/b"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("file")})
        << "no temporary file is left behind";
}

TEST(CoalescingFileWriterReplace, ReplacesAnOpenFileWholeAndMakesItTheUsersOnly)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("file"), "old contents");
    ::chmod(PathCodec::encode(path).constData(), 0644);
    // The descriptor stays with the file it opened. A rewrite in place would show through it,
    // while a new file put under the same name does not.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    CoalescingFileWriter::replaceAtomically(path, "new");
    EXPECT_EQ(reader.readAll(), "old contents") << "a reader keeps the file it opened";
    EXPECT_EQ(readAll(path), "new");
    // The old file's 0644 is not carried over to the new one.
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(CoalescingFileWriterReplace, AFolderItCannotWriteFailsNamingTheFileAndKeepsTheOldOne)
{
    // A folder's mode does not hold root back, so the test goes on only when the helper answers
    // true.
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("config"));
    const QString path = dir.file(QStringLiteral("config/file"), "old");
    ::chmod(PathCodec::encode(folder).constData(), 0500);
    try {
        CoalescingFileWriter::replaceAtomically(path, "new");
        ADD_FAILURE() << "the folder is read-only";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::permissionDenied) << error.what();
        // The error must name the file the caller asked for, not the folder or a temporary file.
        EXPECT_EQ(error.path(), path);
    }
    // Mode 0500 still lets the file be read. Write permission comes back afterwards so that the
    // folder's entries can be deleted.
    EXPECT_EQ(readAll(path), "old");
    ::chmod(PathCodec::encode(folder).constData(), 0700);
}

TEST_F(CoalescingFileWriterTest, TemporaryFilesThatAKilledWriterLeftAreRemovedOnceStale)
{
    // Access and modification time are both set back by the given age, so 3600s makes a file look
    // an hour old.
    const auto makeFile = [this](const char* name, std::chrono::seconds age) {
        const QString path = m_dir.file(QString::fromLatin1(name), "left");
        const timespec stamp{::time(nullptr) - age.count(), 0};
        const timespec times[2] = {stamp, stamp};
        ::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, 0);
        return path;
    };
    const QString stale = makeFile("file.qm-write-Ab12Cd", 3600s);
    // This name has the same form as the stale one, so only its age can save it: a fresh file may
    // belong to a write still going on.
    const QString inFlight = makeFile("file.qm-write-Xy34Zw", 0s);
    const QString backup = makeFile("file.backup", 3600s);
    const QString otherFile = makeFile("other.qm-write-Ab12Cd", 3600s);

    // No change is marked, so this writer writes nothing itself. Making and ending it is enough to
    // clear the stale file.
    makeWriter(kNever).reset();

    EXPECT_FALSE(QFile::exists(stale));
    for (const QString& kept : {inFlight, backup, otherFile})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
}

}  // namespace coalescingFileWriterTest
