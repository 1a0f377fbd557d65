/*
 * Registers the drop stack's commands and puts the active pane's items on the stack by their local
 * paths. The stack itself is held by DropstackManager; the panel is reached only through the
 * toggle function.
 */
#include "Quillmast/model/items/DropstackCommands.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"

#include <chrono>

DropstackCommands::DropstackCommands(DualPaneController& panes, DropstackManager& stack,
                                     std::function<void()> toggle, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_stack(stack)
    , m_toggle(std::move(toggle))
{
}

void DropstackCommands::registerOn(CommandRegistry& registry)
{
    // Calling an empty std::function throws, so without a toggle the command isn't registered.
    if (m_toggle)
        registry.add(CommandId::toggleDropstack, [this](const CommandContext&) { m_toggle(); });
    registry.add(CommandId::addToDropstack, [this](const CommandContext&) { addSelectedToDropstack(); });
    registry.add(CommandId::clearDropstack, [this](const CommandContext&) { m_stack.clear(); });
}

void DropstackCommands::addSelectedToDropstack()
{
    const PaneLocation& pane = m_panes.activeLocation();
    QList<FileItem> items = m_panes.activeRows().itemsForOperation();
    items.removeIf(
        [](const FileItem& item) { return item.isParentDirectoryEntry() || item.isGroupHeader(); });
    if (items.isEmpty() || !pane.provider())
        return;
    // All or nothing: m_stack.add comes after the loop, so with three items of which the second
    // has no local path, the message is shown and none is added.
    for (FileItem& item : items) {
        const std::optional<QString> local = TransferDecisions::localPathOf(*pane.provider(), item.path());
        if (!local) {
            Q_EMIT m_panes.temporaryMessageRequested(localItemsOnlyMessage, std::chrono::seconds(4));
            return;
        }
        // Changes this method's own list only; the pane's rows keep their paths.
        item.setPath(*local);
    }
    m_stack.add(items);
}
