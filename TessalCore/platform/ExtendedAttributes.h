#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The extended attributes of one local item, in the user namespace.
//
// Names are given without the namespace: "com.apple.metadata:_kMDItemUserTags"
// is stored as the Linux attribute "user.com.apple.metadata:_kMDItemUserTags".
// Attributes of other namespaces (security., trusted., system.) are never
// listed or touched.
//
// A file system without extended attributes (ENOTSUP) reads as having none.
// Linux keeps no user attributes on symbolic links: read without following
// the link, a link has none, and setting one on it fails with EPERM.
//
// Failures throw PlatformException carrying the "POSIX" domain, the errno
// value and the item's path. Every call is a plain system call: safe from
// any thread.
class ExtendedAttributes
{
public:
    enum class Links { follow, noFollow };
    // The item's whole path, asked for only when a call needs it.
    using PathSource = std::function<QString()>;

    ExtendedAttributes(QString path, Links links);
    // The item `entry` of the open folder folderFd, whose whole path is
    // path; links not followed. Names are listed through the folder, which
    // spares the kernel a walk of the whole path (Linux 6.13 and later;
    // older kernels are asked by path). The folder must stay open while
    // this object is used.
    ExtendedAttributes(int folderFd, QByteArray entry, QString path);
    // The same, with the path made only for a failure, an attribute's
    // value, or an old kernel: a listing reads the names of every item, and
    // most items have none.
    ExtendedAttributes(int folderFd, QByteArray entry, PathSource path);

    const QString& path() const;

    // The attribute names, in the order the file system keeps them. Names
    // that are not valid UTF-8 are left out: no QString could address them.
    QStringList names() const;
    // The value, or nothing when the item has no such attribute.
    std::optional<QByteArray> value(const QString& name) const;
    // Creates or replaces the attribute.
    void setValue(const QString& name, const QByteArray& value) const;
    // Removing an attribute the item does not have succeeds.
    void remove(const QString& name) const;

private:
    [[noreturn]] void fail(int errorNumber) const;
    ssize_t listNames(char* buffer, size_t size) const;
    const QByteArray& encodedPath() const;

    PathSource m_pathSource;
    // Made from m_pathSource on first use; an object is used by one thread
    // at a time.
    mutable std::optional<QString> m_path;
    mutable std::optional<QByteArray> m_encodedPath;
    Links m_links;
    // With AT_FDCWD, m_entry is empty and the item is named by its path.
    int m_folderFd;
    QByteArray m_entry;
};
