/*
 * Checks how the size field is read from two kinds of S3 XML answer, an object listing and a list
 * of uploaded parts. Each case puts the same text into both documents, as the two treat an
 * unusable size differently.
 */
#include "TessalCore/s3/S3AnswerReader.h"

#include <gtest/gtest.h>

namespace {

struct SizeCase
{
    const char* label;
    QByteArray text;
    std::optional<qint64> size;
};

class S3AnswerReaderSize : public testing::TestWithParam<SizeCase>
{
};

// A size the server sends below zero is no size: a listing shows it as
// unknown and a part without one is not taken.
TEST_P(S3AnswerReaderSize, ListingAndPartsTakeOnlyARealSize)
{
    const SizeCase& c = GetParam();
    const S3Client::ListPage listing = S3AnswerReader::listPage(
        "<ListBucketResult><Contents><Key>a</Key><Size>" + c.text + "</Size></Contents></ListBucketResult>",
        QStringLiteral("b"));
    // The entry itself must survive a bad size; only its size is left empty.
    ASSERT_EQ(listing.contents.size(), 1);
    EXPECT_EQ(listing.contents.at(0).size, c.size);

    const S3Client::PartsPage parts
        = S3AnswerReader::partsPage("<ListPartsResult><Part><PartNumber>1</PartNumber><ETag>e</ETag><Size>"
                                        + c.text + "</Size></Part></ListPartsResult>",
                                    QStringLiteral("b"), QStringLiteral("k"));
    // Stopping here on a wrong count also keeps at(0) below from reading an empty list.
    ASSERT_EQ(parts.parts.size(), c.size ? 1 : 0);
    if (c.size)
        EXPECT_EQ(parts.parts.at(0).size, *c.size);
}

// 5368709120 does not fit in 32 bits. "7x" must be refused as a whole and not read as 7.
INSTANTIATE_TEST_SUITE_P(Sizes, S3AnswerReaderSize,
                         testing::Values(SizeCase{"zero", "0", 0},
                                         SizeCase{"large", "5368709120", 5368709120},
                                         SizeCase{"negative", "-1", std::nullopt},
                                         SizeCase{"notANumber", "7x", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
