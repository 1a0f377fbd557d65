/*
 * Runs Put Back in a window over a temporary home and checks both the files on disk and the alert
 * shown. Tests first fill the Trash, then putBack() opens it, marks the rows, runs the command and
 * waits. The way back comes from the record made at trashing, or from a .DS_Store written by hand.
 * Expected alerts must be scripted before putBack(), which waits for them.
 */
#include "Quillmast/model/items/PutBackCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/trash/MountTable.h"
#include "TessalCore/trash/Trash.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/support/DSStoreImage.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <sys/stat.h>

namespace putBackCommandTest {

namespace {

using test::MenuFixture;

// lstat() doesn't follow links, so a link counts as present even when its target is gone.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// The window's Put Back over a private home holding "a.txt", "b.txt",
// "sub" with "inner.txt" and "empty".
class PutBackCommandTest : public MenuFixture
{
protected:
    PutBackCommandTest()
        : m_window(makeWindow())
        , m_command(*m_window, m_prompter, nullptr)
    {
        m_command.registerOn(m_registry);
    }

    PaneManager& pane() { return m_window->activePaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    void trash(const QStringList& names)
    {
        for (const QString& name : names)
            Trash::moveToTrash(home(name));
    }
    void showTrash() { QCoro::waitFor(pane().navigate(AppPaths::trashFilesDir())); }
    // Runs Put Back on the named rows of the Trash until done() holds.
    void putBack(const QStringList& names, const std::function<bool()>& done)
    {
        // Navigating here, after the test has prepared the Trash, lets the rows be found by name.
        showTrash();
        select(pane(), names);
        ASSERT_TRUE(m_registry.run(CommandId::putBack));
        // When done() is simply true, the wait rests on the scripted alert alone. A failed ASSERT
        // leaves just this helper, and the test goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }));
    }

    test::ScriptedPrompter m_prompter;
    std::unique_ptr<DualPaneController> m_window;
    CommandRegistry m_registry;
    PutBackCommand m_command;
};

TEST_F(PutBackCommandTest, isOfferedOnlyInsideATrash)
{
    EXPECT_FALSE(m_registry.isAvailable(CommandId::putBack));
    trash({"a.txt"});
    showTrash();
    pane().setCursorIndex(rowOf(pane(), "a.txt"));
    EXPECT_TRUE(m_registry.isAvailable(CommandId::putBack));
}

TEST_F(PutBackCommandTest, putsBackWhatItCanAndSaysWhyTheRestStayed)
{
    trash({"a.txt", "b.txt", "sub"});
    // A new a.txt takes the old place, so the trashed one can't return without overwriting it.
    QFile(home("a.txt")).open(QIODevice::WriteOnly);
    // Came into the Trash some other way: no record says where from.
    QFile(AppPaths::trashFilesDir() + "/loose.txt").open(QIODevice::WriteOnly);
    m_prompter.expect("Couldn't Put Back a.txt", AlertAnswer::button(0));
    putBack({"a.txt", "b.txt", "sub", "loose.txt"}, [] { return true; });

    // The text is one line for a.txt: loose.txt stays in the Trash but is neither mentioned nor
    // counted.
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "a.txt: Something already exists at " + home("a.txt") + ".");
    EXPECT_EQ(m_prompter.asked().first().style, AlertStyle::warning);
    EXPECT_TRUE(exists(home("b.txt")));
    EXPECT_TRUE(exists(home("sub/inner.txt")));
    EXPECT_TRUE(exists(AppPaths::trashFilesDir() + "/a.txt"));
    EXPECT_TRUE(exists(AppPaths::trashFilesDir() + "/loose.txt"));
    EXPECT_FALSE(exists(AppPaths::trashDir() + "/info/b.txt.trashinfo"));
    // The pane's listing may catch up later than the disk, so the row's disappearance is awaited.
    EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(pane(), "b.txt") < 0; }));
}

TEST_F(PutBackCommandTest, severalFailuresAreCountedAndListedInOrder)
{
    trash({"a.txt", "b.txt", "empty"});
    QFile(home("a.txt")).open(QIODevice::WriteOnly);
    QFile(home("b.txt")).open(QIODevice::WriteOnly);
    m_prompter.expect("Couldn't Put Back 2 Items", AlertAnswer::button(0));
    putBack({"a.txt", "b.txt", "empty"}, [] { return true; });
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "a.txt: Something already exists at " + home("a.txt") + ".\nb.txt: Something already exists at "
                  + home("b.txt") + ".");
    EXPECT_TRUE(exists(home("empty")));
}

TEST_F(PutBackCommandTest, aFolderDeletedSinceIsMadeAgain)
{
    QDir(m_home.path()).mkpath("deep/er");
    QFile(home("deep/er/x.txt")).open(QIODevice::WriteOnly);
    trash({"deep/er/x.txt"});
    // Removes both levels, so Put Back has to make deep and er before it can move x.txt.
    QDir(home("deep")).removeRecursively();
    putBack({"x.txt"}, [this] { return exists(home("deep/er/x.txt")); });
}

TEST_F(PutBackCommandTest, theFinderRecordsServeItemsTrashedByTheFinder)
{
    ASSERT_TRUE(QDir().mkpath(AppPaths::trashFilesDir()));
    QFile(AppPaths::trashFilesDir() + "/f 2.txt").open(QIODevice::WriteOnly);
    // Resolves links in the home path so that it can be cut at its mount point. realpath()
    // allocates the result, hence the free().
    char* resolved = ::realpath(PathCodec::encode(m_home.path()).constData(), nullptr);
    const QString folder = PathCodec::decode(resolved);
    std::free(resolved);
    const QString root = MountTable::current().mountOf(folder)->mountPoint;
    test::DSStoreImage image;
    // Built from the inside out: leaf, block, store header, directory entry. The ptbL text is the
    // folder without its mount point: with "/" as mount point, "/tmp/h" becomes "tmp/h". ptbN
    // holds the former name, so "f 2.txt" has to come back as "f.txt".
    image.addDirectoryEntry("DSDB",
                            image.addStoreHeader(image.addBlock(test::DSStoreImage::leaf(
                                {test::DSStoreImage::text("f 2.txt", "ptbL", folder.mid(root.size())),
                                 test::DSStoreImage::text("f 2.txt", "ptbN", "f.txt")}))));
    QFile store(AppPaths::trashFilesDir() + "/.DS_Store");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(image.bytes());
    store.close();
    putBack({"f 2.txt"}, [this] { return exists(home("f.txt")); });
}

}  // namespace

}  // namespace putBackCommandTest
