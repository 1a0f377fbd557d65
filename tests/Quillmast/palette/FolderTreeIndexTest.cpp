/*
 * Tests the two halves of the palette's folder search: walking a folder into a list of entries,
 * and finding names in that list. The matching tests use entries made up in memory, so order and
 * counts are exact and no disk is touched. The walking tests build real trees in a temporary
 * folder and cover hidden names, links, odd bytes, limits and mounts. Matching keeps the order of
 * the index within its groups, while the walk's results are mostly compared sorted.
 */
#include "Quillmast/model/palette/FolderTreeIndex.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The entries keep the order of the names given, which the tests rely on because results within a
// group follow that order.
FolderTree named(const QStringList& names)
{
    std::vector<TreeEntry> index;
    for (const QString& name : names)
        index.push_back({name, QStringLiteral("/r/d/") + name, QStringLiteral("d"), false});
    return FolderTree(std::move(index));
}

QStringList titles(const QList<QuickOpenItem>& items)
{
    QStringList list;
    for (const QuickOpenItem& item : items)
        list.append(item.title);
    return list;
}

// Joins each entry with its parent and sorts the result, since the order in which a file system
// returns names is not fixed.
QStringList relativePaths(const std::vector<TreeEntry>& index)
{
    QStringList paths;
    for (const TreeEntry& entry : index)
        paths.append(entry.relativeParent.isEmpty() ? entry.name : entry.relativeParent + "/" + entry.name);
    paths.sort();
    return paths;
}

// The cancel flag for walks that should run to their end; it stays false throughout.
std::atomic<bool> kRunning{false};

TEST(FolderTreeMatchesTest, PrefixMatchesComeFirstThenNamesThatContainTheQuery)
{
    // Case is ignored: "src" and "SRC2" start with the query, "xsrc" and "mysrc.h" merely contain
    // it, and both groups stay in index order.
    const auto index = named({"xsrc", "src", "Main.cpp", "mysrc.h", "SRC2", "other"});
    EXPECT_EQ(titles(FolderTreeIndex::matches(index, "src")),
              (QStringList{"src", "SRC2", "xsrc", "mysrc.h"}));
}

TEST(FolderTreeMatchesTest, QueriesUnderTwoCharactersFindNothing)
{
    // "a" is in the index under exactly that name, yet a query of one character still gives
    // nothing.
    const auto index = named({"a", "ab", "abc"});
    EXPECT_TRUE(FolderTreeIndex::matches(index, "a").isEmpty());
    EXPECT_TRUE(FolderTreeIndex::matches(index, "").isEmpty());
    EXPECT_EQ(titles(FolderTreeIndex::matches(index, "ab")), (QStringList{"ab", "abc"}));
}

// The names are searched as one run of text: a match must still lie within one name.
TEST(FolderTreeMatchesTest, AMatchNeverSpansTwoNames)
{
    // Joined together, "ab" and "cd" would contain "bc", but only "abcd" has it within one name.
    // The queries with a slash make sure that a separator between names can't be matched either.
    const auto index = named({"ab", "cd", "xab", "abcd"});
    EXPECT_EQ(titles(FolderTreeIndex::matches(index, "bc")), QStringList{"abcd"});
    EXPECT_TRUE(FolderTreeIndex::matches(index, "b/c").isEmpty());
    EXPECT_TRUE(FolderTreeIndex::matches(index, "d/").isEmpty());
    EXPECT_EQ(titles(FolderTreeIndex::matches(index, "cd")), (QStringList{"cd", "abcd"}));
    EXPECT_TRUE(FolderTreeIndex::matches({}, "ab").isEmpty());
}

TEST(FolderTreeMatchesTest, EveryNameOfALargeIndexIsSearched)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names.append(QStringLiteral("x-%1.").arg(i));
    // The closing dot makes each query unique: without it "-1" would also find "x-10" and many
    // more.
    const auto index = named(names);
    // The ends of the index, and neighbours on both sides of 1024 and 2048, where a search working
    // in blocks could skip a name. Each is looked up once from the middle of the name and once as
    // a prefix.
    for (const int i : {0, 1023, 1024, 2047, 2048, 2999}) {
        const QString name = QStringLiteral("x-%1.").arg(i);
        EXPECT_EQ(titles(FolderTreeIndex::matches(index, QStringLiteral("-%1.").arg(i))), QStringList{name});
        EXPECT_EQ(titles(FolderTreeIndex::matches(index, name)), QStringList{name});
    }
}

