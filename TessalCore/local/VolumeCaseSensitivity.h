#pragma once

#include <QString>

#include <optional>

// Whether the file system holding a local path tells names apart by letter
// case. FAT, exFAT, NTFS and SMB shares do not, nor does a casefolded folder
// of ext4 or f2fs; two names that differ only in case would land on one file there.
class VolumeCaseSensitivity
{
public:
    // Nothing when the file system cannot be asked (a missing path, say).
    static std::optional<bool> of(const QString& path);
};
