/*
 * Feeds hand-written WebDAV multistatus replies to WebDAVXMLParser and checks the entries, or the
 * TessalError, that come out. Small builders wrap hrefs and properties into a reply, and parse()
 * reads it against a fixed base address and a fixed current time, so expected values can be
 * spelled out in full. Tables of cases cover hrefs and refused bodies; single tests cover property
 * values, namespaces and length parsing. Two further tests send one body through addData() and
 * finish() in slices and compare the outcome with the one-call parse.
 */
#include "TessalCore/webdav/WebDAVXMLParser.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/webdav/WebDAVAddress.h"

#include <gtest/gtest.h>

namespace webDAVXMLParserTest {

namespace {

// Expected wherever a response lacks a date or gives one that can't be read. It lies years after
// the dates in the replies, so the fallback can't be mistaken for a parsed value.
const QDateTime kNow(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);

// ns is the text after "xmlns:" and prefix carries its own colon, so both have to name the same
// prefix. response() writes D: names, which need a root that declares D.
QByteArray multistatus(const QByteArray& responses, const QByteArray& ns = "D=\"DAV:\"",
                       const QByteArray& prefix = "D:")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + prefix + "multistatus xmlns:" + ns + ">"
        + responses + "</" + prefix + "multistatus>";
}

// Both arguments go into the XML unchanged, so the caller escapes ampersands itself. Without props
// the response has no resourcetype at all.
QByteArray response(const QByteArray& href, const QByteArray& props = {})
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props
        + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// The base has to parse as an address, because the result is dereferenced at once.
std::vector<FileItem> parse(const QByteArray& body,
                            const QString& base = QStringLiteral("https://dav.test/files/"))
{
    return WebDAVXMLParser::parse(body, *WebDAVAddress::parse(base), kNow);
}

struct HrefCase
{
    const char* name;
    QByteArray href;
    QString path;
    QString entryName;
    bool isDirectory;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HrefCase. A failure then shows the case name instead of the object's bytes.
void PrintTo(const HrefCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebDAVXMLParserHref : public ::testing::TestWithParam<HrefCase>
{
};

// Paths are provider paths below the base path, whichever form the href has.
TEST_P(WebDAVXMLParserHref, GivesTheProviderPathAndName)
{
    const HrefCase& c = GetParam();
    // No properties are given, so isDirectory() can only follow from the href, by its trailing
    // slash.
    const std::vector<FileItem> items = parse(multistatus(response(c.href)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path(), c.path);
    EXPECT_EQ(items[0].name(), c.entryName);
    EXPECT_EQ(items[0].isDirectory(), c.isDirectory);
}

// For "/files/a%20b/" the base "/files/" comes off, %20 becomes a space and the final slash marks
// a directory, which leaves "/a b". A plus sign stays a plus, runs of slashes shrink to one, and a
// byte that isn't UTF-8 is expected in the form PathCodec gives it. The case names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVXMLParserHref,
    ::testing::Values(HrefCase{"FolderWithSpace", "/files/a%20b/", "/a b", "a b", true},
                      HrefCase{"FullAddress", "https://dav.test/files/a%20b", "/a b", "a b", false},
                      HrefCase{"LowerCaseEscapes", "/files/%c3%bc.txt", QStringLiteral("/ü.txt"),
                               QStringLiteral("ü.txt"), false},
                      HrefCase{"UpperCaseEscapes", "/files/%C3%BC.txt", QStringLiteral("/ü.txt"),
                               QStringLiteral("ü.txt"), false},
                      HrefCase{"BasePathItself", "/files/", "/", "", true},
                      HrefCase{"NotUtf8", "/files/caf%E9", PathCodec::decode("/caf\xE9"),
                               PathCodec::decode("caf\xE9"), false},
                      HrefCase{"Plus", "/files/a+b%3B%23%3F%25", "/a+b;#?%", "a+b;#?%", false},
                      HrefCase{"Relative", "sub/x", "/sub/x", "x", false},
                      HrefCase{"DoubledSlashes", "/files//sub///x/", "/sub/x", "x", true},
                      HrefCase{"UnescapedUtf8", "/files/\xC3\xBC.txt", QStringLiteral("/ü.txt"),
                               QStringLiteral("ü.txt"), false},
                      HrefCase{"LongerThanAUsualPath",
                               "/files/" + QByteArray(300, 'a') + "/" + QByteArray(400, 'b') + "%20c",
                               QLatin1Char('/') + QString(300, u'a') + QLatin1Char('/') + QString(400, u'b')
                                   + QStringLiteral(" c"),
                               QString(400, u'b') + QStringLiteral(" c"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebDAVXMLParser, LeavesOutHrefsOutsideTheBaseOrOnAnotherOrigin)
{
    // Seven hrefs go in and one comes out. The others fail by path, host, scheme, a ".." that
    // climbs out of the base, a name that merely begins like the base ("/filesystem"), and a
    // malformed escape. None of them makes the whole reply fail.
    const std::vector<FileItem> items
        = parse(multistatus(response("/other/x") + response("https://elsewhere.test/files/y")
                            + response("http://dav.test/files/z") + response("/files/../etc/passwd")
                            + response("/filesystem/w") + response("/files/kept") + response("/files/%zz")));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path(), QStringLiteral("/kept"));
}

TEST(WebDAVXMLParser, ReadsTheValuesOfEachResponseWithoutCarryingThemOver)
{
    // The first response sets a size and both dates, so anything carried over would show in the
    // second, whose size and modification date are unreadable and whose creation date is missing.
    const std::vector<FileItem> items
        = parse(multistatus(response("/files/a",
                                     "<D:getcontentlength>\n  1024 \n</D:getcontentlength>"
                                     "<D:getlastmodified>Tue, 02 Jan 2024 03:04:05 GMT</D:getlastmodified>"
                                     "<D:creationdate>2024-01-01T03:04:05.250Z</D:creationdate>"
                                     "<D:resourcetype/>")
                            + response("/files/b",
                                       "<D:getcontentlength>1,024</D:getcontentlength>"
                                       "<D:getlastmodified>2024-01-02T03:04:05Z</D:getlastmodified>")
                            + response("/files/c",
                                       "<D:getlastmodified>Tue, 02 Jan 2024 03:04:05 GMT</D:getlastmodified>"
                                       "<D:creationdate>2024-01-02T03:04:05Z</D:creationdate>"
                                       "<D:getcontentlength>5</D:getcontentlength><D:getcontentlength/>")));
    ASSERT_EQ(items.size(), 3u);
    const QDateTime modified(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_EQ(items[0].size(), 1024);
    EXPECT_EQ(items[0].modificationDate(), modified);
    EXPECT_EQ(items[0].creationDate(), QDateTime(QDate(2024, 1, 1), QTime(3, 4, 5, 250), Qt::UTC));
    EXPECT_EQ(items[0].posixPermissions(), 0644);
    // "1,024" isn't read as 1 or 1024 but dropped, which leaves 0. The ISO date is likewise not
    // accepted as getlastmodified, although creationdate takes that form.
    EXPECT_EQ(items[1].size(), 0);
    EXPECT_EQ(items[1].modificationDate(), kNow);
    EXPECT_EQ(items[1].creationDate(), kNow);
    // An empty element clears what the same response gave before.
    EXPECT_EQ(items[2].size(), 0);
    // Only the emptied element is reset; the creation date read before it stays.
    EXPECT_EQ(items[2].creationDate(), modified);
}

TEST(WebDAVXMLParser, ReadsElementsOfAnyNamespaceAndMarksCollections)
{
    // The href "/files/dir" has no trailing slash, so the collection element alone makes it a
    // directory. The second response has no href and gives no entry.
    const QByteArray body = "<?xml version=\"1.0\"?><x:multistatus xmlns:x=\"urn:other\"><x:response>"
                            "<x:href>/files/dir</x:href><x:propstat><x:prop><x:resourcetype><x:collection/>"
                            "</x:resourcetype></x:prop></x:propstat></x:response>"
                            "<x:response><x:propstat/></x:response></x:multistatus>";
    const std::vector<FileItem> items = parse(body);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].isDirectory());
    // A reply without responses is a valid empty listing, not an error.
    EXPECT_TRUE(parse(multistatus({})).empty());
}

struct RefusedCase
{
    const char* name;
    QByteArray body;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebDAVXMLParserRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(WebDAVXMLParserRefused, FailsWithTheReadersMessageAndLine)
{
    try {
        parse(GetParam().body);
        // Without this the test would pass when nothing is thrown.
        ADD_FAILURE() << "parsed";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::unknown);
        // Ends the test here if there is no underlying error, since the next lines dereference it.
        ASSERT_TRUE(error.underlying());
        EXPECT_EQ(error.underlying()->domain, QStringLiteral("WebDAV"));
        EXPECT_TRUE(error.underlying()->message.contains(QStringLiteral("(line "))) << error.what();
    }
}

// The first 80 bytes of the truncated body stop one byte short of the ">" that closes the first
// response tag. The document type body is well formed and never uses its entity, so the
// declaration alone has to cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVXMLParserRefused,
    ::testing::Values(RefusedCase{"Truncated", multistatus(response("/files/a")).left(80)},
                      RefusedCase{"Empty", ""},
                      RefusedCase{"DocumentType",
                                  "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e \"x\">]>"
                                  "<D:multistatus xmlns:D=\"DAV:\"/>"},
                      RefusedCase{"Mismatched",
                                  "<D:multistatus xmlns:D=\"DAV:\"><D:response></D:multistatus>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every value an entry was read with, as one line each.
QStringList described(const std::vector<FileItem>& items)
{
    QStringList lines;
    // Dates are written with milliseconds, so a lost fraction such as .250 shows up in the
    // comparison.
    for (const FileItem& item : items)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(item.path(), item.name())
                     .arg(item.isDirectory())
                     .arg(item.size())
                     .arg(item.modificationDate().toString(Qt::ISODateWithMs),
                          item.creationDate().toString(Qt::ISODateWithMs));
    return lines;
}

// Uses the same base and time as parse(), otherwise the results couldn't be compared. pieceBytes
// must be above zero or the loop never advances.
std::vector<FileItem> parseInPieces(const QByteArray& body, qsizetype pieceBytes)
{
    WebDAVXMLParser parser(*WebDAVAddress::parse(QStringLiteral("https://dav.test/files/")), kNow);
    // mid() shortens the last slice: 10 bytes in pieces of 7 arrive as 7 and 3.
    for (qsizetype at = 0; at < body.size(); at += pieceBytes)
        parser.addData(body.mid(at, pieceBytes));
    return parser.finish();
}

// A reply read as it arrives gives what the whole reply gives, wherever the
// pieces split a tag, an escape, a character or a value.
TEST(WebDAVXMLParser, ReadsAReplyInPiecesAsWhole)
{
    // The name holds a two-byte character as escapes, an escaped space and an XML entity, so small
    // pieces cut through each of them. The newline at the end arrives after the root element has
    // closed.
    const QByteArray body
        = multistatus(
              response("/files/", "<D:resourcetype><D:collection/></D:resourcetype>")
              + response("/files/%C3%BC%20a&amp;b",
                         "<D:getcontentlength>1024</D:getcontentlength>"
                         "<D:getlastmodified>Tue, 02 Jan 2024 03:04:05 GMT</D:getlastmodified>")
              + response("/files/caf%E9/", "<D:creationdate>2024-01-01T03:04:05.250Z</D:creationdate>")
              + response("https://elsewhere.test/files/left-out"))
        + "\n";
    const std::vector<FileItem> whole = parse(body);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[1].name(), QStringLiteral("\u00fc a&b"));
    EXPECT_EQ(whole[1].size(), 1024);
    EXPECT_TRUE(whole[2].isDirectory());
    // Pieces of one byte split at every possible place, while 100000 exceeds the body and sends it
    // in a single call.
    for (const qsizetype pieceBytes : {1, 2, 3, 7, 64, 100000})
        EXPECT_EQ(described(parseInPieces(body, pieceBytes)), described(whole))
            << pieceBytes << " bytes a piece";
}

// A failure found in pieces is the one found whole: its message and line.
TEST(WebDAVXMLParser, RefusesInPiecesWhatItRefusesWhole)
{
    const QByteArray cut = multistatus(response("/files/a") + "\n" + response("/files/b")).chopped(30);
    const QByteArray documentType = "<?xml version=\"1.0\"?>\n<!DOCTYPE m [<!ENTITY e \"x\">]>\n"
                                    "<D:multistatus xmlns:D=\"DAV:\">&e;</D:multistatus>";
    for (const QByteArray& body : {cut, documentType}) {
        QString wholeMessage;
        try {
            parse(body);
        } catch (const TessalError& error) {
            wholeMessage = error.underlying()->message;
        }
        // Still empty if parse() accepted the body, and then there would be no message to compare
        // with.
        ASSERT_FALSE(wholeMessage.isEmpty());
        for (const qsizetype pieceBytes : {1, 5, 64}) {
            try {
                // The error may come from addData() or from finish(); either is caught below.
                parseInPieces(body, pieceBytes);
                ADD_FAILURE() << "parsed in pieces of " << pieceBytes;
            } catch (const TessalError& error) {
                EXPECT_EQ(error.underlying()->message, wholeMessage) << pieceBytes << " bytes a piece";
            }
        }
    }
}

TEST(WebDAVXMLParser, ReadsContentLengthsAsStrictDecimals)
{
    // Space around the number and a leading sign are allowed, and a negative number is returned as
    // it is.
    EXPECT_EQ(WebDAVXMLParser::contentLength(u" +12 "), 12);
    EXPECT_EQ(WebDAVXMLParser::contentLength(u"-3"), -3);
    EXPECT_EQ(WebDAVXMLParser::contentLength(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    // 9223372036854775808 is one above the qint64 maximum and is refused rather than wrapped.
    // Grouping commas, hexadecimal, inner spaces and a sign without digits give no value either.
    for (const char16_t* refused : {u"", u"1,024", u"0x10", u"9223372036854775808", u"1 2", u"+"})
        EXPECT_FALSE(WebDAVXMLParser::contentLength(refused));
}

}  // namespace

}  // namespace webDAVXMLParserTest
