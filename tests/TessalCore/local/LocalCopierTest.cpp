/*
 * Runs LocalCopier::cp on real files in a temp folder, then checks the sibling naming and file
 * identity helpers on their own. A test builds its files or takes them from a parameterised case,
 * calls cp with or without a progress callback, and compares the reports, the thrown TessalError
 * and what is on disk with what it expects. Cancelling and throttling reach cp through a
 * TransferScope opened before the call and kept alive across it, since they are not arguments of
 * cp. Tests of refused or failed copies take a snapshot before and after, so their setup has to be
 * finished before the first snapshot.
 */
#include "TessalCore/local/LocalCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalSiblings.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace localCopierTest {

namespace {

// Also the step between progress reports that the tests below expect, so sizes given in kMiB tell
// how many reports a copy makes.
constexpr qint64 kMiB = 1024 * 1024;

// Every path below a folder with its kind and content, to show that a
// refused or failed operation changed nothing.
QStringList snapshot(const QString& folder)
{
    // Each entry is one line of text, so two snapshots compare as plain lists. A file "b" holding
    // "old" gives "/b = 6f6c64"; a folder gives its path alone.
    QStringList entries;
    // Hidden brings in names that start with a dot, such as leftover siblings, and System brings
    // in pipes and broken links; without them a leftover could go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // Cutting off the folder's own path keeps the leading slash and makes the entries
        // independent of where the temp folder lies.
        QString line = path.mid(folder.size());
        // Links are asked about first because isFile() follows a link and would describe the
        // target's content instead of the link. The content part stops at 64 hex digits, that is
        // the first 32 bytes, enough for the short texts compared here.
        if (info.isSymLink())
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            line += QStringLiteral(" = ")
                + QString::fromLatin1(test::LocalCopyFixture::contents(path).toHex().left(64));
        entries.append(line);
    }
    // QDirIterator promises no order, so without sorting two snapshots of the same folder could
    // differ.
    entries.sort();
    return entries;
}

