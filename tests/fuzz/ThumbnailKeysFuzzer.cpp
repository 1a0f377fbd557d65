// Feeds arbitrary bytes, as a stored freedesktop thumbnail, to the reader of
// its PNG text keys. No key's text is longer than the bound a compressed
// chunk may inflate to, and the keys describe a file only when they name
// its URI and time.

#include "Quillmast/model/paneview/ThumbnailKeys.h"

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/PngChunks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace thumbnail_keys_fuzzer {

const QString kUri = QStringLiteral("file:///home/ada/holiday%20photo.jpg");

bool tooLong(const std::optional<QString>& text)
{
    // Latin-1 and UTF-8 give at most one character per byte.
    return text && text->size() > ThumbnailKeys::mostTextBytes;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Keys as the thumbnailers of the desktop and the picture writer store them:
    // short values plain, long ones compressed, text beyond Latin-1 international.
    writeFuzzSeeds(
        {test::png(test::tEXt("Thumb::URI", kUri.toLatin1()) + test::tEXt("Thumb::MTime", "1700000000")
                   + test::tEXt("Thumb::Size", "512") + test::tEXt("Software", "Quillmast")),
         test::png(test::zTXt("Thumb::URI", kUri.toLatin1() + "/and/a/longer/name")
                   + test::iTXt("Thumb::MTime", "1700000000", true)
                   + test::iTXt("Thumb::Size", "caf\xc3\xa9", false)),
         test::png(test::zTXt("Thumb::URI", QByteArray(70000, 'a')) + test::tEXt("Thumb::MTime", "0"))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ThumbnailKeys keys
        = ThumbnailKeys::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (tooLong(keys.uri) || tooLong(keys.mtime) || tooLong(keys.size))
        std::abort();
    if (keys.describe(kUri, 1700000000, 512)
        && (keys.uri != kUri || keys.mtime != QStringLiteral("1700000000")))
        std::abort();
    return 0;
}

}  // namespace thumbnail_keys_fuzzer
