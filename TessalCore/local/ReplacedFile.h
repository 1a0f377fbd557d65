#pragma once

#include <QByteArray>

struct stat;

// What a new file takes over from the file it replaces, for the writers
// that put a finished file in place of an old one with a rename.
class ReplacedFile
{
public:
    // Where a write to path lands: a link to an existing item is written at
    // its target, so it stays a link; a dangling link is replaced itself.
    static QByteArray target(const QByteArray& path);
    // A hidden name beside target, unique to the call:
    // "<folder>/.qm-<tag>-<8 hex digits>-<name>". A long name loses its
    // front, never its end, so the sibling stays within NAME_MAX and keeps
    // the suffix that tools read a format from.
    static QByteArray temporarySibling(const QByteArray& target, const QByteArray& tag);
    // Gives the new file open as fd the old file's mode, its extended
    // attributes and, where this process may set it, its owner.
    static void carryOver(const struct stat& old, const QByteArray& oldPath, int fd);
};
