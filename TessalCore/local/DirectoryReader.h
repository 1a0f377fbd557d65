#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Reads the entry names of an open folder in the order the file system
// returns them, without "." and "..".
class DirectoryReader
{
public:
    // With includeHidden false, names beginning with a dot are left out.
    // Throws PlatformException naming folderPath when the read fails.
    static std::vector<QByteArray> names(int folderFd, const QString& folderPath, bool includeHidden);

    struct Entries
    {
        std::vector<QByteArray> names;
        // Each name's type as the folder tells it (DT_DIR, DT_LNK, DT_UNKNOWN, ...).
        std::vector<unsigned char> types;
    };
    // Told of the names read so far after each read from the folder;
    // names[from] onwards are new.
    using NamesRead = std::function<void(const std::vector<QByteArray>& names, size_t from)>;
    // The names with their types, which cost no status call.
    static Entries entries(int folderFd, const QString& folderPath, bool includeHidden,
                           const NamesRead& namesRead = {});
};
