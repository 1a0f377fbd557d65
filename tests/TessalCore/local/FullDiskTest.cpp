/*
 * Runs copies and moves that must run out of space, and checks both the reported error and what is
 * left on disk. Each case builds its sources in the temp folder, sends one of them through
 * LocalProvider to a tiny mounted volume, expects a TessalError and then inspects source and
 * volume. The second suite needs no mount: it hands ready-made exceptions to LocalFailure and
 * compares the resulting kind.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFailure.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/TmpfsVolume.h"

#include <QDir>

#include <cerrno>

namespace fullDiskTest {

namespace {

enum class Operation { copy, copyWithProgress, move };

// Copies and moves into a tmpfs of 64 KiB that cannot take what comes.
struct FullDiskCase
{
    // Also becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits.
    const char* name;
    Operation operation;
    // What the source is, below the temp folder: a file of 1 MiB, or a
    // folder of eight files of 128 KiB.
    const char* source;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullDiskTest : public test::LocalCopyFixture, public ::testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(FullDiskTest, SaysTheDiskIsFullAndLeavesTheSourceAndNoPartialItem)
{
    const FullDiskCase& c = GetParam();
    test::TmpfsVolume volume(m_dir.path(), 64 * 1024);
    if (!volume.isUsable())
        return;
    m_dir.file(QStringLiteral("big"), pattern(1024 * 1024));
    // Both sources are made in every case, so the checks on them below hold whichever one is used.
    // One part of 128 KiB is already twice the size of the volume.
    for (int i = 0; i < 8; ++i)
        m_dir.file(QStringLiteral("tree/part%1").arg(i), pattern(128 * 1024));
    const QString source = m_dir(QLatin1String(c.source));
    const QString destination = volume.path() + QStringLiteral("/arrived");
    LocalProvider provider(QStringLiteral("/"));
    // An empty callback stands for no progress reporting; moves get it too.
    const ProgressCallback progress
        = c.operation == Operation::copyWithProgress ? recorder() : ProgressCallback{};

    try {
        if (c.operation == Operation::move)
            provider.mv(source, destination, false, progress);
        else
            provider.cp(source, destination, false, progress);
        FAIL() << "the disk took it all";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::quotaExceeded) << error.what();
    }

    // before: big (1 MiB), tree/part0..7 (128 KiB each); the volume empty
    // after:  the same sources; on the volume no file at all, or a folder
    //         "arrived" holding only whole copies of parts
    EXPECT_EQ(contents(m_dir(QStringLiteral("big"))), pattern(1024 * 1024));
    EXPECT_EQ(QDir(m_dir(QStringLiteral("tree"))).entryList(QDir::Files).size(), 8);
    // Hidden and system entries are listed so that a temporary file under a dot name would be
    // noticed. Folders are left out, because a folder copy may leave "arrived" behind.
    EXPECT_TRUE(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    // When the source is a file there is no such folder, the list is empty and the two checks
    // below hold trivially.
    const QStringList arrived = QDir(destination).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_LT(arrived.size(), 8);
    for (const QString& name : arrived)
        EXPECT_EQ(contents(destination + QLatin1Char('/') + name), pattern(128 * 1024)) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FullDiskTest,
    ::testing::Values(FullDiskCase{"CopyAFile", Operation::copy, "big"},
                      FullDiskCase{"CopyAFolder", Operation::copy, "tree"},
                      FullDiskCase{"CopyAFolderWithProgress", Operation::copyWithProgress, "tree"},
                      FullDiskCase{"MoveAFileToAnotherVolume", Operation::move, "big"},
                      FullDiskCase{"MoveAFolderToAnotherVolume", Operation::move, "tree"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no small volume can be mounted, the mapping itself still holds.
struct MappingCase
{
    const char* name;
    // Carries an exception without throwing it, so the cases can be built while the suite is being
    // registered.
    std::exception_ptr failure;
    TessalError::Kind kind;
};

void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutOfSpaceMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(OutOfSpaceMapping, MakesAFullDiskOrQuotaQuotaExceeded)
{
    EXPECT_EQ(LocalFailure::asTessalError(GetParam().failure).kind(), GetParam().kind);
}

std::exception_ptr platform(int errorNumber)
{
    return std::make_exception_ptr(PlatformException(PlatformError::fromErrno(errorNumber, "/v/f")));
}

// The same error already inside a TessalError of kind unknown: the mapping has to look at the
// error within, not at the outer kind.
std::exception_ptr wrapped(int errorNumber)
{
    return std::make_exception_ptr(TessalError::unknown(PlatformError::fromErrno(errorNumber, "/v/f")));
}

// EIO and EBUSY are the counterexamples: they stay unknown, so a mapping that called every failure
// a full disk would not pass.
INSTANTIATE_TEST_SUITE_P(
    Failures, OutOfSpaceMapping,
    ::testing::Values(MappingCase{"NoSpace", platform(ENOSPC), TessalError::Kind::quotaExceeded},
                      MappingCase{"Quota", platform(EDQUOT), TessalError::Kind::quotaExceeded},
                      MappingCase{"WrappedNoSpace", wrapped(ENOSPC), TessalError::Kind::quotaExceeded},
                      MappingCase{"WrappedQuota", wrapped(EDQUOT), TessalError::Kind::quotaExceeded},
                      MappingCase{"InputOutput", platform(EIO), TessalError::Kind::unknown},
                      MappingCase{"Busy", wrapped(EBUSY), TessalError::Kind::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace fullDiskTest
