/*
 * Checks the choices a transfer makes before bytes move: whether two providers are one storage,
 * whether a copy can resume, what a folder tree holds, whether a path is local and whether a
 * volume tells case apart. The first two run as tables, one row per test, with the last field
 * holding the expected answer; the rest are single tests. Backend rows hold factories instead of
 * providers, so each side of a comparison is a separate object and a match can't come from
 * identity.
 */
#include "Quillmast/model/transfer/TransferDecisions.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

SFTPConnectionConfig sftpHost(const QString& host)
{
    SFTPConnectionConfig config;
    config.host = host;
    config.username = QStringLiteral("ann");
    return config;
}

FTPConnectionConfig ftpHost(const QString& host)
{
    FTPConnectionConfig config;
    config.host = host;
    return config;
}

struct BackendCase
{
    const char* name;
    std::function<std::shared_ptr<TessalProvider>()> first;
    std::function<std::shared_ptr<TessalProvider>()> second;
    bool same;
};

std::shared_ptr<TessalProvider> local()
{
    return std::make_shared<LocalProvider>(QStringLiteral("/"));
}

std::shared_ptr<TessalProvider> memory()
{
    return std::make_shared<test::FaultyMemoryProvider>();
}

std::shared_ptr<TessalProvider> sftp(const char* host)
{
    return std::make_shared<SFTPProvider>(sftpHost(QString::fromLatin1(host)));
}

// Endpoint and keys are fixed, so the bucket alone decides whether two S3 providers match.
std::shared_ptr<TessalProvider> s3(const char* bucket)
{
    return std::make_shared<S3Provider>(S3ConnectionConfig::minio(
        QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("key"), QStringLiteral("secret"),
        QString::fromLatin1(bucket)));
}

std::shared_ptr<TessalProvider> ftp(const char* host)
{
    return std::make_shared<FTPProvider>(ftpHost(QString::fromLatin1(host)));
}

class SameStorageBackendTest : public ::testing::TestWithParam<BackendCase>
{
};

TEST_P(SameStorageBackendTest, AnswersByClassAndConnection)
{
    // The temporary shared_ptrs live until the call has returned, so the references passed to it
    // stay valid.
    EXPECT_EQ(TransferDecisions::isSameStorageBackend(*GetParam().first(), *GetParam().second()),
              GetParam().same);
}

