/*
 * Checks that decoded bytes have the shape of a keyed archive, then answers look-ups in its object
 * list. The private constructor is reached only from read, after both containers passed their type
 * tests, so the look-ups need not test them again. Both topObject and className go through
 * resolve, the one place where a reference becomes a list entry.
 */
#include "TessalCore/plist/KeyedArchive.h"

#include "TessalCore/plist/PropertyList.h"

KeyedArchive::KeyedArchive(QVariantList objects, QVariantMap top)
    : m_objects(std::move(objects))
    , m_top(std::move(top))
{
}

std::optional<KeyedArchive> KeyedArchive::read(const QByteArray& bytes)
{
    if (bytes.size() > maximumSize)
        return std::nullopt;
    const std::optional<QVariant> root = PropertyList::readArchive(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap archive = root->toMap();
    const QVariant objects = archive.value(QStringLiteral("$objects"));
    const QVariant top = archive.value(QStringLiteral("$top"));
    if (archive.value(QStringLiteral("$archiver")).toString() != QStringLiteral("NSKeyedArchiver")
        || objects.typeId() != QMetaType::QVariantList || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return KeyedArchive(objects.toList(), top.toMap());
}

std::optional<QVariant> KeyedArchive::topObject(const QString& key) const
{
    const auto found = m_top.constFind(key);
    if (found == m_top.constEnd())
        return std::nullopt;
    return resolve(*found);
}

std::optional<QVariant> KeyedArchive::resolve(const QVariant& value) const
{
    // A plain integer is a value and comes back unchanged, even when it would fit as a position;
    // only the UID type counts as a reference.
    if (value.metaType() != QMetaType::fromType<PropertyListUID>())
        return value;
    const quint64 index = value.value<PropertyListUID>().value;
    // With three objects, 0 to 2 pass and 3 gives nothing. Comparing as quint64 before the cast
    // below keeps a huge value from turning into a negative position.
    if (index >= quint64(m_objects.size()))
        return std::nullopt;
    return m_objects.at(qsizetype(index));
}

QString KeyedArchive::className(const QVariantMap& object) const
{
    const auto found = object.constFind(QStringLiteral("$class"));
    if (found == object.constEnd())
        return {};
    const std::optional<QVariant> description = resolve(*found);
    if (!description || description->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant name = description->toMap().value(QStringLiteral("$classname"));
    return name.typeId() == QMetaType::QString ? name.toString() : QString();
}
