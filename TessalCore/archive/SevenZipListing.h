#pragma once

#include "TessalCore/archive/ArchiveEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Reads what "7z l -slt" prints: after a line of dashes, one block of
// "Key = value" lines per member, blocks parted by empty lines ("Path",
// "Folder", "Size", "Modified", "Attributes", "Encrypted"). Never fails;
// lines it cannot read are skipped.
namespace SevenZipListing {

// The members by path less every trailing "/", dated in local time.
QHash<QString, ArchiveEntry> parse(const QByteArray& output);

}  // namespace SevenZipListing
