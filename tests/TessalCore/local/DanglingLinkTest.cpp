#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/TmpfsVolume.h"

#include <sys/stat.h>

namespace {

enum class Operation { copy, move, rename };

// A link named "link" whose target "gone/file" does not exist, carried by
// each operation to a place on this volume or another one.
struct DanglingCase
{
    const char* name;
    Operation operation;
    bool otherVolume;
    // Where it goes, below the destination root.
    const char* destination;
    // Whether the source link is still there after.
    bool sourceStays;
};

void PrintTo(const DanglingCase& c, std::ostream* os)
{
    *os << c.name;
}

bool isLink(const QString& path)
{
    struct stat status;
    return ::lstat(PathCodec::encode(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

class DanglingLinkTest : public test::LocalCopyFixture, public ::testing::WithParamInterface<DanglingCase>
{
};

TEST_P(DanglingLinkTest, IsCarriedAsALinkWithItsTargetText)
{
    const DanglingCase& c = GetParam();
    test::TmpfsVolume volume(m_dir.path(), 1024 * 1024);
    if (c.otherVolume && !volume.isUsable())
        return;
    const QString source = m_dir.symlink(QStringLiteral("gone/file"), QStringLiteral("folder/link"));
    const QString root = c.otherVolume ? volume.path() : m_dir(QStringLiteral("folder"));
    const QString destination = root + QLatin1Char('/') + QLatin1String(c.destination);
    m_dir.mkdir(QStringLiteral("folder/into"));
    LocalProvider provider(QStringLiteral("/"));

    if (c.operation == Operation::copy)
        provider.cp(source, destination, false, {});
    else
        provider.mv(source, destination, false, {});

    EXPECT_TRUE(isLink(destination));
    EXPECT_EQ(linkText(destination), QStringLiteral("gone/file"));
    EXPECT_EQ(isLink(source), c.sourceStays);
    if (c.sourceStays)
        EXPECT_EQ(linkText(source), QStringLiteral("gone/file"));
}

// before: folder/link -> gone/file (no target)
// after:  the destination is a link -> gone/file; the source as the column says
INSTANTIATE_TEST_SUITE_P(
    Operations, DanglingLinkTest,
    ::testing::Values(DanglingCase{"CopyBeside", Operation::copy, false, "copy", true},
                      DanglingCase{"CopyToAnotherVolume", Operation::copy, true, "link", true},
                      DanglingCase{"MoveIntoAFolder", Operation::move, false, "into/link", false},
                      DanglingCase{"MoveToAnotherVolume", Operation::move, true, "link", false},
                      DanglingCase{"Rename", Operation::rename, false, "renamed", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
