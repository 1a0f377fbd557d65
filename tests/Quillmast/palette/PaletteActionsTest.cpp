/*
 * Checks what happens when a palette entry is chosen: files and folders move the active pane, and
 * command ids go to the command registry or to a plugin runner. The fixture has two small folders
 * and a pane standing in one of them, and replaces opening a file and running a plugin with
 * callbacks that note their arguments. Pane changes finish later than the call that starts them,
 * so tests wait for the cursor or path before they check that something was or wasn't opened.
 */
#include "Quillmast/model/palette/PaletteActions.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QCoroTask>
#include <QTest>

namespace {

class PaletteActionsTest : public test::PaneFixture
{
protected:
    PaletteActionsTest()
    {
        m_dir.file("here/a.txt");
        m_dir.file("here/b.txt");
        m_dir.file("there/far.txt");
        // Waits until the pane shows "here", so tests start with a.txt and b.txt as the current
        // folder's files.
        QCoro::waitFor(pane().navigate(m_dir("here")));
    }

    PaneManager& pane() { return m_panes.activePaneManager(); }

    // Waits up to five seconds for the cursor to reach the named row. The row is checked against
    // the list each time, since the list may be empty or shorter while a folder loads.
    bool cursorOn(const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                const int row = pane().cursorIndex();
                return row >= 0 && row < pane().filteredItems().size()
                    && pane().filteredItems()[row].name() == name;
            },
            5000);
    }

    test::ScopedHome m_home;
    DualPaneController m_panes{services()};
    CommandRegistry m_commands;
    QStringList m_opened;
    QStringList m_plugins;
    // The callbacks write to m_opened and m_plugins, which are declared above so that they outlive
    // m_actions. Plugin and command are joined with "|" to make one string to compare.
    PaletteActions m_actions{
        m_panes, m_commands, [this](const QString& path) { m_opened.append(path); },
        [this](const QString& plugin, const QString& command) { m_plugins.append(plugin + "|" + command); }};
};

TEST_F(PaletteActionsTest, IndexesOnlyALocalFolderThatIsNeitherRootNorHome)
{
    // An ordinary local folder is its own search root; the file system root, the home folder and a
    // remote pane give nullopt, meaning there is nothing to index.
    EXPECT_EQ(PaletteActions::searchRoot(pane()), m_dir("here"));
    QCoro::waitFor(pane().navigate(QStringLiteral("/")));
    EXPECT_EQ(PaletteActions::searchRoot(pane()), std::nullopt);
    QCoro::waitFor(pane().navigate(m_home.path()));
    EXPECT_EQ(PaletteActions::searchRoot(pane()), std::nullopt);

    auto remote = makePane(std::make_shared<test::FakeListingProvider>(), QStringLiteral("/data"));
    EXPECT_EQ(PaletteActions::searchRoot(*remote), std::nullopt);
}

TEST_F(PaletteActionsTest, AFileOfTheShownFolderGetsTheCursorAndOpens)
{
    FileItem item;
    // Folder and name are all the item carries; showFile compares that folder with the pane's to
    // decide between opening and navigating.
    item.setNameInFolder(m_dir("here"), "b.txt");
    m_actions.showFile(item);
    EXPECT_TRUE(cursorOn("b.txt"));
    EXPECT_EQ(m_opened, QStringList{m_dir("here/b.txt")});
}

TEST_F(PaletteActionsTest, AFileTheQuickFilterHidesStillOpensAndTheCursorStays)
{
    pane().setFilterText(QStringLiteral("a.txt"));
    // The filter takes effect later, so the cursor may only be read once b.txt has gone from the
    // rows; read earlier, it could still move for that reason.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::PaneFixture::rowOf(pane(), "b.txt") < 0; }, 5000));
    const int cursor = pane().cursorIndex();
    FileItem item;
    item.setNameInFolder(m_dir("here"), "b.txt");
    m_actions.showFile(item);
    EXPECT_EQ(pane().cursorIndex(), cursor);
    EXPECT_EQ(m_opened, QStringList{m_dir("here/b.txt")});
}

