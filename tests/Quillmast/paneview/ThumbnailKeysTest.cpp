/*
 * Checks that ThumbnailKeys reads the text chunks of a PNG and tells whether they describe a given
 * file by URI, modification time and size. The cases build small PNGs in memory, with the URI in
 * plain, compressed and international chunks, and some of them damaged, cut short or too large.
 * Bad input must give false and not a failure.
 */
#include "Quillmast/model/paneview/ThumbnailKeys.h"

#include "tests/support/PngChunks.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kUri = "file:///home/ada/pictures/a%20long%20name%20of%20a%20holiday%20photo.jpg";

struct KeysCase
{
    const char* name;
    QByteArray png;
    bool describes;
};

class ThumbnailKeysTable : public ::testing::TestWithParam<KeysCase>
{
};

TEST_P(ThumbnailKeysTable, TellsWhetherTheThumbnailIsCurrent)
{
    EXPECT_EQ(ThumbnailKeys::read(GetParam().png).describe(QString::fromLatin1(kUri), 1700000000, 512),
              GetParam().describes);
}

QByteArray stamped(const QByteArray& uriChunk)
{
    return test::png(uriChunk + test::tEXt("Thumb::MTime", "1700000000"));
}

// A PNG chunk ends with its CRC, so flipping one bit of the last byte leaves the text intact and
// spoils only the checksum.
QByteArray withBadCrc(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk.back() ^ 1);
    return chunk;
}

// Thumb::Size counts only when present: PlainText has none and still matches. CutShort keeps 60
// bytes, fewer than the 72 of the URI alone, so the URI cannot be complete. NoPng gives its length
// of 11 explicitly, since the constructor would otherwise stop at the null byte.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ThumbnailKeysTable,
    ::testing::Values(
        KeysCase{"PlainText", stamped(test::tEXt("Thumb::URI", kUri)), true},
        KeysCase{"Compressed", stamped(test::zTXt("Thumb::URI", kUri)), true},
        KeysCase{"International", stamped(test::iTXt("Thumb::URI", kUri, false)), true},
        KeysCase{"InternationalCompressed", stamped(test::iTXt("Thumb::URI", kUri, true)), true},
        KeysCase{"SizeMatches", stamped(test::tEXt("Thumb::URI", kUri) + test::tEXt("Thumb::Size", "512")),
                 true},
        KeysCase{"SizeDiffers", stamped(test::tEXt("Thumb::URI", kUri) + test::tEXt("Thumb::Size", "513")),
                 false},
        KeysCase{"OtherFile", stamped(test::tEXt("Thumb::URI", "file:///other")), false},
        KeysCase{"LastOfANameWins",
                 stamped(test::tEXt("Thumb::URI", "file:///other") + test::tEXt("Thumb::URI", kUri)), true},
        KeysCase{"DamagedChunkIsSkipped", stamped(withBadCrc(test::tEXt("Thumb::URI", kUri))), false},
        KeysCase{"CutShort", stamped(test::tEXt("Thumb::URI", kUri)).first(60), false},
        // A few bytes that would inflate to megabytes are not inflated past the bound.
        KeysCase{"InflatesPastTheBound",
                 stamped(test::zTXt("Thumb::URI", kUri + QByteArray(ThumbnailKeys::mostTextBytes, 'a'))),
                 false},
        KeysCase{"NoPng", QByteArray("Thumb::URI\0", 11) + kUri, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
