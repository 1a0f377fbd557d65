#pragma once

#include "TessalCore/archive/ArchiveEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// Reads what "lsar -j" prints: a JSON object whose "lsarContents" array
// holds one object per member ("XADFileName", "XADIsDirectory",
// "XADFileSize", "XADPosixPermissions", "XADIsEncrypted", "XADIndex"...).
struct LsarListing
{
    // The members by name less every trailing "/"; a later one with the
    // same name replaces the earlier one. Nameless members are skipped.
    QHash<QString, ArchiveEntry> entries;
    // "XADIsEncrypted" of "lsarProperties", where it is given.
    std::optional<bool> isEncrypted;

    // Throws TessalError::connectionFailed "Invalid lsar JSON output" when
    // the text is not such an object. now dates a member whose
    // "XADLastModificationDate" is not a number.
    static LsarListing parse(const QByteArray& json, const QDateTime& now);
};
