#pragma once

#include <QString>

#include <array>
#include <optional>

// The search the user picks in the Full Search window; its raw value is
// what the history and the saved searches store.
enum class SearchMode { spotlight, deep, hybrid };

namespace SearchModes {

// In the order of the window's mode control.
inline constexpr std::array<SearchMode, 3> allCases{SearchMode::spotlight, SearchMode::deep,
                                                    SearchMode::hybrid};

QString rawValue(SearchMode mode);
// Exactly "Spotlight", "Deep Search" or "Hybrid", case included.
std::optional<SearchMode> fromRawValue(const QString& raw);

}  // namespace SearchModes
