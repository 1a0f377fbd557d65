/*
 * Takes one snapshot of a pane for its context menu. The pressed row is first reduced to a usable
 * index or -1, then the items are chosen, and the later facts about Trash records, Git, web
 * addresses and applications are worked out from those items. That order matters, as the helpers
 * take the row and the items as already settled. Some tests read the disk, so they run only for a
 * local provider.
 */
#include "Quillmast/model/contextmenu/ContextMenuState.h"

#include "Quillmast/model/appremover/AppBundles.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/pane/ProviderSwitcher.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/ShareLinkProvider.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/trash/TrashPutBack.h"

#include <algorithm>

namespace {

// A selection wins over the pressed row, even when that row is not part of it. The row must
// already be below the row count, which of() sees to, since at() takes no other index.
QList<FileItem> chosenItems(const PaneRowState& pane, int row)
{
    if (!pane.selectedIndices().isEmpty())
        return pane.selectedItems();
    if (row < 0)
        return {};
    return {pane.filteredItems().at(row)};
}

// Only a local folder in the Trash is looked at: the test reads the disk.
bool anyPutBackRecord(const PaneLocation& location, const QList<FileItem>& items)
{
    if (!location.isLocalProvider() || !TrashPutBack::isInTrash(location.currentPath()))
        return false;
    return std::any_of(items.begin(), items.end(), [](const FileItem& item) {
        return TrashPutBack::originalPath(item.path()).has_value();
    });
}

// All or nothing: one item without an address drops the whole list. Parent entries are passed
// over, so an empty input gives an empty list, which is not the same as no list.
std::optional<QList<QUrl>> webAddresses(const PaneLocation& location, const QList<FileItem>& items)
{
    QList<QUrl> urls;
    for (const FileItem& item : items) {
        if (item.isParentDirectoryEntry())
            continue;
        std::optional<QUrl> url = ContextMenuState::webURL(location, item);
        if (!url)
            return std::nullopt;
        urls.append(*url);
    }
    return urls;
}

// Only the local disk itself is looked at: a server's path may also exist here.
QStringList applicationPathsOf(const PaneLocation& location, const QList<FileItem>& items)
{
    if (!location.isLocalProvider() || ProviderSwitcher::isArchive(location.provider().get()))
        return {};
    QStringList paths;
    for (const FileItem& item : items) {
        // One item that is no application bundle empties the whole result. A parent entry does so
        // too, whereas webAddresses() merely skips it.
        if (item.isParentDirectoryEntry() || !AppBundles::isAppBundle(item.path()))
            return {};
        paths.append(item.path());
    }
    return paths;
}

}  // namespace

ContextMenuState ContextMenuState::of(const PaneRowState& pane, const PaneLocation& location, int row,
                                      const PaneLocation* otherPane)
{
    const QList<FileItem>& rows = pane.filteredItems();
    // The parent folder is never what the menu acts on: its row counts as empty space.
    if (row >= rows.size()
        || (row >= 0 && (rows.at(row).isParentDirectoryEntry() || rows.at(row).isGroupHeader())))
        row = -1;

    ContextMenuState state;
    // Relies on the row having been reduced above. A press on the parent entry with nothing
    // selected gives row -1, an empty area and no items; with two files selected it gives no empty
    // area and those two files.
    state.emptyArea = row < 0 && pane.selectedIndices().isEmpty();
    state.items = chosenItems(pane, row);
    state.traits = ProviderTraits::of(location.provider().get());
    state.inArchive = ProviderSwitcher::isArchive(location.provider().get());
    state.canShareLinks = ShareLinkProvider::of(location.provider().get()) != nullptr;
    state.canPutBack = !state.items.isEmpty() && anyPutBackRecord(location, state.items);
    state.otherPaneIsLocal = otherPane && otherPane->isLocalProvider();
    state.inGitWorkTree = pane.gitSnapshot().has_value();
    // One entry is added per item, even when it has no status, so that an index into items fits
    // gitStatuses as well.
    if (state.inGitWorkTree) {
        for (const FileItem& item : state.items)
            state.gitStatuses.append(pane.gitStatus(item));
    }
    if (!state.isLocal())
        state.webURLs = webAddresses(location, state.items);
    state.applicationPaths = applicationPathsOf(location, state.items);
    return state;
}

std::optional<QUrl> ContextMenuState::webURL(const PaneLocation& location, const FileItem& item)
{
    if (location.isLocalProvider())
        return std::nullopt;
    const std::optional<StoredCredential>& credential = location.activeCredential();
    // A base URL of blanks alone counts as not set.
    if (credential && credential->baseURL && !credential->baseURL->trimmed().isEmpty())
        return credential->webURL(item.path(), item.isDirectory());
    // No WebDAV provider exists here, so no other address applies.
    return std::nullopt;
}
