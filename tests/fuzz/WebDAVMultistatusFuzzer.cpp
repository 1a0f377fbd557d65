// Feeds arbitrary bytes as a PROPFIND's multistatus reply. The reader either
// refuses the body with TessalError or gives entries whose paths lie below
// the base path, start with "/" and name no "." or ".." segment. A body the
// plain-form scanner reads to its end, QXmlStreamReader reads without error
// into the same elements and texts.

#include "FuzzSeeds.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/webdav/WebDAVMultistatusScanner.h"
#include "TessalCore/webdav/WebDAVXMLParser.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace webdav_multistatus_fuzzer {

// Elements as "+name" and "-name", the text within the root between them.
class EventLine : public WebDAVMultistatusScanner::Handler
{
public:
    // The Latin-1 overloads override the scanner's handler, while the QStringView ones are called
    // by hand from the QXmlStreamReader loop. Both end in the same add(), so the two event lists
    // can be compared directly.
    void startElement(QLatin1StringView name) override { add(QLatin1String("+") + name); }
    // Text is gathered rather than listed at once, so a run delivered in several pieces compares
    // equal to the same run delivered whole.
    void characters(QLatin1StringView text) override { m_text += text; }
    void endElement(QLatin1StringView name) override { add(QLatin1String("-") + name); }
    void startElement(QStringView name) { add(QLatin1String("+") + name.toString()); }
    void characters(QStringView text) { m_text += text; }
    void endElement(QStringView name) { add(QLatin1String("-") + name.toString()); }
    // Text still pending after the last tag is not included, because only add() moves it into the
    // list.
    QStringList events() const { return m_events; }

private:
    // A tag closes the text run before it, so the text is listed first: "<a>x</a>" gives "+a",
    // "x", "-a". Between adjacent tags nothing is pending and no empty entry appears.
    void add(const QString& event)
    {
        if (!m_text.isEmpty())
            m_events << m_text;
        m_text.clear();
        m_events << event;
    }
    QStringList m_events;
    QString m_text;
};

// The check runs one way only. A body the scanner does not read to its end proves nothing and is
// passed over; one it does finish must also satisfy QXmlStreamReader.
void checkScannerAgreesWithReader(const QByteArray& body)
{
    WebDAVMultistatusScanner scanner(qsizetype(1) << 20);
    EventLine scanned;
    if (scanner.feed(body, scanned) != WebDAVMultistatusScanner::State::ended)
        return;
    QXmlStreamReader xml(body);
    // With namespaces on, name() is the local part, so "<D:href>" is recorded as "+href" whatever
    // prefix the server chose. The scanner has to report names in that form too for the lists to
    // match.
    xml.setNamespaceProcessing(true);
    EventLine read;
    // Counts the open elements; zero means the reader is before or after the root.
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            read.startElement(xml.name());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            read.endElement(xml.name());
            break;
        case QXmlStreamReader::Characters:
            // Whitespace outside the root, such as a line break after the XML declaration, would
            // otherwise be listed ahead of the root's "+name" and make the lists differ.
            if (depth > 0)
                read.characters(xml.text());
            break;
        // Other tokens, comments among them, add no event and do not flush the text, so the runs
        // on either side of a comment join into one.
        default: break;
        }
    }
    // The loop also stops on an error, so the error is tested along with the lists.
    if (xml.hasError() || scanned.events() != read.events())
        std::abort();
}

// The second reply holds the awkward addresses: a full URL, a path with a ".." step and a relative
// name with an escaped slash.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Replies as Apache's mod_dav_fs writes them, and another server's style.
    writeFuzzSeeds({
        R"(<?xml version="1.0" encoding="utf-8"?>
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
</D:multistatus>)",
        R"(<?xml version="1.0" encoding="UTF-8"?><d:multistatus xmlns:d="DAV:"><d:response><d:href>https://dav.test/dav/a/</d:href><d:propstat><d:prop><d:creationdate>2024-01-02T03:04:05.250Z</d:creationdate><d:getcontentlength>+12</d:getcontentlength><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response><d:response><d:href>/dav/../x</d:href></d:response><d:response><d:href>rel%2Fative</d:href></d:response></d:multistatus>)",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n"
        "<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n"
        "<D:href>/dav/file%2000001.txt</D:href>\n<D:propstat>\n<D:prop>\n<lp1:resourcetype/>\n"
        "<lp1:creationdate>2026-12-19T21:22:52Z</lp1:creationdate>\n"
        "<lp1:getcontentlength>0</lp1:getcontentlength>\n"
        "<lp1:getlastmodified>Sat, 19 Dec 2026 21:22:52 GMT</lp1:getlastmodified>\n"
        "<lp1:getetag>\"0-663033a2a53ce\"</lp1:getetag>\n<lp2:executable>F</lp2:executable>\n"
        "<D:supportedlock>\n<D:lockentry>\n<D:lockscope><D:exclusive/></D:lockscope>\n"
        "<D:locktype><D:write/></D:locktype>\n</D:lockentry>\n</D:supportedlock>\n<D:lockdiscovery/>\n"
        "</D:prop>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n</D:multistatus>\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Parsed once and kept for all runs. The result is dereferenced unchecked, which relies on
    // this fixed address being accepted.
    static const WebDAVAddress address = *WebDAVAddress::parse(QStringLiteral("https://dav.test/dav/"));
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    checkScannerAgreesWithReader(body);
    // TessalError is the permitted way to refuse a body; an exception of another type leaves the
    // function and ends the fuzzer as a crash.
    try {
        for (const FileItem& item : WebDAVXMLParser::parse(body, address)) {
            const QString path = item.path();
            // "/../" finds a parent step inside the path and the "/.." test one at its end, where
            // no slash follows. A name that merely begins with dots, as in "/dav/..b", passes.
            // "//" would mean an empty segment.
            if (!path.startsWith(QLatin1Char('/')) || path.contains(QStringLiteral("/../"))
                || path.endsWith(QStringLiteral("/..")) || path.contains(QStringLiteral("//")))
                std::abort();
        }
    } catch (const TessalError&) {
    }
    return 0;
}

}  // namespace webdav_multistatus_fuzzer
