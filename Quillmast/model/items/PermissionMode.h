#pragma once

#include <QString>

#include <array>
#include <optional>

// The mode bits the permissions dialog shows and applies: a grid of Read,
// Write and Execute for owner, group and others, and the octal text beside it.
class PermissionMode
{
public:
    // Rows Owner, Group, Others; columns Read, Write, Execute.
    static constexpr std::array<std::array<quint16, 3>, 3> grid{{
        {{0400, 0200, 0100}},
        {{0040, 0020, 0010}},
        {{0004, 0002, 0001}},
    }};

    // "644", "4755": octal without a leading zero, special bits shown.
    static QString octalText(quint16 mode);
    // The mode the text names in base 8: digits 0 to 7 with an optional "+",
    // at most 177777; none for anything else, the empty text included.
    static std::optional<quint16> fromOctalText(const QString& text);
};
