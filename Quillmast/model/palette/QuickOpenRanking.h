#pragma once

#include "Quillmast/model/palette/QuickOpenItem.h"

#include <QList>
#include <QString>

// How the palette filters and orders its entries for typed text: an entry
// matches when the query's characters appear in its title and subtitle in
// order, and matches are ranked by where the query sits.
class QuickOpenRanking
{
public:
    // The typed text lowercased and trimmed of spaces and tabs.
    static QString normalizedQuery(const QString& typed);

    // Whether the query's characters occur in text in order, not
    // necessarily next to each other; an empty query matches every text.
    static bool fuzzyMatch(QStringView query, QStringView text);

    // Title prefix 100, else title contains 50, else subtitle prefix 25,
    // else 0; plus 10 for a command and 5 for a bookmark. query is lowercased.
    static int matchScore(const QString& query, const QuickOpenItem& item);

    // The items that match the normalized query, highest score first, equal
    // scores in their given order; every item for an empty query.
    static QList<QuickOpenItem> rank(const QList<QuickOpenItem>& items, const QString& query);
};
