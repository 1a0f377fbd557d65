/*
 * Feeds byte streams in the SFTP packet format to an SFTPPacketReader and checks the replies that
 * come out. The well-formed tests share one stream: conversation() builds five packets, the tests
 * cut it in different places, readAll() drains the reader after an append, and
 * expectConversation() compares the outcome. Broken packets have to end in connectionFailed with
 * nothing left in the reader, while a packet that merely lacks its end has to wait. The last group
 * checks which listing texts yield a link count.
 */
#include "TessalCore/sftp/SFTPPacketReader.h"

#include "TessalCore/core/TessalError.h"
#include "tests/support/SFTPPackets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sftpPacketReaderTest {

namespace {

namespace packets = test::SFTPPackets;

// The name holds a line break and then text like a listing line with size 999. The real size is 5,
// so values taken from that text instead of the attributes would fail expectConversation().
const packets::Entry kFile{"x\n-rw-r--r-- 1 a a 999 Jan  1  2020 fake", 5, S_IFREG | 0644, 1546646400};
// A lone 0xE9 at the end is not valid UTF-8, so this name survives only if it is handled as bytes.
const packets::Entry kFolder{"caf\xe9", 4096, S_IFDIR | 0755, 7};

QByteArray conversation()
{
    return packets::version() + packets::handle(1, "h0") + packets::names(2, {kFile, kFolder})
        + packets::status(3, SFTPReply::endOfFile, "End of file") + packets::attrs(4, kFile);
}

std::vector<SFTPReply> readAll(SFTPPacketReader& reader)
{
    std::vector<SFTPReply> replies;
    // An empty optional means that no whole packet is left. On broken input next() throws instead,
    // and the replies gathered so far are lost with the vector.
    while (std::optional<SFTPReply> reply = reader.next())
        replies.push_back(std::move(*reply));
    return replies;
}

void expectConversation(const std::vector<SFTPReply>& replies)
{
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].type, SFTPReply::version);
    // A version packet has no request id; its protocol number, 3, is expected in this field.
    EXPECT_EQ(replies[0].id, 3u);
    EXPECT_EQ(replies[0].extensions, QList<QByteArray>{"posix-rename@openssh.com"});
    EXPECT_EQ(replies[1].handleBytes, QByteArray("h0"));
    ASSERT_EQ(replies[2].names.size(), 2);
    EXPECT_EQ(replies[2].names[0].name, kFile.name);
    EXPECT_EQ(replies[2].names[0].attributes.size, 5u);
    EXPECT_EQ(replies[2].names[0].attributes.modified, 1546646400u);
    EXPECT_FALSE(replies[2].names[0].attributes.isDirectory());
    EXPECT_EQ(replies[2].names[1].name, kFolder.name);
    EXPECT_TRUE(replies[2].names[1].attributes.isDirectory());
    EXPECT_EQ(replies[3].statusCode, quint32(SFTPReply::endOfFile));
    EXPECT_EQ(replies[3].message, QStringLiteral("End of file"));
    EXPECT_EQ(replies[4].attributes.permissions, quint32(S_IFREG | 0644));
}

TEST(SFTPPacketReaderTest, EverySplitGivesTheSameAnswers)
{
    const QByteArray stream = conversation();
    // The limit is included: cut 0 leaves the first part empty and cut size() the second. Cuts
    // inside a length field and on packet borders come in between.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        SFTPPacketReader reader;
        reader.append(QByteArrayView(stream).first(cut));
        std::vector<SFTPReply> replies = readAll(reader);
        reader.append(QByteArrayView(stream).sliced(cut));
        for (SFTPReply& reply : readAll(reader))
            replies.push_back(std::move(reply));
        SCOPED_TRACE(cut);
        expectConversation(replies);
        EXPECT_FALSE(reader.hasPartialPacket());
    }
}

TEST(SFTPPacketReaderTest, ByteByByte)
{
    const QByteArray stream = conversation();
    SFTPPacketReader reader;
    std::vector<SFTPReply> replies;
    for (char byte : stream) {
        // The view covers the loop's own variable, which changes on the next turn, so the test
        // passes only if the reader keeps the byte and not the view.
        reader.append(QByteArrayView(&byte, 1));
        for (SFTPReply& reply : readAll(reader))
            replies.push_back(std::move(reply));
    }
    expectConversation(replies);
}

TEST(SFTPPacketReaderTest, AStatusWithoutMessageIsRead)
{
    SFTPPacketReader reader;
    // The body stops after the id 9 and the code; the message string is left out altogether, not
    // sent empty.
    reader.append(packets::packet(101, packets::uint32(9) + packets::uint32(SFTPReply::noSuchFile)));
    const std::optional<SFTPReply> reply = reader.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode, quint32(SFTPReply::noSuchFile));
    EXPECT_TRUE(reply->message.isEmpty());
}

TEST(SFTPPacketReaderTest, ATruncatedAnswerWaits)
{
    const QByteArray whole = packets::names(2, {kFile});
    SFTPPacketReader reader;
    reader.append(QByteArrayView(whole).chopped(1));
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.hasPartialPacket());
}