QStringList siblingsIn(const QString& folder)
{
    // Looks at the folder's direct entries, not below them, because a sibling stands next to the
    // item it is made for. The Hidden flag is needed as the names start with a dot.
    return QDir(folder).entryList({QStringLiteral(".qm-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

struct stat statusOf(const QString& path)
{
    // Zeroed first, so a path that lstat cannot read gives mode and times of 0 rather than
    // leftover stack bytes. lstat describes a link itself, not its target.
    struct stat status = {};
    ::lstat(PathCodec::encode(path).constData(), &status);
    return status;
}

// Sets progress to a callback that cancels the returned token at the given report, counted from 1.
// The cancel comes from inside the copy's own callback, so the point where it strikes does not
// depend on timing.
std::shared_ptr<TransferCancellationToken> cancelAfter(int reports, ProgressCallback& progress)
{
    auto token = std::make_shared<TransferCancellationToken>();
    // Held by pointer because the callback is copied as it is passed along and its captures are
    // const; every copy of it has to count on the same number.
    auto count = std::make_shared<int>(0);
    progress = [token, count, reports](const OperationProgress&) {
        // Equality, not "at least", so the token is cancelled once. With reports at 0 this would
        // never be true, which is why the test for early cancelling cancels the token itself.
        if (++*count == reports)
            token->cancel();
    };
    return token;
}

// Adds to the fixture a copier bound to its settings, log and manual clock, and a way to get the
// error of a copy that has to fail.
class LocalCopierTest : public test::LocalCopyFixture
{
protected:
    // Makes a new copier at each call, so settings changed earlier in a test are in place before
    // the copier exists.
    LocalCopier copier() { return LocalCopier(environment()); }

    // Runs a copy that is expected to throw and hands back its TessalError for the caller to
    // check. An exception of another type is not caught here and fails the test through the
    // framework.
    TessalError copyFailure(const QString& source, const QString& destination, bool overwrite,
                            const ProgressCallback& progress)
    {
        try {
            copier().cp(source, destination, overwrite, progress);
        } catch (const TessalError& error) {
            return error;
        }
        // Reached when cp returns normally. The failure is recorded, and an unknown error is
        // returned because the caller still needs a value to go on with.
        ADD_FAILURE() << "the copy succeeded";
        return TessalError::unknown({});
    }
};

}  // namespace

TEST_F(LocalCopierTest, CopiesAFileInMebibyteChunksWithOneReportPerChunkAndAFinalOne)
{
    // 2.5 MiB makes two full chunks and one half chunk, so the reports are 1 MiB, 2 MiB and 2.5
    // MiB, then a final one that repeats 2.5 MiB: four in all.
    const QByteArray data = pattern(5 * kMiB / 2);
    const QString source = m_dir.file(QStringLiteral("Report.pdf"), data);
    const QString destination = m_dir(QStringLiteral("copy.pdf"));

    copier().cp(source, destination, false, recorder());

    EXPECT_EQ(contents(destination), data);
    ASSERT_EQ(m_reports.size(), 4);
    const QList<qint64> bytes = {kMiB, 2 * kMiB, data.size(), data.size()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_reports[i].bytesCompleted, bytes[i]);
        EXPECT_EQ(m_reports[i].bytesTotal, data.size());
        // The third report already has all the bytes but still counts no finished file; the fourth
        // is the one that marks the file as done.
        EXPECT_EQ(m_reports[i].filesCompleted, i == 3 ? 1 : 0);
        // For a single file the number of files is left at 0 in every report, even in the last one
        // where one file is completed.
        EXPECT_EQ(m_reports[i].filesTotal, 0);
        EXPECT_EQ(m_reports[i].currentFile, QStringLiteral("Report.pdf"));
        EXPECT_EQ(m_reports[i].operationType, OperationProgress::OperationType::copy);
    }
}

TEST_F(LocalCopierTest, EmptyFileGetsOnlyTheFinalReport)
{
    const QString source = m_dir.file(QStringLiteral("empty"));

    copier().cp(source, m_dir(QStringLiteral("copy")), false, recorder());

    // No bytes means no chunk and so no chunk report; a caller that waits for completion still
    // gets the one report that counts the file.
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0].bytesCompleted, 0);
    EXPECT_EQ(m_reports[0].filesCompleted, 1);
    EXPECT_TRUE(QFileInfo::exists(m_dir(QStringLiteral("copy"))));
}

TEST_F(LocalCopierTest, SizeHintIsTheTotalOfTheReports)
{
    const QString source = m_dir.file(QStringLiteral("file"), pattern(100));

    // The hint is deliberately wrong, 12345 against a real size of 100. The total has to follow
    // the hint while the completed bytes follow what was really copied, so the two need not meet
    // at the end.
    copier().cp(source, m_dir(QStringLiteral("copy")), false, recorder(), 12345);

    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().bytesTotal, 12345);
    EXPECT_EQ(m_reports.last().bytesCompleted, 100);
}

// One request that cp has to turn down, with the error kind and the path the error has to carry.
struct RefusalCase
{
    const char* name;
    // Builds the situation in the folder and names source, destination and overwrite.
    std::function<std::tuple<QString, QString, bool>(test::TempDir&)> setUp;
    TessalError::Kind expected;
    // Whether the error names the destination (else the source).
    bool namesDestination;
};

class CopyRefusal : public LocalCopierTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The setup makes its files under "work", so a snapshot of that folder covers source and
// destination together. It has to be taken after the setup has run, or the setup's own files would
// count as changes.
TEST_P(CopyRefusal, FailsWithTheCaseAndChangesNothing)
{
    const auto [source, destination, overwrite] = GetParam().setUp(m_dir);
    const QStringList before = snapshot(m_dir(QStringLiteral("work")));

    const TessalError error = copyFailure(source, destination, overwrite, recorder());

    EXPECT_EQ(error.kind(), GetParam().expected) << error.what();
    // This is compared with the path exactly as it was passed to cp, so a resolved or otherwise
    // rewritten path in the error fails the test.
    EXPECT_EQ(error.path(), GetParam().namesDestination ? destination : source);
    EXPECT_EQ(snapshot(m_dir(QStringLiteral("work"))), before);
}