// Two memory providers count as different although their class is the same: a kind that the
// decision doesn't know isn't taken for one backend. SFTPAndFTP uses host a on both sides, so only
// the class separates them.
INSTANTIATE_TEST_SUITE_P(
    Decisions, SameStorageBackendTest,
    ::testing::Values(BackendCase{"TwoLocal", local, local, true},
                      BackendCase{"LocalAndOther", local, memory, false},
                      BackendCase{"TwoOfAnUnknownKind", memory, memory, false},
                      BackendCase{"OneSFTPServer", [] { return sftp("a"); }, [] { return sftp("a"); }, true},
                      BackendCase{"TwoSFTPServers", [] { return sftp("a"); }, [] { return sftp("b"); },
                                  false},
                      BackendCase{"OneFTPServer", [] { return ftp("a"); }, [] { return ftp("a"); }, true},
                      BackendCase{"SFTPAndFTP", [] { return sftp("a"); }, [] { return ftp("a"); }, false},
                      BackendCase{"OneBucket", [] { return s3("a"); }, [] { return s3("a"); }, true},
                      BackendCase{"TwoBuckets", [] { return s3("a"); }, [] { return s3("b"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResumeCase
{
    const char* name;
    bool resumeOn;
    qint64 size;
    bool destinationExists;
    bool partialExists;
    bool isFolder;
    bool isLink;
    bool resumes;
};

class ResumeDecisionTest : public ::testing::TestWithParam<ResumeCase>
{
protected:
    // Order matters: the settings are built on the defaults, and the decisions on the settings.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    TransferSettings m_settings{m_defaults};
    TransferDecisions m_decisions{m_settings};
};

TEST_P(ResumeDecisionTest, FollowsTheSettingTheSizeAndWhatIsThere)
{
    const ResumeCase& c = GetParam();
    // Changed after m_decisions was built, so the decision must read the setting when it is asked.
    m_settings.setResumeInterruptedTransfers(c.resumeOn);
    const QString destination = m_dir(QStringLiteral("out.bin"));
    if (c.destinationExists)
        m_dir.file(QStringLiteral("out.bin"), "old");
    if (c.partialExists)
        m_dir.file(QStringLiteral("out.bin.qmpart"), "part");
    // Built by hand with no source file on disk, so the decision has only these three fields and
    // the destination to go by.
    FileItem item;
    item.setSize(c.size);
    item.setDirectory(c.isFolder);
    item.setSymlink(c.isLink);
    EXPECT_EQ(m_decisions.shouldResumeLocalCopy(item, destination), c.resumes);
    // The remote variant takes only a size, so it couldn't tell the folder and link rows from a
    // plain file.
    if (!c.isFolder && !c.isLink)
        EXPECT_EQ(m_decisions.shouldResumeRemoteDownload(c.size, destination), c.resumes);
}

// 8388608 bytes, the smallest size that resumes with no partial file: the row with one byte less
// expects false.
constexpr qint64 kLarge = 8 * 1024 * 1024;

// An existing partial file lets even 10 bytes resume, while an existing destination refuses it
// although the size and the partial file would both allow it.
INSTANTIATE_TEST_SUITE_P(
    Decisions, ResumeDecisionTest,
    ::testing::Values(ResumeCase{"SettingOff", false, kLarge, false, true, false, false, false},
                      ResumeCase{"LargeNewFile", true, kLarge, false, false, false, false, true},
                      ResumeCase{"OneByteBelow", true, kLarge - 1, false, false, false, false, false},
                      ResumeCase{"SmallWithPartial", true, 10, false, true, false, false, true},
                      ResumeCase{"ExistingDestination", true, kLarge, true, true, false, false, false},
                      ResumeCase{"Folder", true, kLarge, false, false, true, false, false},
                      ResumeCase{"Link", true, kLarge, false, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransferDecisionsTest, TreeListsEveryItemByRelativePathWithoutEnteringLinks)
{
    test::FaultyMemoryProvider provider;
    provider.addFile(QStringLiteral("/top/a.txt"), "aa");
    provider.addFile(QStringLiteral("/top/sub/.hidden"), "h");
    provider.addFolder(QStringLiteral("/top/sub/empty"));
    // The link points back at its own parent, so following it would never end; it must appear
    // once, as an entry of its own.
    provider.addLink(QStringLiteral("/top/loop"), QStringLiteral("/top"));
    const TransferTree tree = TransferDecisions::transferTree(provider, QStringLiteral("/top"));
    // Compared without sorting, so the keys must come in this order; top itself isn't a key.
    EXPECT_EQ(tree.keys(),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("loop"), QStringLiteral("sub"),
                           QStringLiteral("sub/.hidden"), QStringLiteral("sub/empty")}));
    EXPECT_EQ(tree.value(QStringLiteral("a.txt")).size, 2);
    // The key is relative to top, while path stays absolute on the provider.
    EXPECT_EQ(tree.value(QStringLiteral("sub/.hidden")).path, QStringLiteral("/top/sub/.hidden"));
    EXPECT_TRUE(tree.value(QStringLiteral("loop")).isSymlink);
    EXPECT_TRUE(tree.value(QStringLiteral("sub")).isDirectory);
}

TEST(TransferDecisionsTest, TreeRethrowsAFailedListing)
{
    test::FaultyMemoryProvider provider;
    // A missing folder must not pass for an empty tree, so the listing's error has to reach the
    // caller.
    EXPECT_THROW(TransferDecisions::transferTree(provider, QStringLiteral("/missing")), TessalError);
}

TEST(TransferDecisionsTest, LocalPathsOnlyOnTheLocalDisk)
{
    test::FaultyMemoryProvider memory;
    LocalProvider local(QStringLiteral("/"));
    EXPECT_EQ(TransferDecisions::localPathOf(local, QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(TransferDecisions::localPathOf(memory, QStringLiteral("/a/b")), std::nullopt);
}

TEST(TransferDecisionsTest, AnUnreadableVolumeCountsAsFoldingCase)
{
    test::TempDir dir;
    // False means that the volume is taken to fold case, the cautious answer: Read.me and READ.ME
    // then count as one name.
    EXPECT_FALSE(TransferDecisions::volumeIsCaseSensitive(dir(QStringLiteral("missing/deeper"))));
    // The test folder lives on a Linux file system that tells case apart.
    EXPECT_TRUE(TransferDecisions::volumeIsCaseSensitive(dir.path()));
}

}  // namespace
