/*
 * Turns the stored number into a mode: an absent one becomes 0, and 3 fails the range check, so
 * both read as off.
 */
#include "Quillmast/model/foldersize/FolderSizeMode.h"

#include "TessalCore/platform/UserDefaults.h"

std::optional<FolderSizeMode> folderSizeModeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<FolderSizeMode>(raw);
}

FolderSizeMode currentFolderSizeMode(const UserDefaults& defaults)
{
    const auto raw = defaults.integer(folderSizeModeKey);
    return folderSizeModeFromRaw(raw.value_or(0)).value_or(FolderSizeMode::off);
}
