/*
 * Turns a sorted listing into display rows in two steps. The first, filtered, narrows a list of
 * indices by name without copying items; the second, arranged, copies the items those indices name
 * and adds the parent row and group headers. No state is kept between calls, so both steps must be
 * given the same items list for the indices to stay valid.
 */
#include "Quillmast/model/pane/PaneRows.h"

#include "Quillmast/model/pane/GroupHeaders.h"
#include "Quillmast/model/pane/PaneText.h"
#include "TessalCore/core/PathComponents.h"

#include <optional>

namespace PaneRows {

namespace {

std::optional<FileItem> parentRow(const Settings& settings)
{
    const QString parent = PathComponents::deletingLast(settings.currentPath);
    // The last test covers paths that cutting leaves unchanged, where the row would lead back to
    // the same folder.
    if (!settings.allowsParentRow || settings.currentPath == QLatin1String("/")
        || parent == settings.currentPath)
        return std::nullopt;
    return FileItem::parentDirectoryEntry(parent);
}

QList<FileItem> pick(const QList<FileItem>& items, const QList<int>& shown,
                     const std::optional<FileItem>& first)
{
    // Built in one go: a large listing is copied once, never moved to make room.
    QList<FileItem> rows;
    rows.reserve(shown.size() + (first ? 1 : 0));
    if (first)
        rows.append(*first);
    for (int index : shown)
        rows.append(items.at(index));
    return rows;
}

}  // namespace

QList<int> filtered(const QList<FileItem>& items, const QList<int>& order, const QString& filterText)
{
    if (filterText.isEmpty())
        return order;
    const QString needle = foldedForMatching(filterText);
    QList<int> kept;
    for (int index : order) {
        if (foldedForMatching(items.at(index).name()).contains(needle))
            kept.append(index);
    }
    return kept;
}

Rows arranged(const QList<FileItem>& items, const QList<int>& shown, const Settings& settings)
{
    const std::optional<FileItem> first = parentRow(settings);
    // An empty shown list ends here even with grouping on, so a filter that matches nothing leaves
    // at most the parent row and a header count of 0.
    if (settings.groupBy == GroupBy::none || settings.viewMode != ViewMode::list || shown.isEmpty())
        return {pick(items, shown, first), 0};
    // Grouped without the parent row, which goes on top afterwards, above the first header and
    // outside the groups.
    GroupedRows grouped
        = groupedWithHeaders(pick(items, shown, std::nullopt), settings.groupBy, settings.now);
    if (!first)
        return {std::move(grouped.items), grouped.headerCount};
    QList<FileItem> rows;
    rows.reserve(grouped.items.size() + 1);
    rows.append(*first);
    rows.append(std::move(grouped.items));
    return {std::move(rows), grouped.headerCount};
}

}  // namespace PaneRows
