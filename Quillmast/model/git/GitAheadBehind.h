#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// Commits only on HEAD (ahead) and only on its upstream (behind).
struct GitAheadBehind
{
    qint64 ahead = 0;
    qint64 behind = 0;

    // The line `git rev-list --left-right --count @{upstream}...HEAD` prints:
    // "behind<TAB>ahead", each a decimal count. None for anything else: a
    // sign, a missing or a third field, or a count past qint64.
    static std::optional<GitAheadBehind> fromLeftRightCount(QStringView line);

    bool operator==(const GitAheadBehind&) const = default;
};
