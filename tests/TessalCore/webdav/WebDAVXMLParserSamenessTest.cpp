/*
 * Compares the multistatus parser with a plain reference parser over the same bytes. documents()
 * supplies whole replies, mutants() damages copies of them, and outcome() turns either parser's
 * entries or failure into lines of text that can be compared. The first test parses each body at
 * once and in small pieces; the second sets the parser's keep limit below the body's length, so
 * that it has to change readers partway. Both run for several base addresses.
 */
#include "TessalCore/core/TessalError.h"
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/webdav/WebDAVXMLParser.h"
#include "tests/TessalCore/webdav/ReferenceMultistatusParser.h"

#include <QStringList>

#include <random>

#include <gtest/gtest.h>

namespace {

// A fixed time handed to both parsers, so that a value taken from "now" cannot differ between two
// calls.
const QDateTime kNow(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Binds lp1 itself but takes the prefix D from the root, so the result is well-formed only inside
// multistatus().
QByteArray response(const QByteArray& href, const QByteArray& props)
{
    return "<D:response xmlns:lp1=\"DAV:\">\n<D:href>" + href + "</D:href>\n<D:propstat>\n<D:prop>\n" + props
        + "\n</D:prop>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
}

QByteArray multistatus(const QByteArray& responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n" + responses
        + "</D:multistatus>\n";
}

// The replies of the fuzz target's seeds, and what servers send around
// them: hrefs of every form, dates and lengths well and badly written.
std::vector<QByteArray> documents()
{
    std::vector<QByteArray> docs;
    // A complete set of properties for a plain file, so that rows which vary the href differ in
    // nothing else.
    const QByteArray file = "<lp1:resourcetype/>\n<lp1:getcontentlength>3</lp1:getcontentlength>\n"
                            "<lp1:getlastmodified>Thu, 17 Dec 2026 15:12:00 GMT</lp1:getlastmodified>\n"
                            "<lp1:creationdate>2026-12-17T15:12:01Z</lp1:creationdate>";
    QByteArray hrefs;
    // Covers escapes in either case of hex digit, broken and cut escapes, escapes that are not
    // UTF-8, dot segments, doubled slashes, query and fragment marks, absolute addresses with
    // another host, scheme or port spelling, relative hrefs, and text that reaches the parser
    // through an entity or CDATA.
    for (const char* href : {"/dav/",
                             "/dav/x%c3%bc%20y.txt",
                             "/dav/X%C3%BCy",
                             "/dav/bad%ff%fe",
                             "/dav/a%2",
                             "/dav/a%zz",
                             "/dav/q?x=1",
                             "/dav/f#frag",
                             "/dav//double//slash/",
                             "/dav/./dot",
                             "/dav/../up",
                             "/dav/a/../b",
                             "/dav",
                             "/davx/near",
                             "/elsewhere/x",
                             "https://dav.test/dav/abs",
                             "https://DAV.test:443/dav/port",
                             "http://dav.test/dav/plain",
                             "https://other.test/dav/x",
                             "rel%2Fative",
                             "relative/child",
                             "  /dav/spaced  ",
                             "/dav/amp&amp;x",
                             "/dav/<![CDATA[cdata]]>",
                             "/dav/%2e%2e",
                             "/dav/\xc3\xa4raw",
                             "/dav/a%00b",
                             "/dav/tab%09x",
                             "",
                             "/dav/trail/"})
        hrefs += response(href, file);
    docs.push_back(multistatus(hrefs));
    QByteArray values;
    // Lengths with a sign, blanks, an exponent, nothing, or more than 64 bits hold; the three date
    // forms of HTTP; and creation dates with fractions, offsets and the impossible 30 February. A
    // comment and a child element also split a number, and one property is repeated with an empty
    // value, so the handling of a second occurrence is compared.
    for (const char* props : {"<lp1:getcontentlength>+12</lp1:getcontentlength>",
                              "<lp1:getcontentlength> 5 </lp1:getcontentlength>",
                              "<lp1:getcontentlength>-3</lp1:getcontentlength>",
                              "<lp1:getcontentlength>1e3</lp1:getcontentlength>",
                              "<lp1:getcontentlength>99999999999999999999</lp1:getcontentlength>",
                              "<lp1:getcontentlength></lp1:getcontentlength>",
                              "<lp1:getlastmodified>  Sun, 06 Nov 1994 08:49:37 GMT  </lp1:getlastmodified>",
                              "<lp1:getlastmodified>Sunday, 06-Nov-94 08:49:37 GMT</lp1:getlastmodified>",
                              "<lp1:getlastmodified>Sun Nov  6 08:49:37 1994</lp1:getlastmodified>",
                              "<lp1:getlastmodified>Sün, 06 Nov 1994 08:49:37 GMT</lp1:getlastmodified>",
                              "<lp1:getlastmodified>yesterday</lp1:getlastmodified>",
                              "<lp1:creationdate>2024-01-02T03:04:05.250Z</lp1:creationdate>",
                              "<lp1:creationdate>2024-01-02T03:04:05.123456+02:00</lp1:creationdate>",
                              "<lp1:creationdate> 2024-02-30T03:04:05.1-01:30 </lp1:creationdate>",
                              "<lp1:creationdate>2024-01-02T03:04:05Z</lp1:creationdate>",
                              "<lp1:resourcetype><D:collection/></lp1:resourcetype>",
                              "<lp1:getcontentlength>4<!-- c -->2</lp1:getcontentlength>",
                              "<lp1:getcontentlength>4<x/>2</lp1:getcontentlength>",
                              "<lp1:getlastmodified>Thu, 17 Dec 2026 15:12:00 GMT</lp1:getlastmodified>"
                              "<lp1:getlastmodified></lp1:getlastmodified>"}) {
        // Gives every entry its own path. Being static, the count runs on over later calls: the 19
        // rows are v1 to v19 the first time and start at v20 the next. That does no harm, as both
        // parsers are given the same body.
        static int n = 0;
        values += response("/dav/v" + QByteArray::number(++n), props);
    }
    docs.push_back(multistatus(values));
    // The fuzz corpus (tests/fuzz/corpus/webdav-multistatus-fuzzer), verbatim.
    docs.push_back(R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:ns0="DAV:">
<D:response xmlns:lp1="DAV:" xmlns:lp2="http://apache.org/dav/props/">
<D:href>/dav/</D:href>
<D:propstat>
<D:prop>
<lp1:resourcetype><D:collection/></lp1:resourcetype>
<lp1:creationdate>2026-12-17T15:12:01Z</lp1:creationdate>
<lp1:getlastmodified>Thu, 17 Dec 2026 15:12:00 GMT</lp1:getlastmodified>
<D:getcontenttype>httpd/unix-directory</D:getcontenttype>
</D:prop>
<D:status>HTTP/1.1 200 OK</D:status>
</D:propstat>
<D:propstat>
<D:prop>
<ns0:displayname/>
<ns0:getcontentlength/>
</D:prop>
<D:status>HTTP/1.1 404 Not Found</D:status>
</D:propstat>
</D:response>
<D:response xmlns:lp1="DAV:" xmlns:lp2="http://apache.org/dav/props/">
<D:href>/dav/x%c3%bc%20y.txt</D:href>
<D:propstat>
<D:prop>
<lp1:resourcetype/>
<lp1:getcontentlength>3</lp1:getcontentlength>
<lp1:getlastmodified>Thu, 17 Dec 2026 15:12:00 GMT</lp1:getlastmodified>
</D:prop>
<D:status>HTTP/1.1 200 OK</D:status>
</D:propstat>
</D:response>
</D:multistatus>)");
    // The same vocabulary with another prefix, on one line, with an absolute href, one that climbs
    // out of the base, and one with an escaped slash.
    docs.push_back(
        R"(<?xml version="1.0" encoding="UTF-8"?><d:multistatus xmlns:d="DAV:"><d:response><d:href>https://dav.test/dav/a/</d:href><d:propstat><d:prop><d:creationdate>2024-01-02T03:04:05.250Z</d:creationdate><d:getcontentlength>+12</d:getcontentlength><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response><d:response><d:href>/dav/../x</d:href></d:response><d:response><d:href>rel%2Fative</d:href></d:response></d:multistatus>)");
    // A document type with an entity declaration, followed by a root without any response.
    docs.push_back(
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"v\">]><D:multistatus xmlns:D=\"DAV:\"/>");
    // Cut after 700 bytes, long before the root closes, as when a connection breaks off.
    docs.push_back(multistatus(hrefs).left(700));
    // The right local names in another namespace, and then in none, so that a parser going by
    // local names alone would differ from one that heeds namespaces.
    docs.push_back("<a:multistatus xmlns:a=\"urn:other\"><a:response><a:href>/dav/ns</a:href></a:response>"
                   "<response><href>/dav/none</href></response></a:multistatus>");
    // A listing in the plain form the scanner reads, as Apache writes it.
    QByteArray plain;
    // Adds an etag, a property from another namespace and nested lock elements.
    const QByteArray apacheFile = file
        + "\n<lp1:getetag>\"0-663033a2a53ce\"</lp1:getetag>\n"
          "<lp2:executable xmlns:lp2=\"http://apache.org/dav/props/\">F</lp2:executable>\n"
          "<D:supportedlock>\n<D:lockentry>\n<D:lockscope><D:exclusive/></D:lockscope>\n"
          "</D:lockentry>\n</D:supportedlock>\n<D:lockdiscovery/>";
    for (const char* href : {"/dav/", "/dav/file%2000001.txt", "/dav/sub/", "/dav/a%2Fb", "/dav/q?x=1",
                             "https://dav.test/dav/abs", "/dav/../up", "  /dav/spaced  "})
        plain += response(href, apacheFile);
    plain += response("/dav/folder/", "<lp1:resourcetype><D:collection/></lp1:resourcetype>");
    // Has to stay the last document: the takeover test fetches it with documents().back().
    docs.push_back(multistatus(plain));
    return docs;
}

// Small damage of every kind: spans cut or doubled, bytes changed, and
// pieces of markup, escapes and paths dropped in.
std::vector<QByteArray> mutants(const QByteArray& document, int count, unsigned seed)
{
    static const std::vector<QByteArray> pieces = {"<",
                                                   ">",
                                                   "&amp;",
                                                   "&#x41;",
                                                   "%",
                                                   "%2",
                                                   "%C3",
                                                   "/..",
                                                   "/./",
                                                   "//",
                                                   "<D:href>",
                                                   "</D:href>",
                                                   "</D:response>",
                                                   "<D:collection/>",
                                                   " ",
                                                   "\n",
                                                   "<![CDATA[x]]>",
                                                   "\xff",
                                                   "\xc3",
                                                   "?",
                                                   "#",
                                                   "+",
                                                   "-"};
    // The standard fixes this generator's output for a given seed, so the same mutants come up on
    // every run and platform. Taking remainders keeps it that way, since the standard's
    // distributions may differ between libraries.
    std::mt19937 random(seed);
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QByteArray doc = document;
        // One to three edits for each mutant, each applied to the result of the one before.
        for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
            // Ranges from 0 to size() inclusive, so an insertion can also land at the very end.
            // The added 1 also avoids a remainder by zero should the document have become empty.
            const qsizetype at = qsizetype(random() % quint32(doc.size() + 1));
            // At most 15 bytes, so much of the reply stays intact and the damage reaches the
            // parsers' finer paths.
            const qsizetype span = qsizetype(random() % 16);
            switch (random() % 4) {
            // A span that reaches past the end is clipped, so no check is needed.
            case 0: doc.remove(at, span); break;
            // Doubles the bytes in place: "abc" at 1 with a span of 1 becomes "abbc". At the end
            // there is nothing to copy and the document stays as it is.
            case 1: doc.insert(at, doc.mid(at, span)); break;
            case 2:
                // The position may be one past the last byte, where there is none to change.
                if (at < doc.size())
                    doc[at] = char(random() % 256);
                break;
            default: doc.insert(at, pieces[random() % pieces.size()]); break;
            }
        }
        out.push_back(doc);
    }
    return out;
}

