/*
 * Builds the horizontal lines of a text-mode frame, measuring a title in graphemes so that a
 * combined character takes one place.
 */
#include "Quillmast/ui/theme/BoxDrawing.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace BoxDrawing {

QString horizontalLine(int width, bool double_)
{
    return (double_ ? doubleHorizontal : horizontal).repeated(std::max(width, 0));
}

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 past the end, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString titledTop(const QString& title, int width, bool double_)
{
    const QString label = QLatin1Char(' ') + title + QLatin1Char(' ');
    // Title "ab" at width 11: label 4, corners 2, fill 5, split 2 and 3.
    const int fill = std::max(width - graphemeCount(label) - 2, 0);
    const int left = fill / 2;
    return (double_ ? doubleTopLeft : topLeft) + horizontalLine(left, double_) + label
        + horizontalLine(fill - left, double_) + (double_ ? doubleTopRight : topRight);
}

}  // namespace BoxDrawing
