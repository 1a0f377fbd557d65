#pragma once

#include <QByteArrayView>

// Whether a file's head looks like binary data rather than text: a NUL in
// its first 8192 bytes, or more than a tenth of them control bytes other
// than tab, line feed and carriage return.
class BinarySniffer
{
public:
    static constexpr qsizetype sampleSize = 8192;

    static bool isBinary(QByteArrayView head);
};
