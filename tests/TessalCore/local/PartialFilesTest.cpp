/*
 * Drives resumable local copies and the partial-file handle against real files in a temporary
 * folder. Bytes are staged in a file named after the destination plus .qmpart, stamped through an
 * extended attribute with the source's identity, and renamed into place at the end. The copy tests
 * interrupt, repeat or sabotage a copy and judge it by its progress reports, its log and what is
 * left on disk. The later tests build the handle directly: it takes over, cuts or discards an
 * earlier partial file, and while one handle holds that file a second one stages elsewhere.
 */
#include "TessalCore/local/PartialFiles.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/PartialFile.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace partialFilesTest {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
const char kAttribute[] = "user.com.quillmast.partial-source";

// Gives nullopt when the attribute can't be read, which includes a value longer than the 256-byte
// buffer, and an empty array when it exists without a value.
std::optional<QByteArray> identityOn(const QString& path)
{
    char value[256];
    const ssize_t length = ::getxattr(PathCodec::encode(path).constData(), kAttribute, value, sizeof value);
    if (length < 0)
        return std::nullopt;
    return QByteArray(value, length);
}

void setIdentity(const QString& path, const QByteArray& value)
{
    ::setxattr(PathCodec::encode(path).constData(), kAttribute, value.constData(), value.size(), 0);
}

