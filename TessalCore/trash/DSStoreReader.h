#pragma once

#include "TessalCore/trash/DSStorePutBack.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Reads the put-back records out of the bytes of a ".DS_Store" file, which
// volumes shared with the Finder carry in their Trash folders. The bytes are
// outside input: damaged, truncated, looping or hostile data gives fewer
// records or none, every read is checked against the length, every count
// is capped, and the work stays linear in the length. Stateless.
class DSStoreReader
{
public:
    // File name as stored -> record; only names whose folder is known.
    static QHash<QString, DSStorePutBack> putBackRecords(const QByteArray& bytes);
};
