/*
 * Checks how binary and XML keyed archives are read and how the references inside them resolve.
 * Small builders assemble the input: bplist() lays out binary objects, while xmlArchive() and
 * uid() compose an XML archive whose root reference is an index into $objects. The tests go from
 * PropertyList::readArchive, which yields PropertyListUID values, to KeyedArchive, which follows
 * them.
 */
#include "TessalCore/plist/KeyedArchive.h"
#include "TessalCore/plist/PropertyList.h"

#include <gtest/gtest.h>

namespace {

// plistlib's binary form of {"a": UID(1)}.
const QByteArray kUidBinary = QByteArray::fromHex(
    "62706c6973743030d1010251618001080b0d000000000000010100000000000000030000000000000000000000000000000f");

// A binary property list of hand-encoded objects with one-byte offsets and
// references.
QByteArray bplist(const QList<QByteArray>& objects, quint8 root = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& object : objects) {
        // Taken before the object is added, so the first offset is 8, just past the header. An
        // offset has one byte, so it must stay below 256.
        offsets.append(char(out.size()));
        out.append(object);
    }
    const quint8 tableOffset = quint8(out.size());
    out.append(offsets);
    out.append(6, '\0');
    out.append('\x01').append('\x01');
    out.append(7, '\0').append(char(objects.size()));
    out.append(7, '\0').append(char(root));
    out.append(7, '\0').append(char(tableOffset));
    return out;
}

QByteArray xmlArchive(const QByteArray& rootReference, const QByteArray& objects)
{
    return "<plist><dict><key>$archiver</key><string>NSKeyedArchiver</string>"
           "<key>$top</key><dict><key>root</key>"
        + rootReference + "</dict><key>$objects</key><array>" + objects + "</array></dict></plist>";
}

QByteArray uid(int value)
{
    return "<dict><key>CF$UID</key><integer>" + QByteArray::number(value) + "</integer></dict>";
}

TEST(KeyedArchiveTest, ArchiveReadingTakesBinaryReferences)
{
    const auto root = PropertyList::readArchive(kUidBinary);
    ASSERT_TRUE(root);
    const QVariant reference = root->toMap().value(QStringLiteral("a"));
    // value() on another type would return a default-constructed reference, so the type is checked
    // first.
    ASSERT_EQ(reference.metaType(), QMetaType::fromType<PropertyListUID>());
    EXPECT_EQ(reference.value<PropertyListUID>().value, 1u);
    // Plain reading still refuses them, as tags never hold one.
    EXPECT_FALSE(PropertyList::read(kUidBinary));
}

TEST(KeyedArchiveTest, ReferencesWiderThanEightBytesOrPastTheEndAreRefused)
{
    // The low half of the marker is the byte count less one: 0x87 has eight bytes, 0x88 has nine,
    // and 0x83 promises four where one is present.
    EXPECT_TRUE(PropertyList::readArchive(bplist({"\x87" + QByteArray(8, '\x01')})));
    EXPECT_FALSE(PropertyList::readArchive(bplist({"\x88" + QByteArray(9, '\x01')})));
    EXPECT_FALSE(PropertyList::readArchive(bplist({"\x83\x01"})));
}

TEST(KeyedArchiveTest, XmlReferencesAreDictionariesOfOneInteger)
{
    // Index 0 is $null and index 1 is the text, so uid(1) must yield hello.
    const auto archive
        = KeyedArchive::read(xmlArchive(uid(1), "<string>$null</string><string>hello</string>"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->topObject(), QVariant(QStringLiteral("hello")));
    EXPECT_FALSE(
        PropertyList::readArchive("<plist><dict><key>CF$UID</key><integer>-1</integer></dict></plist>"));
}

TEST(KeyedArchiveTest, ReferencesBeyondTheObjectsResolveToNothing)
{
    // The archive itself still reads; what fails is the lookup of index 7 among one object, and of
    // a name that $top lacks.
    const auto archive = KeyedArchive::read(xmlArchive(uid(7), "<string>$null</string>"));
    ASSERT_TRUE(archive);
    EXPECT_FALSE(archive->topObject());
    EXPECT_FALSE(archive->topObject(QStringLiteral("other")));
}

TEST(KeyedArchiveTest, ClassNamesComeFromTheClassObject)
{
    // Object 1 is the root, its $class points to object 2, and that one holds the name. Index 9 is
    // past the three objects and gives an empty name.
    const auto archive = KeyedArchive::read(
        xmlArchive(uid(1),
                   "<string>$null</string><dict><key>$class</key>" + uid(2)
                       + "</dict><dict><key>$classname</key><string>NSColor</string></dict>"));
    ASSERT_TRUE(archive);
    const auto root = archive->topObject();
    ASSERT_TRUE(root);
    EXPECT_EQ(archive->className(root->toMap()), QStringLiteral("NSColor"));
    EXPECT_EQ(archive->className({{QStringLiteral("$class"), QVariant::fromValue(PropertyListUID{9})}}),
              QString());
}

TEST(KeyedArchiveTest, OtherPropertyListsAndOversizedInputAreNoArchive)
{
    EXPECT_FALSE(KeyedArchive::read("<plist><array/></plist>"));
    EXPECT_FALSE(
        KeyedArchive::read(xmlArchive(uid(1), "<string>$null</string>").replace("NSKeyedArchiver", "Other")));
    // The filler alone is maximumSize long, so the surrounding XML pushes an otherwise well-formed
    // archive over the limit.
    QByteArray big = xmlArchive(
        uid(1), "<string>$null</string><string>" + QByteArray(KeyedArchive::maximumSize, 'x') + "</string>");
    EXPECT_FALSE(KeyedArchive::read(big));
}

}  // namespace
