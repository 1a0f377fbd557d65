#pragma once

#include "TessalCore/archive/ArchiveEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Reads what "7z l -slt" prints: after a line of dashes, one block of
// "Key = value" lines per member, blocks parted by empty lines ("Path",
// "Folder", "Size", "Modified", "Attributes", "Encrypted"). Never fails;
// lines it cannot read are skipped.
namespace SevenZipListing {

struct Member
{
    // Less every trailing "/"; never empty.
    QString path;
    ArchiveEntry entry;
};

// The members in the listing's order, which is the archive's, repeats
// included, dated in local time.
QList<Member> members(const QByteArray& output);
// The members by path less every trailing "/"; a later one replaces an earlier.
QHash<QString, ArchiveEntry> parse(const QByteArray& output);

}  // namespace SevenZipListing
