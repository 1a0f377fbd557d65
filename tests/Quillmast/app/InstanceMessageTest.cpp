/*
 * Tests the framing that carries a list of arguments as bytes. A frame is the magic, a big-endian
 * 32-bit count, and then for each argument a 32-bit byte length followed by its bytes. Decoding
 * tells three outcomes apart: complete, incomplete when more bytes may still come, and invalid
 * when no further bytes could help.
 */
#include "Quillmast/model/app/InstanceMessage.h"

#include "TessalCore/core/PathCodec.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using State = InstanceMessage::Decoded::State;

QByteArray number(quint32 value)
{
    char buffer[4];
    qToBigEndian(value, buffer);
    return QByteArray(buffer, 4);
}

TEST(InstanceMessageTest, ArgumentsSurviveTheFrame)
{
    // Includes an empty argument, which must keep its place in the list, and a newline, which must
    // not act as a separator.
    const QStringList arguments = {"quillmast://open?path=%2Ftmp", "/a b/\u00e9", "line\nbreak", ""};
    const InstanceMessage::Decoded decoded = InstanceMessage::decode(InstanceMessage::encode(arguments));
    EXPECT_EQ(decoded.state, State::complete);
    EXPECT_EQ(decoded.arguments, arguments);
    EXPECT_EQ(InstanceMessage::decode(InstanceMessage::encode({})).state, State::complete);
}

TEST(InstanceMessageTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // Written by hand to pin the layout: one argument of 11 bytes, ten for "/tmp/latin" and one
    // for 0xE9, which is not valid UTF-8 by itself.
    const QByteArray raw = InstanceMessage::magic + number(1) + number(11) + QByteArray("/tmp/latin\xe9");
    const InstanceMessage::Decoded decoded = InstanceMessage::decode(raw);
    ASSERT_EQ(decoded.state, State::complete);
    ASSERT_EQ(decoded.arguments.size(), 1);
    EXPECT_EQ(PathCodec::encode(decoded.arguments.first()), QByteArray("/tmp/latin\xe9"));
    EXPECT_EQ(InstanceMessage::encode(decoded.arguments), raw);
}

TEST(InstanceMessageTest, EveryCutOfAFrameWaitsForMore)
{
    const QByteArray frame = InstanceMessage::encode({"/one", "/two"});
    // Starts at no bytes at all and stops one short of the whole frame, so even an empty buffer
    // counts as incomplete.
    for (qsizetype length = 0; length < frame.size(); ++length)
        EXPECT_EQ(InstanceMessage::decode(frame.left(length)).state, State::incomplete) << length;
}

struct BadFrame
{
    const char* name;
    QByteArray bytes;
};

class InstanceMessageBadFrameTest : public ::testing::TestWithParam<BadFrame>
{
};

TEST_P(InstanceMessageBadFrameTest, IsRefusedWithAReason)
{
    const InstanceMessage::Decoded decoded = InstanceMessage::decode(GetParam().bytes);
    EXPECT_EQ(decoded.state, State::invalid);
    EXPECT_FALSE(decoded.problem.isEmpty());
    EXPECT_TRUE(decoded.arguments.isEmpty());
}

// The two oversized frames end right after the number that is too large. They must be refused on
// that number alone, not reported as incomplete until the announced data arrives.
INSTANTIATE_TEST_SUITE_P(
    Frames, InstanceMessageBadFrameTest,
    ::testing::Values(BadFrame{"otherProtocol", QByteArrayLiteral("GET / HTTP/1.1\r\n")},
                      BadFrame{"tooManyArguments", InstanceMessage::magic + number(65)},
                      BadFrame{"argumentTooLong", InstanceMessage::magic + number(1) + number(64 * 1024 + 1)},
                      BadFrame{"trailingBytes", InstanceMessage::encode({"/a"}) + "x"}),
    [](const ::testing::TestParamInfo<BadFrame>& info) { return info.param.name; });

TEST(InstanceMessageTest, EncodingPastTheBoundsThrows)
{
    EXPECT_THROW(InstanceMessage::encode(QStringList(65, "/a")), std::invalid_argument);
    EXPECT_THROW(InstanceMessage::encode({QString(64 * 1024 + 1, 'a')}), std::invalid_argument);
    // Exactly at both limits: 64 arguments of 65536 bytes each, about 4 MiB together, are still
    // accepted, so no smaller limit applies to the total.
    EXPECT_NO_THROW(InstanceMessage::encode(QStringList(64, QString(64 * 1024, 'a'))));
}

}  // namespace
