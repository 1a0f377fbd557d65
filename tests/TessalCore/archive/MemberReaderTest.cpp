/*
 * Reads archive members by position through one MemberReader and checks that each gives exactly
 * its own bytes, whatever came before. The archives are written by writeArchive, as a zip or a
 * gzipped tar, and the pieces handed to the callback are joined and compared. The reader keeps
 * state from read to read, so the tests reuse one on purpose: out of order, past a damaged member
 * and after a cancel.
 */
#include "TessalCore/archive/MemberReader.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"
#include "tests/support/ProviderResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using test::ArchiveMember;
using test::TempDir;

QByteArray contentOf(int index)
{
    // Every fifth member is too large to be kept while the walk passes it.
    const qsizetype size = index % 5 == 0 ? MemberReader::kLargestKeptMember + 10 : 100 + index;
    QByteArray content(size, char('a' + index % 26));
    // The number tells apart members that share a letter: 1 and 27 are both filled with "b".
    // Member 7 is "7:" and 107 times "h", 109 bytes in all.
    content.prepend(QByteArray::number(index) + ':');
    return content;
}

class MemberReaderOrder : public ::testing::TestWithParam<const char*>
{
};

// Members asked for in any order, some passed and kept, some behind the
// walk, each gives exactly its own bytes.
TEST_P(MemberReaderOrder, AnyOrderReadsEveryMemberWhole)
{
    TempDir dir;
    QList<ArchiveMember> members;
    for (int i = 0; i < 30; ++i)
        members.append({"m" + QByteArray::number(i), contentOf(i)});
    const QString archive = dir(QStringLiteral("a.") + QString::fromLatin1(GetParam()));
    test::writeArchive(archive,
                       QString::fromLatin1(GetParam()) == QStringLiteral("zip") ? QStringLiteral("zip")
                                                                                : QStringLiteral("w:gz"),
                       members);
    std::vector<int> order(30);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed repeats the same order in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    // Asks for the first member a second time, after all the others have been read.
    order.push_back(order.front());
    MemberReader reader(archive);
    for (const int index : order) {
        QByteArray read;
        reader.read(index, std::nullopt, QStringLiteral("/m%1").arg(index),
                    [&read](const QByteArray& piece) { read.append(piece); });
        EXPECT_EQ(read, contentOf(index)) << index;
    }
    // The members are 0 to 29, so 30 is just past the end. The path plays no part in finding a
    // member here; it comes back in the error.
    const TessalError missing = test::errorOf(
        [&] { reader.read(30, std::nullopt, QStringLiteral("/gone"), [](const QByteArray&) {}); });
    EXPECT_EQ(missing.kind(), TessalError::Kind::notFound);
    EXPECT_EQ(missing.path(), QStringLiteral("/gone"));
}

// "tar.gz" holds a dot, which a test name may not, so the first letter picks a plain name.
INSTANTIATE_TEST_SUITE_P(Kinds, MemberReaderOrder, ::testing::Values("zip", "tar.gz"),
                         [](const auto& info) { return info.param[0] == 'z' ? "Zip" : "TarGz"; });

// A damaged member fails alone: those behind it, read after it or before,
// still give their bytes.
TEST(MemberReader, ADamagedMemberOnTheWayFailsOnlyItself)
{
    TempDir dir;
    test::writeArchive(dir("a.zip"), QStringLiteral("zip"),
                       {{"one", "1"}, {"bad", "BADBADBADBAD"}, {"three", "3"}});
    QByteArray bytes = test::readBytes(dir("a.zip"));
    // The zip writer stores members uncompressed, so the content can be found in the file. The new
    // text is as long as the old, so sizes and offsets still hold and only the checksum is wrong.
    bytes.replace("BADBADBADBAD", "XADBADBADBAD");
    dir.file(QStringLiteral("a.zip"), bytes);
    const auto readAt = [&](MemberReader& reader, qint64 position) {
        QByteArray read;
        reader.read(position, std::nullopt, QStringLiteral("/m"),
                    [&read](const QByteArray& piece) { read.append(piece); });
        return read;
    };
    MemberReader inOrder(dir("a.zip"));
    EXPECT_EQ(readAt(inOrder, 0), QByteArray("1"));
    EXPECT_EQ(test::errorOf([&] { readAt(inOrder, 1); }).kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(readAt(inOrder, 2), QByteArray("3"));
    // A fresh reader passes the damaged member without being asked for it, then has to go back to
    // the first.
    MemberReader skipping(dir("a.zip"));
    EXPECT_EQ(readAt(skipping, 2), QByteArray("3"));
    EXPECT_EQ(readAt(skipping, 0), QByteArray("1"));
}

// A cancel during a member's data stops the read before its next piece;
// the reader then reads afresh.
TEST(MemberReader, ACancelledReadStopsBetweenPieces)
{
    TempDir dir;
    // Three full chunks and five bytes take several pieces, so there is a next piece for the
    // cancel to stop.
    const QByteArray big(3 * ByteStream::chunkBytes + 5, 'b');
    test::writeArchive(dir("a.tar.gz"), QStringLiteral("w:gz"), {{"big", big}, {"small", "s"}});
    MemberReader reader(dir("a.tar.gz"));
    const auto token = std::make_shared<TransferCancellationToken>();
    qsizetype pieces = 0;
    {
        // The token applies until this block closes; the later read must run outside it, since the
        // token stays cancelled.
        const TransferScope scope(token, nullptr);
        const TessalError error = test::errorOf([&] {
            reader.read(0, std::nullopt, QStringLiteral("/big"), [&](const QByteArray&) {
                ++pieces;
                token->cancel();
            });
        });
        EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled);
    }
    EXPECT_EQ(pieces, 1);
    QByteArray read;
    // The same reader must start the member again from its first byte, not carry on after the
    // piece already delivered.
    reader.read(0, std::nullopt, QStringLiteral("/big"),
                [&read](const QByteArray& piece) { read.append(piece); });
    EXPECT_EQ(read, big);
}

}  // namespace