TEST_F(PaletteActionsTest, AFileElsewhereTakesThePaneThereWithoutOpening)
{
    FileItem item;
    item.setNameInFolder(m_dir("there"), "far.txt");
    m_actions.showFile(item);
    // Needs both the navigation and the cursor move that follows it, so the path can be checked
    // right afterwards.
    EXPECT_TRUE(cursorOn("far.txt"));
    EXPECT_EQ(pane().currentPath(), m_dir("there"));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PaletteActionsTest, AFolderOpensInThePane)
{
    FileItem item;
    item.setNameInFolder(m_dir.path(), "there");
    // This flag makes showFile enter the folder instead of putting the cursor on it in its parent.
    item.setDirectory(true);
    m_actions.showFile(item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane().currentPath() == m_dir("there"); }, 5000));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PaletteActionsTest, ASearchResultIsRevealedWithoutOpening)
{
    // Covers the shown folder first and another one after it. Unlike showFile, revealPath does not
    // open a file even when the pane already shows its folder.
    m_actions.revealPath(m_dir("here/a.txt"));
    EXPECT_TRUE(cursorOn("a.txt"));
    m_actions.revealPath(m_dir("there/far.txt"));
    EXPECT_TRUE(cursorOn("far.txt"));
    EXPECT_EQ(pane().currentPath(), m_dir("there"));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PaletteActionsTest, RunsBuiltInIdsThroughTheRegistryAndNothingElse)
{
    QList<CommandId> ran;
    // Each handler captures its command by value, because the loop variable is gone by the time
    // the handler runs.
    for (const CommandId command :
         {CommandId::goParent, CommandId::toggleHidden, CommandId::copyPathToClipboard})
        m_commands.add(command, [&ran, command](const CommandContext&) { ran.append(command); });
    // The first three are known ids, where "goUp" stands for goParent and "copyPath" for
    // copyPathToClipboard. The rest must run nothing: ids are case-sensitive, and "plugin:"
    // without a name and command does not reach the plugin runner.
    for (const char* action : {"goUp", "toggleHidden", "copyPath", "", "GoUp", "nothing", "plugin:"})
        m_actions.runCommand(QString::fromUtf8(action));
    EXPECT_EQ(
        ran,
        (QList<CommandId>{CommandId::goParent, CommandId::toggleHidden, CommandId::copyPathToClipboard}));
    EXPECT_TRUE(m_plugins.isEmpty());
}

TEST_F(PaletteActionsTest, OffersOnlyWhatItCanRun)
{
    // Only goParent gets a handler, so "toggleHidden" is a known id that still can't be run and is
    // not offered.
    m_commands.add(CommandId::goParent, [](const CommandContext&) {});
    EXPECT_TRUE(m_actions.offers(QStringLiteral("goUp")));
    EXPECT_FALSE(m_actions.offers(QStringLiteral("toggleHidden")));
    EXPECT_FALSE(m_actions.offers(QStringLiteral("nothing")));
    EXPECT_TRUE(m_actions.offers(QStringLiteral("plugin:fmt\nformat")));

    // Built without a plugin runner, so even a well-formed plugin id is refused.
    PaletteActions withoutPlugins(m_panes, m_commands, {});
    EXPECT_FALSE(withoutPlugins.offers(QStringLiteral("plugin:fmt\nformat")));
}

struct PluginCase
{
    const char* action;
    // Plugin name and command, or nullopt if the action is not a complete plugin id.
    std::optional<std::pair<QString, QString>> parts;
};

class PluginActionTest : public ::testing::TestWithParam<PluginCase>
{
};

// Only the first line feed separates, so "plugin:fmt\nformat\nmore" gives "fmt" and
// "format\nmore", and a command may hold line feeds itself.
TEST_P(PluginActionTest, SplitsOnceAtTheFirstLineFeed)
{
    EXPECT_EQ(PaletteActions::pluginAction(QString::fromUtf8(GetParam().action)), GetParam().parts)
        << GetParam().action;
}

// The last four are turned down for having no line feed, an empty plugin name, an empty command
// and no "plugin:" prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, PluginActionTest,
    ::testing::Values(PluginCase{"plugin:fmt\nformat", std::pair<QString, QString>("fmt", "format")},
                      PluginCase{"plugin:fmt\nformat\nmore",
                                 std::pair<QString, QString>("fmt", "format\nmore")},
                      PluginCase{"plugin:fmt", std::nullopt}, PluginCase{"plugin:\nformat", std::nullopt},
                      PluginCase{"plugin:fmt\n", std::nullopt}, PluginCase{"fmt\nformat", std::nullopt}));

// The runner receives the two parts already split and without the prefix.
TEST_F(PaletteActionsTest, PluginIdsGoToThePluginRunner)
{
    m_actions.runCommand(QStringLiteral("plugin:fmt\nformat"));
    EXPECT_EQ(m_plugins, QStringList{"fmt|format"});
}

}  // namespace
