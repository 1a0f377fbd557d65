#pragma once

#include <QByteArray>

// Writes all of data to fd, again after an interruption: 0, or the errno
// of the write that failed.
int writeAll(int fd, const QByteArray& data);
int writeAll(int fd, const char* data, qsizetype size);

// Writes all of data to fd and flushes it to the disk: 0, or the errno of
// the call that failed. A file system that cannot sync (EINVAL) counts as
// flushed: the rename that follows is all it offers.
int writeAllDurably(int fd, const QByteArray& data);