TEST(FolderTreeMatchesTest, AtMostTwoHundredAndPrefixesFillThemFirst)
{
    // The 50 names that only contain "log" come first in the index, ahead of 250 that start with
    // it. The 200 places still go to log-0 through log-199, so a search may not stop at its first
    // 200 hits.
    QStringList names;
    for (int i = 0; i < 50; ++i)
        names.append(QStringLiteral("x-log-%1").arg(i));
    for (int i = 0; i < 250; ++i)
        names.append(QStringLiteral("log-%1").arg(i));
    const QList<QuickOpenItem> items = FolderTreeIndex::matches(named(names), "log");
    ASSERT_EQ(items.size(), 200);
    EXPECT_EQ(items.front().title, "log-0");
    EXPECT_EQ(items.back().title, "log-199");

    // The first 60 names are the 50 "x-log" ones and log-0 to log-9; mid(300) starts past the last
    // of the 300 names and adds nothing. Position 10 is therefore the first match that is not a
    // prefix.
    const QList<QuickOpenItem> few
        = FolderTreeIndex::matches(named(names.mid(0, 60) + names.mid(300)), "log");
    EXPECT_EQ(few.size(), 60);
    EXPECT_EQ(few.at(10).title, "x-log-0") << "10 prefix matches, then the 50 others";
}

TEST(FolderTreeMatchesTest, AMatchIsAFileEntryBelowTheFolder)
{
    const FolderTree index(std::vector<TreeEntry>{{"Lib", "/r/src/Lib", "src", true}});
    const QList<QuickOpenItem> items = FolderTreeIndex::matches(index, "li");
    ASSERT_EQ(items.size(), 1);
    const QuickOpenItem& item = items.front();
    // The id is built from the full path, so entries of the same name in different folders stay
    // distinct.
    EXPECT_EQ(item.id, "tree_/r/src/Lib");
    EXPECT_EQ(item.subtitle, "src");
    EXPECT_EQ(item.category, "Below This Folder");
    EXPECT_EQ(item.type, QuickOpenItem::Type::file);
    EXPECT_EQ(item.item.path(), "/r/src/Lib");
    EXPECT_EQ(item.item.name(), "Lib");
    EXPECT_TRUE(item.item.isDirectory());
    // An entry records no size or permissions, so the item gets these fixed values, even for a
    // directory.
    EXPECT_EQ(item.item.size(), 0);
    EXPECT_EQ(item.item.posixPermissions(), 0644);
}

class FolderTreeWalkTest : public ::testing::Test
{
protected:
    std::vector<TreeEntry> build(int limit = FolderTreeIndex::entryLimit)
    {
        return FolderTreeIndex::build(m_dir.path(), limit, kRunning);
    }

    test::TempDir m_dir;
};

TEST_F(FolderTreeWalkTest, ListsWhatLiesBelowTheRootsOwnItemsWithTheirFolders)
{
    // The root's own items, "top.txt" and "src", are left out, and so is whatever is hidden or
    // lies in a hidden folder.
    m_dir.file("top.txt");
    m_dir.file("src/main.cpp");
    m_dir.file("src/lib/util.cpp");
    m_dir.file(".hidden/secret.txt");
    m_dir.file("src/.env");
    m_dir.file("src/.git/config");
    const std::vector<TreeEntry> index = build();
    EXPECT_EQ(relativePaths(index), (QStringList{"src/lib", "src/lib/util.cpp", "src/main.cpp"}));
    for (const TreeEntry& entry : index) {
        EXPECT_EQ(entry.path, m_dir(entry.relativeParent + "/" + entry.name));
        EXPECT_EQ(entry.isDirectory, entry.name == "lib") << entry.name.toStdString();
    }
}

