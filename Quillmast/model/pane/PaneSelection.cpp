/*
 * Computes selections, totals and path lookups for a pane from a row list and a set of row
 * indices, both owned by the caller. Indices mean something only for the list they were taken
 * from, so a selection is carried across a new listing by turning it into paths with pathsAt and
 * back with indicesOfPaths. Selections may hold indices past the rows; the functions that read
 * rows through them check the range first.
 */
#include "Quillmast/model/pane/PaneSelection.h"

#include "Quillmast/model/pane/WildcardPattern.h"

#include <algorithm>

namespace PaneSelection {

namespace {

bool isRow(const QList<FileItem>& rows, int index)
{
    return index >= 0 && index < rows.size();
}

// Walks from one row in steps of 1 or -1 until it leaves the rows; a start already outside them
// gives nothing at once.
std::optional<int> firstNonHeader(const QList<FileItem>& rows, int from, int step)
{
    for (int i = from; isRow(rows, i); i += step) {
        if (!rows.at(i).isGroupHeader())
            return i;
    }
    return std::nullopt;
}

}  // namespace

bool isSelectable(const FileItem& row)
{
    return !row.isParentDirectoryEntry() && !row.isGroupHeader();
}

QSet<int> selectableIndices(const QList<FileItem>& rows)
{
    return selectableRange(rows, 0, int(rows.size()) - 1);
}

QSet<int> selectableRange(const QList<FileItem>& rows, int from, int to)
{
    // The ends may come in either order and reach past the rows: with 5 rows, 7 and 2 give low 2
    // and high 4. With no rows high is at most -1, so the loop does not run.
    const int low = std::max(0, std::min(from, to));
    const int high = std::min(int(rows.size()) - 1, std::max(from, to));
    QSet<int> range;
    for (int i = low; i <= high; ++i) {
        if (isSelectable(rows.at(i)))
            range.insert(i);
    }
    return range;
}

QSet<int> indicesMatching(const QList<FileItem>& rows, const QString& patternText, bool includeFolders)
{
    const WildcardPattern pattern(patternText);
    QSet<int> matching;
    // An empty pattern selects nothing rather than everything.
    if (pattern.isEmpty())
        return matching;
    for (int i = 0; i < rows.size(); ++i) {
        const FileItem& row = rows.at(i);
        if (!isSelectable(row) || (row.isDirectory() && !includeFolders))
            continue;
        if (pattern.matches(row.name()))
            matching.insert(i);
    }
    return matching;
}

QSet<int> withoutHeaders(const QSet<int>& selection, const QList<FileItem>& rows)
{
    QSet<int> kept;
    for (int index : selection) {
        if (!isRow(rows, index) || !rows.at(index).isGroupHeader())
            kept.insert(index);
    }
    return kept;
}

Totals totals(const QList<FileItem>& rows, const QSet<int>& selection)
{
    Totals totals;
    for (int index : selection) {
        // Only the range is checked here, not the kind of row, so headers have to be taken out of
        // the selection beforehand if they are not to be counted.
        if (!isRow(rows, index))
            continue;
        const FileItem& row = rows.at(index);
        totals.size += row.size();
        if (row.isDirectory())
            ++totals.directories;
        else
            ++totals.files;
    }
    return totals;
}

QSet<QString> pathsAt(const QList<FileItem>& rows, const QSet<int>& selection)
{
    QSet<QString> paths;
    for (int index : selection) {
        if (isRow(rows, index))
            paths.insert(rows.at(index).path());
    }
    return paths;
}

QSet<int> indicesOfPaths(const QList<FileItem>& rows, const QSet<QString>& paths)
{
    QSet<int> indices;
    for (int i = 0; i < rows.size(); ++i) {
        if (paths.contains(rows.at(i).path()))
            indices.insert(i);
    }
    return indices;
}

std::optional<int> firstIndexOfPath(const QList<FileItem>& rows, const QString& path)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).hasPath(path))
            return i;
    }
    return std::nullopt;
}

std::optional<int> nearestNonHeader(const QList<FileItem>& rows, int index, bool upwardsFirst)
{
    const int first = upwardsFirst ? -1 : 1;
    // The search starts beside index and does not test index itself. With headers at 0 and 3,
    // index 3 going upwards first gives row 2, while index 0 leaves the rows at -1 and the second
    // search gives row 1.
    if (auto found = firstNonHeader(rows, index + first, first))
        return found;
    return firstNonHeader(rows, index - first, -first);
}

}  // namespace PaneSelection
