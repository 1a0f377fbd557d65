/*
 * Keeps the collected items in one list and posts a notification when it changes. The add()
 * overloads all end in append(), which turns duplicates away, while the removing methods edit the
 * list and then post. The notification carries only its name, so a listener has to read the list
 * again.
 */
#include "Quillmast/model/dropstack/DropstackManager.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <algorithm>

DropstackManager::DropstackManager(NotificationCenter& center)
    : m_center(center)
{
}

DropstackManager& DropstackManager::shared()
{
    static DropstackManager manager(NotificationCenter::defaultCenter());
    return manager;
}

QStringList DropstackManager::paths() const
{
    QStringList paths;
    for (const DropstackItem& item : m_items)
        paths.append(item.path);
    return paths;
}

qint64 DropstackManager::totalSize() const
{
    qint64 total = 0;
    for (const DropstackItem& item : m_items)
        total += item.size;
    return total;
}

void DropstackManager::append(DropstackItem item)
{
    // Compares by path, since item equality ignores the id; the new item's fresh id therefore does
    // not hide a duplicate.
    if (m_items.contains(item))
        return;
    m_items.append(std::move(item));
    announce();
}

void DropstackManager::add(const FileItem& item)
{
    append(DropstackItem::from(item));
}

void DropstackManager::add(const QList<FileItem>& items)
{
    // Posts once for each item that is new, not once for the whole list.
    for (const FileItem& item : items)
        add(item);
}

void DropstackManager::add(const QString& path)
{
    append(DropstackItem::fromPath(path));
}

void DropstackManager::remove(const QUuid& id)
{
    m_items.removeIf([&id](const DropstackItem& item) { return item.id == id; });
    announce();
}

void DropstackManager::removeAt(QList<int> rows)
{
    // Removing from the highest row down keeps the remaining row numbers valid. Repeats must go as
    // well, or a second removal would hit the item that moved up: 1, 3, 1 becomes 3, 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (row >= 0 && row < m_items.size())
            m_items.removeAt(row);
    }
    announce();
}

void DropstackManager::removePaths(const QStringList& paths)
{
    m_items.removeIf([&paths](const DropstackItem& item) {
        return std::any_of(paths.begin(), paths.end(), [&item](const QString& path) {
            // A throwaway item with only a path, so that removal follows the same equality as
            // append().
            return item == DropstackItem{{}, path, {}, false, 0};
        });
    });
    announce();
}

void DropstackManager::clear()
{
    m_items.clear();
    announce();
}

void DropstackManager::announce()
{
    m_center.post(dropstackDidChange);
}
