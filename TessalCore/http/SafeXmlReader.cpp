#include "TessalCore/http/SafeXmlReader.h"

SafeXmlReader::SafeXmlReader(QByteArray xml)
    : m_xml(std::move(xml))
    , m_device(&m_xml)
{
    m_device.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_device);
    m_reader.setNamespaceProcessing(true);
    // A document type can stand only before the root element; anywhere
    // else QXmlStreamReader takes it for an error of its own.
    while (!m_reader.atEnd() && !m_reader.hasError()) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            m_reader.raiseError(QStringLiteral("XML with a document type declaration is refused"));
            return;
        }
        if (token == QXmlStreamReader::StartElement)
            return;
    }
    if (!m_reader.hasError())
        m_reader.raiseError(QStringLiteral("the XML has no root element"));
}
