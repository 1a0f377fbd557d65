/*
 * Runs the bookmark commands against a bookmark store and a pair of panes, with a scripted
 * prompter giving the answers to alerts. The fixture seeds the store with one bookmark, the test's
 * own folder under shortcut "1", so a test can tell what a command added from what was there.
 * Adding goes from the active pane's folder into the store; opening goes the other way, from a
 * shortcut to the active pane.
 */
#include "Quillmast/model/bookmarks/BookmarkCommands.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/tools/BookmarkOpener.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QTest>
#include <QThreadPool>

namespace {

class BookmarkCommandsTest : public test::PaneFixture
{
protected:
    BookmarkCommandsTest()
    {
        m_panes = std::make_unique<DualPaneController>(services());
        QCoro::waitFor(m_panes->loadListings());
        // The folder check answers true for every path, so the seed is kept without a look at the
        // disk.
        m_store = std::make_unique<BookmarkManager>(
            m_defaults, m_center,
            QList<Bookmark>{
                Bookmark::make(QStringLiteral("Here"), m_dir.path(), std::nullopt, QStringLiteral("1"))},
            [](const QString&) { return true; });
        m_commands = std::make_unique<BookmarkCommands>(*m_store, *m_panes, m_prompter);
    }

    // This body runs before the members are destroyed, so pool work a test started has ended while
    // the panes and the store still exist.
    ~BookmarkCommandsTest() override { ioPool()->waitForDone(); }

    QStringList paths() const
    {
        QStringList all;
        for (const Bookmark& bookmark : m_store->bookmarks())
            all.append(bookmark.path);
        return all;
    }

    NotificationCenter m_center;
    std::unique_ptr<DualPaneController> m_panes;
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<BookmarkManager> m_store;
    // Built from the panes, the prompter and the store, so it is declared after them and destroyed
    // before them.
    std::unique_ptr<BookmarkCommands> m_commands;
};

TEST_F(BookmarkCommandsTest, ABookmarkIsNamedAfterTheFoldersLastComponent)
{
    // A trailing slash does not count: "/srv/site/" gives "site". The root has no last component
    // and keeps "/" as its name.
    const struct
    {
        const char* folder;
        const char* name;
    } cases[]
        = {{"/", "/"}, {"/srv/work", "work"}, {"/srv/site/", "site"}, {"/srv/Dok umente", "Dok umente"}};
    for (const auto& row : cases)
        EXPECT_EQ(BookmarkCommands::nameFor(QString::fromUtf8(row.folder)), QString::fromUtf8(row.name))
            << row.folder;
}

TEST_F(BookmarkCommandsTest, AddBookmarkKeepsTheActiveFolderOnce)
{
    // The command is run by its id through the registry, so the wiring from opener to entry points
    // to registry is covered too.
    ToolEntryPoints entries(*m_panes, m_prompter);
    BookmarkOpener::addTo(entries, *m_commands);
    CommandRegistry registry;
    entries.registerOn(registry);
    const QString folder = m_dir.mkdir(QStringLiteral("projects"));
    QCoro::waitFor(m_panes->activePaneManager().navigate(folder));

    registry.run(CommandId::addBookmark);
    // The second run finds the folder already stored, so the list ends with two paths, not three,
    // and no alert is shown. Nothing is awaited here: the bookmark has to be in the store when run
    // returns.
    registry.run(CommandId::addBookmark);

    EXPECT_EQ(paths(), (QStringList{m_dir.path(), folder}));
    EXPECT_EQ(m_store->bookmarks().back().name, QStringLiteral("projects"));
    EXPECT_EQ(m_store->bookmarks().back().shortcut, std::nullopt);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(BookmarkCommandsTest, AFolderThatIsNotUtf8IsRefusedWithAMessage)
{
    m_prompter.expect(QStringLiteral("Cannot Bookmark This Folder"), AlertAnswer::button(0));
    // The byte E9 alone is not valid UTF-8. The alert shows U+FFFD in its place, and the store
    // keeps only the seed.
    QCoro::waitFor(m_commands->addBookmark(PathCodec::decode(QByteArrayView("/srv/caf\xe9"))));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.contains(QStringLiteral("/srv/caf\uFFFD")));
    EXPECT_EQ(paths(), QStringList{m_dir.path()});
}

TEST_F(BookmarkCommandsTest, AShortcutOpensItsBookmarkInTheActivePane)
{
    QCoro::waitFor(m_panes->activePaneManager().navigate(m_dir.mkdir(QStringLiteral("elsewhere"))));
    // No bookmark carries "2", so the call reports false. For "1" it reports true while the pane
    // may still be loading, hence the wait of up to 20 s for the path.
    EXPECT_FALSE(m_commands->navigateToBookmark(QStringLiteral("2")));
    ASSERT_TRUE(m_commands->navigateToBookmark(QStringLiteral("1")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_panes->activePaneManager().currentPath() == m_dir.path(); },
                                20000));
}

}  // namespace
