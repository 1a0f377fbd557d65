#pragma once

#include <QString>

class FileItem;

// What Enter does with the row under the cursor.
enum class EnterStep {
    goUp,
    openFolder,
    // Browse the archive like a folder.
    openArchive,
    // Unpack a single compressed file, or a tar whose compression cannot be browsed.
    extractArchive,
    openWithDefaultApp,
};

// Chooses Enter's step for a row. With archives as folders switched off,
// every file opens in its default application.
class EnterItemRule
{
public:
    static EnterStep step(const FileItem& item, bool opensArchivesAsFolders);

    // The tar family and 7-Zip, by name: what the tar archive provider browses.
    static bool canBrowseAsTar(const QString& fileName);
    // Zip and its relatives, and RAR, by extension.
    static bool hasArchiveExtension(const FileItem& item);
    // Single compressed files and compressed tars that cannot be browsed.
    static bool isExtractOnlyArchive(const FileItem& item);
};
