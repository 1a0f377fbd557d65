/*
 * Checks a scanner that reads simple XML piece by piece and declares itself unsure of the forms it
 * leaves to a full reader. scan() feeds a body in pieces of a given size while the state is still
 * reading, and a Recorder turns the events into one line of text. One test demands the same line
 * for every piece size; the table then pins the final state of many small bodies, fed whole and in
 * pieces of three bytes.
 */
#include "TessalCore/webdav/WebDAVMultistatusScanner.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using State = WebDAVMultistatusScanner::State;

// Small enough for the last rows of the table to exceed it with short bodies, yet larger than any
// single tag or text in kApache.
constexpr qsizetype kTextLimit = 128;

// The events as one line: "+name" opens, "-name" closes, text in quotes.
class Recorder : public WebDAVMultistatusScanner::Handler
{
public:
    void startElement(QLatin1StringView name) override
    {
        // Text gathered so far belongs before this tag, so it is written out first.
        flush();
        m_line += QLatin1String(" +") + name;
    }
    // One run of text may come in several calls when a piece ends inside it; joining them keeps
    // the recorded line independent of the piece size.
    void characters(QLatin1StringView text) override { m_text += text; }
    void endElement(QLatin1StringView name) override
    {
        flush();
        m_line += QLatin1String(" -") + name;
    }
    QString line()
    {
        // Writes text still pending after the last tag; the trim then drops the blank that each
        // event starts with.
        flush();
        return m_line.trimmed();
    }

private:
    void flush()
    {
        // Tags that follow each other directly leave no empty pair of quotes in the line.
        if (!m_text.isEmpty())
            m_line += QLatin1String(" \"") + m_text + QLatin1Char('"');
        m_text.clear();
    }
    QString m_line;
    QString m_text;
};

struct Scanned
{
    State state;
    QString events;
};

Scanned scan(const QByteArray& body, qsizetype pieceSize)
{
    WebDAVMultistatusScanner scanner(kTextLimit);
    Recorder recorder;
    State state = State::reading;
    // Nothing more is fed once the state is ended or unsure. The last piece is shortened to what
    // is left: ten bytes in pieces of three go as 3, 3, 3 and 1.
    for (qsizetype at = 0; at < body.size() && state == State::reading; at += pieceSize)
        state
            = scanner.feed(QByteArrayView(body).sliced(at, std::min(pieceSize, body.size() - at)), recorder);
    return {state, recorder.line()};
}

// Binds three prefixes (D, lp1 and ns0) to the same namespace and holds self-closed elements, a
// blank inside "</D:prop >" and texts of nothing but a newline or tab.
const QByteArray kApache = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n"
                           "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n"
                           "<D:href>/dav/a%20b</D:href>\n"
                           "<D:propstat><D:prop><lp1:resourcetype/>"
                           "<lp1:getetag>\"0-663033a2a53ce\"</lp1:getetag>\t<ns0:displayname/>"
                           "</D:prop ></D:propstat>\n</D:response>\n</D:multistatus>\n";

// Names come without their prefix, and a self-closed element both opens and closes. Blank text
// inside the root is reported, but not the newline before or after it. The etag shows doubled
// quotes because its own stand inside the recorder's.
const char* const kApacheEvents
    = "+multistatus \"\n\" +response \"\n\" +href \"/dav/a%20b\" -href \"\n\" +propstat +prop +resourcetype "
      "-resourcetype +getetag \"\"0-663033a2a53ce\"\" -getetag \"\t\" +displayname -displayname -prop "
      "-propstat \"\n\" -response \"\n\" -multistatus";

TEST(WebDAVMultistatusScanner, ReadsTheServersPlainFormInAnyPiecesAlike)
{
    // Size 1 cuts between every two bytes, and the last size feeds the body whole. The assertions
    // stop at the first size that fails instead of repeating the failure for each.
    for (qsizetype pieceSize = 1; pieceSize <= kApache.size(); ++pieceSize) {
        const Scanned scanned = scan(kApache, pieceSize);
        ASSERT_EQ(scanned.state, State::ended) << pieceSize;
        ASSERT_EQ(scanned.events, QLatin1String(kApacheEvents)) << pieceSize;
    }
}

