#pragma once

#include <QtGlobal>

#include <optional>

// How a pane view draws its rows; the raw value is what the defaults store.
// column is the retro multi-column layout.
enum class ViewMode { list = 0, icon = 1, column = 2, columnBrowser = 3 };

inline qint64 toRaw(ViewMode mode)
{
    return static_cast<qint64>(mode);
}

// Accepts 0 to 3 only.
inline std::optional<ViewMode> viewModeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<ViewMode>(raw);
}
