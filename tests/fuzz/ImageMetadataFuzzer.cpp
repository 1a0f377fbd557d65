// Feeds arbitrary bytes to the preview's readers of outside files: the
// camera data and position of a picture, the text head of a file and the
// colours of its hex dump. Exposure texts exist only for positive times,
// positions are finite, a decoded head never outgrows its bytes, and every
// colour span lies inside its dump.

#include "Quillmast/model/preview/HexDumpTones.h"
#include "Quillmast/model/preview/ImageMetadata.h"
#include "Quillmast/model/preview/ImageMetadataReader.h"
#include "Quillmast/model/preview/PreviewTextHead.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A picture with camera data and a position is in the kept corpus.
    writeFuzzSeeds({QByteArray("\xFF\xD8\xFF\xD9", 4), QByteArray("plain text\n"),
                    QByteArray("\x89PNG\r\n\x1A\n\0\0\0\0", 12)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImageMetadata metadata = ImageMetadataReader::readBytes(bytes);
    if (metadata.exposureTime) {
        const std::optional<QString> text = ImageMetadata::exposureText(*metadata.exposureTime);
        if (text && !(*metadata.exposureTime > 0))
            std::abort();
    }
    if (metadata.position
        && (!std::isfinite(metadata.position->latitude) || !std::isfinite(metadata.position->longitude)))
        std::abort();

    const qint64 limit = std::max<qint64>(1, qint64(size) / 2);
    if (const std::optional<QString> text = PreviewTextHead::decode(bytes, limit)) {
        if (text->size() > bytes.size() + PreviewTextHead::truncationNote.size())
            std::abort();
    }
    const QString dump = HexDumpTones::dump(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    for (const HexDumpTones::Span& span : HexDumpTones::spans(dump)) {
        if (span.start < 0 || span.length <= 0 || span.start + span.length > dump.size())
            std::abort();
    }
    return 0;
}
