/*
 * Works out the text and the bar of a row's size cell. Files and packages show their own size; a
 * folder's size comes from the cache, looked up by path and date in a local pane and by path and
 * provider in a server pane. Bars are scaled against a stored maximum, so recomputeSizeBarMax has
 * to run after the rows or the bar setting change and before barFraction is asked. When a measured
 * size arrives, folderSizeDidUpdate refreshes that maximum and tells the view how much to redraw.
 */
#include "Quillmast/model/panecommands/FolderSizeColumn.h"

#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/foldersize/FolderSizeMode.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <algorithm>

namespace {

// The date a local folder's size is measured for; a listing without one
// measures for "no date".
std::optional<QDateTime> folderDate(const FileItem& item)
{
    if (!item.modificationDate().isValid())
        return std::nullopt;
    return item.modificationDate();
}

bool showsOwnSize(const FileItem& item)
{
    return !item.isDirectory() || item.isPackage();
}

// The exact opposite of showsOwnSize; the two must stay so, or a row could be measured without its
// result being shown.
bool isMeasurableFolder(const FileItem& item)
{
    return item.isDirectory() && !item.isPackage();
}

}  // namespace

// Keeps references to all four objects, which must outlive the column.
FolderSizeColumn::FolderSizeColumn(const PaneRowState& rows, const PaneLocation& location,
                                   FolderSizeCache& cache, const UserDefaults& defaults)
    : m_rows(rows)
    , m_location(location)
    , m_cache(cache)
    , m_defaults(defaults)
{
}

bool FolderSizeColumn::showSizeBars() const
{
    return m_defaults.boolForKey(showSizeBarsKey);
}

// --- texts ---

QString FolderSizeColumn::sizeText(const FileItem& item, bool isCursor)
{
    if (showsOwnSize(item))
        return item.formattedSize();
    return isLocalPane() ? localFolderText(item, isCursor) : remoteFolderText(item);
}

QString FolderSizeColumn::localFolderText(const FileItem& item, bool isCursor)
{
    const FolderSizeMode mode = currentFolderSizeMode(m_defaults);
    // In onHover mode only the cursor row may start a measurement; in a mode other than these two,
    // a folder shows just what the cache already holds.
    const bool kickoff = mode == FolderSizeMode::always || (mode == FolderSizeMode::onHover && isCursor);
    if (const auto size = m_cache.size(item.path(), folderDate(item), kickoff))
        return formatByteCount(*size);
    return kickoff ? measuringText : item.formattedSize();
}

// Starts nothing, whatever the folder-size mode is: server folders are measured through
// calculateFolderSizes. A size the cache returns wins over the ellipsis, even while a new
// measurement runs.
QString FolderSizeColumn::remoteFolderText(const FileItem& item) const
{
    if (const auto size = m_cache.remoteSize(item.path(), m_location.provider()))
        return formatByteCount(*size);
    return m_cache.isCalculatingRemote(item.path(), m_location.provider()) ? measuringText
                                                                           : item.formattedSize();
}

// --- bars ---

std::optional<qint64> FolderSizeColumn::displayedSize(const FileItem& item) const
{
    if (item.isGroupHeader())
        return std::nullopt;
    if (showsOwnSize(item))
        return item.size();
    // Passes false because this runs for each row when the maximum is computed, and drawing bars
    // must not set off a measurement of every folder.
    if (isLocalPane())
        return m_cache.size(item.path(), folderDate(item), false);
    return m_cache.remoteSize(item.path(), m_location.provider());
}

bool FolderSizeColumn::recomputeSizeBarMax(bool force)
{
    // The row version and the bar setting stand for everything but newly measured sizes. Those
    // leave the key unchanged, so a caller that knows of one has to pass force.
    const MaxKey key{m_rows.filteredItemsVersion(), showSizeBars()};
    if (!force && m_sizeBarMaxKey == key)
        return false;
    m_sizeBarMaxKey = key;
    const qint64 previous = m_sizeBarMax;
    // A maximum of 0 makes barFraction draw no bars.
    m_sizeBarMax = key.enabled ? largestDisplayedSize() : 0;
    return m_sizeBarMax != previous;
}

qint64 FolderSizeColumn::largestDisplayedSize() const
{
    qint64 largest = 0;
    // Rows without a size count as 0, so an empty or wholly unmeasured list gives 0.
    for (const FileItem& row : m_rows.filteredItems())
        largest = std::max(largest, displayedSize(row).value_or(0));
    return largest;
}

std::optional<double> FolderSizeColumn::barFraction(const FileItem& item) const
{
    // The setting is read again here because the stored maximum may date from before the bars were
    // turned off.
    if (m_sizeBarMax <= 0 || !showSizeBars())
        return std::nullopt;
    const std::optional<qint64> size = displayedSize(item);
    if (!size || *size < 1)
        return std::nullopt;
    // With a maximum of 1000, a size of 500 gives 0.5, and a size of 5 gives 0.005, which is
    // raised to 0.02. The upper limit holds back a size that has outgrown the stored maximum.
    return std::clamp(double(*size) / double(m_sizeBarMax), minimumBarFraction, 1.0);
}

// --- command and updates ---

FolderSizeColumn::Measurement FolderSizeColumn::calculateFolderSizes()
{
    const QList<FileItem> chosen = m_rows.itemsForOperation();
    QList<FileItem> targets;
    std::copy_if(chosen.cbegin(), chosen.cend(), std::back_inserter(targets), isMeasurableFolder);
    // A selection of files alone also ends up here, and then every listed folder is measured.
    if (targets.isEmpty()) {
        for (const FileItem& row : m_rows.filteredItems()) {
            if (isMeasurableFolder(row) && !row.isParentDirectoryEntry()
                && row.name() != QStringLiteral(".."))
                targets.append(row);
        }
    }

    // A local pane answers local even with no folder to measure; only a server pane reports that
    // there was nothing to do.
    if (isLocalPane()) {
        for (const FileItem& folder : targets)
            m_cache.recalculate(folder.path(), folderDate(folder));
        return Measurement::local;
    }
    if (targets.isEmpty())
        return Measurement::nothingOnServer;
    QStringList paths;
    for (const FileItem& folder : targets)
        paths.append(folder.path());
    m_cache.recalculateRemote(paths, m_location.provider());
    return Measurement::remote;
}

FolderSizeColumn::Redraw FolderSizeColumn::folderSizeDidUpdate(const Notification& notification)
{
    // A missing entry yields an invalid QVariant, whose type is not QString, so such a
    // notification asks for no redraw.
    const QVariant path = notification.userInfo.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString)
        return {};
    // Forced, since an arriving size does not change the row version. A new maximum rescales every
    // bar, so redrawing one row would not be enough.
    if (showSizeBars() && recomputeSizeBarMax(true))
        return {Redraw::Scope::wholeList, -1};
    const QList<FileItem>& rows = m_rows.filteredItems();
    const QString folder = path.toString();
    const auto shown = std::find_if(rows.cbegin(), rows.cend(),
                                    [&folder](const FileItem& row) { return row.path() == folder; });
    if (shown == rows.cend())
        return {};
    return {Redraw::Scope::oneRow, int(shown - rows.cbegin())};
}

bool FolderSizeColumn::isLocalPane() const
{
    return m_location.isLocalProvider();
}
