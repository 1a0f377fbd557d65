#pragma once

#include "TessalCore/plist/PropertyList.h"

#include <QDateTime>
#include <QVariant>

#include <cstdlib>

// What a property list reader may hand back: only the kinds PropertyList
// names, maps keyed by text, dates in UTC. Anything else aborts the run.
inline void checkPropertyListValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray: return;
    case QMetaType::QDateTime:
        if (value.toDateTime().offsetFromUtc() != 0)
            std::abort();
        return;
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            checkPropertyListValue(item);
        return;
    case QMetaType::QVariantMap:
        for (const QVariant& item : value.toMap())
            checkPropertyListValue(item);
        return;
    default: std::abort();
    }
}

// A root that is an array of texts writes as binary and reads back equal.
inline void checkStringArrayRoundTrip(const QVariant& root)
{
    if (root.typeId() != QMetaType::QVariantList)
        return;
    QStringList strings;
    for (const QVariant& item : root.toList()) {
        if (item.typeId() != QMetaType::QString)
            return;
        strings.append(item.toString());
    }
    if (PropertyList::readStringArray(PropertyList::binaryFromStrings(strings)) != strings)
        std::abort();
}
