#pragma once

#include <QString>

// How the retro look cuts a name that does not fit: to a whole number of
// character cells, the cut marked with "..". Characters are what a reader
// counts (an accented letter or an emoji is one); the head of the name is
// kept and its extension is not treated specially.
namespace DosTruncation {

// The cells a width holds for a cell width; 0 when either is not above 0.
int cellsIn(double width, double cellWidth);

// The text shown in maxCells cells: the first maxCells - 2 characters and
// ".." when the text is longer and maxCells is 3 or more; otherwise the
// whole text, which the caller clips.
QString visibleText(const QString& fullText, int maxCells);

}  // namespace DosTruncation
