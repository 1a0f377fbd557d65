/*
 * Drives a plug-in's command and context menu items through a real main window. The constructor
 * writes the plug-in to a temporary folder, discovers, approves and activates it, then opens the
 * window on a project folder. Each script handler stores the names of the files it was given, and
 * handed() reads them back from the same defaults, so a test sees exactly what the window passed
 * on. One test goes through the quick open panel and the command registry, the other through the
 * pane's context menu.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/palette/QuickOpenController.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/ui/contextmenu/PaneContextMenu.h"
#include "Quillmast/ui/palette/QuickOpenPanel.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

const QString kId = QStringLiteral("test.entries");

// The first menu item has a "when" condition and shows only for the md extension; the second has
// none and shows for both files.
const char* const kManifest = R"({
  "name": "Entries", "id": "test.entries", "version": "1.0.0", "main": "main.js",
  "permissions": ["contextMenu"],
  "contributes": {
    "commands": [ { "id": "test.entries.shout", "title": "Shout", "category": "Tools" } ],
    "contextMenus": [
      { "id": "test.entries.md", "title": "Markdown Item", "when": "extension:md" },
      { "id": "test.entries.any", "title": "Any Item" }
    ]
  }
})";

// Keeps the names each handler got under "<id>" in its storage.
const char* const kScript = R"(
for (const id of ["test.entries.md", "test.entries.any"])
    quill.contextMenu.register(id, function (files) { quill.storage.set(id, JSON.stringify(files.map(f => f.name))); });
quill.commands.register("test.entries.shout", function (files) {
    quill.storage.set("test.entries.shout", JSON.stringify(files.map(f => f.name)));
});
)";

// A shown main window over a folder holding "notes.md" and "report.txt",
// with one active plug-in that contributes a command and two menu items.
class PluginWindowEntriesTest : public test::PaneFixture
{
protected:
    PluginWindowEntriesTest()
    {
        m_project.file("notes.md", "x");
        m_project.file("report.txt", "x");
        m_pluginFolders.file("Plugins/entries/manifest.json", kManifest);
        m_pluginFolders.file("Plugins/entries/main.js", kScript);
        m_plugins = std::make_unique<PluginManager>(
            PluginManager::Services{&m_pluginDefaults, nullptr, m_pluginFolders("Plugins"), {}});
        QCoro::waitFor(m_plugins->discoverPlugins());
        // Approval comes after discovery and before activation, so the plug-in already holds the
        // contextMenu permission when its script registers the two items.
        m_plugins->setApprovedPermissions({Permission::contextMenu}, kId);
        QCoro::waitFor(m_plugins->activatePlugin(kId));

        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.plugins = m_plugins.get();
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
        // Listing may finish after navigate() returns, so the constructor goes on waiting, for up
        // to 5 seconds, until report.txt has a row.
        QCoro::waitFor(pane().navigate(m_project.path()));
        (void)QTest::qWaitFor([this] { return rowOf("report.txt") >= 0; }, 5000);
    }

    ~PluginWindowEntriesTest() override
    {
        // The panel is reached through a static call and not owned by the fixture. Closing it here
        // comes before the members, and so the window, are destroyed.
        if (QuickOpenPanel* panel = WindowPalettes::quickOpenPanel())
            panel->close();
    }

    PaneManager& pane() const { return m_window->dualPaneController().activePaneManager(); }
    PaneViewController& view() const { return m_window->dualPaneController().activePaneController(); }
    // Gives an index into the filtered rows, the numbering that the selection and cursor setters
    // use, or -1 when the name is not listed.
    int rowOf(const QString& name) const
    {
        const QList<FileItem>& rows = pane().filteredItems();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).name() == name)
                return row;
        }
        return -1;
    }
    // Stored keys carry the plug-in's id as a prefix, so "test.entries.md" is read from
    // "plugin.test.entries.test.entries.md". If the handler never ran, the missing value parses to
    // an empty array and the result is an empty list.
    QStringList handed(const QString& id) const
    {
        QStringList names;
        const auto stored = m_pluginDefaults.string(QStringLiteral("plugin.test.entries.") + id);
        for (const QJsonValue& name : QJsonDocument::fromJson(stored.value_or(QString()).toUtf8()).array())
            names.append(name.toString());
        return names;
    }
    // Selects the row and puts the cursor on it first, since the menu is built from the pane's
    // state. The caller owns the menu; the result is null if the view has no PaneContextMenu.
    std::unique_ptr<QMenu> menuFor(const QString& name)
    {
        const int row = rowOf(name);
        pane().setSelectedIndices({row});
        pane().setCursorIndex(row);
        auto* menus = view().findChild<PaneContextMenu*>();
        return std::unique_ptr<QMenu>(menus ? menus->build(row) : nullptr);
    }

    test::ScopedHome m_home;
    test::TempDir m_project;
    test::TempDir m_pluginFolders;
    // Takes its path from m_pluginFolders and is used by m_plugins through a pointer, so it must
    // stand between the two. The window comes last and is destroyed before the services it uses.
    UserDefaults m_pluginDefaults{m_pluginFolders("defaults.json")};
    std::unique_ptr<PluginManager> m_plugins;
    ActivityManager m_activities{m_clock};
    std::unique_ptr<MainWindow> m_window;
};

// The flag is set after the append, so "Refresh" itself is left out: Refresh, separator, Any Item
// gives "---", "Any Item". A menu without "Refresh" gives an empty list.
QStringList titlesAfterRefresh(const QMenu& menu)
{
    QStringList shown;
    bool after = false;
    for (const QAction* action : menu.actions()) {
        if (after)
            shown.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        after = after || action->text() == QLatin1String("Refresh");
    }
    return shown;
}

TEST_F(PluginWindowEntriesTest, QuickOpenListsThePluginsCommandAndRunsItOnTheCursorItem)
{
    m_window->commands().run(CommandId::quickOpen);
    QuickOpenPanel* panel = WindowPalettes::quickOpenPanel();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->searchField(), "Tools: Shout");
    ASSERT_GT(panel->resultsList()->count(), 0);
    EXPECT_EQ(panel->resultsList()->item(0)->text(), "Tools: Shout");

    // The cursor is set while the panel is already open, so the command must take its files when
    // it runs. With nothing selected it gets the cursor item alone.
    pane().setSelectedIndices({});
    pane().setCursorIndex(rowOf("report.txt"));
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_EQ(handed("test.entries.shout"), QStringList{"report.txt"});

    // With a selection, the handler gets all selected files, not only the one under the cursor.
    pane().setSelectedIndices({rowOf("notes.md"), rowOf("report.txt")});
    // The argument holds two lines: the plug-in's id after "plugin:", then the command's id.
    m_window->commands().run(CommandId::runPluginCommand,
                             {QStringLiteral("plugin:test.entries\ntest.entries.shout")});
    EXPECT_EQ(handed("test.entries.shout"), (QStringList{"notes.md", "report.txt"}));
}

TEST_F(PluginWindowEntriesTest, ALocalPanesMenuOffersThePluginItemsAfterRefreshAndRunsThem)
{
    const std::unique_ptr<QMenu> markdown = menuFor(QStringLiteral("notes.md"));
    ASSERT_NE(markdown, nullptr);
    EXPECT_EQ(titlesAfterRefresh(*markdown), (QStringList{"---", "Markdown Item", "Any Item"}));
    const std::unique_ptr<QMenu> text = menuFor(QStringLiteral("report.txt"));
    EXPECT_EQ(titlesAfterRefresh(*text), (QStringList{"---", "Any Item"}));

    // The item runs on what the menu saw, whatever the selection is now.
    pane().setSelectedIndices({});
    // The menu ends with Markdown Item and Any Item, so the second to last action is the Markdown
    // one.
    markdown->actions().at(markdown->actions().size() - 2)->trigger();
    EXPECT_EQ(handed("test.entries.md"), QStringList{"notes.md"});

    // Deactivation must take away the separator as well as the items, hence an empty list and not
    // a lone "---".
    QCoro::waitFor(m_plugins->deactivatePlugin(kId, false));
    EXPECT_TRUE(titlesAfterRefresh(*menuFor(QStringLiteral("notes.md"))).isEmpty());
}

}  // namespace
