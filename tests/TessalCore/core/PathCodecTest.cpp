/*
 * Checks that PathCodec turns file name bytes into text and back without loss, even where the
 * bytes aren't valid UTF-8. The round trip starts from bytes: decode, then encode must give the
 * same bytes, while displayText gives a readable form that may lose the difference. Further tests
 * cover telling such names apart and spelling out their bytes.
 */
#include "TessalCore/core/PathCodec.h"

#include <gtest/gtest.h>

namespace pathCodecTest {

namespace {

struct RoundTrip
{
    const char* label;
    QByteArray bytes;
    // The text as people see it.
    QString shown;
};

class PathCodecRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(PathCodecRoundTrip, EveryByteComesBack)
{
    const RoundTrip& sample = GetParam();
    const QString text = PathCodec::decode(sample.bytes);
    EXPECT_EQ(PathCodec::encode(text), sample.bytes);
    EXPECT_EQ(PathCodec::displayText(text), sample.shown);
}

// Invalid input shows one U+FFFD for each byte, not for each broken sequence: the two bytes left
// of a cut-off character give two, an encoded surrogate gives three. The valid bytes EF BF BD are
// an ordinary character and give one.
INSTANTIATE_TEST_SUITE_P(
    Names, PathCodecRoundTrip,
    testing::Values(
        RoundTrip{"ascii", "plain.txt", QStringLiteral("plain.txt")},
        RoundTrip{"utf8", "caf\xc3\xa9-\xe2\x82\xac-\xf0\x9f\x98\x80", QStringLiteral(u"café-€-😀")},
        RoundTrip{"latin1", "latin1-\xe9.txt", QStringLiteral(u"latin1-\uFFFD.txt")},
        RoundTrip{"invalidPair", "bad-\xff\xfe", QStringLiteral(u"bad-\uFFFD\uFFFD")},
        RoundTrip{"truncated", "half-\xe2\x82", QStringLiteral(u"half-\uFFFD\uFFFD")},
        RoundTrip{"overlong", "over-\xc0\xaf", QStringLiteral(u"over-\uFFFD\uFFFD")},
        RoundTrip{"encodedSurrogate", "sur-\xed\xa0\x80", QStringLiteral(u"sur-\uFFFD\uFFFD\uFFFD")},
        RoundTrip{"beyondUnicode", "big-\xf4\x90\x80\x80", QStringLiteral(u"big-\uFFFD\uFFFD\uFFFD\uFFFD")},
        RoundTrip{"replacementItself", "x\xef\xbf\xbd", QStringLiteral(u"x\uFFFD")},
        RoundTrip{"empty", "", QString()}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.label); });

TEST(PathCodec, NamesThatShowAlikeStayApart)
{
    // Both names show as "x" and U+FFFD, but the first holds the byte FE and the second a real
    // U+FFFD. If their decoded texts were equal, encode couldn't return the right bytes for both.
    const QString escaped = PathCodec::decode(QByteArrayView("x\xfe"));
    const QString replacement = PathCodec::decode(QByteArrayView("x\xef\xbf\xbd"));
    EXPECT_NE(escaped, replacement);
    EXPECT_EQ(PathCodec::displayText(escaped), PathCodec::displayText(replacement));
    EXPECT_TRUE(PathCodec::hasEscapedBytes(escaped));
    EXPECT_FALSE(PathCodec::hasEscapedBytes(replacement));
}

TEST(PathCodec, EscapedTextNamesTheBytes)
{
    EXPECT_EQ(PathCodec::escapedText(PathCodec::decode(QByteArrayView("a\xe9\xff"))),
              QStringLiteral("a\\xE9\\xFF"));
    EXPECT_EQ(PathCodec::escapedText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(PathCodec, LoneSurrogateWithoutAByteEncodesAsReplacement)
{
    // This text doesn't come from decode, and the surrogate has no byte to return to. It becomes
    // the three UTF-8 bytes of U+FFFD, so arbitrary text, unlike bytes, need not survive a round
    // trip.
    const QString lone(QChar(char16_t(0xD800)));
    EXPECT_EQ(PathCodec::encode(lone), QByteArray("\xef\xbf\xbd"));
}

}  // namespace

}  // namespace pathCodecTest
