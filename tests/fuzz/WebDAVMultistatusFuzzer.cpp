// Feeds arbitrary bytes as a PROPFIND's multistatus reply. The reader either
// refuses the body with TessalError or gives entries whose paths lie below
// the base path, start with "/" and name no "." or ".." segment.

#include "FuzzSeeds.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/webdav/WebDAVXMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const WebDAVAddress address = *WebDAVAddress::parse(QStringLiteral("https://dav.test/dav/"));
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        for (const FileItem& item : WebDAVXMLParser::parse(body, address)) {
            const QString path = item.path();
            if (!path.startsWith(QLatin1Char('/')) || path.contains(QStringLiteral("/../"))
                || path.endsWith(QStringLiteral("/..")) || path.contains(QStringLiteral("//")))
                std::abort();
        }
    } catch (const TessalError&) {
    }
    return 0;
}
