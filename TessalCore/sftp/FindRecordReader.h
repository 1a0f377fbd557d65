#pragma once

#include "TessalCore/sftp/RemoteEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads the listing that find's -printf writes in shell mode: one record per
// entry, "type mode size mtime name" ended by a NUL, the fields first and
// the name last as its exact bytes, so no name (a line feed or an ls line
// inside it included) can end a record or pass for another. Bytes may
// arrive in any pieces. Not thread-safe.
class FindRecordReader
{
public:
    // The -printf format that writes the records.
    static QString printfFormat();

    // Takes the next bytes; returns the entries of the records they complete,
    // each with its exact name. A record that is not one (a bad field, no
    // name) is skipped: nothing else depends on it.
    QList<RemoteEntry> append(QByteArrayView bytes);
    // Whether the bytes end inside a record: a listing cut short.
    bool hasPartialRecord() const { return !m_pending.isEmpty(); }

    static std::optional<RemoteEntry> parseRecord(QByteArrayView record);

private:
    QByteArray m_pending;
};
