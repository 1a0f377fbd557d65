#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Reads the entry names of an open folder in the order the file system
// returns them, without "." and "..".
class DirectoryReader
{
public:
    // With includeHidden false, names beginning with a dot are left out.
    // Throws PlatformException naming folderPath when the read fails.
    static std::vector<QByteArray> names(int folderFd, const QString& folderPath, bool includeHidden);
};
