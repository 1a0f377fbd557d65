#pragma once

#include "TessalCore/archive/ArchiveEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Reads what bsdtar prints about an archive: its mtree description of the
// members (type, size, time and mode) and its plain member list. Names come
// back as the exact bytes the archive stores, decoded through PathCodec;
// both readers skip what they cannot read and never fail.
namespace TarListing {

// The member path that names are keyed by: leading "./" and "/" and
// trailing "/" dropped, "." the root (empty). A "#" is part of the name.
QString normalize(const QString& name);
// Undoes mtree's three-digit octal escapes ("\040"); anything else stays.
QByteArray decodeMtree(QByteArrayView name);
// Undoes the escapes of bsdtar's plain list: "\\", the C letters
// ("\n", "\t"...) and three-digit octal; anything else stays.
QByteArray decodeListed(QByteArrayView line);

// The entries of an mtree description by normalised name. A line whose
// name is empty or "." gives none; lines beginning "#" are comments.
QHash<QString, ArchiveEntry> parseMtree(const QByteArray& output);
// The plain list's names, exactly as stored, by normalised name.
QHash<QString, QString> parseStoredNames(const QByteArray& output);

}  // namespace TarListing
