/*
 * Holds the ordered list of file columns with their visibility and width, and keeps it in the user
 * defaults. The constructor loads the stored list; after that, edits copy the list, change the
 * copy and hand it to replaceAndSave(), which swaps it in and writes it out. Listeners hear of
 * changes in two ways: columnsChanged is emitted when the list really differs, while the
 * notification is posted only by toggling a column and by resetting.
 */
#include "Quillmast/model/columns/ColumnConfiguration.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QLoggingCategory>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(lcColumns, "qm.columns")

}  // namespace

ColumnConfiguration& ColumnConfiguration::shared()
{
    static ColumnConfiguration configuration(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return configuration;
}

ColumnConfiguration::ColumnConfiguration(UserDefaults& defaults, NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
{
    load();
}

const QList<ColumnConfig>& ColumnConfiguration::defaultColumns()
{
    static const QList<ColumnConfig> columns{
        ColumnConfig::make(FileColumn::icon, true),
        ColumnConfig::make(FileColumn::git, true),
        ColumnConfig::make(FileColumn::name, true),
        ColumnConfig::make(FileColumn::relativePath, false),
        ColumnConfig::make(FileColumn::size, true),
        ColumnConfig::make(FileColumn::date, true),
        ColumnConfig::make(FileColumn::dateAdded, false),
        ColumnConfig::make(FileColumn::dateCreated, false),
        ColumnConfig::make(FileColumn::dateLastOpened, false),
        ColumnConfig::make(FileColumn::permissions, true),
        ColumnConfig::make(FileColumn::ext, false),
        ColumnConfig::make(FileColumn::owner, false),
        ColumnConfig::make(FileColumn::group, false),
        ColumnConfig::make(FileColumn::kind, false),
        ColumnConfig::make(FileColumn::tags, false),
    };
    return columns;
}

// Replaces the list in memory only; replaceAndSave() adds the write. The comparison keeps
// listeners from rebuilding for an identical list.
void ColumnConfiguration::setColumns(const QList<ColumnConfig>& columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    Q_EMIT columnsChanged();
}

QList<ColumnConfig> ColumnConfiguration::visibleColumns() const
{
    QList<ColumnConfig> visible;
    for (const ColumnConfig& config : m_columns) {
        if (config.isVisible)
            visible.append(config);
    }
    return visible;
}

bool ColumnConfiguration::isVisible(FileColumn column) const
{
    const qsizetype index = indexOf(column);
    return index >= 0 && m_columns.at(index).isVisible;
}

double ColumnConfiguration::width(FileColumn column) const
{
    const qsizetype index = indexOf(column);
    return index >= 0 ? m_columns.at(index).width : defaultWidth(column);
}

// A column that may not be hidden is left alone, as is one missing from the list.
void ColumnConfiguration::toggleVisibility(FileColumn column)
{
    const qsizetype index = indexOf(column);
    if (!canHide(column) || index < 0)
        return;
    QList<ColumnConfig> columns = m_columns;
    columns[index].isVisible = !columns[index].isVisible;
    replaceAndSave(columns);
    announceChange();
}

// Showing is allowed even for a column that cannot be hidden; only hiding is refused. Unlike
// toggleVisibility(), this posts no notification.
void ColumnConfiguration::setVisibility(bool isVisible, FileColumn column)
{
    const qsizetype index = indexOf(column);
    if ((!isVisible && !canHide(column)) || index < 0)
        return;
    QList<ColumnConfig> columns = m_columns;
    columns[index].isVisible = isVisible;
    replaceAndSave(columns);
}

// Widths below the column's minimum are raised to it: with a minimum of 40, a width of 25 is
// stored as 40 and 80 stays 80.
void ColumnConfiguration::setWidth(double width, FileColumn column)
{
    const qsizetype index = indexOf(column);
    if (index < 0)
        return;
    QList<ColumnConfig> columns = m_columns;
    // Written so that a NaN, which compares false, also takes the minimum.
    columns[index].width = minWidth(column) <= width ? width : minWidth(column);
    replaceAndSave(columns);
}

// Columns not named in order keep their positions, and the named ones are dealt into the remaining
// slots in the new order. With icon, relativePath, name, size and the order size, icon, name, the
// result is size, relativePath, icon, name.
void ColumnConfiguration::applyVisibleOrder(const QList<FileColumn>& order)
{
    const QSet<FileColumn> ordered(order.cbegin(), order.cend());
    auto next = order.cbegin();
    QList<ColumnConfig> reordered;
    reordered.reserve(m_columns.size());
    for (const ColumnConfig& config : m_columns) {
        if (!ordered.contains(config.column)) {
            reordered.append(config);
            continue;
        }
        // More slots than entries, as when the list holds a column twice, abandons the whole
        // change; nothing has touched m_columns yet.
        if (next == order.cend())
            return;
        const qsizetype source = indexOf(*next++);
        if (source < 0)
            return;
        // The full entry is copied, so width and visibility travel with the column.
        reordered.append(m_columns.at(source));
    }
    if (reordered != m_columns)
        replaceAndSave(reordered);
}

// The target is a gap in the list before the move, so it may equal the size, meaning the end.
// Taking the column out shifts later gaps down by one: moving 1 to 3 in A, B, C, D inserts at 2
// and gives A, C, B, D.
void ColumnConfiguration::moveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_columns.size() || to > m_columns.size())
        return;
    QList<ColumnConfig> columns = m_columns;
    const ColumnConfig moved = columns.takeAt(from);
    columns.insert(from < to ? to - 1 : to, moved);
    replaceAndSave(columns);
}

// The notification goes out even if the list already matched the defaults.
void ColumnConfiguration::resetToDefaults()
{
    replaceAndSave(defaultColumns());
    announceChange();
}

void ColumnConfiguration::save()
{
    m_defaults.set(defaultsKey, ColumnConfig::encodeList(m_columns));
}

void ColumnConfiguration::announceChange()
{
    m_center.post(columnVisibilityChanged);
}

// Assigns m_columns directly, so loading emits no signal and writes nothing back. A stored empty
// list ends up as the full set of defaults through the merge below.
void ColumnConfiguration::load()
{
    m_columns = defaultColumns();
    if (!m_defaults.contains(defaultsKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(defaultsKey);
    const std::optional<QList<ColumnConfig>> decoded
        = stored ? ColumnConfig::decodeList(*stored) : std::nullopt;
    if (!decoded) {
        // Left as stored: only a change the user makes replaces it.
        qCWarning(lcColumns) << "the stored list columns in" << defaultsKey
                             << "cannot be read; showing the default columns until a column is changed";
        return;
    }
    QList<ColumnConfig> columns = *decoded;
    QSet<FileColumn> present;
    for (const ColumnConfig& config : columns)
        present.insert(config.column);
    // Columns newer than the stored list join at the end, as their defaults say.
    for (const ColumnConfig& config : defaultColumns()) {
        if (!present.contains(config.column))
            columns.append(config);
    }
    m_columns = columns;
}

// Returns the first match, so the earlier entry wins if a stored list names a column twice, and -1
// if the column is absent.
qsizetype ColumnConfiguration::indexOf(FileColumn column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).column == column)
            return i;
    }
    return -1;
}

// The order matters: save() encodes m_columns, so the new list must be in place first.
void ColumnConfiguration::replaceAndSave(const QList<ColumnConfig>& columns)
{
    setColumns(columns);
    save();
}
