#pragma once

#include <QString>

#include <array>
#include <optional>

// The answer the user stored for a file whose name already exists at the destination.
enum class FileConflictPolicy { ask, replace, replaceIfNewer, skip, keepBoth };

// The same for a folder; merging stands second and there is no replace-if-newer.
enum class FolderConflictPolicy { ask, merge, replace, skip, keepBoth };

// Where a transfer goes, as seen from this machine.
enum class TransferDirection { local, upload, download, remoteToRemote };

inline constexpr std::array allFileConflictPolicies{FileConflictPolicy::ask, FileConflictPolicy::replace,
                                                    FileConflictPolicy::replaceIfNewer,
                                                    FileConflictPolicy::skip, FileConflictPolicy::keepBoth};
inline constexpr std::array allFolderConflictPolicies{
    FolderConflictPolicy::ask, FolderConflictPolicy::merge, FolderConflictPolicy::replace,
    FolderConflictPolicy::skip, FolderConflictPolicy::keepBoth};

QString rawValue(FileConflictPolicy policy);
QString rawValue(FolderConflictPolicy policy);
QString title(FileConflictPolicy policy);
QString title(FolderConflictPolicy policy);
std::optional<FileConflictPolicy> fileConflictPolicyFromRaw(const QString& raw);
std::optional<FolderConflictPolicy> folderConflictPolicyFromRaw(const QString& raw);