// Whether user attributes can be stored depends on the file system and kernel, so this tries one
// for real. The probe is removed because one test counts the files in this folder.
bool attributesWork(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.probe");
    QFile(probe).open(QIODevice::WriteOnly);
    const bool works = ::setxattr(PathCodec::encode(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return works;
}

// `cmp` has the last word on whether two files are identical.
bool identical(const QString& first, const QString& second)
{
    const QString cmp = QStandardPaths::findExecutable(QStringLiteral("cmp"));
    if (cmp.isEmpty())
        return test::LocalCopyFixture::contents(first) == test::LocalCopyFixture::contents(second);
    QProcess process;
    process.start(cmp, {QStringLiteral("--"), first, second});
    process.waitForFinished();
    // cmp exits with 0 for equal files, 1 for a difference and 2 for trouble such as an absent
    // file, so the last two both count as not identical.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// Rebuilds the stamp the copy is expected to write, from the size and modification time. The
// nanoseconds become the fraction of a double: 1700000000 s and 500000000 ns give 1700000000.5.
// Near that value neighbouring doubles lie about 0.24 microseconds apart, so finer differences
// don't reach the stamp.
QString identityOf(const QString& source)
{
    struct stat status;
    ::stat(PathCodec::encode(source).constData(), &status);
    return PartialFiles::localIdentity(status.st_size,
                                       double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9);
}

class PartialFilesTest : public test::LocalCopyFixture
{
protected:
    PartialFiles partialFiles() { return PartialFiles(environment()); }

    // Runs a copy that must fail and hands back its error. gtest's fatal assertions can't be used
    // in a function that returns a value, so an unexpected success is recorded with ADD_FAILURE
    // and an unknown error is returned. An exception of another type passes through to the test.
    TessalError copyFailure(const QString& source, const QString& destination,
                            const ProgressCallback& progress)
    {
        try {
            partialFiles().copyFileResumable(source, destination, progress);
        } catch (const TessalError& error) {
            return error;
        }
        ADD_FAILURE() << "the copy succeeded";
        return TessalError::unknown({});
    }

    // Copies until `reports` progress reports were made, then cancels.
    void copyUntilCancelled(const QString& source, const QString& destination, int reports)
    {
        auto token = std::make_shared<TransferCancellationToken>();
        // The copy call takes no token; the scope is what makes it known to the copy, so it must
        // live until copyFailure returns. It ends with this function, which leaves a later copy in
        // the same test free to finish.
        const TransferScope scope(token, nullptr);
        int count = 0;
        const TessalError error = copyFailure(source, destination, [&](const OperationProgress&) {
            // Cancels from inside the progress callback. With reports = 2 the first report
            // precedes all data and the second follows the first chunk, so 1 MiB has been written
            // by then.
            if (++count == reports)
                token->cancel();
        });
        ASSERT_EQ(error.kind(), TessalError::Kind::operationCancelled) << error.what();
    }
};

}  // namespace

struct IdentityCase
{
    qint64 size;
    double seconds;
    const char* expected;
};

class LocalIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(LocalIdentity, IsSizeAndShortestPlainSeconds)
{
    EXPECT_EQ(PartialFiles::localIdentity(GetParam().size, GetParam().seconds),
              QLatin1String(GetParam().expected));
}

// The seconds use the fewest digits that still give the same double (0.1), keep at least one
// decimal (120.0) and are written without an exponent even for 1e22.
INSTANTIATE_TEST_SUITE_P(PartialFiles, LocalIdentity,
                         ::testing::Values(IdentityCase{512, 90.5, "512:90.5"},
                                           IdentityCase{0, 120.0, "0:120.0"}, IdentityCase{7, 0.1, "7:0.1"},
                                           IdentityCase{1, 0.0, "1:0.0"},
                                           IdentityCase{3, 1e22, "3:10000000000000000000000.0"},
                                           IdentityCase{9, 1700000000.123456, "9:1700000000.123456"}));

TEST_F(PartialFilesTest, ResumedCopyContinuesAtThePartialFilesLengthAndEndsIdentical)
{
    if (!attributesWork(m_dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString source = m_dir.file(QStringLiteral("Movie.mov"), pattern(24 * kMiB + 333));
    const QString destination = m_dir(QStringLiteral("copy/Movie.mov"));
    m_dir.mkdir(QStringLiteral("copy"));
    const QString partial = destination + QStringLiteral(".qmpart");

    // One report before the first chunk, then one per chunk: the seventh comes after six chunks.
    copyUntilCancelled(source, destination, 7);

    // An ASSERT, because the offsets expected from the second run rest on this length.
    ASSERT_EQ(sizeOf(partial), 6 * kMiB);
    EXPECT_EQ(identityOn(partial), identityOf(source).toUtf8());
    EXPECT_FALSE(QFileInfo::exists(destination));

    partialFiles().copyFileResumable(source, destination, recorder());

    EXPECT_TRUE(identical(source, destination));
    EXPECT_FALSE(QFileInfo::exists(partial));
    // A rename carries extended attributes along, so the stamp has to be removed explicitly for
    // the finished file to be without it.
    EXPECT_EQ(identityOn(destination), std::nullopt);
    ASSERT_GE(m_reports.size(), 3);
    EXPECT_EQ(m_reports.first().bytesCompleted, 6 * kMiB);
    EXPECT_EQ(m_reports.first().bytesTotal, sizeOf(source));
    EXPECT_EQ(m_reports.first().filesTotal, 1);
    // Only the missing tail was copied: 18 MiB and the last bytes in 19 chunks.
    EXPECT_EQ(m_reports.size(), 1 + 19 + 1);
    // The 21 reports are one at 6 MiB before any new data, one for each of the 19 chunks and a
    // closing one that counts the file as completed.
    EXPECT_EQ(m_reports.last().bytesCompleted, sizeOf(source));
    EXPECT_EQ(m_reports.last().filesCompleted, 1);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("[copy] resuming %1 at %2/%3").arg(destination).arg(6 * kMiB).arg(sizeOf(source))));
}

struct UntrustedCase
{
    const char* name;
    // Makes the partial file stale in its own way.
    std::function<void(const QString& source, const QString& partial)> spoil;
};

class UntrustedPartialFile : public PartialFilesTest, public ::testing::WithParamInterface<UntrustedCase>
{
};

// The partial file is first planted as a usable one, shorter than the source and with its stamp,
// and only then spoiled, so each case differs from a resumable file in one respect. The order
// matters: stamping after the spoiling would undo the cases that change or remove the stamp, and
// would match the touched source again.
TEST_P(UntrustedPartialFile, IsDiscardedAndTheCopyStartsAtZero)
{
    const QString source = m_dir.file(QStringLiteral("source"), pattern(3 * kMiB));
    const QString destination = m_dir(QStringLiteral("copy"));
    const QString partial = destination + QStringLiteral(".qmpart");
    m_dir.file(QStringLiteral("copy.qmpart"), QByteArray(kMiB, 'x'));
    setIdentity(partial, identityOf(source).toUtf8());
    GetParam().spoil(source, partial);

    partialFiles().copyFileResumable(source, destination, recorder());

    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.first().bytesCompleted, 0);
    EXPECT_TRUE(identical(source, destination));
    EXPECT_FALSE(QFileInfo::exists(partial));
}

// In the last case the stamp still matches, but the partial file is stretched to 4 MiB against a
// source of 3 MiB, so the length alone has to rule it out.
INSTANTIATE_TEST_SUITE_P(
    PartialFiles, UntrustedPartialFile,
    ::testing::Values(
        UntrustedCase{"SourceTouchedSince",
                      [](const QString& source, const QString&) {
                          // UTIME_OMIT leaves the access time alone; the modification time becomes
                          // 2000000000 s. The size is unchanged, so only the seconds in the stamp
                          // give the change away.
                          const struct timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
                          ::utimensat(AT_FDCWD, PathCodec::encode(source).constData(), times, 0);
                      }},
        UntrustedCase{"WithoutIdentity",
                      [](const QString&, const QString& partial) {
                          ::removexattr(PathCodec::encode(partial).constData(), kAttribute);
                      }},
        UntrustedCase{"OfAnotherSource",
                      [](const QString&, const QString& partial) { setIdentity(partial, "1:1.0"); }},
        UntrustedCase{"LongerThanTheSource",
                      [](const QString&, const QString& partial) {
                          ::truncate(PathCodec::encode(partial).constData(), 4 * kMiB);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartialFilesTest, ALinkAtThePartialPathIsNeverWrittenThrough)
{
    const QString source = m_dir.file(QStringLiteral("source"), "new data");
    const QString outside = m_dir.file(QStringLiteral("outside"), "keep me");
    const QString destination = m_dir(QStringLiteral("copy"));
    m_dir.symlink(outside, QStringLiteral("copy.qmpart"));

    partialFiles().copyFileResumable(source, destination, {});

    EXPECT_EQ(contents(outside), "keep me");
    EXPECT_EQ(contents(destination), "new data");
    // Reading follows links as well, so the right content alone doesn't show that the destination
    // is a file of its own.
    EXPECT_FALSE(QFileInfo(destination).isSymLink());
}

// With no data there are no chunk reports: bytes stay at 0 of 0, and only filesCompleted, going
// from 0 to 1, shows that the copy ended.
TEST_F(PartialFilesTest, EmptySourceGetsAnInitialAndAFinalReport)
{
    const QString source = m_dir.file(QStringLiteral("empty"));

    partialFiles().copyFileResumable(source, m_dir(QStringLiteral("copy")), recorder());

    ASSERT_EQ(m_reports.size(), 2);
    EXPECT_EQ(m_reports[0].bytesCompleted, 0);
    EXPECT_EQ(m_reports[0].filesCompleted, 0);
    EXPECT_EQ(m_reports[1].bytesTotal, 0);
    EXPECT_EQ(m_reports[1].filesCompleted, 1);
    EXPECT_TRUE(QFileInfo::exists(m_dir(QStringLiteral("copy"))));
}

TEST_F(PartialFilesTest, RefusesAnExistingDestinationOrAFolderSourceAndTouchesNoPartialFile)
{
    const QString source = m_dir.file(QStringLiteral("source"), "data");
    const QString destination = m_dir.file(QStringLiteral("copy"), "old");
    // This file has no stamp, so a copy that got as far as preparing its partial file would
    // discard it. Finding "da" afterwards shows that the refusal comes earlier.
    const QString partial = m_dir.file(QStringLiteral("copy.qmpart"), "da");

    EXPECT_EQ(copyFailure(source, destination, {}), TessalError::alreadyExists(destination));
    EXPECT_EQ(copyFailure(m_dir.path(), m_dir(QStringLiteral("other")), {}),
              TessalError::notFound(m_dir.path()));
    EXPECT_EQ(copyFailure(m_dir(QStringLiteral("missing")), m_dir(QStringLiteral("other")), {}),
              TessalError::notFound(m_dir(QStringLiteral("missing"))));
    EXPECT_EQ(contents(destination), "old");
    EXPECT_EQ(contents(partial), "da");
}

TEST_F(PartialFilesTest, CancelledCopyKeepsItsPartialFileWithTheIdentity)
{
    if (!attributesWork(m_dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString source = m_dir.file(QStringLiteral("source"), pattern(3 * kMiB));
    const QString destination = m_dir(QStringLiteral("copy"));

    copyUntilCancelled(source, destination, 2);

    EXPECT_EQ(sizeOf(destination + QStringLiteral(".qmpart")), kMiB);
    EXPECT_EQ(identityOn(destination + QStringLiteral(".qmpart")), identityOf(source).toUtf8());
}

struct PrepareCase
{
    const char* name;
    // The partial file before the call: absent when its content is null.
    QByteArray content;
    QByteArray identity;
    // A partial file longer than this is discarded: 100 bytes against a limit of 99 give offset 0.
    qint64 maxSize;
    // Bytes cut from the end of a trusted file, to be transferred again: 100 bytes less 30 resume
    // at 70. A back-off beyond the length gives 0, not a negative offset.
    qint64 backOff;
    qint64 expectedOffset;
};

class PreparePartialDownload : public ::testing::TestWithParam<PrepareCase>
{
};

// The constructor does the work tested here: it settles the offset and leaves the file cut to that
// length and stamped, before any data is transferred.
TEST_P(PreparePartialDownload, ReturnsTheOffsetAndLeavesAFileOfThatLengthWithTheStamp)
{
    test::TempDir dir;
    if (!attributesWork(dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString partial = dir(QStringLiteral("download.qmpart"));
    // QByteArray() is null and plants no file, while QByteArray("") is empty but not null and
    // plants a file of 0 bytes.
    if (!GetParam().content.isNull()) {
        dir.file(QStringLiteral("download.qmpart"), GetParam().content);
        if (!GetParam().identity.isEmpty())
            setIdentity(partial, GetParam().identity);
    }

    const PartialFile held(dir(QStringLiteral("download")), QStringLiteral("host:/file:100:5"),
                           GetParam().maxSize, GetParam().backOff);

    // True at offset 0 as well: it tells that the handle has the stamped .qmpart file, not that
    // earlier bytes were kept.
    EXPECT_TRUE(held.isResumable());
    EXPECT_EQ(held.path(), partial);
    EXPECT_EQ(held.offset(), GetParam().expectedOffset);
    EXPECT_EQ(sizeOf(partial), held.offset());
    // A missing file would also pass the size check at offset 0, but a stamp can only be read from
    // a file that exists.
    EXPECT_EQ(identityOn(partial), QByteArray("host:/file:100:5"));
    EXPECT_EQ(test::LocalCopyFixture::contents(partial), GetParam().content.left(held.offset()));
}

INSTANTIATE_TEST_SUITE_P(
    PartialFiles, PreparePartialDownload,
    ::testing::Values(
        PrepareCase{"TrustedCutByTheBackOff", QByteArray(100, 'a'), "host:/file:100:5", 1000, 30, 70},
        PrepareCase{"TrustedKeptWhole", QByteArray(100, 'a'), "host:/file:100:5", 1000, 0, 100},
        PrepareCase{"BackOffLargerThanTheFile", QByteArray(100, 'a'), "host:/file:100:5", 1000, 16 * kMiB, 0},
        PrepareCase{"EmptyTrustedFile", QByteArray(""), "host:/file:100:5", 1000, 30, 0},
        PrepareCase{"LongerThanTheSource", QByteArray(100, 'a'), "host:/file:100:5", 99, 0, 0},
        PrepareCase{"AnotherStamp", QByteArray(100, 'a'), "host:/other:100:5", 1000, 0, 0},
        PrepareCase{"NoStamp", QByteArray(100, 'a'), QByteArray(), 1000, 0, 0},
        PrepareCase{"NoFile", QByteArray(), QByteArray(), 1000, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartialFiles, FinishRenamesTheCompleteFileWithoutItsIdentity)
{
    test::TempDir dir;
    const QString partial = dir.file(QStringLiteral("file.qmpart"), "complete");
    setIdentity(partial, "stamp");
    // The stamp matches, the 8 bytes are within the limit of 100 and the back-off is 0, so the
    // constructor keeps the content; otherwise there would be nothing complete to finish.
    PartialFile held(dir(QStringLiteral("file")), QStringLiteral("stamp"), 100, 0);

    held.finish(false);

    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(test::LocalCopyFixture::contents(dir(QStringLiteral("file"))), "complete");
    EXPECT_EQ(identityOn(dir(QStringLiteral("file"))), std::nullopt);
}

TEST(PartialFiles, FinishOntoAnExistingDestinationKeepsBothFiles)
{
    test::TempDir dir;
    const QString partial = dir.file(QStringLiteral("file.qmpart"), "complete");
    setIdentity(partial, "stamp");
    const QString destination = dir.file(QStringLiteral("file"), "someone else's");
    PartialFile held(destination, QStringLiteral("stamp"), 100, 0);

    try {
        held.finish(false);
        ADD_FAILURE() << "finished onto an existing file";
    } catch (const TessalError& error) {
        EXPECT_EQ(error, TessalError::alreadyExists(destination));
    }

    EXPECT_EQ(test::LocalCopyFixture::contents(partial), "complete");
    // The stamp is gone although the rename was refused, so a new handle would treat this file as
    // unstamped and start over.
    EXPECT_EQ(identityOn(partial), std::nullopt);
    EXPECT_EQ(test::LocalCopyFixture::contents(destination), "someone else's");
}

// Whether the second transfer to one name finds the first one's partial
// file of the same source or of another: either way it is the first's.
class HeldPartialFile : public ::testing::TestWithParam<const char*>
{
};

TEST_P(HeldPartialFile, IsNeverRemovedCutOrRenamedByASecondTransferWhichStagesAndFinishesApart)
{
    test::TempDir dir;
    if (!attributesWork(dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString destination = dir(QStringLiteral("dest.bin"));
    const QString partial = destination + PartialFiles::partialSuffix;
    dir.file(QStringLiteral("dest.bin.qmpart"), "first's bytes so far");
    setIdentity(partial, "first");
    PartialFile first(destination, QStringLiteral("first"), 1000, 0);
    ASSERT_TRUE(first.isTrusted());

    {
        // With the same stamp, a handle that ignored the hold would cut the 20 bytes to 15 because
        // of the back-off of 5; with the other stamp it would discard them. Either would show in
        // the content checked below.
        PartialFile second(destination, QString::fromLatin1(GetParam()), 1000, 5);
        EXPECT_FALSE(second.isResumable());
        EXPECT_FALSE(second.isTrusted());
        EXPECT_EQ(second.offset(), 0);
        EXPECT_TRUE(QFileInfo(second.path()).fileName().startsWith(QStringLiteral(".qm-replace-")))
            << second.path().toStdString();
        // Staging in the destination's own folder keeps the final rename within one file system.
        EXPECT_EQ(QFileInfo(second.path()).path(), dir.path());
        EXPECT_EQ(test::LocalCopyFixture::contents(partial), "first's bytes so far");
        QFile file(second.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("second, whole");
        file.close();
        second.finish(false);
    }

    EXPECT_EQ(test::LocalCopyFixture::contents(destination), "second, whole");
    EXPECT_EQ(test::LocalCopyFixture::contents(partial), "first's bytes so far");
    EXPECT_EQ(identityOn(partial), QByteArray("first"));
    EXPECT_EQ(first.path(), partial);
    // By now the second transfer's file has the name, so the first is refused, although it held
    // its partial file from the start.
    EXPECT_THROW(first.finish(false), TessalError);
    EXPECT_EQ(test::LocalCopyFixture::contents(destination), "second, whole");
}

INSTANTIATE_TEST_SUITE_P(PartialFiles, HeldPartialFile, ::testing::Values("first", "another source"),
                         [](const auto& info) { return info.index == 0 ? "SameSource" : "AnotherSource"; });

TEST_F(PartialFilesTest, ACopyToANameWhosePartialFileIsHeldGoesBesideItAndLeavesItAlone)
{
    if (!attributesWork(m_dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString source = m_dir.file(QStringLiteral("source.bin"), pattern(3 * kMiB));
    const QString destination = m_dir(QStringLiteral("copy.bin"));
    // Kept alive during the copy to hold the partial file; the constructor has already created the
    // empty, stamped file that the next lines append to.
    const PartialFile download(destination, QStringLiteral("a download"), 10 * kMiB, 0);
    QFile file(download.path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("downloaded so far");
    file.close();

    partialFiles().copyFileResumable(source, destination, recorder());

    EXPECT_TRUE(identical(source, destination));
    EXPECT_EQ(contents(download.path()), "downloaded so far");
    EXPECT_EQ(identityOn(download.path()), QByteArray("a download"));
    // The three are source.bin, copy.bin and copy.bin.qmpart. Hidden is needed because a staging
    // file left behind would start with a dot and be the fourth.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Once the first transfer let go, its partial file follows the rule again.
TEST(PartialFiles, APartialFileNoLongerHeldIsResumedOrRemovedAsTheConventionSays)
{
    test::TempDir dir;
    if (!attributesWork(dir.path()))
        GTEST_SKIP() << "the temp folder keeps no user attributes";
    const QString destination = dir(QStringLiteral("dest.bin"));
    {
        // The end of the block ends the hold. Locals are destroyed in reverse order, so file
        // flushes its 5 bytes and closes before first lets go.
        PartialFile first(destination, QStringLiteral("first"), 1000, 0);
        QFile file(first.path());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("12345");
    }
    {
        const PartialFile again(destination, QStringLiteral("first"), 1000, 0);
        EXPECT_TRUE(again.isResumable());
        EXPECT_EQ(again.offset(), 5);
    }
    // Another stamp on a partial file that is free again: the 5 bytes are discarded and the handle
    // takes over the .qmpart name with an empty file.
    const PartialFile other(destination, QStringLiteral("another"), 1000, 0);
    EXPECT_TRUE(other.isResumable());
    EXPECT_EQ(other.offset(), 0);
    EXPECT_EQ(sizeOf(other.path()), 0);
}

}  // namespace partialFilesTest
