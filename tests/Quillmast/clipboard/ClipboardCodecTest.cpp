/*
 * Runs the clipboard codec in both directions on plain values, with no system clipboard involved.
 * Hand-written format maps go straight into decode, while the results of the encoders are compared
 * byte for byte or fed back into decode. Two tables drive most of it, one for reading what other
 * programs write and one for paths that must survive a round trip. The remaining tests pin down
 * the exact URL text and the private format for a provider's items, whose paths must stay apart
 * from local ones.
 */
#include "Quillmast/model/clipboard/ClipboardCodec.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A name that is not valid UTF-8: "été" in Latin-1.
const QString kLatin1Name = QStringLiteral("/tmp/") + PathCodec::decode(QByteArrayView("\xE9t\xE9"));

// Builds a map with just the listed types. A type a table row doesn't name is absent, which is a
// different input for decode than a type with empty bytes.
ClipboardFormats formats(std::initializer_list<std::pair<QString, QByteArray>> entries)
{
    ClipboardFormats result;
    for (const auto& [type, bytes] : entries)
        result.data.insert(type, bytes);
    return result;
}

struct DecodeCase
{
    const char* name;
    ClipboardFormats formats;
    QStringList localPaths;
    bool isCut;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing row would be reported as a dump of its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClipboardDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(ClipboardDecodeTest, readsThePathsAndTheCutState)
{
    const ClipboardContent content = ClipboardCodec::decode(GetParam().formats);
    EXPECT_EQ(content.localPaths, GetParam().localPaths);
    EXPECT_EQ(content.isCut, GetParam().isCut);
    // No row carries the private provider type, so this list must stay empty whatever else is
    // read.
    EXPECT_TRUE(content.providerItems.paths.isEmpty());
}

const QString uriList = ClipboardCodec::uriListType;
const QString gnome = ClipboardCodec::gnomeCopiedFilesType;
const QString kde = ClipboardCodec::kdeCutSelectionType;

// The rows also settle which format decides. With verb "copy" and KDE mark "1" the result is a
// copy; with the mark alone it is a cut. An escaped slash is decoded like any other byte, so
// "a%2Fb" gives "/a/b", and the scheme matches in capitals too. A line that yields no path is
// dropped without losing the lines after it.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClipboardDecodeTest,
    ::testing::Values(
        DecodeCase{"uriListAloneIsACopy",
                   formats({{uriList, "file:///home/u/a%20b.txt\r\n"}}),
                   {"/home/u/a b.txt"},
                   false},
        DecodeCase{"gnomeCutMoves",
                   formats({{gnome, "cut\nfile:///home/u/a.txt\nfile:///home/u/b.txt"}}),
                   {"/home/u/a.txt", "/home/u/b.txt"},
                   true},
        DecodeCase{
            "gnomeCopyCopies", formats({{gnome, "copy\nfile:///home/u/a.txt"}}), {"/home/u/a.txt"}, false},
        DecodeCase{"gnomeVerbWinsOverTheKdeMark",
                   formats({{uriList, "file:///a\r\n"}, {gnome, "copy\nfile:///a"}, {kde, "1"}}),
                   {"/a"},
                   false},
        DecodeCase{"kdeMarkCuts", formats({{uriList, "file:///a\r\n"}, {kde, "1"}}), {"/a"}, true},
        DecodeCase{"commentsBlankLinesAndLoneLineFeeds",
                   formats({{uriList, "# from a drag\r\nfile:///a\n\nfile:///b\r\n"}}),
                   {"/a", "/b"},
                   false},
        DecodeCase{"localhostAndAnEscapedSlashAreLocal",
                   formats({{uriList, "file://localhost/a%2Fb\r\nFILE:///c\r\n"}}),
                   {"/a/b", "/c"},
                   false},
        DecodeCase{
            "otherHostsAndSchemesAreLeftOut",
            formats({{uriList, "http://example.com/a\r\nfile://otherhost.invalid/b\r\nfile:///c\r\n"}}),
            {"/c"},
            false},
        DecodeCase{"aNulByteIsNoPath", formats({{uriList, "file:///a%00b\r\nfile:///c\r\n"}}), {"/c"}, false},
        DecodeCase{"latin1BytesComeBackExactly",
                   formats({{uriList, "file:///tmp/%E9t%E9\r\n"}}),
                   {kLatin1Name},
                   false},
        DecodeCase{"nothingOfOurs", formats({{QStringLiteral("text/plain"), "/etc/passwd"}}), {}, false}));

