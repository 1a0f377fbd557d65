/*
 * Puts together the commands of one window in two stages. The constructor builds the tool entries,
 * the bookmarks and the window commands, and registers the last of these at once. join() then adds
 * what depends on the view's parts, so it must run after the parts exist. All of it goes to the
 * one registry passed in.
 */
#include "Quillmast/model/assembly/WindowAssembly.h"

#include "Quillmast/model/bookmarks/BookmarkCommands.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/WindowPart.h"
#include "Quillmast/model/items/FileCommands.h"
#include "Quillmast/model/plugins/PluginCommandRoutes.h"
#include "Quillmast/model/tools/BookmarkOpener.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"

WindowAssembly::WindowAssembly(DualPaneController& panes, CommandRegistry& registry, WindowContext context,
                               WindowWidgets widgets, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_registry(registry)
    , m_plugins(context.plugins)
    , m_viewActions{{CommandId::takeTour, widgets.takeTour},
                    {CommandId::toggleTerminal, widgets.toggleTerminal},
                    {CommandId::togglePreview, widgets.togglePreview},
                    {CommandId::focusTerminal, widgets.focusTerminal},
                    {CommandId::increaseTerminalFont, widgets.increaseTerminalFont},
                    {CommandId::decreaseTerminalFont, widgets.decreaseTerminalFont}}
{
    // Both are read before context is moved into WindowCommands below; the plug-ins pointer and
    // the view's actions were likewise copied in the initialiser list.
    UserPrompter& prompter = *context.prompter;
    QObject* window = context.window.data();
    m_toolEntries = new ToolEntryPoints(panes, prompter, window, this);
    m_bookmarks = new BookmarkCommands(BookmarkManager::shared(), panes, prompter, window, this);
    m_commands = new WindowCommands(panes, std::move(context), std::move(widgets), this);
    m_commands->registerOn(registry);
}

WindowAssembly::~WindowAssembly() = default;

void WindowAssembly::join(const QList<WindowPart*>& parts)
{
    for (WindowPart* part : parts)
        part->registerOn(m_registry);
    registerToolEntries(parts);
    if (m_plugins)
        PluginCommandRoutes::registerOn(m_registry, m_panes, *m_plugins);
    registerViewActions();
}

void WindowAssembly::registerToolEntries(const QList<WindowPart*>& parts)
{
    BookmarkOpener::addTo(*m_toolEntries, *m_bookmarks);
    // Openers are gathered before hasOpener is asked below, so an application remover brought by a
    // part is counted.
    for (WindowPart* part : parts)
        part->addOpenersTo(*m_toolEntries);
    m_toolEntries->registerOn(m_registry);
    // A move to the Trash of applications only goes to the application remover.
    if (!m_toolEntries->hasOpener(CommandId::deleteSelectedApp))
        return;
    // The file commands keep this callback, so it holds a guarded pointer: once the tool entries
    // are gone, a call does nothing.
    m_commands->fileCommands().setApplicationHandOver(
        [points = QPointer(m_toolEntries)](const QStringList& paths) {
            if (points)
                points->open(CommandId::deleteSelectedApp, ToolEntryPoints::itemsArgument(paths));
        });
}

void WindowAssembly::registerViewActions()
{
    for (const auto& [command, action] : std::as_const(m_viewActions)) {
        // An action the window left empty gets no command. The handler keeps its own copy of the
        // function and so does not refer back to m_viewActions.
        if (action)
            m_registry.add(command, [run = action](const CommandContext&) { run(); });
    }
}
