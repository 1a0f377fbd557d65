/*
 * Reads real temp folders through ColumnBrowserTree and checks their order, how long a reading is
 * kept and how unreadable paths end. Reading is asynchronous: request() starts it, childrenLoaded
 * reports it, and children() returns null until the folder has been read. The split of a path into
 * its column folders is tested without any reading.
 */
#include "Quillmast/model/paneview/ColumnBrowserTree.h"
#include "tests/support/TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Null and an empty list both come out empty here; a test that must tell them apart asks
// children() directly.
QStringList namesOf(const QList<FileItem>* children)
{
    QStringList names;
    if (children) {
        for (const FileItem& child : *children)
            names.append(child.name());
    }
    return names;
}

class ColumnBrowserTreeTest : public ::testing::Test
{
protected:
    QStringList childrenOf(const QString& folder)
    {
        // The spy is set up before the request so that no signal can be missed.
        QSignalSpy loaded(&m_tree, &ColumnBrowserTree::childrenLoaded);
        m_tree.request(folder);
        // The loop tests the result, not the signal: a folder read earlier needs no new signal,
        // and a signal might belong to another folder.
        while (!m_tree.children(folder)) {
            if (!loaded.wait(60000)) {
                ADD_FAILURE() << "never read: " << qPrintable(folder);
                break;
            }
        }
        return namesOf(m_tree.children(folder));
    }

    test::TempDir m_dir;
    ColumnBrowserTree m_tree;
};

TEST_F(ColumnBrowserTreeTest, ListsFoldersFirstEachInCaseInsensitiveOrder)
{
    m_dir.file(QStringLiteral("beta.txt"));
    m_dir.file(QStringLiteral("Alpha.txt"));
    m_dir.mkdir(QStringLiteral("zeta"));
    m_dir.mkdir(QStringLiteral("Gamma"));
    // Byte order would put Gamma before delta, so this name shows that case is ignored.
    m_dir.mkdir(QStringLiteral("delta"));
    m_dir.file(QStringLiteral(".hidden"));

    EXPECT_EQ(childrenOf(m_dir.path()),
              QStringList({QStringLiteral("delta"), QStringLiteral("Gamma"), QStringLiteral("zeta"),
                           QStringLiteral("Alpha.txt"), QStringLiteral("beta.txt")}));
    ASSERT_TRUE(m_tree.children(m_dir.path()));
    EXPECT_TRUE(m_tree.children(m_dir.path())->first().isDirectory());
}

TEST_F(ColumnBrowserTreeTest, KeepsWhatItReadUntilARebuild)
{
    m_dir.file(QStringLiteral("one"));
    EXPECT_EQ(childrenOf(m_dir.path()), QStringList({QStringLiteral("one")}));

    m_dir.file(QStringLiteral("two"));
    m_dir.file(QStringLiteral(".three"));
    // A second request for a folder already read does not read it again.
    EXPECT_EQ(childrenOf(m_dir.path()), QStringList({QStringLiteral("one")})) << "a new file waits";

    // The rebuild drops all that was read, hence the null on the next line, and its argument turns
    // hidden files on.
    m_tree.rebuild(true);
    EXPECT_EQ(m_tree.children(m_dir.path()), nullptr);
    EXPECT_EQ(childrenOf(m_dir.path()),
              QStringList({QStringLiteral(".three"), QStringLiteral("one"), QStringLiteral("two")}))
        << "hidden files too once asked";
}

// A missing path and a plain file both end as read with no entries. If they stayed null,
// childrenOf would wait until its timeout.
TEST_F(ColumnBrowserTreeTest, AFolderThatCannotBeReadHasNoChildren)
{
    EXPECT_TRUE(childrenOf(m_dir.path() + QStringLiteral("/missing")).isEmpty());
    EXPECT_NE(m_tree.children(m_dir.path() + QStringLiteral("/missing")), nullptr) << "read, and empty";
    EXPECT_TRUE(childrenOf(m_dir.file(QStringLiteral("plain"))).isEmpty());
}

// The chain starts at the root and adds one folder per column, so /a/b needs three columns and the
// root just one.
TEST(ColumnBrowserTreeChainTest, NamesTheFoldersOfEveryColumn)
{
    EXPECT_EQ(ColumnBrowserTree::folderChain(QStringLiteral("/")), QStringList({QStringLiteral("/")}));
    EXPECT_EQ(ColumnBrowserTree::folderChain(QStringLiteral("/a/b")),
              QStringList({QStringLiteral("/"), QStringLiteral("/a"), QStringLiteral("/a/b")}));
}

}  // namespace
