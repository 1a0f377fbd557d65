#pragma once

#include "Quillmast/model/palette/TreeEntry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The lowercased names of a tree index, made once with it and searched in
// place by every query, as grep searches a file: runs of names joined by
// slashes. Neither a name nor a query holds a slash, so a match lies within
// one name. A run whose lowered names are all ASCII is kept in bytes: a
// query reads half as much there, and one that is not ASCII skips it.
class LoweredNameText
{
public:
    // Takes the index of an entry whose lowered name holds the query and
    // whether the name begins with it; false stops the search.
    using Found = std::function<bool(size_t entry, bool atStart)>;

    LoweredNameText() = default;
    explicit LoweredNameText(const std::vector<TreeEntry>& entries);

    // Gives each entry whose lowered name holds query, in the entries' order.
    void search(const QString& query, const Found& found) const;

private:
    struct Run
    {
        size_t firstEntry = 0;
        bool isNarrow = false;
        // One of the two holds the run's names, each followed by a slash.
        QByteArray narrow;
        QString wide;
        // Where each name starts, and the run's length last.
        std::vector<qsizetype> starts;
    };

    static Run makeRun(const std::vector<TreeEntry>& entries, size_t first, size_t end);
    template <typename Find> static bool searchRun(const Run& run, Find find, const Found& found);

    std::vector<Run> m_runs;
};
