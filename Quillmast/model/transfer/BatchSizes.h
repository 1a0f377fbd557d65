#pragma once

#include "Quillmast/model/transfer/SizeTotals.h"

#include <QHash>
#include <QString>

// What a copy or move batch is about to carry: the totals, and each
// selected item's own share keyed by its path.
struct BatchSizes
{
    SizeTotals total;
    QHash<QString, SizeTotals> perItem;
};
