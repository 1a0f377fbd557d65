#pragma once

#include <QCollatorSortKey>

class QString;

// Compares names as people sort them: case-insensitively, with runs of digits
// by their numeric value ("file2" before "file10"), in the user's locale.
// Negative, zero or positive like strcmp. Safe from any thread.
int naturalCompare(const QString& a, const QString& b);

// A collation key that orders exactly as naturalCompare() does. Sorting a
// large listing computes one key per name and then compares keys, instead
// of collating the same names again in every comparison. Safe from any thread.
QCollatorSortKey naturalSortKey(const QString& text);
