#pragma once

#include "Quillmast/model/git/GitStatus.h"
#include "Quillmast/model/plugins/ContextMenuItem.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderTraits.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class PaneLocation;
class PaneRowState;

// What a pane's item context menu depends on, read from the pane once per
// right click: the items it acts on and the facts its rows test.
struct ContextMenuState
{
    // A press on no row (or on the parent entry or a group header) with
    // nothing selected: the menu acts on no item.
    bool emptyArea = true;
    // The selected items; with none, the clicked row's item.
    QList<FileItem> items;
    // What the pane's provider is and can do.
    ProviderTraits traits;
    bool inArchive = false;
    bool canShareLinks = false;
    // The pane's folder lies in the Trash and some item has a recorded
    // original place.
    bool canPutBack = false;
    // The other pane shows the local disk itself, not an archive.
    bool otherPaneIsLocal = false;
    // The pane's folder lies in a Git work tree.
    bool inGitWorkTree = false;
    // Per item, in order; empty outside a work tree.
    QList<std::optional<GitStatus>> gitStatuses;
    // The web address of each item that is not the parent entry, when
    // every such item has one; none otherwise.
    std::optional<QList<QUrl>> webURLs;
    // The items' paths when every item is an application the remover takes
    // (on the local disk itself, not in an archive); empty otherwise.
    QStringList applicationPaths;
    // What active plug-ins add for these items; filled by the menu, which
    // asks the plug-ins on a local pane outside archives only.
    QList<ContextMenuItem> pluginItems;

    std::optional<FileItem> singleItem() const
    {
        return items.size() == 1 ? std::optional(items.first()) : std::nullopt;
    }
    bool isLocal() const { return traits.isLocalDisk; }
    bool isPlugin() const { return traits.isPluginFileSystem; }

    // Reads a pane's rows and location for a press on row (-1 for none). A
    // row on the parent entry or a group header counts as none, so the menu
    // never acts on the parent folder. otherPane is where the other side's
    // pane is, if any.
    static ContextMenuState of(const PaneRowState& pane, const PaneLocation& location, int row,
                               const PaneLocation* otherPane);

    // The item's public web address: from the saved connection's base URL;
    // none on the local disk.
    static std::optional<QUrl> webURL(const PaneLocation& location, const FileItem& item);
};