TEST_F(FolderTreeWalkTest, AFoldersContentsFollowIt)
{
    // One entry per level, so the order can be compared unsorted: a folder must come before what
    // it holds.
    m_dir.file("a/b/c/d.txt");
    QStringList order;
    for (const TreeEntry& entry : build())
        order.append(entry.name);
    EXPECT_EQ(order, (QStringList{"b", "c", "d.txt"}));
}

TEST_F(FolderTreeWalkTest, LinksAreListedButALoopIsNeverFollowed)
{
    m_dir.file("a/file.txt");
    // Both links lead back to the root, one by absolute and one by relative path. Following either
    // would list "a" again below itself without end.
    m_dir.symlink(m_dir.path(), "a/up");
    m_dir.symlink("..", "a/parent");
    EXPECT_EQ(relativePaths(build()), (QStringList{"a/file.txt", "a/parent", "a/up"}));
}

TEST_F(FolderTreeWalkTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const QString folder = m_dir.mkdir("d");
    // The lone byte e9 is not valid UTF-8, so the path is put together as bytes and the file made
    // with creat.
    const QByteArray bytes = PathCodec::encode(folder) + "/caf\xe9";
    // Checks both calls at once: if creat fails it returns -1, and closing that fails too.
    ASSERT_EQ(::close(::creat(bytes.constData(), 0644)), 0);
    const std::vector<TreeEntry> index = build();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.front().name, PathCodec::decode(QByteArrayView("caf\xe9")));
}

TEST_F(FolderTreeWalkTest, StopsAtTheLimitAndWhenCancelled)
{
    for (int i = 0; i < 20; ++i)
        m_dir.file(QStringLiteral("d/f%1").arg(i));
    EXPECT_EQ(build(5).size(), 5u);
    // Already set before the walk starts, so not even the first entry may be returned.
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(FolderTreeIndex::build(m_dir.path(), 100, cancelled).empty());
}

TEST_F(FolderTreeWalkTest, AMissingRootGivesAnEmptyIndex)
{
    EXPECT_TRUE(FolderTreeIndex::build(m_dir("absent"), 100, kRunning).empty());
}

// A second file system mounted below the root is never entered: it might be
// a network mount that hangs.
TEST_F(FolderTreeWalkTest, StaysOnTheRootsDevice)
{
    m_dir.file("local/kept.txt");
    const QString mountPoint = m_dir.mkdir("local/other disk");
    if (::geteuid() != 0
        || ::mount("tmpfs", PathCodec::encode(mountPoint).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root and a mount namespace that allows it";
    // Written after the mount, so it lands on the tmpfs and not in the folder underneath.
    m_dir.file("local/other disk/foreign.txt");
    EXPECT_TRUE(FolderTreeIndex::mountPointsBelow(m_dir.path()).contains(mountPoint));
    // Has to run while the disk is mounted. The mount point itself is listed, but nothing inside
    // it.
    const QStringList found = relativePaths(build());
    ::umount(PathCodec::encode(mountPoint).constData());
    EXPECT_EQ(found, (QStringList{"local/kept.txt", "local/other disk"}));
}

TEST_F(FolderTreeWalkTest, ABindMountOfTheRootBelowItIsNotWalkedAgain)
{
    m_dir.file("a/file.txt");
    const QString loop = m_dir.mkdir("a/loop");
    if (::geteuid() != 0
        || ::mount(PathCodec::encode(m_dir.path()).constData(), PathCodec::encode(loop).constData(), nullptr,
                   MS_BIND, nullptr)
            != 0)
        GTEST_SKIP() << "a bind mount needs root and a mount namespace that allows it";
    // A bind mount has the same device number as the root, so comparing devices can't stop the
    // walk here. If it were entered, "a/loop/a/file.txt" would turn up as well.
    const QStringList found = relativePaths(build());
    ::umount(PathCodec::encode(loop).constData());
    EXPECT_EQ(found, (QStringList{"a/file.txt", "a/loop"}));
}

}  // namespace
