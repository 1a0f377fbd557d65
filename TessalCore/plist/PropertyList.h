#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <optional>

// A keyed archive's reference to an object of its "$objects" list (a UID).
struct PropertyListUID
{
    quint64 value = 0;
    bool operator==(const PropertyListUID&) const = default;
};
Q_DECLARE_METATYPE(PropertyListUID)

// Apple property lists, as the Finder stores tags in an extended attribute.
// Reads the binary format ("bplist00") and the XML format; writes the binary
// format. The bytes may come from any file: every offset, count and nesting
// is checked, and malformed input reads as nothing.
class PropertyList
{
public:
    PropertyList() = delete;

    // The root object: QString, qint64, double, bool, QByteArray, QDateTime
    // (UTC), QVariantList or QVariantMap (string keys). Nothing when the
    // bytes are not a well-formed property list or hold an object of a kind
    // not listed here (such as keyed-archive references).
    static std::optional<QVariant> read(const QByteArray& bytes);
    // As read, and a keyed archive's references read as PropertyListUID (a
    // binary UID of at most eight bytes, or an XML dictionary holding only
    // the integer "CF$UID"); whether a reference points anywhere is for the
    // archive's reader to check.
    static std::optional<QVariant> readArchive(const QByteArray& bytes);
    // The root as texts; nothing when it is anything but an array of texts.
    static std::optional<QStringList> readStringArray(const QByteArray& bytes);
    // A binary property list (version 1.0) whose root is an array of texts.
    static QByteArray binaryFromStrings(const QStringList& strings);
};
