#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The blocking file work of a plug-in's "quill.fs", on paths that passed
// PluginPathPolicy. Each path is opened again without following any link
// (openat2 with RESOLVE_NO_SYMLINKS), and items are created, replaced and
// trashed relative to a parent folder opened that way, so a link swapped in
// after the check fails with the system's error instead of leading elsewhere.
// Every failure throws PluginFileError naming the path. Any thread.
namespace PluginFileAccess {

// Files above this are refused by read and readText: they are held whole, twice.
constexpr qint64 maxReadBytes = qint64(128) << 20;

struct Status
{
    QString name;
    QString path;
    bool isDirectory = false;
    qint64 size = 0;
    // Milliseconds since 1970, 0 when the system does not know.
    double modificationDate = 0;
    double creationDate = 0;
    // The permission bits in octal, "644".
    QString permissions;
};

struct Entry
{
    QString name;
    QString path;
    // Following a link.
    bool isDirectory = false;
    // The entry's own size, a link's not its target's; 0 when unreadable.
    qint64 size = 0;
};

// A regular file's bytes; a FIFO, socket or device is "Not a regular file: ",
// a file above maxReadBytes "File too large: ".
QByteArray read(const QString& path);
// The same, as strict UTF-8.
QString readText(const QString& path);
// Replaces the file in one rename of a sibling, keeping its mode and owner.
void writeText(const QString& path, const QString& text);
// Writes the bytes into the file in place, creating it when missing.
void writeBytes(const QString& path, const QByteArray& bytes);
Status stat(const QString& path);
QList<Entry> list(const QString& path);
bool exists(const QString& path);
// Creates the folder and its missing parents; an existing folder is success.
void makeFolder(const QString& path);
// Moves the item to the Trash.
void trash(const QString& path);

}  // namespace PluginFileAccess
