#pragma once

#include <QtGlobal>

// What a size measurement found: the bytes and the number of files.
struct SizeTotals
{
    qint64 bytes = 0;
    qint64 files = 0;

    SizeTotals& operator+=(const SizeTotals& other)
    {
        bytes += other.bytes;
        files += other.files;
        return *this;
    }
    bool operator==(const SizeTotals&) const = default;
};
