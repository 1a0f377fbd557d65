/*
 * Checks that CurlTrace::receivedData() rebuilds the received bytes from the hex dump in a curl
 * trace. One test uses a full trace with headers and notes mixed in, another a dump long enough
 * for its offsets to widen. The parameterized test puts a damaged block after a good one and
 * expects the good block's bytes alone.
 */
#include "TessalCore/ftp/CurlTrace.h"

#include <gtest/gtest.h>

namespace {

// What curl 7.88 wrote with "--trace -" around a LIST from pyftpdlib.
const QByteArray kTrace = "== Info: Connected to 127.0.0.1 (127.0.0.1) port 37921 (#0)\n"
                          "<= Recv header, 25 bytes (0x19)\n"
                          "0000: 32 30 30 20 54 79 70 65 20 73 65 74 20 74 6f 3a 200 Type set to:\n"
                          "0010: 20 41 53 43 49 49 2e 0d 0a                       ASCII...\n"
                          "== Info: Maxdownload = -1\n"
                          "<= Recv data, 20 bytes (0x14)\n"
                          "0000: 2d 72 77 20 61 0a 62 0d 0a 63 61 72 0d 72 69 61 -rw a.b..car.ria\n"
                          "0010: 67 65 0d 0a                                     ge..\n"
                          "<= Recv data, 2 bytes (0x2)\n"
                          "0000: 7a 7a                                           zz\n"
                          "== Info: Connection #0 to host 127.0.0.1 left intact\n";

TEST(CurlTrace, ReceivedDataKeepsEveryByteOfEachDataBlock)
{
    // The two data blocks, 20 and 2 bytes, are joined with nothing between them, and the header
    // block and "== Info" lines are left out. The bytes must come from the hex column: the text
    // column shows "\n", "\r" and a real dot alike as ".".
    EXPECT_EQ(CurlTrace::receivedData(kTrace), QByteArray("-rw a\nb\r\ncar\rriage\r\nzz"));
}

TEST(CurlTrace, OffsetsGrowPastFourDigits)
{
    QByteArray trace = "<= Recv data, 65552 bytes (0x10010)\n";
    // 0x10010 is 65552 bytes, or 4097 lines of 16. The last line starts at offset 0x10000, which
    // has five digits; rightJustified() pads shorter offsets to four and leaves longer ones whole.
    for (int offset = 0; offset < 0x10010; offset += 16)
        trace += QByteArray::number(offset, 16).rightJustified(4, '0')
            + ": 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 AAAAAAAAAAAAAAAA\n";
    EXPECT_EQ(CurlTrace::receivedData(trace), QByteArray(0x10010, 'A'));
}

struct BrokenDump
{
    const char* label;
    QByteArray trace;
};

class CurlTraceBroken : public ::testing::TestWithParam<BrokenDump>
{
};

// A dump that is not curl's keeps only the blocks before it.
TEST_P(CurlTraceBroken, EndsTheDataBeforeIt)
{
    // The leading block is complete, so "ok" must survive whatever follows. None of the broken
    // block's bytes may appear, not even from a line that is readable by itself.
    EXPECT_EQ(CurlTrace::receivedData("<= Recv data, 2 bytes (0x2)\n0000: 6f 6b                ok\n"
                                      + GetParam().trace),
              QByteArray("ok"));
}

// In "OffsetOutOfStep" the second line should start at 0010 after 16 bytes but says 0020, and the
// whole block is dropped, its first line too. In "CountNotHex" the decimal count is fine, yet the
// unreadable count in brackets is enough to reject the block.
INSTANTIATE_TEST_SUITE_P(
    Dumps, CurlTraceBroken,
    ::testing::Values(BrokenDump{"CountBeyondTheLines", "<= Recv data, 20 bytes (0x14)\n0000: 41 42 AB\n"},
                      BrokenDump{"OffsetOutOfStep",
                                 "<= Recv data, 18 bytes (0x12)\n"
                                 "0000: 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 A\n"
                                 "0020: 41 41 AA\n"},
                      BrokenDump{"NotHex", "<= Recv data, 1 bytes (0x1)\n0000: zz z\n"},
                      BrokenDump{"NoDumpLine", "<= Recv data, 1 bytes (0x1)\n"},
                      BrokenDump{"CountNotHex", "<= Recv data, 1 bytes (0xZ)\n0000: 41 A\n"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