// Every value an entry carries, or the failure, as one line per entry.
template <typename Parse> QStringList outcome(Parse parse)
{
    // parse() returns its whole vector before the first line is added, so a failure is always the
    // only line. The tests rely on this when they look at the first line to tell failures from
    // entries.
    QStringList lines;
    try {
        for (const FileItem& item : parse()) {
            // Dates are written with milliseconds so that a fraction such as ".250" is compared
            // too, and permissions in octal.
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                         .arg(item.name(), item.path())
                         .arg(item.isDirectory())
                         .arg(item.size())
                         .arg(item.modificationDate().toString(Qt::ISODateWithMs),
                              item.creationDate().toString(Qt::ISODateWithMs))
                         .arg(item.posixPermissions(), 0, 8);
        }
    } catch (const TessalError& error) {
        // Includes the message, so failing alike also means failing with the same words.
        lines << QStringLiteral("failed: ") + error.errorDescription();
    }
    return lines;
}

class WebDAVXMLParserSameness : public ::testing::TestWithParam<const char*>
{
};

}  // namespace

TEST_P(WebDAVXMLParserSameness, GivesTheReferenceEntriesForEveryReplyAndItsMutants)
{
    const QString base = QString::fromLatin1(GetParam());
    const WebDAVAddress address = *WebDAVAddress::parse(base);
    // Raised for each document, so that every one is damaged in its own way.
    unsigned seed = 1;
    int compared = 0;
    for (const QByteArray& document : documents()) {
        std::vector<QByteArray> cases = mutants(document, 400, seed++);
        // The undamaged document is compared first, so a plain disagreement shows before one that
        // needs a mutation.
        cases.insert(cases.begin(), document);
        for (const QByteArray& body : cases) {
            const QStringList expected
                = outcome([&] { return test::referenceMultistatus(body, base, kNow); });
            // Parsed in one call, a body must match in its failures too, message included.
            ASSERT_EQ(outcome([&] { return WebDAVXMLParser::parse(body, address, kNow); }), expected)
                << body.toStdString();
            // As it arrives from the network: in small pieces.
            const QStringList inPieces = outcome([&] {
                WebDAVXMLParser parser(address, kNow);
                // Steps of seven bytes cut through tags, escapes and multi-byte characters; mid()
                // shortens the last piece.
                for (qsizetype at = 0; at < body.size(); at += 7)
                    parser.addData(body.mid(at, 7));
                return parser.finish();
            });
            // Pieces are compared only where the reference gives entries. value(0) is an empty
            // string for a reply without any, so an empty listing is still compared.
            if (!expected.value(0).startsWith(QLatin1String("failed")))
                ASSERT_EQ(inPieces, expected) << body.toStdString();
            ++compared;
        }
    }
    // Eight documents with 401 bodies each make 3208 comparisons; the bound catches a change that
    // quietly empties the lists.
    EXPECT_GT(compared, 2000);
}

