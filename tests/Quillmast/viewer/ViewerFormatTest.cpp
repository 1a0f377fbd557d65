/*
 * Pins down the helpers that decide how a file's bytes appear in the viewer: the hex dump layout,
 * the test for binary content, decoding by a chosen encoding, and the choice between text, hex and
 * preview. The helpers are called directly with small byte arrays, without a window or a file.
 * Many inputs sit right at a limit, so a change of one byte or one column shows up as a failure.
 */
#include "Quillmast/model/viewer/BinarySniffer.h"
#include "Quillmast/model/viewer/HexDump.h"
#include "Quillmast/model/viewer/ViewerEncodings.h"
#include "Quillmast/model/viewer/ViewerModeChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(HexDumpTest, RowsCarryOffsetBytesInTwoGroupsAndThePrintableColumn)
{
    QByteArray bytes;
    // Sixteen printable bytes fill the first row exactly, which pushes the next three onto a row
    // with offset 0x10.
    for (char c = 0x30; c <= 0x3F; ++c)
        bytes.append(c);
    // The length is given because the first byte is NUL, where a plain C string would end.
    bytes.append("\x00\xFF\x7F", 3);
    EXPECT_EQ(
        HexDump::dump(bytes),
        QStringLiteral("00000000  30 31 32 33 34 35 36 37  38 39 3A 3B 3C 3D 3E 3F  |0123456789:;<=>?|\n"
                       "00000010  00 FF 7F                                          |...|\n"));
    EXPECT_EQ(HexDump::row(0, bytes.first(16)).size(), HexDump::rowWidth);
}

// The second row holds one byte. Its hex part is padded so that the text column still starts at
// 60: 8 offset digits, 2 spaces, 2 hex digits and 48 spaces. The three characters of |A| bring it
// to 63.
TEST(HexDumpTest, ASeventeenByteFileEndsWithAShortRowOfSixtyThreeCharacters)
{
    const QByteArray bytes(17, 'A');
    const QStringList lines = HexDump::dump(bytes).split(QLatin1Char('\n'));
    // Two rows, plus the empty piece that split gives after the final newline.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[1],
              QStringLiteral("00000010  41") + QString(48, QLatin1Char(' ')) + QStringLiteral("|A|"));
    EXPECT_EQ(lines[1].size(), 63);
    EXPECT_TRUE(HexDump::dump({}).isEmpty());
}

// The offset has nine hex digits here. It must grow beyond the usual eight rather than lose its
// leading digit.
TEST(HexDumpTest, OffsetsBeyondFourGiBWidenTheOffset)
{
    EXPECT_TRUE(HexDump::row(0x123456789LL, "a").startsWith(QStringLiteral("123456789  61 ")));
}

struct BinaryCase
{
    const char* name;
    QByteArray bytes;
    bool binary;
};

// Requires 0 <= at < size, since the byte is overwritten in place.
QByteArray withByteAt(qsizetype size, qsizetype at, char byte)
{
    QByteArray bytes(size, 'a');
    bytes[at] = byte;
    return bytes;
}

// Spreads the control bytes nine apart. For 820 of them the last index is 819 * 9 = 7371, inside
// the 8192 bytes; more than 911 would run past the end.
QByteArray withControls(int controls)
{
    QByteArray bytes(8192, 'a');
    for (int i = 0; i < controls; ++i)
        bytes[i * 9] = '\x01';
    return bytes;
}

class BinarySnifferTest : public ::testing::TestWithParam<BinaryCase>
{
};

TEST_P(BinarySnifferTest, JudgesTheFirst8192Bytes)
{
    EXPECT_EQ(BinarySniffer::isBinary(GetParam().bytes), GetParam().binary);
}

// A NUL counts at index 8191, the last byte examined, and not at 8192. Without a NUL, more than a
// tenth must be control bytes: a tenth of 8192 is 819.2, so 819 passes as text and 820 doesn't.
// Likewise 1 of 10 is text and 2 of 11 is binary. Tabs, newlines and high bytes don't count as
// controls.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinarySnifferTest,
    ::testing::Values(BinaryCase{"Empty", {}, false},
                      BinaryCase{"NulAt8191", withByteAt(9000, 8191, 0), true},
                      BinaryCase{"NulAt8192", withByteAt(9000, 8192, 0), false},
                      BinaryCase{"Controls820", withControls(820), true},
                      BinaryCase{"Controls819", withControls(819), false},
                      BinaryCase{"TabsAndNewlines", QByteArray(100, '\t') + QByteArray(100, '\n'), false},
                      BinaryCase{"HighBytes", QByteArray(300, '\xE9'), false},
                      BinaryCase{"ExactlyATenth", QByteArray(1, '\x02') + QByteArray(9, 'a'), false},
                      BinaryCase{"MoreThanATenth", QByteArray(2, '\x02') + QByteArray(9, 'a'), true}),
    [](const auto& info) { return std::string(info.param.name); });

