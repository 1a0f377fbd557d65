#pragma once

#include <QString>

class FileItem;
class TessalProvider;

// How the item already at a batch item's destination stands to the item
// itself. Replacing the item with itself, or a folder with an item inside
// it, would send the source to the Trash with what it was to replace.
enum class SourceOverlap {
    none,
    // The destination is the source: the same object, links resolved.
    same,
    // The destination is a folder that holds the source, links resolved.
    holds,
};

// Blocking; never throws. Items of unrelated file systems never overlap.
SourceOverlap sourceOverlap(const TessalProvider& source, const QString& sourcePath,
                            const TessalProvider& target, const QString& destPath);

// Whether folder is the real folder item or lies below it, on the item's
// own provider or file system (links resolved): carrying item into folder
// would put it inside itself. Blocking; never throws.
bool liesInsideItself(const TessalProvider& source, const FileItem& item, const TessalProvider& target,
                      const QString& folder);
