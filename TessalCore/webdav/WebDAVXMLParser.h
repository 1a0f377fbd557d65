#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/http/SafeXmlReader.h"
#include "TessalCore/webdav/WebDAVAddress.h"
#include "TessalCore/webdav/WebDAVMultistatusScanner.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <vector>

// Reads a PROPFIND's multistatus reply into entries, in reply order, the
// requested resource itself included. Elements count by their local name
// whatever the namespace; a document type declaration is refused. An entry
// whose href names nothing of this connection (another origin, outside the
// base path) is left out. The reply may come whole (parse) or in pieces as
// it arrives (addData, then finish), with the same entries and failures.
// One reply per object; parse is callable from any thread.
//
// A reply in the plain form servers write is read by a scanner of its own;
// one it is unsure of is read again from its first byte by the full XML
// reader, piece by piece as it came, so that both give the same entries and
// the same failures.
class WebDAVXMLParser : private WebDAVMultistatusScanner::Handler
{
public:
    // How much of a reply is kept, by default, while the scanner reads it.
    static constexpr qsizetype defaultKeptBytes = qsizetype(32) << 20;

    // now stands in for missing dates.
    explicit WebDAVXMLParser(WebDAVAddress address, QDateTime now = QDateTime::currentDateTimeUtc(),
                             qsizetype keptBytes = defaultKeptBytes);

    // Reads as far as the bytes so far reach. After an error, or after the
    // root element has ended, further bytes are not read. Throws
    // HttpReplyLimit::exceeded() once the reply passes
    // HttpReplyLimit::streamedMultistatus, or a text node or a run of bytes
    // without markup passes HttpReplyLimit::xmlRun.
    void addData(QByteArrayView piece);
    // The entries, once the whole reply is in. Throws TessalError::unknown
    // with the XML reader's message and line for a body that is not
    // well-formed or was cut short.
    std::vector<FileItem> finish();

    static std::vector<FileItem> parse(const QByteArray& body, const WebDAVAddress& address,
                                       const QDateTime& now = QDateTime::currentDateTimeUtc());

    // A signed decimal within 64 bits, blanks around it allowed.
    static std::optional<qint64> contentLength(QStringView text);
    // An ISO 8601 date-time with fractional seconds and a zone.
    static std::optional<QDateTime> creationDate(QStringView text);

private:
    // The values one response has given so far; each element replaces its
    // own, even with nothing, and each response starts afresh.
    struct ResponseValues
    {
        std::optional<QString> href;
        std::optional<qint64> contentLength;
        std::optional<QDateTime> lastModified;
        std::optional<QDateTime> creationDate;
        bool isCollection = false;
    };
    void countBytes(QByteArrayView piece);
    void scan(QByteArrayView piece);
    void readWithReader(const QByteArray& piece);
    void readKeptWithReader();
    void readAvailable();
    void startElement(QLatin1StringView name) override;
    void characters(QLatin1StringView text) override;
    void endElement(QLatin1StringView name) override;
    template <typename View> void startElementNamed(View name);
    template <typename View> void charactersOf(View text);
    template <typename View> void endElementNamed(View name);
    std::optional<FileItem> entryOf(const ResponseValues& values) const;

    const WebDAVAddress m_address;
    const QDateTime m_now;
    WebDAVMultistatusScanner m_scanner;
    // Until the scanner is sure or gives up, the bytes it has read and the
    // size of each piece they came in, for the XML reader to read again as
    // they came; past m_keptLimit the reader takes over at once, so that a
    // huge reply is not held twice.
    const qsizetype m_keptLimit;
    bool m_scanning = true;
    QByteArray m_kept;
    std::vector<qsizetype> m_keptPieceSizes;
    SafeXmlReader m_xml;
    bool m_ended = false;
    std::vector<FileItem> m_items;
    ResponseValues m_values;
    // The text since the last start tag, gathered only inside the
    // elements an entry reads (m_openValues of them are open), and its
    // length counted everywhere.
    QString m_text;
    qsizetype m_textLength = 0;
    int m_openValues = 0;
    qsizetype m_received = 0;
    // The bytes since the last "<" or ">".
    qsizetype m_run = 0;
};
