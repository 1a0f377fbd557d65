/*
 * Pins down how file names pass between text and the bytes of an FTP server in the eight supported
 * encodings. One test fixes the raw names, the shown names and their order. A fixture backed by a
 * defaults file in a temporary folder then checks the choice kept for each host, which is stored
 * under those raw names. A parameterized suite decodes bytes, compares the text and encodes it
 * back with the same encoding.
 */
#include "TessalCore/ftp/FTPFilenameEncoding.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using Encoding = FTPFilenameEncoding;
namespace Encodings = FTPFilenameEncodings;

TEST(FTPFilenameEncoding, RawValuesAndNamesInPopupOrder)
{
    const QStringList raw{"utf8",     "latin1",  "macroman", "windows1252",
                          "shiftJIS", "gb18030", "big5",     "euckr"};
    const QStringList shown{
        "UTF-8", "ISO-8859-1 (Latin-1)", "MacRoman", "Windows-1252", "Shift_JIS", "GB18030", "Big5",
        "EUC-KR"};
    const QList<Encoding> cases = Encodings::allCases();
    ASSERT_EQ(cases.size(), 8);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Encodings::toRaw(cases[i]), raw[i]);
        EXPECT_EQ(Encodings::displayName(cases[i]), shown[i]);
        EXPECT_EQ(Encodings::fromRaw(raw[i]), cases[i]);
    }
    // Raw names match by exact case: "UTF8" and "Latin1" differ from the listed "utf8" and
    // "latin1" in case alone, and both give no encoding.
    EXPECT_FALSE(Encodings::fromRaw(QStringLiteral("UTF8")));
    EXPECT_FALSE(Encodings::fromRaw(QStringLiteral("Latin1")));
}

class FTPFilenameEncodingStore : public ::testing::Test
{
protected:
    // Must stay ahead of m_defaults, whose initializer asks this folder for the path of its file.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
};

TEST_F(FTPFilenameEncodingStore, Utf8IsNeverStoredAndHostsKeepTheirOwnChoice)
{
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("h")), Encoding::utf8);
    Encodings::set(m_defaults, Encoding::latin1, QStringLiteral("h"));
    // "h" and "H" are two separate keys, so a host looked up in another case does not find the
    // stored choice.
    Encodings::set(m_defaults, Encoding::shiftJIS, QStringLiteral("H"));
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("h")), Encoding::latin1);
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("H")), Encoding::shiftJIS);
    // Choosing utf8 removes the entry of "h" instead of writing "utf8"; forHost then gives utf8
    // because nothing is stored.
    Encodings::set(m_defaults, Encoding::utf8, QStringLiteral("h"));
    const QVariantMap stored = m_defaults.value(Encodings::defaultsKey).toMap();
    EXPECT_FALSE(stored.contains(QStringLiteral("h")));
    EXPECT_EQ(stored.value(QStringLiteral("H")), QStringLiteral("shiftJIS"));
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("h")), Encoding::utf8);
}

TEST_F(FTPFilenameEncodingStore, UnreadableEntriesReadAsUtf8)
{
    // One entry is text but no raw name, the other is no text at all.
    m_defaults.set(Encodings::defaultsKey,
                   QVariantMap{{QStringLiteral("a"), QStringLiteral("Latin1")}, {QStringLiteral("b"), 3}});
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("a")), Encoding::utf8);
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("b")), Encoding::utf8);
    // Here the whole value is a string where a map belongs. That it spells a valid raw name must
    // not matter.
    m_defaults.set(Encodings::defaultsKey, QStringLiteral("latin1"));
    EXPECT_EQ(Encodings::forHost(m_defaults, QStringLiteral("a")), Encoding::utf8);
}

struct CodingCase
{
    const char* label;
    Encoding encoding;
    QByteArray bytes;
    QString text;
};

class FTPFilenameEncodingCoding : public ::testing::TestWithParam<CodingCase>
{
};

// Whatever the bytes, the text comes back to them: names listed can be reached.
TEST_P(FTPFilenameEncodingCoding, DecodesAndComesBackToTheSameBytes)
{
    const CodingCase& c = GetParam();
    const QString text = Encodings::decode(c.bytes, c.encoding);
    EXPECT_EQ(text, c.text);
    // The comparison with c.text is needed as well, since a wrong but reversible decoding would
    // pass this line.
    EXPECT_EQ(Encodings::encode(text, c.encoding), c.bytes);
}

// The first two cases share one text: "déjà" takes six bytes in UTF-8 and four in Latin-1. Byte 80
// is the euro sign in Windows-1252 but not in Latin-1, so that case tells the two apart. The
// labels become test names, so they must be unique and hold no blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Names, FTPFilenameEncodingCoding,
    ::testing::Values(
        CodingCase{"utf8", Encoding::utf8, QByteArray("d\xC3\xA9j\xC3\xA0"), QString::fromUtf8("déjà")},
        CodingCase{"latin1", Encoding::latin1, QByteArray("d\xE9j\xE0"), QString::fromUtf8("déjà")},
        CodingCase{"windows1252Euro", Encoding::windows1252, QByteArray("\x80"), QString::fromUtf8("€")},
        CodingCase{"macroman", Encoding::macroman, QByteArray("\x8E"), QString::fromUtf8("é")},
        CodingCase{"shiftJIS", Encoding::shiftJIS, QByteArray("\x83\x65"), QString::fromUtf8("テ")},
        CodingCase{"euckr", Encoding::euckr, QByteArray("\xC7\xD1"), QString::fromUtf8("한")},
        // Not Big5 but UTF-8, and not writable in Big5: read and sent as UTF-8.
        CodingCase{"fallsBackToUtf8", Encoding::big5, QByteArray("\xC3\xBC\xE2\x82\xAC"),
                   QString::fromUtf8("ü€")},
        // Neither UTF-8 nor the host's: kept byte for byte.
        CodingCase{"undecodableBytes", Encoding::utf8, QByteArray("a\xFF"), PathCodec::decode("a\xFF")}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
