/*
 * Walks the XML once with a pull parser and builds the matching QVariant tree. The methods share
 * m_xml as their cursor: value looks at the current start tag and passes it to array, dictionary
 * or scalar, and the containers call value again for their children. A failure at any level is
 * passed up, so read returns a whole tree or nothing.
 */
#include "TessalCore/plist/XmlPropertyListReader.h"

#include "TessalCore/plist/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Tags nest one level; anything near this deep is hostile.
constexpr int kMaxXmlDepth = 128;

std::optional<QVariant> integer(const QString& text)
{
    bool ok = false;
    // Base 10 is fixed, so "010" is ten and "0x10" is refused; a number beyond 64 bits clears ok
    // as well.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

std::optional<QVariant> real(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

std::optional<QVariant> date(const QString& text)
{
    // A time with an offset is converted, so 12:00:00+02:00 becomes 10:00 UTC.
    const QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    return value.isValid() ? std::optional<QVariant>(value.toTimeZone(QTimeZone::utc())) : std::nullopt;
}

std::optional<QVariant> data(const QString& text)
{
    QByteArray base64 = text.toLatin1();
    // Base64 in a property list is usually wrapped and indented, and the strict decoding below
    // would stop at the first space or line break.
    base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QVariant>(decoded.decoded) : std::nullopt;
}

}  // namespace

XmlPropertyListReader::XmlPropertyListReader(const QByteArray& bytes, bool acceptsReferences)
    : m_xml(bytes)
    , m_acceptsReferences(acceptsReferences)
{
}

std::optional<QVariant> XmlPropertyListReader::read()
{
    if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!m_xml.readNextStartElement())
        return std::nullopt;
    std::optional<QVariant> root = value(0);
    // One object only, and a well-formed document to its end.
    if (!root || m_xml.readNextStartElement())
        return std::nullopt;
    // An error after the root's end tag shows only once the parser has got there, so the rest is
    // read before hasError is asked.
    while (!m_xml.atEnd())
        m_xml.readNext();
    if (m_xml.hasError())
        return std::nullopt;
    return root;
}

std::optional<QVariant> XmlPropertyListReader::value(int depth)
{
    // The root is at depth 0, so depth 128 still reads and 129 does not. This bounds the recursion
    // through array and dictionary, and with it the stack used.
    if (depth > kMaxXmlDepth)
        return std::nullopt;
    const QStringView name = m_xml.name();
    if (name == QLatin1String("array"))
        return array(depth);
    if (name == QLatin1String("dict"))
        return dictionary(depth);
    return scalar();
}

std::optional<QVariant> XmlPropertyListReader::array(int depth)
{
    QVariantList items;
    while (m_xml.readNextStartElement()) {
        std::optional<QVariant> item = value(depth + 1);
        if (!item)
            return std::nullopt;
        items.append(*item);
    }
    // The loop ends alike at the closing tag and at a parse error; without this test a list cut
    // short would pass as complete.
    if (m_xml.hasError())
        return std::nullopt;
    return QVariant(items);
}

std::optional<QVariant> XmlPropertyListReader::dictionary(int depth)
{
    QVariantMap entries;
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = m_xml.readElementText();
        // A key directly before the closing tag has no value: no start element follows, and the
        // dictionary is refused.
        if (m_xml.hasError() || !m_xml.readNextStartElement())
            return std::nullopt;
        std::optional<QVariant> entry = value(depth + 1);
        if (!entry)
            return std::nullopt;
        // When a key occurs twice, the later value replaces the earlier one.
        entries.insert(key, *entry);
    }
    if (m_xml.hasError())
        return std::nullopt;
    // The XML form of a keyed archive's reference.
    const QVariant uid = entries.value(QStringLiteral("CF$UID"));
    // Without the key, uid is an invalid QVariant and fails the type test. A dictionary with
    // further entries stays an ordinary map.
    if (m_acceptsReferences && entries.size() == 1 && uid.typeId() == QMetaType::LongLong) {
        // The cast to quint64 would turn -1 into an enormous position.
        if (uid.toLongLong() < 0)
            return std::nullopt;
        return QVariant::fromValue(PropertyListUID{quint64(uid.toLongLong())});
    }
    return QVariant(entries);
}

std::optional<QVariant> XmlPropertyListReader::scalar()
{
    // Copied, since readElementText moves the parser on to the end tag, while name() is only a
    // view into the parser's current state.
    const QString name = m_xml.name().toString();
    // Child elements inside a scalar are an error of readElementText.
    const QString text = m_xml.readElementText();
    if (m_xml.hasError())
        return std::nullopt;
    if (name == QLatin1String("string"))
        return QVariant(text);
    if (name == QLatin1String("integer"))
        return integer(text);
    if (name == QLatin1String("real"))
        return real(text);
    if (name == QLatin1String("true") || name == QLatin1String("false"))
        return QVariant(name == QLatin1String("true"));
    if (name == QLatin1String("date"))
        return date(text);
    if (name == QLatin1String("data"))
        return data(text);
    return std::nullopt;
}
