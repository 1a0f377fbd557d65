/*
 * Runs uploads, downloads and batches of SFTPProvider against a test server, once with a remote
 * shell and once over SFTP alone, and compares the resulting files. The server's files lie on this
 * machine, so the tests also read and write the remote side directly. The resume tests cancel a
 * capped transfer at a progress report between the two ends, look at the partial file it left, and
 * call again; the log tells whether the second call went on or started over. Files newly made on
 * the remote side go through handOver() before the provider is asked about them.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/sftp/SFTPBatchOptions.h"
#include "TessalCore/sftp/SFTPBatchTransfer.h"
#include "TessalCore/sftp/SFTPResumableTransfer.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace sftpServerTransfersTest {

namespace {

using test::SFTPPeerSession;

constexpr qint64 MiB = 1024 * 1024;

QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

// Bytes that differ from block to block, so a piece fetched at the wrong
// offset shows.
QByteArray patterned(qint64 size, char seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    // Byte 1 is 1, and byte 4093 is 1 + 4093 = 4094, of which the low 8 bits are 254. With i alone
    // the content would repeat every 256 bytes and hide a shift by a whole block; the added block
    // number prevents that. Another seed gives other content of the same size.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i / 4093 + i + seed) & 0xff);
    return bytes;
}

// A failed ASSERT leaves only this helper: the test is marked as failed and goes on. An existing
// file is emptied and refilled in place rather than replaced.
void writeFile(const QString& path, const QByteArray& content)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A file that can't be opened gives the text "<missing>" and not an empty result, so it can't pass
// for an empty file.
QByteArray contentOf(const QString& path)
{
    QByteArray content;
    const int fd = ::open(encoded(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Gives -1 for a path that can't be looked up, which keeps it apart from an empty file with 0;
// existsHere() rests on this. lstat() does not follow links, so a link whose target is gone still
// counts as present.
qint64 sizeOf(const QString& path)
{
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0 ? status.st_size : -1;
}

bool existsHere(const QString& path)
{
    return sizeOf(path) >= 0;
}

// Moves the time by whole seconds and sets the fractions of both times to zero; the access time
// otherwise stays.
void moveModificationTime(const QString& path, int seconds)
{
    struct stat status;
    ASSERT_EQ(::stat(encoded(path).constData(), &status), 0);
    const timeval times[2] = {{status.st_atime, 0}, {status.st_mtime + seconds, 0}};
    ASSERT_EQ(::utimes(encoded(path).constData(), times), 0);
}

// Turns the expected exception into a value that can be checked. If work doesn't throw, the test
// is already marked as failed, and the timeout error returned is only there so the caller can go
// on.
template <typename Work> TessalError failureOf(Work work)
{
    try {
        work();
    } catch (const TessalError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return TessalError::timeout();
}

struct Mode
{
    const char* name;
    bool shell;
};

class SFTPServerTransfersTest : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
    }

    SFTPProvider& sftp() { return m_session.provider(); }
    QString at(const QString& name) const { return m_session.path(name); }
    // The provider's notes on unfinished uploads, kept in the defaults. A test expects one entry
    // while a partial file waits on the server and none once the upload is through.
    QVariantMap partialUploads()
    {
        return m_session.defaults().value(SFTPResumableTransfer::partialUploadsKey).toMap();
    }

    // Runs transfer under a cap, so sftp's meter shows a first reading
    // before the end (under a cap sftp redraws it rarely), and cancels it there.
    template <typename Transfer> TessalError interrupted(Transfer transfer)
    {
        // At 2 MiB per second even the 6 MiB files take about three seconds, which leaves time for
        // a reading before the end. Token and cap end with this call, so the transfer that follows
        // in the test runs without them.
        auto token = std::make_shared<TransferCancellationToken>();
        TransferScope scope(token, std::make_shared<TransferThrottle>(2 * MiB));
        return failureOf([&] {
            transfer([&](double fraction) {
                // Leaves out both ends: at 0 there may be nothing to keep yet, and at 1 there is
                // nothing left to cancel.
                if (fraction > 0.0 && fraction < 1.0)
                    token->cancel();
            });
        });
    }

    // Made anew for each test, in a folder named after it, so that one test's files and log lines
    // don't show up in another. It is built before SetUp(), which then checks whether it started.
    SFTPPeerSession m_session{GetParam().shell, test::currentTestFolderName(QStringLiteral("xfer-"))};
    test::TempDir m_local;
};

// A resumed download fetches the last 16 MiB of its partial file again, so
// the interrupted attempt's partial file is grown with the file's own bytes
// to 20 MiB, as a longer first attempt would have left it.
TEST_P(SFTPServerTransfersTest, InterruptedDownloadResumesWithTheSameBytes)
{
    const QString remote = at(QStringLiteral("big file.bin"));
    const QByteArray content = patterned(24 * MiB);
    writeFile(remote, content);
    m_session.handOver();
    const FileItem item = sftp().stat(remote);
    const QString local = m_local(QStringLiteral("big file.bin"));
    const QString partial = local + PartialFiles::partialSuffix;

    const TessalError stopped = interrupted([&](const auto& progress) {
        sftp().downloadResumable(remote, local, item.size(), item.modificationDate(), progress);
    });
    ASSERT_EQ(stopped.kind(), TessalError::Kind::operationCancelled)
        << stopped.errorDescription().toStdString();
    EXPECT_FALSE(existsHere(local));
    const qint64 kept = sizeOf(partial);
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 20 * MiB);
    {
        const int fd = ::open(encoded(partial).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        // Takes the bytes from kept up to 20 MiB, so the partial file stays an exact beginning of
        // the content. The two checks above make sure that there is such a stretch to add.
        const QByteArray rest = content.mid(kept, 20 * MiB - kept);
        ASSERT_EQ(::write(fd, rest.constData(), size_t(rest.size())), rest.size());
        ::close(fd);
    }

    // Passes the same size and date as the first call; with others the partial file would count as
    // belonging to a different remote file.
    sftp().downloadResumable(remote, local, item.size(), item.modificationDate());
    EXPECT_TRUE(contentOf(local) == content);
    EXPECT_FALSE(existsHere(partial));
    // Of the 20 MiB kept, the last 16 are fetched again, so the download goes on at 4 MiB, which
    // is 4 * 1048576 = 4194304.
    const QString resumed
        = QStringLiteral("resuming download of %1 at 4194304/%2").arg(remote).arg(content.size());
    EXPECT_TRUE(m_session.logText().contains(resumed)) << m_session.logText().toStdString();
}

// A partial file of 16 MiB or less is fetched again from the start.
TEST_P(SFTPServerTransfersTest, DownloadWithASmallPartialStartsOver)
{
    const QString remote = at(QStringLiteral("file.bin"));
    // With 6 MiB in all, whatever the first attempt leaves is below the 16 MiB a resume would
    // fetch again.
    const QByteArray content = patterned(6 * MiB);
    writeFile(remote, content);
    m_session.handOver();
    const FileItem item = sftp().stat(remote);
    const QString local = m_local(QStringLiteral("file.bin"));
    const TessalError stopped = interrupted([&](const auto& progress) {
        sftp().downloadResumable(remote, local, item.size(), item.modificationDate(), progress);
    });
    ASSERT_EQ(stopped.kind(), TessalError::Kind::operationCancelled);
    ASSERT_TRUE(existsHere(local + PartialFiles::partialSuffix));
    sftp().downloadResumable(remote, local, item.size(), item.modificationDate());
    EXPECT_TRUE(contentOf(local) == content);
    EXPECT_FALSE(m_session.logText().contains(QStringLiteral("resuming download")));
}

TEST_P(SFTPServerTransfersTest, DownloadOfAChangedRemoteFileStartsOver)
{
    const QString remote = at(QStringLiteral("changing.bin"));
    const QByteArray first = patterned(24 * MiB);
    writeFile(remote, first);
    m_session.handOver();
    const FileItem before = sftp().stat(remote);
    const QString local = m_local(QStringLiteral("changing.bin"));
    const QString partial = local + PartialFiles::partialSuffix;
    const TessalError stopped = interrupted([&](const auto& progress) {
        sftp().downloadResumable(remote, local, before.size(), before.modificationDate(), progress);
    });
    ASSERT_EQ(stopped.kind(), TessalError::Kind::operationCancelled);
    // The partial file is grown past 16 MiB here too. Left small, it would be fetched from the
    // start for its size alone, and the test would say nothing about the changed remote file.
    const qint64 kept = sizeOf(partial);
    const int fd = ::open(encoded(partial).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const QByteArray rest = first.mid(kept, 20 * MiB - kept);
    ASSERT_EQ(::write(fd, rest.constData(), size_t(rest.size())), rest.size());
    ::close(fd);

    // Same size, other content and time: the kept bytes belong to the old file.
    const QByteArray changed = patterned(24 * MiB, 7);
    writeFile(remote, changed);
    // The rewrite could fall in the same second as the first write, so the time is moved by ten
    // seconds to be sure it differs. The size is the same and can't give the change away.
    moveModificationTime(remote, 10);
    const FileItem after = sftp().stat(remote);
    sftp().downloadResumable(remote, local, after.size(), after.modificationDate());
    EXPECT_TRUE(contentOf(local) == changed);
    EXPECT_FALSE(m_session.logText().contains(QStringLiteral("resuming download")));
}

TEST_P(SFTPServerTransfersTest, EmptyRemoteFileArrivesWithoutASession)
{
    const QString remote = at(QStringLiteral("empty"));
    writeFile(remote, {});
    m_session.handOver();
    const FileItem item = sftp().stat(remote);
    const QString local = m_local(QStringLiteral("empty"));
    sftp().downloadResumable(remote, local, item.size(), item.modificationDate());
    // Since sizeOf() gives -1 for a missing file, 0 shows that the file was made and is empty.
    EXPECT_EQ(sizeOf(local), 0);
    EXPECT_FALSE(existsHere(local + PartialFiles::partialSuffix));
    // A file that appeared at the destination is not replaced.
    EXPECT_EQ(failureOf([&] {
                  sftp().downloadResumable(remote, local, item.size(), item.modificationDate());
              }).kind(),
              TessalError::Kind::alreadyExists);
}

TEST_P(SFTPServerTransfersTest, InterruptedUploadResumesWithTheSameBytes)
{
    const QByteArray content = patterned(6 * MiB);
    const QString local = m_local.file(QStringLiteral("upload.bin"), content);
    // The spaces and double quotes put the quoting of remote paths to the test, both for the
    // upload itself and for the partial file beside it.
    const QString remote = at(QStringLiteral("up \"load\".bin"));
    const QString partial = remote + PartialFiles::partialSuffix;

    const TessalError stopped
        = interrupted([&](const auto& progress) { sftp().uploadResumable(local, remote, progress); });
    ASSERT_EQ(stopped.kind(), TessalError::Kind::operationCancelled)
        << stopped.errorDescription().toStdString();
    EXPECT_FALSE(existsHere(remote));
    // Read before the second call, which moves the partial file away; the offset expected in the
    // log is taken from it.
    const qint64 kept = sizeOf(partial);
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, content.size());
    EXPECT_EQ(partialUploads().size(), 1);

    std::vector<double> fractions;
    sftp().uploadResumable(local, remote, [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_TRUE(contentOf(remote) == content);
    EXPECT_FALSE(existsHere(partial));
    EXPECT_TRUE(partialUploads().isEmpty());
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // An upload goes on from the full size of the partial file and sends nothing again, unlike a
    // download with its 16 MiB. The total in the line is 6 * 1048576 = 6291456.
    const QString resumed
        = QStringLiteral("resuming upload to %1 at %2/%3").arg(remote).arg(kept).arg(content.size());
    EXPECT_TRUE(m_session.logText().contains(resumed)) << m_session.logText().toStdString();
}

TEST_P(SFTPServerTransfersTest, UploadOfAChangedLocalFileStartsOver)
{
    const QString local = m_local.file(QStringLiteral("upload.bin"), patterned(6 * MiB));
    const QString remote = at(QStringLiteral("upload.bin"));
    const TessalError stopped
        = interrupted([&](const auto& progress) { sftp().uploadResumable(local, remote, progress); });
    ASSERT_EQ(stopped.kind(), TessalError::Kind::operationCancelled);

    // The new size of 5 MiB already tells the files apart, and the other seed makes leftover bytes
    // of the first attempt show in the comparison.
    const QByteArray changed = patterned(5 * MiB, 3);
    writeFile(local, changed);
    sftp().uploadResumable(local, remote);
    EXPECT_TRUE(contentOf(remote) == changed);
    EXPECT_FALSE(existsHere(remote + PartialFiles::partialSuffix));
    EXPECT_FALSE(m_session.logText().contains(QStringLiteral("resuming upload")));
    EXPECT_TRUE(partialUploads().isEmpty());
}

TEST_P(SFTPServerTransfersTest, UploadOfAMissingOrEmptyLocalFile)
{
    // The error has to name the local path, not the remote one, and a file that can't be read must
    // leave no note of an unfinished upload.
    EXPECT_EQ(failureOf([&] {
                  sftp().uploadResumable(m_local(QStringLiteral("none")), at(QStringLiteral("x")));
              }).path(),
              m_local(QStringLiteral("none")));
    EXPECT_TRUE(partialUploads().isEmpty());
    const QString empty = m_local.file(QStringLiteral("empty"));
    sftp().uploadResumable(empty, at(QStringLiteral("empty")));
    EXPECT_EQ(sizeOf(at(QStringLiteral("empty"))), 0);
}

// The transfer ability's upload honours overwrite: without it a file at
// the destination, also one that appeared during the transfer, stays.
TEST_P(SFTPServerTransfersTest, AbilityUploadWithoutOverwriteKeepsWhatIsThere)
{
    const QString remote = at(QStringLiteral("kept.txt"));
    sftp().write(remote, "old", false);
    const QString local = m_local.file(QStringLiteral("new.txt"), "new");
    // A request left at its defaults overwrites, as the last upload of this test shows, so keeping
    // the file has to be asked for.
    FileTransferRequest keep;
    keep.overwrite = false;

    EXPECT_EQ(failureOf([&] { sftp().uploadFromLocal(local, remote, keep); }).kind(),
              TessalError::Kind::alreadyExists);
    EXPECT_EQ(contentOf(remote), "old");

    sftp().uploadFromLocal(local, remote, {});
    EXPECT_EQ(contentOf(remote), "new");
}

// 200 files, some empty, into new folders and back.
TEST_P(SFTPServerTransfersTest, BatchOfManyFilesReportsMonotoneProgress)
{
    QList<SFTPProvider::BatchFile> up;
    qint64 total = 0;
    // The sizes run from 0 bytes for the first file to 199 * 331 = 65869 for the last.
    for (int i = 0; i < 200; ++i) {
        // Unquoted, the space would split the batch line and the brackets would be read as a
        // pattern.
        const QString name = QStringLiteral("f %1 [%2]").arg(i).arg(i % 3);
        const QByteArray content = patterned(i * 331, char(i));
        total += content.size();
        up.append({m_local.file(name, content), at(QStringLiteral("up/sub/") + name), content.size()});
    }
    // Guards reports, so the callback may come from another thread.
    std::mutex mutex;
    std::vector<std::pair<qint64, int>> reports;
    const auto record = [&](qint64 bytes, int files) {
        const std::lock_guard lock(mutex);
        reports.emplace_back(bytes, files);
    };
    // The parent is listed before its subfolder, which can't be made without it.
    sftp().transferBatch(true, up, {at(QStringLiteral("up")), at(QStringLiteral("up/sub"))}, record);

    ASSERT_GE(reports.size(), 200u);
    // Both numbers are totals over the whole batch, so neither may fall from one report to the
    // next, also where one file ends and another begins.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first) << i;
        EXPECT_GE(reports[i].second, reports[i - 1].second) << i;
    }
    EXPECT_EQ(reports.back(), std::make_pair(total, 200));
    for (const auto& file : up)
        ASSERT_TRUE(contentOf(file.destination) == contentOf(file.source)) << file.destination.toStdString();

    // The way back reads the uploaded files and writes next to the local originals under names
    // ending in .back, so both copies are there to compare.
    QList<SFTPProvider::BatchFile> down;
    for (const auto& file : up)
        down.append({file.destination, file.source + QStringLiteral(".back"), file.size});
    sftp().transferBatch(false, down, {});
    for (const auto& file : down)
        ASSERT_TRUE(contentOf(file.destination) == contentOf(file.source)) << file.destination.toStdString();
}

// A batch holding a file large enough for sftp's meter reports as one of
// small files does, and moves every byte.
TEST_P(SFTPServerTransfersTest, BatchWithALargeFileReportsMonotoneProgress)
{
    QList<SFTPProvider::BatchFile> up;
    qint64 total = 0;
    // One byte above kMeteredFileBytes is enough to make a file a large one. The small and empty
    // files around it check that the totals carry on before and after it.
    for (const qint64 size :
         {qint64(10), SFTPBatchTransfer::kMeteredFileBytes + 1, qint64(0), qint64(5000)}) {
        const QString name = QStringLiteral("m%1").arg(up.size());
        up.append({m_local.file(name, patterned(size, char(size))), at(name), size});
        total += size;
    }
    std::vector<std::pair<qint64, int>> reports;
    sftp().transferBatch(true, up, {}, [&](qint64 bytes, int files) { reports.emplace_back(bytes, files); });

    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first) << i;
        EXPECT_GE(reports[i].second, reports[i - 1].second) << i;
    }
    EXPECT_EQ(reports.back(), std::make_pair(total, 4));
    for (const auto& file : up)
        ASSERT_TRUE(contentOf(file.destination) == contentOf(file.source)) << file.destination.toStdString();
}

// Lines known only later follow the first ones in the same session; none
// ends the batch after the first.
TEST_P(SFTPServerTransfersTest, LaterLinesOfABatchFollowItsFirst)
{
    const auto folder = [&](const char* name) { return SSHQuoting::sftpPath(at(QLatin1String(name))); };
    SFTPBatchOptions batch;
    // x/y can be made only once x exists, so finding it shows the order. The function would return
    // the same line again if asked twice, and a second mkdir of x/y would fail, so status 0 also
    // shows that it was asked for lines just once.
    batch.laterCommands = [&] { return QStringList{QStringLiteral("mkdir ") + folder("x/y")}; };
    EXPECT_EQ(sftp().runSFTPCommands({QStringLiteral("mkdir ") + folder("x")}, batch).status, 0);
    EXPECT_TRUE(existsHere(at(QStringLiteral("x/y"))));

    // An empty list means that nothing more follows: the batch has to end normally and not wait
    // for further lines.
    batch.laterCommands = [] { return QStringList(); };
    EXPECT_EQ(sftp().runSFTPCommands({QStringLiteral("mkdir ") + folder("z")}, batch).status, 0);
    EXPECT_TRUE(existsHere(at(QStringLiteral("z"))));
}

TEST_P(SFTPServerTransfersTest, CancelledBatchStopsBeforeTheEnd)
{
    QList<SFTPProvider::BatchFile> files;
    // 200 files of 64 KiB make 12.5 MiB, about three seconds at 4 MiB per second, so a cancel
    // after ten files comes well before the last one.
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        files.append({m_local.file(name, patterned(64 * 1024, char(i))), at(name), 64 * 1024});
    }
    auto token = std::make_shared<TransferCancellationToken>();
    TransferScope scope(token, std::make_shared<TransferThrottle>(4 * MiB));
    const TessalError error = failureOf([&] {
        sftp().transferBatch(true, files, {}, [&](qint64, int filesDone) {
            // Asks for ten or more, so the cancel still happens if a report jumps past ten.
            if (filesDone >= 10)
                token->cancel();
        });
    });
    EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    EXPECT_TRUE(contentOf(files[0].destination) == contentOf(files[0].source));
    EXPECT_FALSE(existsHere(files.back().destination));
}

TEST_P(SFTPServerTransfersTest, FailingBatchStopsAtTheFailureAndSaysSo)
{
    // m_local.file() makes a file, while m_local() only gives a path, so the second source doesn't
    // exist and its put fails. The files before and after it show where the batch stopped.
    const QList<SFTPProvider::BatchFile> files{
        {m_local.file(QStringLiteral("a"), "a"), at(QStringLiteral("a")), 1},
        {m_local(QStringLiteral("missing")), at(QStringLiteral("missing")), 1},
        {m_local.file(QStringLiteral("b"), "b"), at(QStringLiteral("b")), 1}};
    const TessalError error = failureOf([&] { sftp().transferBatch(true, files, {}); });
    EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(contentOf(at(QStringLiteral("a"))), "a");
    EXPECT_FALSE(existsHere(at(QStringLiteral("b"))));
    // In batch mode sftp ends at the first command that fails, with exit status 1, and the log has
    // to carry that status and the number of files asked for.
    EXPECT_TRUE(m_session.logText().contains(QStringLiteral("batch put of 3 files stopped (exit 1)")))
        << m_session.logText().toStdString();
}

TEST_P(SFTPServerTransfersTest, BatchOfFoldersOnlyMakesThemAndReportsTheEnd)
{
    std::vector<std::pair<qint64, int>> reports;
    // x is listed twice on purpose: a folder that is already there must not make the batch fail.
    const QStringList folders{at(QStringLiteral("x")), at(QStringLiteral("x/y")), at(QStringLiteral("x"))};
    sftp().transferBatch(true, {}, folders,
                         [&](qint64 bytes, int files) { reports.emplace_back(bytes, files); });
    EXPECT_TRUE(existsHere(at(QStringLiteral("x/y"))));
    // Without files the single report is the end itself, with 0 bytes and 0 files. The round
    // brackets keep the commas of the vector from splitting the macro's arguments.
    EXPECT_EQ(reports, (std::vector<std::pair<qint64, int>>{{0, 0}}));
}

// Runs the whole suite once per mode. The names become part of the test names, where gtest takes
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, SFTPServerTransfersTest,
                         ::testing::Values(Mode{"Shell", true}, Mode{"SftpOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpServerTransfersTest
