#pragma once

#include "Quillmast/model/dropstack/DropstackItem.h"

#include <QList>
#include <QStringList>

class FileItem;
class NotificationCenter;

// The drop stack: files and folders collected from several folders, and
// from other applications, to be copied or moved into one folder at once.
// Kept in memory only, in the order of addition, no path twice. Every
// change posts dropstackDidChange. GUI thread only.
class DropstackManager
{
public:
    static inline const QString dropstackDidChange = QStringLiteral("Quillmast.DropstackDidChange");

    explicit DropstackManager(NotificationCenter& center);

    // Made empty on first use, posting on the default center.
    static DropstackManager& shared();

    // Where dropstackDidChange is posted.
    NotificationCenter& center() const { return m_center; }
    const QList<DropstackItem>& items() const { return m_items; }
    QStringList paths() const;
    qint64 totalSize() const;
    int count() const { return int(m_items.size()); }

    // An item whose path is on the stack already changes nothing and posts nothing.
    void add(const FileItem& item);
    void add(const QList<FileItem>& items);
    void add(const QString& path);
    // Removes the items with that id; posts even when none was there.
    void remove(const QUuid& id);
    // Rows out of range are left alone; posts once.
    void removeAt(QList<int> rows);
    // Removes the items with these paths, as the transfer that took them
    // ends; posts once.
    void removePaths(const QStringList& paths);
    void clear();

private:
    void append(DropstackItem item);
    void announce();

    NotificationCenter& m_center;
    QList<DropstackItem> m_items;
};
