#pragma once

#include "Quillmast/model/diff/DiffFile.h"
#include "Quillmast/model/diff/DiffResult.h"

#include <QStringList>

#include <optional>

// Compares two texts line by line into aligned rows, and reads a local file
// as one side with what is needed to write it back unchanged. Lines are
// equal when their NFC forms are; line endings never count. Stateless and
// blocking: run it off the GUI thread.
class DiffEngine
{
public:
    // Up to this many cells of the (m + 1) x (n + 1) table (32-bit, 16 MB)
    // the common lines are the table's, with its tie-break; beyond it they
    // come from lines found once on each side, and the table within the gaps.
    static constexpr qint64 maxTableCells = 4'000'000;

    // Never fails: a file that can't be read or decoded comes back empty,
    // with the reason in its format's note; a file over LocalText::maxBytes,
    // and a path that leads to no regular file ("Not a file: " + path), is
    // not read and says so in problem.
    static DiffFile readFile(const QString& path);
    // The bytes as one side: strict UTF-8, else UTF-16 after a byte-order
    // mark, else Windows-1252 for bytes without control characters.
    static DiffFile decode(const QByteArray& bytes);
    // Both formats of the result are DiffFileFormat::readOnly().
    static DiffResult diff(const QString& leftContent, const QString& rightContent, const QString& leftPath,
                           const QString& rightPath);

    // The text in the encoding, or none when a character has no byte form there.
    static std::optional<QByteArray> encode(const QString& text, const QByteArray& encoding);
    // The lines of a text at CR LF, CR or LF; always at least one.
    static QStringList splitLines(const QString& text);
};
