/*
 * Maps search modes to their stored texts and back. The reverse lookup tries rawValue on each mode
 * in allCases, so a mode left out of that array could be written but not read back.
 */
#include "Quillmast/model/search/SearchMode.h"

namespace SearchModes {

QString rawValue(SearchMode mode)
{
    switch (mode) {
    case SearchMode::spotlight: return QStringLiteral("Spotlight");
    case SearchMode::deep: return QStringLiteral("Deep Search");
    case SearchMode::hybrid: return QStringLiteral("Hybrid");
    }
    return {};
}

std::optional<SearchMode> fromRawValue(const QString& raw)
{
    for (SearchMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

}  // namespace SearchModes