// index is the position in the encoding list, so reordering that list breaks these cases.
struct EncodingCase
{
    int index;
    const char* name;
    QByteArray bytes;
    QString text;
};

class ViewerEncodingsTest : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(ViewerEncodingsTest, DecodesByTheChosenEncoding)
{
    const EncodingCase& param = GetParam();
    EXPECT_EQ(ViewerEncodings::displayName(param.index), QString::fromUtf8(param.name));
    EXPECT_EQ(ViewerEncodings::decode(param.index, param.bytes), param.text);
}

// The same é is C3 A9, E9 or 8E depending on the encoding, so a mixed-up index gives wrong text.
// The UTF-16 case has no byte order mark and is read with the low byte first; its length is
// explicit because of the NULs.
INSTANTIATE_TEST_SUITE_P(
    Eight, ViewerEncodingsTest,
    ::testing::Values(EncodingCase{0, "UTF-8", "caf\xC3\xA9", QStringLiteral(u"café")},
                      EncodingCase{1, "UTF-16", QByteArray("h\0i\0", 4), QStringLiteral("hi")},
                      EncodingCase{2, "ASCII", "plain", QStringLiteral("plain")},
                      EncodingCase{3, "ISO Latin 1", "caf\xE9", QStringLiteral(u"café")},
                      EncodingCase{4, "Windows Latin 1", "\x80", QStringLiteral(u"€")},
                      EncodingCase{5, "Mac Roman", "caf\x8E", QStringLiteral(u"café")},
                      EncodingCase{6, "Japanese (EUC)", "\xC6\xFC\xCB\xDC", QStringLiteral(u"日本")},
                      EncodingCase{7, "Japanese (Shift JIS)", "\x93\xFA\x96\x7B", QStringLiteral(u"日本")}),
    [](const auto& info) { return "Index" + std::to_string(info.param.index); });

TEST(ViewerEncodingsNamesTest, AnIndexOutsideTheListIsUnknown)
{
    EXPECT_EQ(ViewerEncodings::displayName(-1), QStringLiteral("Unknown"));
    EXPECT_EQ(ViewerEncodings::displayName(8), QStringLiteral("Unknown"));
    EXPECT_EQ(ViewerEncodings::displayNames().size(), 8);
}

// C3 must be followed by a continuation byte and 28 isn't one, 80 can't begin a UTF-8 sequence,
// and E9 lies above ASCII's 7F. The result is nullopt, not text with replacement characters.
TEST(ViewerEncodingsFailureTest, BytesThatAreNotValidInTheEncodingFail)
{
    EXPECT_EQ(ViewerEncodings::decode(0, "\xC3\x28"), std::nullopt);
    EXPECT_EQ(ViewerEncodings::decode(0, "\x80\x81\xFF"), std::nullopt);
    EXPECT_EQ(ViewerEncodings::decode(2, "caf\xE9"), std::nullopt);
}

// The mark itself must not appear in the decoded text.
TEST(ViewerEncodingsUtf16Test, AByteOrderMarkChoosesTheOrder)
{
    EXPECT_EQ(ViewerEncodings::decode(1, QByteArray("\xFE\xFF\0h\0i", 6)), QStringLiteral("hi"));
    EXPECT_EQ(ViewerEncodings::decode(1, QByteArray("\xFF\xFEh\0i\0", 6)), QStringLiteral("hi"));
}

// head is the start of the file's content, and current is the mode in use before the choice.
struct ModeCase
{
    const char* name;
    const char* fileName;
    QByteArray head;
    FileViewerMode current;
    FileViewerMode chosen;
};

class ViewerModeChoiceTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(ViewerModeChoiceTest, ChoosesByKindThenByContent)
{
    const ModeCase& param = GetParam();
    EXPECT_EQ(ViewerModeChoice::choose(QString::fromUtf8(param.fileName), param.head, param.current),
              param.chosen);
}

// A picture, PDF or film goes to preview whatever its bytes are. A text file shows as text, even
// when empty, unless its content is binary, as with the NUL in odd.txt. An unknown extension keeps
// the current mode, so blob.zzqq stays in hex although its content is readable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerModeChoiceTest,
    ::testing::Values(
        ModeCase{"Picture", "photo.png", "text", FileViewerMode::hex, FileViewerMode::preview},
        ModeCase{"Pdf", "paper.pdf", "%PDF", FileViewerMode::text, FileViewerMode::preview},
        ModeCase{"Film", "clip.mp4", {}, FileViewerMode::text, FileViewerMode::preview},
        ModeCase{"Text", "notes.txt", "hello", FileViewerMode::hex, FileViewerMode::text},
        ModeCase{"EmptyText", "empty.txt", {}, FileViewerMode::hex, FileViewerMode::text},
        ModeCase{"BinaryText", "odd.txt", QByteArray("a\0b", 3), FileViewerMode::text, FileViewerMode::hex},
        ModeCase{"NoKindKeepsTheMode", "blob.zzqq", "hello", FileViewerMode::hex, FileViewerMode::hex}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
