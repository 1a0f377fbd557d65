#pragma once

#include <QCollatorSortKey>

class QString;

// A collation key that orders exactly as naturalCompare() does. Sorting a
// large listing computes one key per name and then compares bytes, instead
// of collating the same names again in every comparison. Safe from any thread.
QCollatorSortKey naturalSortKey(const QString& text);
