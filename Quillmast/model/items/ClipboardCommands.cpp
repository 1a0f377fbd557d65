/*
 * Puts the active pane's items on the clipboard and pastes clipboard content into the active
 * pane's folder. Copy and cut share one path: filter the rows, encode them as local files or as
 * items of a named provider instance, then write. Paste decodes the content and follows the
 * matching branch through PasteAndDrop, looking a provider instance up again by its name. A
 * finished cut empties the clipboard.
 */
#include "Quillmast/model/items/ClipboardCommands.h"

#include "Quillmast/model/clipboard/ClipboardAccess.h"
#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/clipboard/PasteAndDrop.h"
#include "Quillmast/model/clipboard/ProviderInstances.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"

ClipboardCommands::ClipboardCommands(DualPaneController& panes, ClipboardAccess& clipboard,
                                     PasteAndDrop& paste, ProviderInstances& instances, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_clipboard(clipboard)
    , m_paste(paste)
    , m_instances(instances)
{
}

void ClipboardCommands::registerOn(CommandRegistry& registry)
{
    // Uses the same filter as the copy itself, so the commands are unavailable when only a parent
    // entry or group headers would be taken.
    const auto anythingToCopy
        = [this](const CommandContext&) { return !itemsToCarry(m_panes.activeRows()).isEmpty(); };
    registry.add(
        CommandId::copyToClipboard, [this](const CommandContext&) { copySelectedToClipboard(false); },
        anythingToCopy);
    registry.add(
        CommandId::cutToClipboard, [this](const CommandContext&) { copySelectedToClipboard(true); },
        anythingToCopy);
    registry.add(
        CommandId::pasteFromClipboard, [this](const CommandContext&) { pasteFromClipboard(); },
        [this](const CommandContext&) { return canPaste(); });
}

QList<FileItem> ClipboardCommands::itemsToCarry(const PaneRowState& rows)
{
    QList<FileItem> items = rows.itemsForOperation();
    items.removeIf(
        [](const FileItem& item) { return item.isParentDirectoryEntry() || item.isGroupHeader(); });
    return items;
}

ClipboardFormats ClipboardCommands::formatsFor(const QList<FileItem>& items,
                                               const std::shared_ptr<TessalProvider>& provider, bool cut,
                                               ProviderInstances& instances)
{
    QStringList localPaths;
    QStringList providerPaths;
    for (const FileItem& item : items) {
        providerPaths.append(item.path());
        // A mounted share's items are local files too, under its mount point.
        if (provider)
            if (const std::optional<QString> local = TransferDecisions::localPathOf(*provider, item.path()))
                localPaths.append(*local);
    }
    // The local form is used only if each item has a local path. With three items of which two
    // have one, the counts are 2 and 3, and all three go out as provider items; the selection is
    // never split or shortened.
    if (localPaths.size() == providerPaths.size())
        return ClipboardCodec::encodeLocal(localPaths, cut);
    return ClipboardCodec::encodeProviderItems({instances.nameOf(provider), providerPaths}, cut);
}

bool ClipboardCommands::copySelectedToClipboard(bool cut)
{
    const PaneLocation& pane = m_panes.activeLocation();
    const QList<FileItem> items = itemsToCarry(m_panes.activeRows());
    // Returning false here leaves the previous clipboard content untouched.
    if (items.isEmpty() || !pane.provider())
        return false;
    m_clipboard.write(formatsFor(items, pane.provider(), cut, m_instances));
    return true;
}

bool ClipboardCommands::canPaste() const
{
    // Decodes just as pasteFromClipboard does, so both agree on what counts as pasteable.
    return !ClipboardCodec::decode(m_clipboard.read()).isEmpty();
}

QCoro::Task<> ClipboardCommands::pasteFromClipboard()
{
    QPointer<ClipboardCommands> self(this);
    // Target and folder are taken before the first wait, so switching panes or browsing on during
    // the transfer does not redirect the paste.
    PaneManager& target = m_panes.activePaneManager();
    const QString folder = m_panes.activeLocation().currentPath();
    // Kept as read, to be compared with the clipboard after the transfer: only an unchanged cut is
    // cleared. An exception from the paste skips the clearing, and the cut stays on the clipboard.
    const ClipboardFormats formats = m_clipboard.read();
    const ClipboardContent content = ClipboardCodec::decode(formats);
    if (content.isEmpty())
        co_return;
    // Local paths take precedence; the provider items are consulted only when there are none.
    if (!content.localPaths.isEmpty()) {
        auto pasting = m_paste.transferLocalFiles(content.localPaths, folder, target, content.isCut);
        co_await pasting;
    } else {
        // Items of a connection that has since closed have nowhere to come from.
        const std::shared_ptr<TessalProvider> source = m_instances.find(content.providerItems.instance);
        if (!source)
            co_return;
        auto pasting
            = m_paste.transferItems(source, content.providerItems.paths, folder, target, content.isCut);
        co_await pasting;
    }
    // What was cut is gone from where it was; a later copy stays put.
    if (self && content.isCut && m_clipboard.read() == formats)
        m_clipboard.clear();
}
