/*
 * Answers questions about a list column from one constant table, kFacts. Lookups by column go
 * through facts(), which uses the enum's numeric value as the index, while fileColumnFromRaw() and
 * allFileColumns() walk the rows from the top. isResizable() and canHide() decide from the enum
 * value alone.
 */
#include "Quillmast/model/columns/FileColumn.h"

#include <QHashFunctions>

#include <ostream>

namespace {

struct ColumnFacts
{
    FileColumn column;
    // Saved configurations hold this text, so changing it makes fileColumnFromRaw() reject entries
    // stored under the old one.
    const char* raw;
    const char* title;
    double defaultWidth;
    double minWidth;
    std::optional<SortKey> sortKey;
};

// In declaration order, so a column's facts sit at its own index.
constexpr ColumnFacts kFacts[] = {
    {FileColumn::icon, "icon", "", 20, 20, std::nullopt},
    {FileColumn::git, "git", "", 20, 20, SortKey::git},
    {FileColumn::name, "name", "Name", 200, 100, SortKey::name},
    {FileColumn::ext, "extension", "Ext", 50, 40, SortKey::ext},
    {FileColumn::size, "size", "Size", 80, 60, SortKey::size},
    {FileColumn::date, "date", "Date Modified", 140, 80, SortKey::date},
    {FileColumn::dateAdded, "dateAdded", "Date Added", 140, 80, SortKey::dateAdded},
    {FileColumn::dateCreated, "dateCreated", "Date Created", 140, 80, SortKey::dateCreated},
    {FileColumn::dateLastOpened, "dateLastOpened", "Date Last Opened", 140, 80, SortKey::dateLastOpened},
    {FileColumn::tags, "tags", "Tags", 110, 50, SortKey::tags},
    {FileColumn::permissions, "permissions", "Permissions", 90, 70, SortKey::permissions},
    {FileColumn::owner, "owner", "Owner", 80, 60, SortKey::owner},
    {FileColumn::group, "group", "Group", 80, 60, SortKey::group},
    {FileColumn::kind, "kind", "Kind", 100, 60, SortKey::kind},
    {FileColumn::relativePath, "relativePath", "Location", 150, 80, SortKey::location},
};

// Needs a declared enumerator, as the index is not checked. FileColumn::size has the value 4 and
// gets the fifth row; a row inserted out of order would shift the facts of the columns after it.
const ColumnFacts& facts(FileColumn column)
{
    return kFacts[static_cast<int>(column)];
}

}  // namespace

QString toRaw(FileColumn column)
{
    return QString::fromLatin1(facts(column).raw);
}

std::optional<FileColumn> fileColumnFromRaw(const QString& raw)
{
    for (const ColumnFacts& entry : kFacts) {
        if (raw == QLatin1String(entry.raw))
            return entry.column;
    }
    return std::nullopt;
}

const QList<FileColumn>& allFileColumns()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<FileColumn> columns = [] {
        QList<FileColumn> all;
        for (const ColumnFacts& entry : kFacts)
            all.append(entry.column);
        return all;
    }();
    return columns;
}

QString title(FileColumn column)
{
    return QString::fromLatin1(facts(column).title);
}

QString menuTitle(FileColumn column)
{
    const QString header = title(column);
    if (!header.isEmpty())
        return header;
    const QString raw = toRaw(column);
    // "git" splits into "g" and "it" and becomes "Git".
    return raw.left(1).toUpper() + raw.mid(1);
}

double defaultWidth(FileColumn column)
{
    return facts(column).defaultWidth;
}

double minWidth(FileColumn column)
{
    return facts(column).minWidth;
}

bool isResizable(FileColumn column)
{
    return column != FileColumn::icon && column != FileColumn::git;
}

bool canHide(FileColumn column)
{
    return column != FileColumn::name;
}

std::optional<SortKey> sortKey(FileColumn column)
{
    return facts(column).sortKey;
}

size_t qHash(FileColumn column, size_t seed)
{
    // The cast selects Qt's integer overload; passing the enum itself would call this function
    // again without end. QSet<FileColumn> relies on this hash.
    return ::qHash(static_cast<int>(column), seed);
}

// GoogleTest finds this function by argument-dependent lookup and prints the raw value in failure
// messages.
void PrintTo(FileColumn column, std::ostream* os)
{
    *os << facts(column).raw;
}
