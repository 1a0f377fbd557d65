/*
 * Converts a pixel width to whole cells and shortens text by counting grapheme clusters.
 */
#include "Quillmast/model/paneview/DosTruncation.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace DosTruncation {

int cellsIn(double width, double cellWidth)
{
    // Written as negated comparisons so that NaN also gives 0.
    if (!(width > 0) || !(cellWidth > 0))
        return 0;
    return int(std::trunc(width / cellWidth));
}

QString visibleText(const QString& fullText, int maxCells)
{
    if (maxCells < 3)
        return fullText;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, fullText);
    qsizetype keepEnd = 0;
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        // With maxCells 5, "notebook" is marked after "not"; the sixth character proves it too
        // long and "not.." is returned.
        if (count == maxCells - 2)
            keepEnd = graphemes.position();
        if (count > maxCells)
            return fullText.left(keepEnd) + QStringLiteral("..");
    }
    return fullText;
}

}  // namespace DosTruncation