struct BrokenCase
{
    const char* label;
    QByteArray bytes;
};

class SFTPPacketReaderBrokenTest : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(SFTPPacketReaderBrokenTest, IsAConnectionFailureAndTakesNothingMore)
{
    SFTPPacketReader reader;
    reader.append(GetParam().bytes);
    try {
        readAll(reader);
        ADD_FAILURE() << "read";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
    }
    // The throw has to clear the buffer too, or the bad bytes would still count as a packet in
    // progress.
    EXPECT_FALSE(reader.hasPartialPacket());
}

// Builds a names answer that holds exactly one entry, 14 bytes long, whatever count it announces.
// Count 1 would be valid; 2 lacks an entry, and 1000000 cannot fit in the bytes that follow.
QByteArray nameWithCount(quint32 count)
{
    return packets::packet(104,
                           packets::uint32(2) + packets::uint32(count) + packets::string("a")
                               + packets::string("a") + packets::uint32(0));
}

// HugeLength is one above the limit and has no body, so it must be refused on the length alone
// instead of waiting for more. In StringPastTheEnd a string claims 50 bytes and has one.
INSTANTIATE_TEST_SUITE_P(
    Answers, SFTPPacketReaderBrokenTest,
    ::testing::Values(
        BrokenCase{"ZeroLength", packets::uint32(0) + QByteArray(8, 'x')},
        BrokenCase{"HugeLength", packets::uint32(SFTPPacketReader::kMaxPacket + 1)},
        BrokenCase{"LengthAfterAGoodAnswer", packets::version() + packets::uint32(0xFFFFFFFF)},
        BrokenCase{"NoId", packets::packet(101, "ab")},
        BrokenCase{"StringPastTheEnd", packets::packet(102, packets::uint32(1) + packets::uint32(50) + "h")},
        BrokenCase{"MoreNamesThanBytes", nameWithCount(1000000)},
        BrokenCase{"SecondNameMissing", nameWithCount(2)},
        BrokenCase{"AttributesCutShort",
                   packets::packet(105, packets::uint32(1) + packets::uint32(0xF) + packets::uint32(0))},
        BrokenCase{
            "ExtensionCountPastTheEnd",
            packets::packet(105, packets::uint32(1) + packets::uint32(0x80000000) + packets::uint32(7))}),
    [](const auto& info) { return std::string(info.param.label); });

// The long form is text a server writes as it likes: only a count written
// the way ls writes it is taken, and the name never comes from it.
struct LongNameCase
{
    const char* name;
    QByteArray longName;
    std::optional<quint32> links;
};

class SFTPPacketReaderLinkCountTest : public ::testing::TestWithParam<LongNameCase>
{
};

TEST_P(SFTPPacketReaderLinkCountTest, TakesTheCountOnlyFromAnLsLikeLongForm)
{
    const QByteArray body = packets::uint32(2) + packets::uint32(1) + packets::string("file")
        + packets::string(GetParam().longName) + packets::attributes(5, S_IFREG | 0644, 7);
    SFTPPacketReader reader;
    reader.append(packets::packet(104, body));
    const std::optional<SFTPReply> reply = reader.next();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->names.size(), 1);
    EXPECT_EQ(reply->names[0].name, QByteArray("file"));
    EXPECT_EQ(reply->names[0].links, GetParam().links);
}

// NulForType gives its length, 21, because the text starts with a NUL and would otherwise be taken
// as empty. CountTooLong does not fit in 32 bits, and CountAtTheEnd has no space after the digit
// to show that the number is complete.
INSTANTIATE_TEST_SUITE_P(
    LongForms, SFTPPacketReaderLinkCountTest,
    ::testing::Values(
        LongNameCase{"OpenSSH", "-rw-r--r--    2 qmsftp   qmsftp         11 Dec 19 18:00 file", 2},
        LongNameCase{"OneLink", "-rw-r--r-- 1 a a 5 Jan  1  2020 file", 1},
        LongNameCase{"Folder", "drwxr-xr-x   14 a a 4096 Jan  1  2020 file", 14},
        LongNameCase{"Empty", "", std::nullopt}, LongNameCase{"NameOnly", "file", std::nullopt},
        LongNameCase{"NoCount", "-rw-r--r--    a a 5 Jan  1  2020 file", std::nullopt},
        LongNameCase{"CountRunsIntoText", "-rw-r--r--   2x a a 5 Jan  1  2020 file", std::nullopt},
        LongNameCase{"CountAtTheEnd", "-rw-r--r--   2", std::nullopt},
        LongNameCase{"CountTooLong", "-rw-r--r-- 99999999999 a a 5 Jan  1  2020 file", std::nullopt},
        LongNameCase{"NotAMode", "Xrw-r--r--    2 a a 5 Jan  1  2020 file", std::nullopt},
        LongNameCase{"NulForType", QByteArray("\0rw-r--r--    2 a a 5", 21), std::nullopt},
        LongNameCase{"ModeTooLong", "-rw-r--r--+   2 a a 5 Jan  1  2020 file", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace sftpPacketReaderTest