// A reply longer than the parser keeps while it scans: the reader takes
// over midway, from the first byte.
TEST_P(WebDAVXMLParserSameness, GivesTheReferenceEntriesWhenTheReaderTakesOverMidway)
{
    const QString base = QString::fromLatin1(GetParam());
    const WebDAVAddress address = *WebDAVAddress::parse(base);
    // The plain Apache-style listing, which the scanner can read by itself when undamaged, so the
    // change of reader comes from the limit.
    const QByteArray document = documents().back();
    std::vector<QByteArray> cases = mutants(document, 200, 99);
    cases.insert(cases.begin(), document);
    for (const QByteArray& body : cases) {
        const QStringList expected = outcome([&] { return test::referenceMultistatus(body, base, kNow); });
        // Each limit is shorter than the body. The first piece of seven bytes already passes 1, a
        // limit of 300 is passed inside the listing, and size() - 1 only with the last piece, when
        // nearly everything has been scanned.
        for (const qsizetype kept : {qsizetype(1), qsizetype(300), body.size() - 1}) {
            const QStringList taken = outcome([&] {
                // A new parser for each limit, as one instance takes a single reply from its first
                // byte to finish().
                WebDAVXMLParser parser(address, kNow, kept);
                for (qsizetype at = 0; at < body.size(); at += 7)
                    parser.addData(body.mid(at, 7));
                return parser.finish();
            });
            if (!expected.value(0).startsWith(QLatin1String("failed")))
                ASSERT_EQ(taken, expected) << kept << body.toStdString();
        }
    }
}

// The same hrefs fall differently under each base: "/elsewhere/x" lies below the root but outside
// "/dav/", and "/dav/a/" lies outside "/d%20v/", whose own path carries an escape.
INSTANTIATE_TEST_SUITE_P(Bases, WebDAVXMLParserSameness,
                         ::testing::Values("https://dav.test/dav/", "https://dav.test/",
                                           "https://dav.test/d%20v/"));
