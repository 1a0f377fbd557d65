#pragma once

#include "TessalCore/archive/ZIPEntry.h"
#include "TessalCore/core/TessalError.h"

#include <QByteArray>

#include <functional>
#include <vector>

// Reads a ZIP archive's member list from its central directory, the one
// place that holds every name as its exact bytes, the sizes (zip64 ones
// too), the Unix type and mode, and the encryption bits. A name is decoded
// through PathCodec, so it round-trips to its bytes.
class ZipCentralDirectory
{
public:
    // What a broken or truncated archive fails with; what() says why. It
    // counts as TessalError::unknown in those words.
    class Damaged : public TessalError
    {
    public:
        explicit Damaged(const char* why)
            : TessalError(Kind::unknown, {QStringLiteral("ZIP"), 0, QString::fromUtf8(why), {}}, {})
        {
        }
    };

    // The bytes of the file at offset, at most length of them: fewer only at
    // its end.
    using Reader = std::function<QByteArray(qint64 offset, qint64 length)>;

    // A central directory past this is refused rather than held in memory.
    static constexpr qint64 kMaximumDirectoryBytes = 256 * 1024 * 1024;

    // The members in the directory's order, repeats included. Throws
    // Damaged when no directory can be found or it runs past what the file
    // holds.
    static std::vector<ZIPEntry> read(qint64 fileSize, const Reader& reader);
    // The same over a whole archive in memory.
    static std::vector<ZIPEntry> read(const QByteArray& archive);
};
