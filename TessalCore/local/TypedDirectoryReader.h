#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <vector>

// Reads the entries of an open folder with the kind of each, in the order
// the file system returns them, without "." and "..". The kind comes with
// the name where the file system gives it, so a walk that only needs to
// tell folders from files asks for no status per entry.
class TypedDirectoryReader
{
public:
    struct Entry
    {
        QByteArray name;
        // The S_IFMT bits of the entry itself (a link is a link); 0 when it
        // vanished before its kind could be looked up.
        mode_t type = 0;
    };

    // With includeHidden false, names beginning with a dot are left out.
    // Throws PlatformException naming folderPath when the read fails.
    static std::vector<Entry> entries(int folderFd, const QString& folderPath, bool includeHidden);
};
