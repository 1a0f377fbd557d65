#pragma once

#include "Quillmast/model/diff/DiffFileStamp.h"
#include "Quillmast/model/diff/DiffResult.h"

#include <QString>

#include <optional>

// Two local files read and diffed, with what each was when read.
struct FileComparison
{
    DiffResult result;
    std::optional<DiffFileStamp> leftStamp;
    std::optional<DiffFileStamp> rightStamp;
    // Why the files are not compared (one is too large, or no regular file);
    // empty when they are.
    QString problem;

    // Blocks: call it off the GUI thread.
    static FileComparison read(const QString& leftPath, const QString& rightPath);
};
