#pragma once

#include "Quillmast/model/diff/DiffFileFormat.h"
#include "Quillmast/model/diff/DiffFileStamp.h"

#include <QString>

#include <optional>

// A local file read as one side of a diff.
struct DiffFile
{
    // Decoded, with the file's own line endings; empty when not decoded.
    QString text;
    DiffFileFormat format;
    // What the file was when read; none when it could not be read.
    std::optional<DiffFileStamp> stamp;
    // Why the file is not compared at all (too large, or no regular file);
    // empty when it is.
    QString problem;
};
