#pragma once

#include <QList>
#include <QStringList>

#include <optional>

// Two texts compared line by line as rows side by side: equal lines face
// each other, a run of removed lines faces the run of added lines that
// replaced it, and a side without a counterpart stays empty.
class LineDiff
{
public:
    enum class Kind { same, changed, removed, added };

    struct Row
    {
        Kind kind = Kind::same;
        // Zero-based line numbers; none where the side is empty.
        std::optional<int> left;
        std::optional<int> right;

        bool operator==(const Row&) const = default;
    };

    // Beyond this many differences the rest of the texts shows as one
    // changed block: the comparison stays quick on unrelated files.
    static constexpr int maxEdits = 2000;

    static QList<Row> compare(const QStringList& left, const QStringList& right);
    // The text split at line breaks, without a last empty line after a final break.
    static QStringList lines(const QString& text);
};
