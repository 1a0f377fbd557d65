#pragma once

#include <QString>

// The uniform type names of FileItems, each kept once. A record holds a
// 16-bit number instead of a name: a listing of a million files of a few
// kinds keeps a few names. Numbers are never reused, so a number read from
// any record names the same text for the life of the process. Thread-safe;
// reading a name takes no lock.
class FileItemTypeTable
{
public:
    // No type.
    static constexpr quint16 none = 0;
    // The table is full and the record keeps the name itself.
    static constexpr quint16 overflow = 0xFFFF;

    // The name's number, made on first use; `overflow` once the table is full.
    static quint16 numberOf(const QString& name);
    // The name of a number that numberOf gave, other than none and overflow.
    static const QString& nameOf(quint16 number);
};
