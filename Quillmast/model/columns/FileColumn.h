#pragma once

#include "Quillmast/model/pane/PaneRecords.h"

#include <QList>
#include <QString>

#include <iosfwd>
#include <optional>

// The kinds of list column, in the order menus list them. The raw value is
// what the configuration stores and what identifies a table column.
enum class FileColumn {
    icon,
    git,
    name,
    ext,
    size,
    date,
    dateAdded,
    dateCreated,
    dateLastOpened,
    tags,
    permissions,
    owner,
    group,
    kind,
    relativePath,
};

// "extension" for ext; every other raw value is the case name.
QString toRaw(FileColumn column);
// Accepts exactly the fifteen raw values (case-sensitive).
std::optional<FileColumn> fileColumnFromRaw(const QString& raw);

// All fifteen cases in declaration order.
const QList<FileColumn>& allFileColumns();

// The header text: empty for icon and git, "Date Modified" for date,
// "Location" for relativePath.
QString title(FileColumn column);
// The header menu's text: the title, or the capitalised raw value where the
// title is empty ("Icon", "Git").
QString menuTitle(FileColumn column);

// Widths in unscaled points.
double defaultWidth(FileColumn column);
double minWidth(FileColumn column);
// False only for the two narrow marker columns, icon and git.
bool isResizable(FileColumn column);
// False only for name.
bool canHide(FileColumn column);

// The pane's sort key a header click on the column selects; none for icon.
std::optional<SortKey> sortKey(FileColumn column);

size_t qHash(FileColumn column, size_t seed = 0);
void PrintTo(FileColumn column, std::ostream* os);
