#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// An object graph as NSKeyedArchiver writes it: a property list holding
// "$archiver", the list "$objects" and the dictionary "$top", whose objects
// refer to each other by their position in "$objects". Every reference is
// checked against that list, so a reader following them never leaves it.
class KeyedArchive
{
public:
    // Larger archives are refused unread: the colours and small records kept
    // this way are a few hundred bytes.
    static constexpr qsizetype maximumSize = 1024 * 1024;

    // Nothing unless the bytes are such an archive, within maximumSize.
    static std::optional<KeyedArchive> read(const QByteArray& bytes);

    // The object "$top" names by key ("root" for a single archived object).
    std::optional<QVariant> topObject(const QString& key = QStringLiteral("root")) const;
    // The object a reference points to; any other value as it is; nothing
    // for a reference beyond the list.
    std::optional<QVariant> resolve(const QVariant& value) const;
    // The name of the object's class ("$class" -> "$classname"); empty when
    // it has none that reads.
    QString className(const QVariantMap& object) const;

private:
    KeyedArchive(QVariantList objects, QVariantMap top);

    QVariantList m_objects;
    QVariantMap m_top;
};
