#include "TessalCore/archive/TarArchiveProvider.h"
#include "TessalCore/archive/ZIPProvider.h"
#include "TessalCore/process/ProcessRequest.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <gtest/gtest.h>

namespace {

using test::TempDir;

// Above the limit below, and no further: each byte is written, packed,
// unpacked and compared.
constexpr qint64 kMemberBytes = qint64(512) << 20;
// Well below the member: a copy that held it whole could not finish.
constexpr qint64 kAddressSpaceBytes = qint64(384) << 20;

// A 512 MiB member of each format streamed into a local file by a child
// whose address space is limited below the member's size.
class ArchiveLargeMemberTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ArchiveLargeMemberTest, ALargeMemberStreamsIdenticallyUnderAMemoryLimit)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("src"));
    // Numbered 1 MiB blocks, so a piece out of order would show.
    ASSERT_EQ(test::runPython(QStringLiteral("import sys\n"
                                             "with open('src/big.bin', 'wb') as out:\n"
                                             "    for i in range(%1):\n"
                                             "        out.write((b'%08d block ' % i) * 65536)\n")
                                  .arg(kMemberBytes >> 20),
                              dir.path()),
              0);
    const bool zip = QString::fromLatin1(GetParam()) == QStringLiteral("zip");
    const QString archive = dir(zip ? QStringLiteral("big.zip") : QStringLiteral("big.tar.gz"));
    if (zip)
        ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-1", archive, "big.bin"}, dir("src")), 0);
    else
        ASSERT_EQ(test::runTool(QStringLiteral("bsdtar"), {"-czf", archive, "-C", dir("src"), "big.bin"}), 0);

    ProcessRequest request;
    request.program = QStringLiteral(QM_ARCHIVE_STREAM_TOOL);
    request.arguments = {QString::fromLatin1(GetParam()), archive, QStringLiteral("/big.bin"),
                         dir("copy.bin"), QString::number(kAddressSpaceBytes)};
    // One malloc arena: each further one reserves address space it never uses.
    request.environment = {{QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1")}};
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    EXPECT_EQ(test::runTool(QStringLiteral("cmp"), {dir("src/big.bin"), dir("copy.bin")}), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveLargeMemberTest, ::testing::Values("tar", "zip", "tar-transfer"));

// A member of several pieces leaves each provider piece by piece, whole.
class ArchiveStreamingTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ArchiveStreamingTest, HandsAMemberOutInBoundedPieces)
{
    QByteArray content;
    for (int i = 0; content.size() < 5 * ByteStream::chunkBytes; ++i)
        content += QByteArray::number(qint64(i) * 7919) + ' ';
    TempDir dir;
    const bool zip = QString::fromLatin1(GetParam()) == QStringLiteral("zip");
    const QString archive = dir(zip ? QStringLiteral("big.zip") : QStringLiteral("big.tar.gz"));
    test::writeArchive(archive, QString::fromLatin1(GetParam()), {{"big.bin", content}});
    std::unique_ptr<ArchiveProvider> provider;
    if (zip)
        provider = std::make_unique<ZIPProvider>(archive);
    else
        provider = std::make_unique<TarArchiveProvider>(archive);
    provider->connect();
    QByteArray streamed;
    int pieces = 0;
    provider->readStream(QStringLiteral("/big.bin"), [&](const QByteArray& piece) {
        EXPECT_LE(piece.size(), ByteStream::chunkBytes);
        streamed += piece;
        ++pieces;
    });
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(streamed, content);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveStreamingTest, ::testing::Values("zip", "w:gz"),
                         [](const auto& info) { return info.param[0] == 'z' ? "zip" : "tar_gz"; });

}  // namespace
