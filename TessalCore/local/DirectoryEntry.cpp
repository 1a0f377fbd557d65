/*
 * Tells whether two paths lead to one directory entry or to separate links of one file. Folder and
 * item are identified by device and inode when the entry is made, and the comparisons work on that
 * snapshot; only the question of exact spelling reads the folder again.
 */
#include "TessalCore/local/DirectoryEntry.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <dirent.h>
#include <sys/stat.h>

std::optional<DirectoryEntry> DirectoryEntry::of(const QString& path)
{
    DirectoryEntry entry;
    entry.m_name = LocalPath::lastComponent(path);
    if (entry.m_name.isEmpty() || entry.m_name == QLatin1String("/") || entry.m_name == QLatin1String(".")
        || entry.m_name == QLatin1String(".."))
        return std::nullopt;
    const QString folder = LocalPath::parent(path);
    entry.m_folderPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    struct stat status;
    if (::stat(PathCodec::encode(entry.m_folderPath).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    entry.m_folder = {quint64(status.st_dev), quint64(status.st_ino)};
    // A name that does not exist yet still gives an entry, with m_item empty, which can then match
    // by folder and name only.
    if (::lstat(PathCodec::encode(path).constData(), &status) == 0) {
        entry.m_item = FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
        entry.m_itemIsFolder = S_ISDIR(status.st_mode);
        entry.m_linkCount = status.st_nlink;
    }
    return entry;
}

bool DirectoryEntry::isSameEntry(const DirectoryEntry& other) const
{
    if (m_folder != other.m_folder)
        return false;
    if (m_name == other.m_name)
        return true;
    // "Photo" and "photo" with one inode are one entry if the folder lists just "Photo", but two
    // hard links if it lists both. Testing m_item first keeps two missing items from comparing
    // equal.
    return m_item && m_item == other.m_item && !(isListedExactly() && other.isListedExactly());
}

bool DirectoryEntry::isOtherLinkOf(const DirectoryEntry& other) const
{
    return m_item && m_item == other.m_item && !m_itemIsFolder && m_linkCount > 1 && !isSameEntry(other);
}

bool DirectoryEntry::isListedExactly() const
{
    DIR* listing = ::opendir(PathCodec::encode(m_folderPath).constData());
    // An unreadable folder counts as not listing the name, so isSameEntry then takes equal
    // identities for one entry.
    if (!listing)
        return false;
    const QByteArray encodedName = PathCodec::encode(m_name);
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (encodedName == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}
