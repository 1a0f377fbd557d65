#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The rules of a pane's cursor and selection over its rows, as pure
// functions. The ".." row and group headers are never selectable.
namespace PaneSelection {

struct Totals
{
    qint64 size = 0;
    int directories = 0;
    int files = 0;
};

bool isSelectable(const FileItem& row);
QSet<int> selectableIndices(const QList<FileItem>& rows);
// The selectable rows from low to high inclusive, both limited to the rows.
QSet<int> selectableRange(const QList<FileItem>& rows, int from, int to);
// Selectable rows, folders only when asked, whose name matches the pattern text.
QSet<int> indicesMatching(const QList<FileItem>& rows, const QString& patternText, bool includeFolders);
// The selection without header rows; indices past the rows stay.
QSet<int> withoutHeaders(const QSet<int>& selection, const QList<FileItem>& rows);
Totals totals(const QList<FileItem>& rows, const QSet<int>& selection);

QSet<QString> pathsAt(const QList<FileItem>& rows, const QSet<int>& selection);
QSet<int> indicesOfPaths(const QList<FileItem>& rows, const QSet<QString>& paths);
std::optional<int> firstIndexOfPath(const QList<FileItem>& rows, const QString& path);

// The nearest row from index that is not a header, searching one way to its
// end and then the other; nothing when every row is a header.
std::optional<int> nearestNonHeader(const QList<FileItem>& rows, int index, bool upwardsFirst);

}  // namespace PaneSelection
