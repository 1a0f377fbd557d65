#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class CommandRegistry;
class DualPaneController;
class FileItem;
class PaneManager;

// What a main window does with a palette's choice: runs a command by its
// palette id, takes the active pane to a folder, or shows a file there. Each
// acts on the pane active when the choice is made. GUI thread only.
class PaletteActions
{
public:
    // Opens a local file with its default application.
    using OpenFile = std::function<void(const QString& path)>;
    // Runs a plug-in's command on the pane's items; unset while no plug-ins run.
    using RunPluginCommand = std::function<void(const QString& pluginId, const QString& commandId)>;

    PaletteActions(DualPaneController& panes, CommandRegistry& commands, OpenFile openFile,
                   RunPluginCommand runPluginCommand = {});

    // The folder whose tree the palette indexes: the pane's folder when the
    // pane shows the local disk and the folder is neither "/" nor home.
    static std::optional<QString> searchRoot(const PaneManager& pane);

    // Splits "plugin:<plugin id>\n<command id>" once at its first line
    // feed; none unless both parts are there and not empty.
    static std::optional<std::pair<QString, QString>> pluginAction(const QString& action);

    // A built-in palette id runs its command in the registry; "plugin:" ids
    // go to the plug-in runner; any other text does nothing.
    void runCommand(const QString& action);
    // Whether runCommand would do something with this id: the palette lists
    // no command that nothing in this window carries out.
    bool offers(const QString& action) const;
    void goToFolder(const QString& path);
    // A folder opens in the pane. A file of the pane's folder gets the
    // cursor (when it is among the rows) and opens; a file elsewhere takes
    // the pane to its folder and gets the cursor there, without opening.
    void showFile(const FileItem& item);
    // A search result: the pane goes to the result's folder unless it shows
    // it already, and the cursor moves to the result.
    void revealPath(const QString& path);

    static QString parentPath(const QString& path);

private:
    static bool placeCursor(PaneManager& pane, const QString& path);

    DualPaneController& m_panes;
    CommandRegistry& m_commands;
    OpenFile m_openFile;
    RunPluginCommand m_runPluginCommand;
};
