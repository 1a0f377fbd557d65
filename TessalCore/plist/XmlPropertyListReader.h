#pragma once

#include <QByteArray>
#include <QVariant>
#include <QXmlStreamReader>

#include <optional>

// Decodes one XML property list (<plist> holding one object). Internal
// entities are expanded only within QXmlStreamReader's limit, external ones
// never; nesting deeper than a sane limit reads as nothing.
class XmlPropertyListReader
{
public:
    explicit XmlPropertyListReader(const QByteArray& bytes, bool acceptsReferences = false);

    // The root object as PropertyList::read describes it; with references
    // accepted, as PropertyList::readArchive does.
    std::optional<QVariant> read();

private:
    // Each starts on the element's start tag and ends on its end tag.
    std::optional<QVariant> value(int depth);
    std::optional<QVariant> array(int depth);
    std::optional<QVariant> dictionary(int depth);
    std::optional<QVariant> scalar();

    QXmlStreamReader m_xml;
    bool m_acceptsReferences;
};
