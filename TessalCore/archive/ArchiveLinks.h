#pragma once

#include "TessalCore/archive/ArchiveEntry.h"

#include <QHash>
#include <QString>

class TessalError;

// Links inside a browsed archive, shown as the plain files they lead to.
namespace ArchiveLinks {

// Gives every link entry the size and index of the file member it leads
// to, following symbolic links through others.
// A link that leads to an absolute path, a folder, nothing, or back to
// itself is marked linkNamesNoFile. Keys are the table's: no leading or
// trailing "/".
void resolve(QHash<QString, ArchiveEntry>& entries);

// The error reading a link that leads to no file: "“link” is a link to
// “target”, which is no file of this archive".
TessalError noFile(const QString& link, const QString& target);

}  // namespace ArchiveLinks
