/*
 * Tests two ways to clean up a folder path on a real directory tree. One resolves every link and
 * falls back to tidying the text when the path does not exist. The other leaves a plain path as it
 * is, links included, and resolves it only when it holds dots or doubled slashes.
 */
#include "Quillmast/model/pane/CanonicalPath.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(CanonicalPathTest, ResolvesLinksToTheRealFolder)
{
    test::TempDir dir;
    const QString real = dir.mkdir("Real");
    dir.symlink(real, "Link");
    // The expected path is resolved too, since the temporary folder may itself lie behind a link.
    EXPECT_EQ(canonicalPath(dir("Link")), QDir(real).canonicalPath());
    EXPECT_EQ(canonicalPath(dir("Link/../Real/.")), QDir(real).canonicalPath());
}

TEST(CanonicalPathTest, AMissingPathIsStandardisedWithItsCaseKept)
{
    EXPECT_EQ(canonicalPath("/No/Such/./Place/../Folder"), "/No/Such/Folder");
    test::ScopedHome home;
    EXPECT_EQ(canonicalPath("~/Missing/Sub/.."), home.path() + "/Missing");
}

TEST(CanonicalPathTest, DeepPathsAreNotCutShort)
{
    test::TempDir dir;
    QString relative;
    // Six levels of a slash and 200 letters make 1206 characters, past the 1024 checked below,
    // while each single name stays short enough for common file systems.
    for (int level = 0; level < 6; ++level)
        relative += QLatin1Char('/') + QString(200, QLatin1Char('a' + level));
    dir.mkdir(relative.mid(1));
    const QString deep = QDir(dir.path()).canonicalPath() + relative;
    ASSERT_GT(deep.size(), 1024);
    EXPECT_EQ(canonicalPath(deep), deep);
}

TEST(CanonicalPathTest, AnOutsidePathIsResolvedOnlyWhereItHasDotsOrDoubledSlashes)
{
    test::TempDir dir;
    const QString base = QDir(dir.path()).canonicalPath();
    dir.mkdir("Real/Inner");
    dir.mkdir("Real/Sibling");
    // A second Sibling beside the link. Shortening "Link/../Sibling" as text would end here, while
    // following the link to Real/Inner and going up ends in Real/Sibling.
    dir.mkdir("Sibling");
    dir.symlink(base + "/Real/Inner", "Link");
    // The link the user named stays.
    EXPECT_EQ(resolvedOutsidePath(base + "/Link"), base + "/Link");
    // ".." after a link goes where the kernel goes, not one name up the text.
    EXPECT_EQ(resolvedOutsidePath(base + "/Link/../Sibling"), base + "/Real/Sibling");
    EXPECT_EQ(resolvedOutsidePath(base + "//Sibling/."), base + "/Sibling");
    // Going up from the root stays at the root, so the leading dots vanish.
    EXPECT_EQ(resolvedOutsidePath("/../../.." + base + "/Sibling"), base + "/Sibling");
    EXPECT_EQ(resolvedOutsidePath("/"), "/");
}

}  // namespace
