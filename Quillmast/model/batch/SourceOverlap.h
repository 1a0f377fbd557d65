#pragma once

#include <QString>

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
