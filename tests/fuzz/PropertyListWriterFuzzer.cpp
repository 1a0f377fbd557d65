// Writes arbitrary texts (the input split at NUL bytes, read as UTF-8) as a
// binary property list, as the Finder tag attribute is written, and aborts
// unless the reader gives back the same texts in the same order.

#include "FuzzSeeds.h"
#include "TessalCore/plist/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({QByteArray("Red\n6\0Work\n0", 12),
                    QByteArray("Gr\xc3\xbc\xc3\x9f"
                               "e \xe2\x9c\x93\0\0\xf0\x9f\x8f\xb7",
                               17)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList strings;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& piece : bytes.split('\0'))
        strings.append(QString::fromUtf8(piece));
    if (PropertyList::readStringArray(PropertyList::binaryFromStrings(strings)) != strings)
        std::abort();
    return 0;
}
