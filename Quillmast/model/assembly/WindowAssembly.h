#pragma once

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/assembly/WindowCommands.h"
#include "Quillmast/model/commands/CommandId.h"

#include <QList>
#include <QObject>

class BookmarkCommands;
class CommandRegistry;
class DualPaneController;
class ToolEntryPoints;
class WindowPart;

// Every command of one main window, made and registered without the
// window: the file commands, the tool entry points and the bookmarks, the
// plug-ins' commands and the view's own actions, joined with the parts of
// the view that bring commands or tool windows of their own. The window
// hands over its widgets as functions, so a test builds the whole with
// fakes. GUI thread only.
class WindowAssembly : public QObject
{
    Q_OBJECT

public:
    // Registers the file commands on the registry at once; the registry
    // outlives the assembly.
    WindowAssembly(DualPaneController& panes, CommandRegistry& registry, WindowContext context,
                   WindowWidgets widgets, QObject* parent = nullptr);
    ~WindowAssembly() override;

    // Registers, after the file commands, each part's commands in the
    // order given, then the tool windows the bookmarks and the parts open,
    // the plug-ins' commands and the view's actions. Call it once.
    void join(const QList<WindowPart*>& parts);

    WindowCommands& commands() const { return *m_commands; }
    ToolEntryPoints& toolEntries() const { return *m_toolEntries; }
    BookmarkCommands& bookmarks() const { return *m_bookmarks; }

private:
    void registerToolEntries(const QList<WindowPart*>& parts);
    void registerViewActions();

    DualPaneController& m_panes;
    CommandRegistry& m_registry;
    PluginManager* m_plugins;
    QList<std::pair<CommandId, std::function<void()>>> m_viewActions;
    WindowCommands* m_commands;
    ToolEntryPoints* m_toolEntries;
    BookmarkCommands* m_bookmarks;
};
