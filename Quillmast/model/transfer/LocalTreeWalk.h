#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

// A folder tree on the local disk, walked depth first for a transfer that
// takes links along: a link to a folder is entered as the folder it names,
// but a folder already on the way down from the top (a link loop, a bind
// mount of an ancestor) is not entered again. Entries come in plain
// code-point order of their composed names, hidden ones included, so a tree
// goes the same way every time. Blocking: runs on a worker.
class LocalTreeWalk
{
public:
    struct Entry
    {
        // What the entry names, links followed; unreadable when that cannot
        // be looked at (a dangling link, a name in a folder without search
        // permission).
        enum class Kind { folder, regularFile, specialFile, unreadable };

        QString path;
        QString name;
        Kind kind = Kind::unreadable;
        // The size of a regular file; 0 for anything else.
        qint64 size = 0;
    };

    class Visitor
    {
    public:
        virtual ~Visitor() = default;
        // A folder to be walked, before any of its entries; leaveFolder
        // follows once they are all visited.
        virtual void enterFolder(const Entry& folder) = 0;
        virtual void leaveFolder() = 0;
        // Every entry that is not walked as a folder: a regular file, a
        // FIFO, socket or device, or an unreadable entry.
        virtual void visitFile(const Entry& file) = 0;
    };

    // Visits everything below folder, not folder itself. A folder whose
    // listing fails ends the walk with TessalError naming it (notFound,
    // permissionDenied or unknown); what the visitor throws ends it as it came.
    static void walk(const QString& folder, Visitor& visitor);

    // The walk's order of names compares these keys: code points of the
    // composed forms, no locale, upper case first.
    using OrderKey = QList<uint>;
    static OrderKey orderKey(const QString& name);

    // Puts items into that order of their names, nameOf giving an item's
    // name. Each key is made once: making it is what a comparison would
    // cost most.
    template <typename Item, typename NameOf> static void sortByName(std::vector<Item>& items, NameOf nameOf)
    {
        std::vector<std::pair<OrderKey, Item>> keyed;
        keyed.reserve(items.size());
        for (Item& item : items)
            keyed.emplace_back(orderKey(nameOf(item)), std::move(item));
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            items[i] = std::move(keyed[i].second);
    }
};
