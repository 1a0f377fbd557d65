#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

// How the library reads XML that a server sent (S3 listings, WebDAV
// multistatus, error bodies): namespaces resolved, and no document type
// declaration at all, so no entity can be declared, external or internal,
// and nothing is fetched or expanded; QXmlStreamReader's own
// entity-expansion limit stays as it is.
class SafeXmlReader
{
public:
    // Reads the prolog: afterwards reader() stands on the root element's
    // start, or has an error.
    explicit SafeXmlReader(QByteArray xml);
    // For XML that arrives in pieces, read while it arrives: addData() each
    // piece, then readNext() until isWaiting(). Once the last piece is in,
    // a reader still waiting holds the error of a document cut short.
    SafeXmlReader();
    SafeXmlReader(const SafeXmlReader&) = delete;
    SafeXmlReader& operator=(const SafeXmlReader&) = delete;

    void addData(const QByteArray& piece);
    // The reader's next token, under the same rule for the prolog.
    QXmlStreamReader::TokenType readNext();
    // Whether the bytes so far end inside the document.
    bool isWaiting() const { return m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError; }

    QXmlStreamReader& reader() { return m_reader; }
    bool hasError() const { return m_reader.hasError(); }
    QString errorString() const { return m_reader.errorString(); }

private:
    QByteArray m_xml;
    // Read through a device, the text is decoded a buffer at a time; handed
    // the whole array, the reader took well over twice as long on a
    // listing of some megabytes.
    QBuffer m_device;
    QXmlStreamReader m_reader;
    bool m_inRoot = false;
};