struct EncodeCase
{
    const char* name;
    QStringList paths;
    bool cut;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClipboardEncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(ClipboardEncodeTest, whatIsWrittenReadsBackTheSame)
{
    const ClipboardFormats written = ClipboardCodec::encodeLocal(GetParam().paths, GetParam().cut);
    const ClipboardContent content = ClipboardCodec::decode(written);
    EXPECT_EQ(content.localPaths, GetParam().paths);
    EXPECT_EQ(content.isCut, GetParam().cut);
    // Each of the desktop's formats on its own says the same.
    for (const QString& type : {uriList, gnome}) {
        // Decoding the full set could take the paths from one format and hide a mistake in the
        // other, so each is read back alone.
        ClipboardFormats alone = formats({{type, written.data.value(type)}});
        // A URI list has no verb of its own. Without the KDE mark beside it, the "cutOfTwo" row
        // would read back as a copy.
        if (type == uriList)
            alone.data.insert(kde, written.data.value(kde));
        EXPECT_EQ(ClipboardCodec::decode(alone).localPaths, GetParam().paths) << type.toStdString();
        EXPECT_EQ(ClipboardCodec::decode(alone).isCut, GetParam().cut) << type.toStdString();
    }
}

// Line feeds separate the entries in both formats, so a raw one in "two\nlines" would split one
// path into two. A bare "%" would likewise be taken for the start of an escape.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClipboardEncodeTest,
    ::testing::Values(EncodeCase{"plainCopy", {"/home/u/a.txt"}, false},
                      EncodeCase{"cutOfTwo", {"/home/u/a.txt", "/home/u/sub"}, true},
                      EncodeCase{"spacesHashesPercentsAndUnicode",
                                 {"/home/u/100% #1 ?.txt", QStringLiteral("/home/u/\u00FC\u65E5.txt")},
                                 false},
                      EncodeCase{"lineBreakInAName", {"/home/u/two\nlines", "/home/u/cr\rname"}, true},
                      EncodeCase{"notUtf8", {kLatin1Name}, false}));

TEST(ClipboardCodecTest, fileUrlsEscapeEveryByteButTheSlashes)
{
    // The byte E9 is escaped as it is. Going through UTF-8 would give "%C3%A9", the URL of another
    // file.
    EXPECT_EQ(ClipboardCodec::fileUrl(kLatin1Name), QByteArray("file:///tmp/%E9t%E9"));
    EXPECT_EQ(ClipboardCodec::fileUrl(QStringLiteral("/a b/c#d")), QByteArray("file:///a%20b/c%23d"));
    EXPECT_EQ(ClipboardCodec::encodeLocal({"/a"}, true).data.value(gnome), QByteArray("cut\nfile:///a"));
    // A copy writes the mark as "0" and doesn't leave it out.
    EXPECT_EQ(ClipboardCodec::encodeLocal({"/a"}, false).data.value(kde), QByteArray("0"));
}

TEST(ClipboardCodecTest, anotherProvidersItemsNeverReadAsLocalPaths)
{
    const ProviderItems items{QStringLiteral("7c9e-instance"),
                              {QStringLiteral("/srv/remote.txt"), kLatin1Name}};
    const ClipboardFormats written = ClipboardCodec::encodeProviderItems(items, true);
    // Other programs read these two types as files of this machine, where "/srv/remote.txt" would
    // be a different file or none.
    EXPECT_FALSE(written.data.contains(uriList));
    EXPECT_FALSE(written.data.contains(gnome));
    const ClipboardContent content = ClipboardCodec::decode(written);
    EXPECT_EQ(content.providerItems, items);
    EXPECT_TRUE(content.localPaths.isEmpty());
    EXPECT_TRUE(content.isCut);
}

TEST(ClipboardCodecTest, anEmptyProviderListFallsBackToTheFileUrls)
{
    // The private type is present here, but its only line is the instance name. The fallback
    // depends on the path list being empty, not on the type being absent.
    const ClipboardContent content = ClipboardCodec::decode(
        formats({{ClipboardCodec::providerItemsType, "instance-only"}, {uriList, "file:///a\r\n"}}));
    EXPECT_EQ(content.localPaths, QStringList{"/a"});
    EXPECT_TRUE(content.providerItems.paths.isEmpty());
}

// Another program may write the private type as well: a path with a NUL,
// raw or escaped, names no file, and its neighbours still paste.
TEST(ClipboardCodecTest, aProviderPathWithANulIsLeftOut)
{
    // The first line names the instance, the other three are paths. QByteArrayLiteral takes its
    // length from the literal; a QByteArray made from a plain char pointer would end at the raw
    // NUL, and "/srv/kept" would never reach decode.
    const ClipboardContent content
        = ClipboardCodec::decode(formats({{ClipboardCodec::providerItemsType,
                                           QByteArrayLiteral("sftp-1\n/srv/a%00b\n/srv/c\0d\n/srv/kept")}}));
    EXPECT_EQ(content.providerItems.paths, QStringList{"/srv/kept"});
}

}  // namespace
