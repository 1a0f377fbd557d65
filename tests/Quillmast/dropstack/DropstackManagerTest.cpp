/*
 * Fills a drop stack with items or paths and checks what it keeps, in what order, and how often it
 * tells its observers. The fixture counts change notices in m_posts, and tests set that back to 0
 * after their setup so that just the calls under test are counted. Several tests use made-up paths
 * through listed, while the one for dropped paths needs real files because their kind and size are
 * read from disk.
 */
#include "Quillmast/model/dropstack/DropstackManager.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Builds an item without touching the disk by cutting the path at its last slash: "/d/a.txt"
// becomes folder "/d" and name "a.txt".
FileItem listed(const QString& path, qint64 size = 10)
{
    FileItem item;
    item.setNameInFolder(path.section(QLatin1Char('/'), 0, -2), path.section(QLatin1Char('/'), -1));
    item.setSize(size);
    return item;
}

class DropstackManagerTest : public ::testing::Test
{
protected:
    DropstackManagerTest()
        : m_token(m_center.addObserver(DropstackManager::dropstackDidChange, nullptr,
                                       [this](const Notification&) { ++m_posts; }))
    {
    }

    // Members are built in the order declared here, so the center has to come before the stack and
    // the token that depend on it.
    NotificationCenter m_center;
    DropstackManager m_stack{m_center};
    int m_posts = 0;
    NotificationToken m_token;
};

TEST_F(DropstackManagerTest, APathAlreadyOnTheStackChangesNothing)
{
    m_stack.add(QList<FileItem>{listed("/d/a.txt", 3), listed("/d/b.txt", 4)});
    m_stack.add(listed("/d/a.txt", 99));
    EXPECT_EQ(m_stack.paths(), (QStringList{"/d/a.txt", "/d/b.txt"}));
    EXPECT_EQ(m_stack.totalSize(), 7);
    // The list of two posts once as a whole. The second add posts as well, although the known path
    // kept its old size of 3 and the total stayed 3 + 4 = 7.
    EXPECT_EQ(m_posts, 2);
}

struct SamePathCase
{
    const char* name;
    QString first;
    QString second;
    bool same;
};

void PrintTo(const SamePathCase& c, std::ostream* os)
{
    *os << c.name;
}

class DropstackPathTest : public DropstackManagerTest, public ::testing::WithParamInterface<SamePathCase>
{
};

TEST_P(DropstackPathTest, PathsAreTheSameUnderCanonicalEquivalenceOnly)
{
    m_stack.add(listed(GetParam().first));
    m_stack.add(listed(GetParam().second));
    EXPECT_EQ(m_stack.count(), GetParam().same ? 1 : 2);
}

// "é" as one character and as "e" with a combining accent are canonically equivalent, so they
// count as one path. Letter case and a trailing slash make a path different.
INSTANTIATE_TEST_SUITE_P(Paths, DropstackPathTest,
                         ::testing::Values(SamePathCase{"identical", "/d/x", "/d/x", true},
                                           SamePathCase{"composedAndDecomposed",
                                                        QStringLiteral("/d/caf\u00E9"),
                                                        QStringLiteral("/d/cafe\u0301"), true},
                                           SamePathCase{"letterCase", "/d/x", "/d/X", false},
                                           SamePathCase{"trailingSlash", "/d/x", "/d/x/", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropstackManagerTest, DroppedPathsReadTheirKindAndSizeAndSkipDuplicates)
{
    test::TempDir dir;
    const QString file = dir.file("f.bin", "12345");
    const QString folder = dir.mkdir("folder");
    m_stack.add(file);
    m_posts = 0;
    for (const QString& path : {folder, file, dir("missing")})
        m_stack.add(path);
    // Three paths give two posts: adding a known path by its string is silent, unlike adding it as
    // an item. The missing path still goes on the stack, as a file of size 0.
    EXPECT_EQ(m_posts, 2);
    ASSERT_EQ(m_stack.count(), 3);
    EXPECT_EQ(m_stack.items().at(0).size, 5);
    EXPECT_TRUE(m_stack.items().at(1).isDirectory);
    EXPECT_EQ(m_stack.items().at(1).name, QStringLiteral("folder"));
    EXPECT_FALSE(m_stack.items().at(2).isDirectory);
    EXPECT_EQ(m_stack.items().at(2).size, 0);
}

TEST_F(DropstackManagerTest, RemovingRowsKeepsTheOthersInOrderAndPostsOnce)
{
    m_stack.add(QList<FileItem>{listed("/d/0"), listed("/d/1"), listed("/d/2"), listed("/d/3")});
    m_posts = 0;
    // The indexes count positions in the list before the call, so "/d/2" and "/d/0" go. 7 is out
    // of range and is passed over.
    m_stack.removeAt({2, 0, 7});
    EXPECT_EQ(m_stack.paths(), (QStringList{"/d/1", "/d/3"}));
    EXPECT_EQ(m_posts, 1);
}

TEST_F(DropstackManagerTest, RemovingOrClearingPostsEvenWhenNothingChanged)
{
    m_stack.add(listed("/d/a"));
    m_posts = 0;
    m_stack.remove(QUuid::createUuid());
    EXPECT_EQ(m_stack.count(), 1);
    m_stack.remove(m_stack.items().first().id);
    m_stack.clear();
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_EQ(m_stack.totalSize(), 0);
    // One post each for the unknown id, the real removal and the clearing of a stack that was
    // already empty.
    EXPECT_EQ(m_posts, 3);
}

}  // namespace
