/*
 * Compares the two ways an HttpFileRangeBody can serve part of a file: reading from disk as it is
 * sent, or from memory after load(). Both must give the same bytes, size and SHA-256, also when
 * the range runs past the end of the file. Further tests cover loading into a buffer that the
 * caller reuses for one part after another, and a file that shrinks between opening and loading.
 */
#include "TessalCore/http/HttpFileRangeBody.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformException.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 131 alone would repeat every 256 bytes. Adding i / 977 shifts the pattern, so a block
    // read from the wrong offset shows: 65536 bytes further on, the values differ by 67.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 977) & 0xff);
    return bytes;
}

// Every byte the body hands out, from its start.
QByteArray drained(HttpFileRangeBody& body, qint64 piece)
{
    QByteArray out;
    QByteArray buffer(piece, Qt::Uninitialized);
    // Lets the same body be drained more than once.
    body.restart();
    for (qint64 got; (got = body.read(buffer.data(), piece)) > 0;)
        out.append(buffer.constData(), got);
    return out;
}

struct Range
{
    const char* name;
    qint64 offset;
    qint64 length;
};

class HttpFileRangeBodyRanges : public ::testing::TestWithParam<Range>
{
};

// The odd 17 bytes keep the file from ending on a block boundary.
constexpr qsizetype kFileBytes = 3 * 1024 * 1024 + 17;

}  // namespace

TEST_P(HttpFileRangeBodyRanges, LoadedSendsAndHashesTheBytesItWouldReadFromDisk)
{
    test::TempDir dir;
    const QByteArray content = patterned(kFileBytes);
    const QString path = dir.file(QStringLiteral("f.bin"), content);
    // mid() cuts at the end of the content, which is also what the body must do: PastTheEnd asks
    // for 16 MiB from 2 MiB on and gets 1 MiB + 17 bytes.
    const QByteArray expected = content.mid(GetParam().offset, GetParam().length);
    const QByteArray expectedHash = QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex();

    HttpFileRangeBody fromDisk(path, GetParam().offset, GetParam().length);
    HttpFileRangeBody loaded(path, GetParam().offset, GetParam().length);
    loaded.load();
    EXPECT_EQ(fromDisk.sha256Hex(), expectedHash);
    EXPECT_EQ(loaded.sha256Hex(), expectedHash);
    EXPECT_EQ(loaded.size(), expected.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print megabytes.
    EXPECT_TRUE(drained(fromDisk, 65536) == expected);
    // A request sent again starts the loaded bytes over.
    EXPECT_TRUE(drained(loaded, 65536) == expected);
    // A piece that fits no block size: the whole file takes three full reads and one of 145736
    // bytes.
    EXPECT_TRUE(drained(loaded, 1000003) == expected);
    // The client sends a loaded body straight from its memory.
    EXPECT_EQ(fromDisk.inMemory(), nullptr);
    // Must not be null even for the empty range, since null means that the body is not in memory.
    ASSERT_NE(loaded.inMemory(), nullptr);
    EXPECT_TRUE(QByteArray(loaded.inMemory(), loaded.size()) == expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HttpFileRangeBodyRanges,
                         ::testing::Values(Range{"Whole", 0, kFileBytes},
                                           Range{"Inside", 1024 * 1024 + 5, 1024 * 1024},
                                           Range{"PastTheEnd", 2 * 1024 * 1024, 16 * 1024 * 1024},
                                           Range{"Empty", kFileBytes, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sender fills one buffer part after part, yet never under a body that
// still holds the bytes it was given.
TEST(HttpFileRangeBody, LoadsIntoTheSendersMemoryOnlyWhereNoBodyStillHoldsIt)
{
    test::TempDir dir;
    const QByteArray content = patterned(kFileBytes);
    const QString path = dir.file(QStringLiteral("f.bin"), content);
    const qint64 part = 1024 * 1024;
    QByteArray storage;
    {
        HttpFileRangeBody first(path, 0, part);
        first.load(storage);
        HttpFileRangeBody second(path, part, part);
        // first still holds the bytes in storage, so this load has to use other memory; otherwise
        // first would send the second part.
        second.load(storage);
        EXPECT_TRUE(drained(first, 65536) == content.mid(0, part));
        EXPECT_TRUE(drained(second, 65536) == content.mid(part, part));
        EXPECT_EQ(second.sha256Hex(),
                  QCryptographicHash::hash(content.mid(part, part), QCryptographicHash::Sha256).toHex());
    }
    // Taken after both bodies are gone, when storage is the only holder. constData() does not
    // detach, so the address stays comparable.
    const char* const memory = storage.constData();
    HttpFileRangeBody third(path, 2 * part, part);
    third.load(storage);
    EXPECT_EQ(storage.constData(), memory);
    EXPECT_TRUE(drained(third, 65536) == content.mid(2 * part, part));
}

TEST(HttpFileRangeBody, LoadingAFileCutShortSinceItOpenedFailsWithItsPath)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("f.bin"), patterned(1024 * 1024));
    // The range is measured here, before the file is cut to 1000 bytes, so load() expects more
    // than it can read.
    HttpFileRangeBody body(path, 0, 1024 * 1024);
    ASSERT_EQ(::truncate(PathCodec::encode(path).constData(), 1000), 0);
    try {
        body.load();
        ADD_FAILURE() << "no failure";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.error().path, path);
        // Reaching the end of a file sets no errno, so the body has to supply this code itself.
        EXPECT_EQ(error.error().code, EIO);
    }
}
