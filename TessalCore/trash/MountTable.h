#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One mounted file system as /proc/self/mountinfo lists it.
struct MountEntry
{
    QString mountPoint;
    QString fileSystemType;
    // Where the file system comes from, such as "//server/share" or a device.
    QString source;
    bool readOnly = false;

    // Network file systems: their servers keep no Trash of ours, and
    // renaming into one may cross the wire for every file.
    bool isNetwork() const;
};

// The mount table of this process, from /proc/self/mountinfo. Mount points
// are kept by their exact bytes (the kernel writes blanks, tabs, newlines
// and backslashes as octal escapes).
class MountTable
{
public:
    static MountTable current();
    static MountTable parse(const QByteArray& mountinfo);

    // The mount that holds path (an absolute path whose links are already
    // resolved): the one with the longest mount point above it, the later
    // line winning where two stack on one point.
    std::optional<MountEntry> mountOf(const QString& path) const;

    const QList<MountEntry>& entries() const { return m_entries; }

private:
    QList<MountEntry> m_entries;
};
