/*
 * Builds the commands of one window from its context and widgets, then registers them on request.
 * Each is a QObject child of this object, and keep() also records a closure that registers it, so
 * registerOn() only replays that list in the order of construction. Helpers made without keep()
 * are shared between commands or reached through accessors. Later steps use objects from earlier
 * ones, so the order of the make calls matters.
 */
#include "Quillmast/model/assembly/WindowCommands.h"

#include "Quillmast/model/clipboard/PaneDrop.h"
#include "Quillmast/model/clipboard/PasteAndDrop.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/dropstack/DropstackTransfer.h"
#include "Quillmast/model/items/ArchiveBrowsing.h"
#include "Quillmast/model/items/ArchiveCompression.h"
#include "Quillmast/model/items/ArchiveCreationCommand.h"
#include "Quillmast/model/items/ArchiveExtraction.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/items/BatchRenameEntry.h"
#include "Quillmast/model/items/ClipboardCommands.h"
#include "Quillmast/model/items/CopyUnderNewName.h"
#include "Quillmast/model/items/DropstackCommands.h"
#include "Quillmast/model/items/DuplicateCommand.h"
#include "Quillmast/model/items/FileCommands.h"
#include "Quillmast/model/items/ItemActionCommands.h"
#include "Quillmast/model/items/ItemInfoCommand.h"
#include "Quillmast/model/items/LinkCommands.h"
#include "Quillmast/model/items/OpeningCommands.h"
#include "Quillmast/model/items/PermissionsCommand.h"
#include "Quillmast/model/items/PutBackCommand.h"
#include "Quillmast/model/items/ServerArchiveCommands.h"
#include "Quillmast/model/items/TagChangeReload.h"
#include "Quillmast/model/items/TagCommands.h"
#include "Quillmast/model/panecommands/CloudFolderShortcuts.h"
#include "Quillmast/model/panecommands/CompareLaunch.h"
#include "Quillmast/model/panecommands/SelectByPatternCommand.h"
#include "Quillmast/model/panecommands/UndoCommands.h"
#include "Quillmast/model/platform/ExternalTerminal.h"
#include "TessalCore/runtime/NotificationCenter.h"

