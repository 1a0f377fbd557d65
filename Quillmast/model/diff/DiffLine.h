#pragma once

#include <QString>

#include <optional>

// What a row of a line diff is. The engine never makes modified rows: a
// changed line is a removed row followed, later in its hunk, by an added one.
enum class DiffLineType { unchanged, added, removed, modified };

// One cell of one side of a line diff.
struct DiffLine
{
    // 1-based within its own text; none for a placeholder facing a line of
    // the other side.
    std::optional<qint64> lineNumber;
    // Without its line ending; empty for a placeholder.
    QString content;
    DiffLineType type = DiffLineType::unchanged;

    bool isPlaceholder() const { return !lineNumber.has_value(); }
    bool operator==(const DiffLine&) const = default;
};
