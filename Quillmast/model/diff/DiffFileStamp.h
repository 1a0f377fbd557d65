#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a file was when it was read: a later write checks that it still is,
// so a change made meanwhile is never overwritten.
struct DiffFileStamp
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // SHA-256 of the bytes read.
    QByteArray digest;

    bool operator==(const DiffFileStamp&) const = default;
};
