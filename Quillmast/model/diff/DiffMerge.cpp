/*
 * Turns the rows of a diff into ranges to choose from and the chosen rows back into text. Row
 * numbers tie the steps together: the ranges from hunks() and the adopt set of materializeSide()
 * index the same two columns, so both must come from one DiffResult. readOnlyNote() only words the
 * reasons kept in the formats.
 */
#include "Quillmast/model/diff/DiffMerge.h"

#include <QStringList>

QList<DiffMerge::Hunk> DiffMerge::hunks(const DiffResult& result)
{
    QList<Hunk> found;
    std::optional<int> start;
    const int rows = int(result.leftLines.size());
    // One step past the last row counts as unchanged, which closes a run that reaches the end:
    // with rows 1 and 2 of 3 changed, row 3 yields {1, 2}.
    for (int row = 0; row <= rows; ++row) {
        const bool changed = row < rows
            && (result.leftLines.at(row).type != DiffLineType::unchanged
                || result.rightLines.at(row).type != DiffLineType::unchanged);
        if (changed && !start)
            start = row;
        if (!changed && start) {
            found.append({*start, row - 1});
            start.reset();
        }
    }
    return found;
}

QString DiffMerge::materializeSide(const QList<DiffLine>& own, const QList<DiffLine>& other,
                                   const QSet<int>& adopt, const QString& lineEnding)
{
    QStringList taken;
    for (int row = 0; row < own.size(); ++row) {
        // Adopting a placeholder deletes the own line, and adopting a line that faces one inserts
        // it.
        const DiffLine& cell = adopt.contains(row) ? other.at(row) : own.at(row);
        if (!cell.isPlaceholder())
            taken.append(cell.content);
    }
    return taken.join(lineEnding);
}

std::optional<QString> DiffMerge::readOnlyNote(const DiffResult& result)
{
    QStringList parts;
    if (result.leftFormat.note)
        parts.append(lastComponent(result.leftPath) + QLatin1Char(' ') + *result.leftFormat.note);
    if (result.rightFormat.note)
        parts.append(lastComponent(result.rightPath) + QLatin1Char(' ') + *result.rightFormat.note);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("; ")) + QStringLiteral(" — shown read-only, Save Merged won't change it");
}

QString DiffMerge::lastComponent(const QString& path)
{
    // Without a slash lastIndexOf() gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
