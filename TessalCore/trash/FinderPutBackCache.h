#pragma once

#include "TessalCore/trash/DSStorePutBack.h"

#include <QHash>
#include <QMutex>
#include <QString>

// The Finder's put-back records of each Trash folder, parsed once per
// version of its ".DS_Store" and kept for the life of the process. Safe
// from any thread; the file is read and parsed outside the lock.
class FinderPutBackCache
{
public:
    static FinderPutBackCache& shared();

    // The records of the ".DS_Store" directly in folder; empty (and not
    // remembered) when there is no such file, empty (and remembered until
    // the file changes) when it cannot be read or is no regular file.
    QHash<QString, DSStorePutBack> records(const QString& folder);

private:
    // When the file last changed, to the nanosecond, and its size: two
    // rewrites within one clock tick still differ in most cases.
    struct Stamp
    {
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        qint64 size = 0;

        bool operator==(const Stamp&) const = default;
    };

    struct Entry
    {
        Stamp stamp;
        QHash<QString, DSStorePutBack> records;
    };

    static QHash<QString, DSStorePutBack> parseFile(const QString& path);

    QMutex m_mutex;
    QHash<QString, Entry> m_cache;
};