WindowCommands::WindowCommands(DualPaneController& panes, WindowContext context, WindowWidgets widgets,
                               QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_widgets(std::move(widgets))
{
    // Must come before the make calls: they pass this pointer on, and makeItemActions dereferences
    // it without a check.
    if (!m_context.notifications)
        m_context.notifications = &NotificationCenter::defaultCenter();
    // Runs first because it sets m_batches, which makeItemTools hands to the archive extraction.
    makeFileCommands(panes);
    makeItemTools(panes);
    makeTransfers(panes);
    makeItemActions(panes);
    // Gets the address of the stored m_context, not of the constructor's argument, which has been
    // moved from by now. Made last, so its commands are also registered last.
    m_opening = keep(new OpeningCommands(panes,
                                         {{&m_context},
                                          m_context.defaults,
                                          nullptr,
                                          m_context.activities,
                                          m_context.notifications,
                                          m_widgets.beep},
                                         this));
}

WindowCommands::~WindowCommands() = default;

void WindowCommands::registerOn(CommandRegistry& registry)
{
    // The list is left as it is, so calling this with another registry would register the same
    // command objects there too.
    for (const auto& registration : std::as_const(m_registrations))
        registration(registry);
}

void WindowCommands::makeFileCommands(DualPaneController& panes)
{
    // These steps dereference the context's prompter, defaults and undo without a check, so the
    // context must bring all three; makeItemTools needs activities as well.
    m_fileCommands = keep(new FileCommands(panes, m_context, this));
    m_batches = keep(new BatchCommands(panes, m_context, this));
    keep(new SelectByPatternCommand(panes, *m_context.prompter, *m_context.defaults, m_context.window, this));
    // This and the duplicate command share the one BatchCommands made above, which therefore has
    // to exist first.
    keep(new CopyUnderNewName(panes, *m_batches, this));
    keep(new DuplicateCommand(panes, *m_batches, this));
    keep(new LinkCommands(panes, *m_context.prompter, *m_context.undo, m_context.window, m_context.admin,
                          this));
}

void WindowCommands::makeItemTools(DualPaneController& panes)
{
    UserPrompter& prompter = *m_context.prompter;
    const QPointer<QObject> window = m_context.window;
    keep(new ItemInfoCommand(panes, prompter, m_widgets.reveal, window, this));
    // The constructor call dereferences the permissions prompter, so this check has to stay in
    // front of it.
    if (m_widgets.permissions)
        keep(new PermissionsCommand(panes, *m_widgets.permissions, prompter, window, this));
    keep(new BatchRenameEntry(panes, prompter, window, m_widgets.showBatchRename, this));
    // Not passed to keep(), so nothing is registered for it here; extraction and compression below
    // both work with this one instance.
    auto* server = new ServerArchiveCommands(panes, prompter, *m_context.defaults, *m_context.activities,
                                             window, this);
    m_archiveBrowsing = keep(new ArchiveBrowsing(panes, {&m_context, m_widgets.archiveLoading}, this));
    m_archiveExtraction = keep(new ArchiveExtraction(
        panes, {&m_context, m_batches, server, nullptr, m_widgets.beep, nullptr, m_context.activities},
        this));
    keep(new ArchiveCompression(panes, {&m_context, server}, this));
    keep(new ArchiveCreationCommand(panes, {&m_context, m_widgets.showCreateArchiveSheet}, this));
    m_compare = keep(new CompareLaunch(panes,
                                       {&prompter,
                                        m_context.defaults,
                                        m_context.transfer,
                                        m_widgets.showBuiltInDiff,
                                        m_widgets.launchTool,
                                        {},
                                        {},
                                        window},
                                       this));
    keep(new PutBackCommand(panes, prompter, window, this));
    keep(new CloudFolderShortcuts(panes, prompter, this));
    keep(new UndoCommands(panes, *m_context.undo, prompter, window, this));
}

void WindowCommands::makeTransfers(DualPaneController& panes)
{
    UserPrompter& prompter = *m_context.prompter;
    // Made with or without a clipboard, because the pane drop below needs it too; only the
    // clipboard commands depend on the widget.
    m_paste = new PasteAndDrop(panes, {&m_context}, this);
    if (m_widgets.clipboard)
        keep(new ClipboardCommands(panes, *m_widgets.clipboard, *m_paste, ProviderInstances::shared(), this));
    m_paneDrop = new PaneDrop(*m_paste, ProviderInstances::shared(), prompter, *m_context.defaults,
                              m_context.window, this);
    // Leaves m_dropstackTransfer null, which is what its accessor then returns. Anything added
    // after this return would be missing in a window without a drop stack, so unrelated commands
    // belong above it.
    if (!m_context.dropstack)
        return;
    // With a drop stack set, the context must also bring a transfer, which is dereferenced here.
    m_dropstackTransfer = new DropstackTransfer(panes, *m_context.dropstack, *m_context.transfer, prompter,
                                                m_context.window, this);
    keep(new DropstackCommands(panes, *m_context.dropstack, m_widgets.toggleDropstack, this));
}

void WindowCommands::makeItemActions(DualPaneController& panes)
{
    // A helper for the item actions below, not a command of its own, so it is owned through its
    // parent and not registered.
    auto* terminal
        = new ExternalTerminal({m_context.defaults, m_context.prompter, {}, {}, m_context.window}, this);
    if (m_widgets.clipboard)
        keep(new ItemActionCommands(
            panes, {m_widgets.clipboard, m_widgets.reveal, m_widgets.openUrl, terminal}, this));
    m_tags = keep(new TagCommands(
        panes, {m_context.prompter, m_context.notifications, m_widgets.showTagsEditor, m_context.window},
        this));
    // No pointer is stored: the parent alone keeps it alive, and it is given the notification
    // center in place of a command registration.
    new TagChangeReload(panes, *m_context.notifications, this);
}
