#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

class WebDAVAddress;

// Reads a PROPFIND's multistatus reply into entries, in reply order, the
// requested resource itself included. Elements count by their local name
// whatever the namespace; a document type declaration is refused. An entry
// whose href names nothing of this connection (another origin, outside the
// base path) is left out. Pure; callable from any thread.
class WebDAVXMLParser
{
public:
    WebDAVXMLParser() = delete;

    // Throws TessalError::unknown with the XML reader's message and line for
    // a body that is not well-formed. now stands in for missing dates.
    static std::vector<FileItem> parse(const QByteArray& body, const WebDAVAddress& address,
                                       const QDateTime& now = QDateTime::currentDateTimeUtc());

    // A signed decimal within 64 bits, blanks around it allowed.
    static std::optional<qint64> contentLength(QStringView text);
    // An ISO 8601 date-time with fractional seconds and a zone.
    static std::optional<QDateTime> creationDate(QStringView text);
};
