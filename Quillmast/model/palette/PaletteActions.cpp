/*
 * Turns a choice made in the palette into work for the active pane, the command registry or the
 * plug-in runner. Paths are compared without a trailing slash to tell whether the pane already
 * shows the wanted folder. If it does, the cursor moves at once; if not, a coroutine navigates
 * first and moves the cursor afterwards.
 */
#include "Quillmast/model/palette/PaletteActions.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/palette/PaletteCommandTable.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/AppPaths.h"

#include <QPointer>

namespace {

// "/" stays whole; cutting it would leave an empty path.
QString withoutTrailingSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// Started without awaiting; the pane reports its own navigation failures.
QCoro::Task<> navigateAndPlaceCursor(PaneManager& pane, QString folder, QString path,
                                     bool (*placeCursor)(PaneManager&, const QString&))
{
    // The pane may be deleted while the navigation is awaited, so it is looked at again through a
    // guarded pointer. The two paths are parameters by value because the caller's strings may be
    // gone by then.
    QPointer<PaneManager> target(&pane);
    co_await pane.navigate(std::move(folder));
    if (target)
        placeCursor(*target, path);
}

}  // namespace

PaletteActions::PaletteActions(DualPaneController& panes, CommandRegistry& commands, OpenFile openFile,
                               RunPluginCommand runPluginCommand)
    : m_panes(panes)
    , m_commands(commands)
    , m_openFile(std::move(openFile))
    , m_runPluginCommand(std::move(runPluginCommand))
{
}

std::optional<QString> PaletteActions::searchRoot(const PaneManager& pane)
{
    if (!pane.isLocalProvider())
        return std::nullopt;
    // Trimmed on both sides of the comparison, so "/home/u/" is still recognised as home.
    const QString path = withoutTrailingSlash(pane.currentPath());
    if (path == QLatin1String("/") || path == withoutTrailingSlash(AppPaths::homeDir()))
        return std::nullopt;
    return path;
}

std::optional<std::pair<QString, QString>> PaletteActions::pluginAction(const QString& action)
{
    static const QString prefix = QStringLiteral("plugin:");
    if (!action.startsWith(prefix))
        return std::nullopt;
    const QString rest = action.mid(prefix.size());
    const qsizetype feed = rest.indexOf(QLatin1Char('\n'));
    // Covers a missing line feed (-1), an empty plug-in id (0) and an empty command id (feed at
    // the end). "plugin:a\nb" gives "a" and "b"; further line feeds stay in the command id.
    if (feed <= 0 || feed == rest.size() - 1)
        return std::nullopt;
    return std::pair(rest.left(feed), rest.mid(feed + 1));
}

// The built-in table is asked first. The runner is tested before the call because calling an empty
// std::function throws.
void PaletteActions::runCommand(const QString& action)
{
    if (const std::optional<CommandId> command = PaletteCommandTable::command(action)) {
        m_commands.run(*command);
        return;
    }
    if (const auto plugin = pluginAction(action); plugin && m_runPluginCommand)
        m_runPluginCommand(plugin->first, plugin->second);
}

// Follows the same order as runCommand; a new kind of id has to be added to both.
bool PaletteActions::offers(const QString& action) const
{
    if (const std::optional<CommandId> command = PaletteCommandTable::command(action))
        return m_commands.isBuilt(*command);
    return pluginAction(action) && m_runPluginCommand;
}

void PaletteActions::goToFolder(const QString& path)
{
    m_panes.activePaneManager().navigate(path);
}

void PaletteActions::showFile(const FileItem& item)
{
    PaneManager& pane = m_panes.activePaneManager();
    const QString path = item.path();
    if (item.isDirectory()) {
        pane.navigate(path);
        return;
    }
    const QString folder = parentPath(path);
    if (folder != withoutTrailingSlash(pane.currentPath())) {
        // placeCursor is private, so it is handed over as a pointer to the free coroutine.
        // Returning here is what keeps a file from another folder from being opened.
        navigateAndPlaceCursor(pane, folder, path, &PaletteActions::placeCursor);
        return;
    }
    placeCursor(pane, path);
    // Also when the quick filter hides it: the user asked for this file.
    if (m_openFile)
        m_openFile(path);
}

void PaletteActions::revealPath(const QString& path)
{
    PaneManager& pane = m_panes.activePaneManager();
    const QString folder = parentPath(path);
    if (folder == withoutTrailingSlash(pane.currentPath()))
        placeCursor(pane, path);
    else
        navigateAndPlaceCursor(pane, folder, path, &PaletteActions::placeCursor);
}

// "/a/b/" gives "/a" and "/a" gives "/"; a path without a slash gives "/" too.
QString PaletteActions::parentPath(const QString& path)
{
    const QString trimmed = withoutTrailingSlash(path);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// Rows are counted in the filtered list, which is what the cursor index refers to. When the path
// is not among them the cursor stays where it is and the result is false.
bool PaletteActions::placeCursor(PaneManager& pane, const QString& path)
{
    const QList<FileItem>& rows = pane.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].hasPath(path)) {
            pane.setCursorIndex(row);
            return true;
        }
    }
    return false;
}
