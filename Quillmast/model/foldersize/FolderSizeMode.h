#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class UserDefaults;

// How much of the local disk the size column measures without being asked:
// nothing, the folder under the cursor, or every listed folder. The raw value
// is what the settings store under folderSizeModeKey.
enum class FolderSizeMode { off = 0, onHover = 1, always = 2 };

inline const QString folderSizeModeKey = QStringLiteral("folderSizeMode");

inline qint64 toRaw(FolderSizeMode mode)
{
    return static_cast<qint64>(mode);
}

// Accepts 0, 1 and 2 only.
std::optional<FolderSizeMode> folderSizeModeFromRaw(qint64 raw);

// The stored setting; anything absent, not an integer or unknown reads as off.
FolderSizeMode currentFolderSizeMode(const UserDefaults& defaults);