struct ScanCase
{
    const char* name;
    QByteArray body;
    State state;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebDAVMultistatusScannerForms : public ::testing::TestWithParam<ScanCase>
{
};

// Every form it is not sure a namespace-aware XML reader takes alike is
// left to that reader; a reply cut short is still being read.
TEST_P(WebDAVMultistatusScannerForms, EndsOnlyWhatItIsSureOf)
{
    // Pieces of three split markers that must be known across a cut: "<a>x]]>y</a>" arrives as
    // "<a>", "x]]", ">y<", "/a>", so "]]>" is never seen in one piece.
    const ScanCase& c = GetParam();
    EXPECT_EQ(scan(c.body, c.body.size()).state, c.state);
    EXPECT_EQ(scan(c.body, 3).state, c.state);
}

// A prefix ends with the element that declares it, so PrefixOutOfScope fails at "p:c". In
// PrefixMismatch both prefixes name the same namespace, but an end tag has to repeat the prefix as
// written. LongTextAcrossEndTags has 64 + 65 = 129 bytes of text, one over the limit, though
// neither part exceeds it alone: an end tag does not restart the count. LongTag passes the limit
// with blanks only, so the limit holds for tags too.
INSTANTIATE_TEST_SUITE_P(
    Table, WebDAVMultistatusScannerForms,
    ::testing::Values(
        ScanCase{"EmptyRoot", "<a/>", State::ended}, ScanCase{"BlanksAround", " \n<a></a>\t\n", State::ended},
        ScanCase{"SingleQuotes", "<?xml version='1.0' encoding='UTF-8' ?><a xmlns:p='u'><p:b/></a>",
                 State::ended},
        ScanCase{"NoEncoding", "<?xml version=\"1.0\"?><a/>", State::ended},
        ScanCase{"BlanksInTags", "<a  xmlns:p = \"u\"\n><p:b\t/></a >", State::ended},
        ScanCase{"CutInTag", "<a><b", State::reading}, ScanCase{"CutInText", "<a>text", State::reading},
        ScanCase{"Comment", "<a><!-- c --></a>", State::unsure},
        ScanCase{"CData", "<a><![CDATA[x]]></a>", State::unsure},
        ScanCase{"DocumentType", "<!DOCTYPE a><a/>", State::unsure},
        ScanCase{"Reference", "<a>x&amp;y</a>", State::unsure},
        ScanCase{"CarriageReturn", "<a>x\r\ny</a>", State::unsure},
        ScanCase{"BeyondAscii", "<a>\xc3\xa4</a>", State::unsure},
        ScanCase{"ControlByte", "<a>\x01</a>", State::unsure},
        ScanCase{"CloseInText", "<a>x]]>y</a>", State::unsure},
        ScanCase{"Attribute", "<a b=\"c\"/>", State::unsure},
        ScanCase{"UndeclaredPrefix", "<p:a/>", State::unsure},
        ScanCase{"PrefixOutOfScope", "<a><b xmlns:p=\"u\"/><p:c/></a>", State::unsure},
        ScanCase{"TwoColons", "<a:b:c xmlns:a=\"u\"/>", State::unsure},
        ScanCase{"EmptyNamespace", "<a xmlns:p=\"\"/>", State::unsure},
        ScanCase{"ReservedPrefix", "<a xmlns:xml=\"u\"/>", State::unsure},
        ScanCase{"DeclaredTwice", "<a xmlns:p=\"u\" xmlns:p=\"v\"/>", State::unsure},
        ScanCase{"NoBlankBetween", "<a xmlns:p=\"u\"xmlns:q=\"v\"/>", State::unsure},
        ScanCase{"TabInValue", "<a xmlns:p=\"u\tv\"/>", State::unsure},
        ScanCase{"Mismatch", "<a><b></a></b>", State::unsure},
        ScanCase{"PrefixMismatch", "<a xmlns:p=\"u\" xmlns:q=\"u\"><p:b></q:b></a>", State::unsure},
        ScanCase{"ExtraContent", "<a/>x", State::unsure}, ScanCase{"SecondRoot", "<a/><b/>", State::unsure},
        ScanCase{"TextBeforeRoot", "x<a/>", State::unsure},
        ScanCase{"LateDeclaration", " <?xml version=\"1.0\"?><a/>", State::unsure},
        ScanCase{"Standalone", "<?xml version=\"1.0\" standalone=\"yes\"?><a/>", State::unsure},
        ScanCase{"OtherEncoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", State::unsure},
        ScanCase{"Instruction", "<a><?pi x?></a>", State::unsure},
        ScanCase{"NameStartsWithDigit", "<a><1/></a>", State::unsure},
        ScanCase{"StrayEndTag", "</a>", State::unsure},
        ScanCase{"LongText", "<a>" + QByteArray(kTextLimit + 1, 'x') + "</a>", State::unsure},
        ScanCase{"LongTextAcrossEndTags",
                 "<a><b>" + QByteArray(kTextLimit / 2, 'x') + "</b>" + QByteArray(kTextLimit / 2 + 1, 'y')
                     + "</a>",
                 State::unsure},
        ScanCase{"LongTag", "<a " + QByteArray(kTextLimit, ' ') + "/>", State::unsure}));

}  // namespace
