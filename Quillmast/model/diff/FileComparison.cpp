/*
 * Reads both files before judging either, then diffs the texts and adds what only the reads know:
 * formats and stamps. If both have a problem, the left one is reported.
 */
#include "Quillmast/model/diff/FileComparison.h"

#include "Quillmast/model/diff/DiffEngine.h"

FileComparison FileComparison::read(const QString& leftPath, const QString& rightPath)
{
    const DiffFile left = DiffEngine::readFile(leftPath);
    const DiffFile right = DiffEngine::readFile(rightPath);
    FileComparison comparison;
    comparison.problem = left.problem.isEmpty() ? right.problem : left.problem;
    // Returning here leaves the rows empty and both stamps unset.
    if (!comparison.problem.isEmpty())
        return comparison;
    comparison.result = DiffEngine::diff(left.text, right.text, leftPath, rightPath);
    comparison.result.leftFormat = left.format;
    comparison.result.rightFormat = right.format;
    comparison.leftStamp = left.stamp;
    comparison.rightStamp = right.stamp;
    return comparison;
}
