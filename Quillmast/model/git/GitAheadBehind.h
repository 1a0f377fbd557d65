#pragma once

#include <QtGlobal>

// Commits only on HEAD (ahead) and only on its upstream (behind).
struct GitAheadBehind
{
    qint64 ahead = 0;
    qint64 behind = 0;

    bool operator==(const GitAheadBehind&) const = default;
};