INSTANTIATE_TEST_SUITE_P(
    LocalCopier, CopyRefusal,
    ::testing::Values(RefusalCase{"MissingSource",
                                  [](test::TempDir& dir) {
                                      // The destination exists and overwrite is on, so the
                                      // snapshot also proves that a missing source does not cost
                                      // the old file.
                                      dir.file(QStringLiteral("work/b"), "old");
                                      return std::tuple(dir(QStringLiteral("work/missing")),
                                                        dir(QStringLiteral("work/b")), true);
                                  },
                                  TessalError::Kind::notFound, false},
                      RefusalCase{"ExistingDestinationWithoutOverwrite",
                                  [](test::TempDir& dir) {
                                      return std::tuple(dir.file(QStringLiteral("work/a"), "new"),
                                                        dir.file(QStringLiteral("work/b"), "old"), false);
                                  },
                                  TessalError::Kind::alreadyExists, true},
                      RefusalCase{"OntoItselfEvenWithOverwrite",
                                  [](test::TempDir& dir) {
                                      // Source and destination are the same path. Overwrite has to
                                      // be refused here, since clearing the way for the copy would
                                      // remove the data to be copied.
                                      const QString file = dir.file(QStringLiteral("work/a"), "data");
                                      return std::tuple(file, file, true);
                                  },
                                  TessalError::Kind::alreadyExists, true},
                      RefusalCase{"OntoAHardLinkOfItself",
                                  [](test::TempDir& dir) {
                                      // The two names differ but lead to one file, so comparing
                                      // path texts would not notice it; it takes the identity of
                                      // the file, as FileIdentity gives it.
                                      const QString file = dir.file(QStringLiteral("work/a"), "data");
                                      const QString link = dir(QStringLiteral("work/b"));
                                      ::link(PathCodec::encode(file).constData(),
                                             PathCodec::encode(link).constData());
                                      return std::tuple(file, link, true);
                                  },
                                  TessalError::Kind::alreadyExists, true},
                      RefusalCase{"FolderIntoItself",
                                  [](test::TempDir& dir) {
                                      // A copy placed inside its own source could keep finding its
                                      // own output. "sub" does not exist yet, and the snapshot
                                      // shows that it is not created before the refusal.
                                      dir.file(QStringLiteral("work/tree/file"), "data");
                                      return std::tuple(dir(QStringLiteral("work/tree")),
                                                        dir(QStringLiteral("work/tree/sub/copy")), false);
                                  },
                                  TessalError::Kind::invalidPath, true},
                      RefusalCase{"FolderIntoItselfThroughALink",
                                  [](test::TempDir& dir) {
                                      // The destination "work/alias/copy" does not begin with the
                                      // source path "work/tree", yet it lies inside it once the
                                      // link is followed. The check has to work on resolved paths
                                      // to see that.
                                      dir.file(QStringLiteral("work/tree/file"), "data");
                                      dir.symlink(dir(QStringLiteral("work/tree")),
                                                  QStringLiteral("work/alias"));
                                      return std::tuple(dir(QStringLiteral("work/tree")),
                                                        dir(QStringLiteral("work/alias/copy")), false);
                                  },
                                  TessalError::Kind::invalidPath, true},
                      RefusalCase{"FileIntoAMissingFolder",
                                  [](test::TempDir& dir) {
                                      // The parent "work/missing" is not created on the way. The
                                      // error is permissionDenied for the destination, not
                                      // notFound, which in these cases stands for a missing
                                      // source.
                                      return std::tuple(dir.file(QStringLiteral("work/a"), "data"),
                                                        dir(QStringLiteral("work/missing/a")), false);
                                  },
                                  TessalError::Kind::permissionDenied, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A source mode and the mode its copy has to end up with, run with or without a progress callback,
// as the metadata has to survive in both.
struct MetadataCase
{
    const char* name;
    mode_t sourceMode;
    // Differs from the source in two cases: 0444 becomes 0644 because the owner gets write
    // permission (0200), and 06755 becomes 0755 because the set-user-ID and set-group-ID bits are
    // dropped.
    mode_t copyMode;
    bool withProgress;
};

class CopyMetadata : public LocalCopierTest, public ::testing::WithParamInterface<MetadataCase>
{
};

TEST_P(CopyMetadata, KeepsModificationDateModeAndUserAttributes)
{
    const QString source = m_dir.file(QStringLiteral("source"), "data");
    const QByteArray encoded = PathCodec::encode(source);
    // Not every file system takes user attributes. Where setting one fails, the check of the
    // attribute on the copy is left out and the rest of the test still counts. The length 6 is
    // "tagged" without its closing zero.
    const bool hasAttributes
        = ::setxattr(encoded.constData(), "user.com.quillmast.test", "tagged", 6, 0) == 0;
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time, with odd nanoseconds so that a copy rounded to seconds or microseconds is noticed. The
    // mode is set last, as a read-only source could refuse the attribute.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123'456'789}};
    ::utimensat(AT_FDCWD, encoded.constData(), times, 0);
    ::chmod(encoded.constData(), GetParam().sourceMode);
    const QString destination = m_dir(QStringLiteral("copy"));

    copier().cp(source, destination, false, GetParam().withProgress ? recorder() : ProgressCallback());

    const struct stat copy = statusOf(destination);
    // The mask removes the file type but keeps the set-ID and sticky bits next to the permissions,
    // so a set-user-ID bit that stayed on the copy would show.
    EXPECT_EQ(copy.st_mode & 07777, GetParam().copyMode);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 123'456'789);
    if (hasAttributes) {
        // getxattr adds no closing zero. The buffer is zeroed and longer than the 6 bytes
        // expected, which makes it a valid string for the comparison below.
        char value[16] = {};
        EXPECT_EQ(::getxattr(PathCodec::encode(destination).constData(), "user.com.quillmast.test", value,
                             sizeof value),
                  6);
        EXPECT_STREQ(value, "tagged");
    }
}

INSTANTIATE_TEST_SUITE_P(LocalCopier, CopyMetadata,
                         ::testing::Values(MetadataCase{"Plain", 0640, 0640, false},
                                           MetadataCase{"WithProgress", 0640, 0640, true},
                                           MetadataCase{"ReadOnlyGetsOwnerWrite", 0444, 0644, true},
                                           MetadataCase{"SetUserIdIsDropped", 06755, 0755, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalCopierTest, ReplacesAnExistingDestinationOnlyOnceTheCopyIsComplete)
{
    const QByteArray data = pattern(3 * kMiB);
    const QString source = m_dir.file(QStringLiteral("work/new"), data);
    const QString destination = m_dir.file(QStringLiteral("work/target"), "old content");
    QList<QByteArray> seenDuringCopy;

    // Reads the destination from inside the callback, which is the way to look at it while the
    // copy is still under way.
    copier().cp(source, destination, true,
                [&](const OperationProgress&) { seenDuringCopy.append(contents(destination)); });

    EXPECT_EQ(contents(destination), data);
    // Without this check an empty list would let the loop pass without having compared anything.
    ASSERT_FALSE(seenDuringCopy.isEmpty());
    // The last report is among these too, so the new content may take the destination's name only
    // after the final report has been made.
    for (const QByteArray& seen : seenDuringCopy)
        EXPECT_EQ(seen, "old content");
    EXPECT_TRUE(siblingsIn(m_dir(QStringLiteral("work"))).isEmpty());
}

TEST_F(LocalCopierTest, ReplacesAFolderWithAFileAndLeavesNoSiblings)
{
    // A rename cannot put a file over a folder, so this replacement needs more than one step. The
    // search for siblings shows that neither the new file's temporary name nor the old folder
    // remains.
    const QString source = m_dir.file(QStringLiteral("work/new"), "new");
    m_dir.file(QStringLiteral("work/target/inner"), "old");
    const QString destination = m_dir(QStringLiteral("work/target"));

    copier().cp(source, destination, true, {});

    EXPECT_EQ(contents(destination), "new");
    EXPECT_TRUE(siblingsIn(m_dir(QStringLiteral("work"))).isEmpty());
}

// A source together with the reason its copy stops after it has begun. The setup can fill in the
// callback and the token, or leave them empty if the failure comes from the source itself.
struct HalfwayCase
{
    const char* name;
    // Builds the source in the folder and the way it fails.
    std::function<QString(test::TempDir&, ProgressCallback&, std::shared_ptr<TransferCancellationToken>&)>
        setUp;
    TessalError::Kind expected;
};

class ReplacementFailingHalfway : public LocalCopierTest, public ::testing::WithParamInterface<HalfwayCase>
{
};

TEST_P(ReplacementFailingHalfway, LeavesTheOldDestinationIntact)
{
    ProgressCallback progress;
    std::shared_ptr<TransferCancellationToken> token;
    const QString source = GetParam().setUp(m_dir, progress, token);
    // The destination is a folder with a file in it, so losing or emptying it would show in the
    // snapshot. It is made after the setup and before the snapshot.
    const QString destination = m_dir.file(QStringLiteral("work/target/keep"), "old content");
    const QString target = m_dir(QStringLiteral("work/target"));
    const QStringList before = snapshot(target);
    // The token is null in the cases that fail because of an entry; the scope then carries neither
    // a token nor a throttle.
    const TransferScope scope(token, nullptr);

    const TessalError error = copyFailure(source, target, true, progress);

    EXPECT_EQ(error.kind(), GetParam().expected) << error.what();
    EXPECT_EQ(snapshot(target), before);
    EXPECT_EQ(contents(destination), "old content");
    // The snapshot covers the target alone, so half-built copies left next to it in "work" have to
    // be looked for separately.
    EXPECT_TRUE(siblingsIn(m_dir(QStringLiteral("work"))).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(LocalCopier, ReplacementFailingHalfway,
                         ::testing::Values(HalfwayCase{"FileCancelledAfterItsFirstChunk",
                                                       [](test::TempDir& dir, ProgressCallback& progress,
                                                          std::shared_ptr<TransferCancellationToken>& token) {
                                                           // The file has four chunks and the token is
                                                           // cancelled at the first report, so the copy stops
                                                           // with most of the file still to come.
                                                           token = cancelAfter(1, progress);
                                                           return dir.file(
                                                               QStringLiteral("work/big"),
                                                               test::LocalCopyFixture::pattern(4 * kMiB));
                                                       },
                                                       TessalError::Kind::operationCancelled},
                                           HalfwayCase{"FolderWithAnEntryThatCannotBeCopied",
                                                       [](test::TempDir& dir, ProgressCallback& progress,
                                                          std::shared_ptr<TransferCancellationToken>&) {
                                                           progress = [](const OperationProgress&) {};
                                                           dir.file(QStringLiteral("work/tree/a"), "a");
                                                           // A pipe has no content to copy, while "a" next to
                                                           // it copies well. The result is a partial copy, and
                                                           // a partial copy must not take the place of the old
                                                           // destination.
                                                           dir.fifo(QStringLiteral("work/tree/pipe"));
                                                           return dir(QStringLiteral("work/tree"));
                                                       },
                                                       TessalError::Kind::partiallyCompleted},
                                           HalfwayCase{"PlainCopyOfAFolderWithAnEntryThatCannotBeCopied",
                                                       [](test::TempDir& dir, ProgressCallback&,
                                                          std::shared_ptr<TransferCancellationToken>&) {
                                                           // Same tree as in the case before, but the callback
                                                           // stays empty. Copying without progress has to
                                                           // protect the old destination in the same way.
                                                           dir.file(QStringLiteral("work/tree/a"), "a");
                                                           dir.fifo(QStringLiteral("work/tree/pipe"));
                                                           return dir(QStringLiteral("work/tree"));
                                                       },
                                                       TessalError::Kind::partiallyCompleted}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file or a folder copied to a new place, and the moment at which it is cancelled.
struct CancelCase
{
    const char* name;
    bool folder;
    // Progress reports before the cancel; 0 cancels before the copy starts.
    int reportsBeforeCancel;
};

class CancelledCopy : public LocalCopierTest, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(CancelledCopy, StopsAndRemovesWhatItCreated)
{
    QString source = m_dir.file(QStringLiteral("big"), pattern(4 * kMiB));
    if (GetParam().folder) {
        // Each file is half a chunk, so it makes one chunk report and one final report. Two files
        // make four reports, and the fifth falls in the third file: a cancel at 5 strikes with two
        // files finished and one open.
        for (int i = 0; i < 5; ++i)
            m_dir.file(QStringLiteral("tree/sub/file%1").arg(i), pattern(kMiB / 2));
        source = m_dir(QStringLiteral("tree"));
    }
    // A callback that does nothing stands in for the cases cancelled at 0, so they too run with
    // progress on. cancelAfter replaces it in the others.
    ProgressCallback progress = [](const OperationProgress&) {};
    auto token = std::make_shared<TransferCancellationToken>();
    if (GetParam().reportsBeforeCancel > 0)
        token = cancelAfter(GetParam().reportsBeforeCancel, progress);
    else
        token->cancel();
    const TransferScope scope(token, nullptr);
    const QString destination = m_dir(QStringLiteral("copy"));

    const TessalError error = copyFailure(source, destination, false, progress);

    EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    // The destination did not exist before, so a cancelled copy has to take away everything it
    // made, including files that were already finished in the folder cases.
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(siblingsIn(m_dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(LocalCopier, CancelledCopy,
                         ::testing::Values(CancelCase{"FileBeforeItsFirstChunk", false, 0},
                                           CancelCase{"FileAfterItsFirstChunk", false, 1},
                                           CancelCase{"FolderBeforeItStarts", true, 0},
                                           CancelCase{"FolderDuringItsThirdFile", true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two places a speed cap can come from, in bytes per second. An empty value means that the
// source is not set at all, which is not the same as 0.
struct ThrottleCase
{
    const char* name;
    std::optional<qint64> throttle;
    std::optional<qint64> setting;
    // Size over cap: the 4 MiB file at 1 MiB per second waits 4 seconds, at 2 MiB per second 2
    // seconds.
    double expectedSeconds;
};

class ThrottledCopy : public LocalCopierTest, public ::testing::WithParamInterface<ThrottleCase>
{
};

TEST_P(ThrottledCopy, WaitsForTheCapOfTheThrottleElseTheSetting)
{
    const QByteArray data = pattern(4 * kMiB);
    const QString source = m_dir.file(QStringLiteral("big"), data);
    // Written before the copier is made, and left out when the case has no setting, so that the
    // absence of the key is tested as well.
    if (GetParam().setting)
        m_defaults.set(QStringLiteral("localCopyMaxBytesPerSec"), qlonglong(*GetParam().setting));
    std::shared_ptr<TransferThrottle> throttle;
    if (GetParam().throttle)
        throttle = std::make_shared<TransferThrottle>(*GetParam().throttle);
    const TransferScope scope(nullptr, throttle);

    copier().cp(source, m_dir(QStringLiteral("copy")), false, recorder());

    // The wait is added up by the fixture's clock, not slept, so the time the machine really needs
    // plays no part. The tolerance leaves room for rounding of the single waits.
    EXPECT_NEAR(waitedSeconds(), GetParam().expectedSeconds, 0.01);
    EXPECT_EQ(contents(m_dir(QStringLiteral("copy"))), data);
}

// Where both are given, the setting is 1 byte per second, which would add up to over four million
// seconds for 4 MiB. If the setting won by mistake, the result could not be missed.
INSTANTIATE_TEST_SUITE_P(
    LocalCopier, ThrottledCopy,
    ::testing::Values(ThrottleCase{"ThrottleOfOneMebibytePerSecond", kMiB, std::nullopt, 4.0},
                      ThrottleCase{"ThrottleWinsOverTheSetting", kMiB, 1, 4.0},
                      ThrottleCase{"ThrottleOfZeroMeansNoLimitWhateverTheSetting", 0, 1, 0.0},
                      ThrottleCase{"SettingWithoutThrottle", std::nullopt, 2 * kMiB, 2.0},
                      ThrottleCase{"NeitherMeansNoWait", std::nullopt, std::nullopt, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalCopierTest, CopiesATopLevelLinkAsALink)
{
    const QString target = m_dir.file(QStringLiteral("target"), "data");
    // The link holds the relative text "target". Its copy lies in the same folder, so the text
    // still leads to the same file, and symLinkTarget() returns that as an absolute path.
    const QString link = m_dir.symlink(QStringLiteral("target"), QStringLiteral("link"));
    const QString destination = m_dir(QStringLiteral("copy"));

    copier().cp(link, destination, false, recorder());

    EXPECT_TRUE(QFileInfo(destination).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(destination), target);
}

TEST_F(LocalCopierTest, PermissionDeniedForAnUnwritableFolder)
{
    // Root is not held back by permission bits, so with root rights the copy into the 0555 folder
    // would succeed and the test would mean nothing.
    if (!test::continueUnprivileged())
        return;
    const QString source = m_dir.file(QStringLiteral("a"), "data");
    const QString folder = m_dir.mkdir(QStringLiteral("locked"));
    ::chmod(PathCodec::encode(folder).constData(), 0555);

    const TessalError error = copyFailure(source, folder + QStringLiteral("/a"), false, {});

    // Compares the whole error, not just its kind, with one built for the destination path.
    EXPECT_EQ(error, TessalError::permissionDenied(folder + QStringLiteral("/a")));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The failure has to leave a trace in the diagnostic log too. The text is part of what is
    // tested, so changing the message means changing this line.
    EXPECT_TRUE(logText().contains(QStringLiteral("[move] cp copyItem failed (")));
}

TEST(LocalSiblings, NamesAHiddenSiblingWithTagAndEightHexDigits)
{
    // The name keeps the folder and the original file name, extension included, and puts the tag
    // and eight uppercase hex digits in front. The leading dot hides it, and ".qm-" is what
    // siblingsIn looks for.
    const QRegularExpression form(QStringLiteral("^/Volumes/Data/\\.qm-replace-[0-9A-F]{8}-Report\\.pdf$"));

    const QString first
        = LocalSiblings::siblingPath(QStringLiteral("/Volumes/Data/Report.pdf"), LocalSiblings::replaceTag);
    // The trailing slash must not end up in the name or leave the name empty. It is the same item
    // as before, so the two results also show that asking twice gives different names.
    const QString second
        = LocalSiblings::siblingPath(QStringLiteral("/Volumes/Data/Report.pdf/"), LocalSiblings::replaceTag);

    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

TEST(FileIdentity, SameFileMeansOneObjectWhateverTheName)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("a"), "data");
    // Same content as "a" but a file of its own, so a comparison by content would wrongly call
    // them the same.
    const QString other = dir.file(QStringLiteral("b"), "data");
    const QString hardLink = dir(QStringLiteral("hard"));
    ::link(PathCodec::encode(file).constData(), PathCodec::encode(hardLink).constData());
    const QString symlink = dir.symlink(file, QStringLiteral("soft"));

    EXPECT_TRUE(FileIdentity::isSameFile(file, hardLink));
    // The link is followed: what counts is the file it leads to, not the link as an object of its
    // own.
    EXPECT_TRUE(FileIdentity::isSameFile(file, symlink));
    EXPECT_TRUE(FileIdentity::isSameFile(file, dir(QStringLiteral("./a"))));
    EXPECT_FALSE(FileIdentity::isSameFile(file, other));
    // A path that does not exist is not the same as any file, and asking about it gives false
    // instead of an error.
    EXPECT_FALSE(FileIdentity::isSameFile(file, dir(QStringLiteral("missing"))));
}

}  // namespace localCopierTest
