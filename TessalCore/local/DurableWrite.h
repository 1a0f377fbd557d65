#pragma once

#include <QByteArray>
#include <QString>

// Writes all of data to fd, again after an interruption: 0, or the errno
// of the write that failed.
int writeAll(int fd, const QByteArray& data);
int writeAll(int fd, const char* data, qsizetype size);

// Writes all of data to fd and flushes it to the disk: 0, or the errno of
// the call that failed. A file system that cannot sync (EINVAL) counts as
// flushed: the rename that follows is all it offers.
int writeAllDurably(int fd, const QByteArray& data);

// Flushes what was written to the file at path to the disk: 0, or the errno
// of the call that failed. A link or anything else that is no regular file
// holds no data of its own to flush (0); a file this user may not open has
// its whole file system flushed instead.
int flushToDisk(const QString& path);
