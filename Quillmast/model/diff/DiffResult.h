#pragma once

#include "Quillmast/model/diff/DiffFileFormat.h"
#include "Quillmast/model/diff/DiffLine.h"

#include <QList>
#include <QString>

// Two texts compared line by line as rows: element i of both columns is
// row i, and both cells of a row have the same type.
struct DiffResult
{
    QList<DiffLine> leftLines;
    QList<DiffLine> rightLines;
    QString leftPath;
    QString rightPath;
    DiffFileFormat leftFormat = DiffFileFormat::readOnly();
    DiffFileFormat rightFormat = DiffFileFormat::readOnly();
};
