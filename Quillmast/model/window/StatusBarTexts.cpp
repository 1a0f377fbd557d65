/*
 * Takes a snapshot of a pane's counts and sizes and words such numbers for the status bar.
 * StatusBarValues::of does all the reading from the pane; the StatusBarTexts functions work only
 * on the arguments they are given.
 */
#include "Quillmast/model/window/StatusBarTexts.h"

#include "Quillmast/model/pane/PaneRowState.h"
#include "TessalCore/core/ByteCountFormatter.h"

StatusBarValues StatusBarValues::of(const PaneRowState& pane)
{
    const QList<FileItem>& rows = pane.filteredItems();
    StatusBarValues values;
    values.itemCount = int(rows.size()) - pane.groupHeaderCount();
    // The parent entry is looked for in the first row only. With "..", one group header and five
    // files, 7 rows less 1 header less 1 gives 5.
    if (!rows.isEmpty() && rows.first().isParentDirectoryEntry())
        --values.itemCount;
    values.selectedCount = int(pane.selectedIndices().size());
    values.selectedSize = pane.selectedTotalSize();
    values.filterText = pane.filterText();
    // The pane's own total is used only without a filter; with one, the sum starts from 0 and
    // covers just the filtered rows.
    if (values.filterText.isEmpty()) {
        values.totalSize = pane.totalSize();
    } else {
        // A group header carries its row count in size, not bytes.
        for (const FileItem& row : rows) {
            if (!row.isParentDirectoryEntry() && !row.isGroupHeader())
                values.totalSize += row.size();
        }
    }
    return values;
}

QString StatusBarTexts::itemCount(int count, const QString& filterText)
{
    QString text = folderEntries(count);
    if (!filterText.isEmpty())
        text += QStringLiteral(" (Filtered: %1)").arg(filterText);
    return text;
}

QString StatusBarTexts::selection(int selectedCount, qint64 selectedSize, qint64 totalSize)
{
    if (selectedCount < 1)
        return formatByteCount(totalSize);
    return QStringLiteral("%1 selected (%2)").arg(selectedCount).arg(formatByteCount(selectedSize));
}

std::optional<QString> StatusBarTexts::freeSpace(qint64 bytes)
{
    // Zero and negative counts alike give no text.
    if (bytes < 1)
        return std::nullopt;
    return formatByteCount(bytes) + QStringLiteral(" free");
}

QString StatusBarTexts::folderEntries(int count)
{
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}
