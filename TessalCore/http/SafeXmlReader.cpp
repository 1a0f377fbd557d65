/*
 * Wraps QXmlStreamReader so that a document type before the root element becomes an error. Given a
 * whole array, the constructor itself runs to the root; otherwise the caller adds pieces and pulls
 * the tokens. Both ways go through readNext(), whose check ends once m_inRoot is set.
 */
#include "TessalCore/http/SafeXmlReader.h"

SafeXmlReader::SafeXmlReader(QByteArray xml)
    : m_xml(std::move(xml))
    , m_device(&m_xml)
{
    m_device.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_device);
    m_reader.setNamespaceProcessing(true);
    while (!m_reader.atEnd() && !m_reader.hasError()) {
        if (readNext() == QXmlStreamReader::StartElement)
            return;
    }
    if (!m_reader.hasError())
        m_reader.raiseError(QStringLiteral("the XML has no root element"));
}

SafeXmlReader::SafeXmlReader()
{
    m_reader.setNamespaceProcessing(true);
}

void SafeXmlReader::addData(const QByteArray& piece)
{
    m_reader.addData(piece);
}

// Until the root has started, tokens must be pulled here, as reading from reader() directly would
// bypass the check.
QXmlStreamReader::TokenType SafeXmlReader::readNext()
{
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    if (m_inRoot)
        return token;
    // A document type can stand only before the root element; anywhere
    // else QXmlStreamReader takes it for an error of its own.
    if (token == QXmlStreamReader::DTD) {
        m_reader.raiseError(QStringLiteral("XML with a document type declaration is refused"));
        return QXmlStreamReader::Invalid;
    }
    m_inRoot = token == QXmlStreamReader::StartElement;
    return token;
}
