#pragma once

#include "Quillmast/model/diff/DiffResult.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The hunks of a diff and the sides merged from it.
class DiffMerge
{
public:
    // A closed range of rows: first ... last.
    using Hunk = std::pair<int, int>;

    // Every maximal run of rows in which either cell is not unchanged.
    static QList<Hunk> hunks(const DiffResult& result);
    // Each row's own cell, or the other side's where adopt holds the row;
    // placeholders give nothing. Joined with lineEnding, none added at the end.
    static QString materializeSide(const QList<DiffLine>& own, const QList<DiffLine>& other,
                                   const QSet<int>& adopt, const QString& lineEnding);
    // Why a side is shown read-only, after its file's name; none without a note.
    static std::optional<QString> readOnlyNote(const DiffResult& result);
    // The text after the last "/".
    static QString lastComponent(const QString& path);
};
