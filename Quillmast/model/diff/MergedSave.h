#pragma once

#include "Quillmast/model/diff/DiffFileStamp.h"
#include "Quillmast/model/diff/FileComparison.h"

#include <QList>
#include <QString>

#include <optional>

// One merged side to be written over its file.
struct MergedSide
{
    QString path;
    QString text;
    QByteArray encoding;
    // What the file was when compared.
    std::optional<DiffFileStamp> stamp;
};

// How a save ended: the files compared afresh, or why nothing more was written.
struct MergedSaveOutcome
{
    std::optional<FileComparison> comparison;
    // A file that changed since it was compared: nothing was written.
    QString changedPath;
    // Why a write failed, naming its file; sides before it were written.
    QString error;
};

// Writes merged sides back, each atomically through its links, keeping its
// mode, in its own encoding, then compares the two files again. No side is
// written when any of them changed since it was compared.
class MergedSave
{
public:
    // Blocks: call it off the GUI thread.
    static MergedSaveOutcome save(const QList<MergedSide>& sides, const QString& leftPath,
                                  const QString& rightPath);

    static bool isUnchanged(const QString& path, const std::optional<DiffFileStamp>& stamp);
};
