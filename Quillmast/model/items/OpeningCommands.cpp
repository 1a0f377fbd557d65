/*
 * Connects a window's open, edit and Git commands to the helpers that carry them out. The handlers
 * look up the active pane through m_panes when they run, so switching panes needs no new
 * registration. The Git commands share one predicate that decides whether they are available.
 * Opening goes through openItem, which enters folders itself and passes files on to open.
 */
#include "Quillmast/model/items/OpeningCommands.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "Quillmast/model/opening/FileEditing.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/panecommands/PaneGitActions.h"
#include "Quillmast/model/window/DualPaneController.h"

// The order of the members matters here: m_editing takes m_tools and dereferences m_remoteEdits,
// so both must be set before it. services.defaults and services.opening.context are dereferenced
// unchecked and must not be null, while null git and tools fall back to the shared objects.
OpeningCommands::OpeningCommands(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_tools(services.tools ? services.tools : &ExternalToolsSettings::shared())
    , m_opener(new FileOpener(services.opening, this))
    , m_remoteEdits(
          new RemoteEditManager({services.opening, services.activities, services.notifications}, this))
    , m_editing(
          new FileEditing(services.opening, *m_remoteEdits, *services.defaults, services.beep, this, m_tools))
    , m_git(new PaneGitActions(services.git ? *services.git : GitStatusService::shared(),
                               *services.opening.context->prompter, services.opening.context->window, this))
{
}

OpeningCommands::~OpeningCommands() = default;

void OpeningCommands::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::editFile, [this](const CommandContext&) {
        const PaneManager& pane = m_panes.activePaneManager();
        m_editing->editSelectedFile(pane.rows(), pane.location());
    });
    // Git reads the local disk only.
    const auto inRepository = [this](const CommandContext&) {
        // The local test comes first, so the snapshot is not consulted for a remote pane. A local
        // pane without a snapshot leaves the Git commands unavailable too.
        return m_panes.activePaneIsLocal() && m_panes.activePaneManager().gitSnapshot().has_value();
    };
    registry.add(
        CommandId::gitStage,
        [this](const CommandContext&) { m_git->stageSelection(m_panes.activePaneManager()); }, inRepository);
    registry.add(
        CommandId::gitUnstage,
        [this](const CommandContext&) { m_git->unstageSelection(m_panes.activePaneManager()); },
        inRepository);
    registry.add(
        CommandId::gitRevert,
        [this](const CommandContext&) { m_git->revertSelection(m_panes.activePaneManager()); }, inRepository);
    registry.add(CommandId::openItem, [this](const CommandContext& context) {
        // An empty argument means the item under the cursor, as openItem reads it.
        openItem(m_panes.activePaneManager(), context.argument);
    });
    registry.add(
        CommandId::gitCommit, [this](const CommandContext&) { m_git->commit(m_panes.activePaneManager()); },
        inRepository);
}

void OpeningCommands::open(const FileItem& item, PaneManager& pane)
{
    // The provider comes from the pane passed in, not from the active one, so item must belong to
    // that pane.
    m_opener->openFileWithDefaultApp(item, pane.provider());
}

void OpeningCommands::openItem(PaneManager& pane, const QString& path)
{
    const std::optional<FileItem> item = path.isEmpty() ? pane.cursorItem() : pane.listedItem(path);
    // Nothing happens when the path is not listed, when there is no cursor item, or on the entry
    // for the parent folder.
    if (!item || item->isParentDirectoryEntry())
        return;
    if (item->isDirectory())
        pane.navigate(item->path());
    else
        open(*item, pane);
}
