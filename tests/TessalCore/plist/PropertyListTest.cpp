/*
 * Checks reading property lists from binary and XML, writing string lists as binary, and refusing
 * damaged or hostile input. The two fixtures with all types must both decode to
 * expectedAllTypes(), which ties the two readers to one result. Inputs that no writer would
 * produce come from bplist(), which numbers objects by their position in the list, or from
 * withTrailerByte(), which alters a good file. A refusal is an empty result, so the malformed
 * suites test for that and not for an exception.
 */
#include "TessalCore/plist/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace propertyListTest {

namespace {

// Written by Python's plistlib, so the reader is checked against another
// implementation of the format.
const QByteArray kAllTypesBinary = QByteArray::fromHex(
    "62706c6973743030dc0102030405060708090a0b0c0d10111213141516191a1b1c556172726179556173636969536269"
    "675464617461546461746553696e74586e65676174697665566e6573746564526e6f547265616c57756e69636f646553"
    "796573a20e0f1001517855706c61696e130000010000000000430001ff3341c1deca92800000102a13ffffffffffffff"
    "f9d1171855656d707479a008233ff8000000000000670047007200fc00df006500202713090821272d31363b3f484f52"
    "575f6366686a70797d868891949a9b9ca5b40000000000000101000000000000001d0000000000000000000000000000"
    "00b5");

// Holds the same values as the binary fixture. The data element has line breaks and tabs around
// AAH/, which the reader must skip to get the bytes 00 01 ff.
const QByteArray kAllTypesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>array</key>
	<array>
		<integer>1</integer>
		<string>x</string>
	</array>
	<key>ascii</key>
	<string>plain</string>
	<key>big</key>
	<integer>1099511627776</integer>
	<key>data</key>
	<data>
	AAH/
	</data>
	<key>date</key>
	<date>2020-01-02T03:04:05Z</date>
	<key>int</key>
	<integer>42</integer>
	<key>negative</key>
	<integer>-7</integer>
	<key>nested</key>
	<dict>
		<key>empty</key>
		<array/>
	</dict>
	<key>no</key>
	<false/>
	<key>real</key>
	<real>1.5</real>
	<key>unicode</key>
	<string>Grüße ✓</string>
	<key>yes</key>
	<true/>
</dict>
</plist>
)";

// plistlib's binary form of ["Red\n6", "Work\n0"].
const QByteArray kTagsBinary = QByteArray::fromHex(
    "62706c6973743030a20102555265640a3656576f726b0a30080b11000000000000010100000000000000030000000000"
    "0000000000000000000018");

// The data value needs its explicit length of 3, since its first byte is zero and a plain C string
// would end there. The big value, 2^40, is 1099511627776 in the XML and does not fit 32 bits.
QVariantMap expectedAllTypes()
{
    return {
        {QStringLiteral("ascii"), QStringLiteral("plain")},
        {QStringLiteral("unicode"), QStringLiteral("Grüße ✓")},
        {QStringLiteral("int"), qint64(42)},
        {QStringLiteral("negative"), qint64(-7)},
        {QStringLiteral("big"), qint64(1) << 40},
        {QStringLiteral("real"), 1.5},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc())},
        {QStringLiteral("array"), QVariantList{qint64(1), QStringLiteral("x")}},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("empty"), QVariantList()}}},
    };
}

// A binary property list of hand-encoded objects with one-byte offsets and
// references (so at most 255 objects), for inputs no writer would make.
QByteArray bplist(const QList<QByteArray>& objects, quint8 root = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& object : objects) {
        // Recorded before the object is appended, so it is where the object starts: 8 for the
        // first, and 10 for the second if the first has two bytes.
        offsets.append(char(out.size()));
        out.append(object);
    }
    const quint8 tableOffset = quint8(out.size());
    out.append(offsets);
    // The trailer is always 32 bytes: six zeros, the offset width, the reference width, then
    // object count, root index and table offset as eight-byte big-endian numbers. Seven zeros and
    // one byte make each of these numbers, so its value must fit one byte.
    out.append(6, '\0');
    out.append('\x01').append('\x01');
    out.append(7, '\0').append(char(objects.size()));
    out.append(7, '\0').append(char(root));
    out.append(7, '\0').append(char(tableOffset));
    return out;
}

// Keeps embedded zero bytes, which a plain C string would end at.
template <size_t N> QByteArray raw(const char (&bytes)[N])
{
    // N counts the terminator too: raw("\xA1\x00") has N = 3 and must give two bytes.
    return QByteArray(bytes, N - 1);
}

QByteArray byte(int value)
{
    // Built by length, so byte(0) is one zero byte, where the literal "\x00" would convert to an
    // empty array.
    return QByteArray(1, char(value));
}

TEST(PropertyListTest, ReadsEveryCommonTypeFromBinary)
{
    const auto root = PropertyList::read(kAllTypesBinary);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toMap(), expectedAllTypes());
}

TEST(PropertyListTest, ReadsEveryCommonTypeFromXml)
{
    const auto root = PropertyList::read(kAllTypesXml);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->toMap(), expectedAllTypes());
}

TEST(PropertyListTest, WritesTheSameBytesAsAnotherImplementation)
{
    // Compared as hex text so that a mismatch prints readable bytes. Equality also fixes the order
    // of the objects and the widths chosen, not just the decoded strings.
    EXPECT_EQ(PropertyList::binaryFromStrings({QStringLiteral("Red\n6"), QStringLiteral("Work\n0")})
                  .toHex()
                  .toStdString(),
              kTagsBinary.toHex().toStdString());
}

TEST(PropertyListTest, LargeListsOfUnicodeTextsRoundTrip)
{
    // Past 15 items and characters the counts need their own integer; past
    // 255 objects the references need two bytes.
    QStringList strings;
    // Odd entries hold characters outside ASCII and even ones do not, so both string encodings
    // occur in one list. With the two strings added below and the array itself there are 303
    // objects.
    for (int i = 0; i < 300; ++i)
        strings.append(i % 2 ? QStringLiteral("Étiquette numéro %1 ✓").arg(i)
                             : QStringLiteral("tag %1").arg(i));
    // A null string comes back as an empty one, which QString treats as equal.
    strings.append(QString());
    // 70000 is above 65535, so this length does not fit a two-byte count.
    strings.append(QString(70000, QLatin1Char('x')));
    EXPECT_EQ(PropertyList::readStringArray(PropertyList::binaryFromStrings(strings)), strings);
}

TEST(PropertyListTest, EmptyArrayIsAnEmptyList)
{
    // An empty list is a result of its own: a refused read would hold no value and compare
    // unequal.
    EXPECT_EQ(PropertyList::readStringArray(PropertyList::binaryFromStrings({})), QStringList());
}

struct NotAStringArrayCase
{
    // Becomes part of the test's name, so it must be unique within the suite and hold only letters
    // and digits.
    const char* label;
    QByteArray bytes;
};

class PropertyListNotAStringArrayTest : public ::testing::TestWithParam<NotAStringArrayCase>
{
};

TEST_P(PropertyListNotAStringArrayTest, ReadsAsNothing)
{
    EXPECT_FALSE(PropertyList::readStringArray(GetParam().bytes));
}

// These are well-formed lists of the wrong shape, so the refusal has to come from the check for
// strings and not from the parser. In ArrayHoldingANumber, 0xA2 is an array of two, referring to
// object 1, the text Red, and object 2, the integer 6. One element that is no string refuses the
// whole array.
INSTANTIATE_TEST_SUITE_P(
    Roots, PropertyListNotAStringArrayTest,
    ::testing::Values(
        NotAStringArrayCase{"DictionaryRoot",
                            QByteArray::fromHex("62706c6973743030d10102535265641006080b0f000000000000"
                                                "0101000000000000000300000000000000000000000000000011")},
        NotAStringArrayCase{"XmlDictionaryRoot",
                            "<plist><dict><key>Red</key><integer>6</integer></dict></plist>"},
        NotAStringArrayCase{"StringRoot", bplist({"\x53Red"})},
        NotAStringArrayCase{"ArrayHoldingANumber", bplist({"\xA2\x01\x02", "\x53Red", "\x10\x06"})},
        NotAStringArrayCase{"XmlArrayHoldingANumber",
                            "<plist><array><string>Red</string><integer>6</integer></array></plist>"}),
    [](const auto& info) { return std::string(info.param.label); });

struct MalformedCase
{
    // Names the test, under the same rule as the labels above.
    const char* label;
    QByteArray bytes;
};

class PropertyListMalformedTest : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(PropertyListMalformedTest, ReadsAsNothing)
{
    EXPECT_FALSE(PropertyList::read(GetParam().bytes));
}

QByteArray withTrailerByte(QByteArray bytes, int fromEnd, char value)
{
    // Counted from the end, where the trailer has fixed places: 1 is the low byte of the table
    // offset, 9 of the root index, 17 of the object count, 25 is the reference width and 26 the
    // offset width. The array came by value, so the shared fixture stays as it was.
    bytes[bytes.size() - fromEnd] = value;
    return bytes;
}

QByteArray deepXml(int depth)
{
    // The innermost array is empty, so depth is exactly the number of open arrays.
    return "<plist>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth)
        + "</plist>";
}

QList<QByteArray> nestedArrays(int depth)
{
    // Object i is an array of one that refers to object i + 1, and the last object is an empty
    // string. Depth 2 gives A1 01, A1 02, 50.
    QList<QByteArray> objects;
    for (int i = 0; i < depth; ++i)
        objects.append("\xA1" + byte(i + 1));
    objects.append("\x50");
    return objects;
}

// 0x5E promises 14 characters where three follow. 0xAF and 0x6F take their counts from the integer
// after them, here so large that size arithmetic could overflow, and 0x5F followed by 0x50 has a
// string where that integer belongs. In OffsetIntoTheTable the objects start at 8 and 10 and the
// table at 11, so writing 12 to byte 12 points the second object into the table.
// ArrayHoldingItself refers from object 0 to object 0; in IndirectCycle objects 0 and 1 refer to
// each other. RootBeyondObjects asks for index 3 where the last is 2.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PropertyListMalformedTest,
    ::testing::Values(
        MalformedCase{"Empty", {}}, MalformedCase{"MagicOnly", "bplist00"},
        MalformedCase{"OtherBinaryVersion", "bplist01" + kTagsBinary.mid(8)},
        MalformedCase{"OffsetWidthZero", withTrailerByte(kTagsBinary, 26, 0)},
        MalformedCase{"ReferenceWidthNine", withTrailerByte(kTagsBinary, 25, 9)},
        MalformedCase{"ObjectCountBeyondTable", withTrailerByte(kTagsBinary, 17, '\x7f')},
        MalformedCase{"RootBeyondObjects", withTrailerByte(kTagsBinary, 9, 3)},
        MalformedCase{"OffsetTableInTrailer", withTrailerByte(kTagsBinary, 1, '\x30')},
        MalformedCase{"OffsetTableInHeader", withTrailerByte(kTagsBinary, 1, 4)},
        MalformedCase{"OffsetIntoTheTable", bplist({"\xA1\x01", "\x50"}).replace(12, 1, byte(12))},
        MalformedCase{"ReferenceOutOfRange", bplist({"\xA1\x05", "\x50"})},
        MalformedCase{"ArrayHoldingItself", bplist({raw("\xA1\x00")})},
        MalformedCase{"IndirectCycle", bplist({"\xA1\x01", raw("\xA1\x00")})},
        MalformedCase{"NestedTooDeep", bplist(nestedArrays(200))},
        MalformedCase{"StringPastTheEnd",
                      bplist({"\x5E"
                              "abc"})},
        MalformedCase{"HugeArrayCount", bplist({"\xAF\x13\xff\xff\xff\xff\xff\xff\xff\xff"})},
        MalformedCase{"HugeUtf16Count", bplist({"\x6F\x13\x7f\xff\xff\xff\xff\xff\xff\xff"})},
        MalformedCase{"CountNotAnInteger", bplist({"\x5F\x50"})},
        MalformedCase{"DictionaryWithNumberKey", bplist({"\xD1\x01\x02", "\x10\x01", "\x50"})},
        MalformedCase{"NullObject", bplist({byte(0)})},
        MalformedCase{"KeyedArchiveReference", bplist({"\x80\x01"})},
        MalformedCase{"SixteenByteInteger", bplist({"\x14" + QByteArray(16, '\x01')})},
        MalformedCase{"NotXml", "Red\n6"},
        MalformedCase{"XmlNotAPlist", "<array><string>Red</string></array>"},
        MalformedCase{"XmlUnclosed", "<plist><array><string>Red</string>"},
        MalformedCase{"XmlTwoRoots", "<plist><string>a</string><string>b</string></plist>"},
        MalformedCase{"XmlBadInteger", "<plist><integer>12abc</integer></plist>"},
        MalformedCase{"XmlBadData", "<plist><data>!!!</data></plist>"},
        MalformedCase{"XmlBadDate", "<plist><date>yesterday</date></plist>"},
        MalformedCase{"XmlElementInString", "<plist><string>a<b/></string></plist>"},
        MalformedCase{"XmlValueWithoutKey", "<plist><dict><string>a</string></dict></plist>"},
        MalformedCase{"XmlUnknownElement", "<plist><set/></plist>"},
        MalformedCase{"XmlNestedTooDeep", deepXml(200)},
        MalformedCase{
            "XmlEntityExpansion",
            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
            "<plist><string>&d;&d;&d;&d;&d;&d;&d;&d;</string></plist>"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PropertyListTest, SharedObjectsAreDecodedOnce)
{
    // Each level refers twice to the next: expanded, 2^60 leaves. Decoding
    // each object once keeps this as cheap as its 61 objects.
    QList<QByteArray> objects;
    // Both references of object i name object i + 1. The arrays take 180 bytes and the text two,
    // so the table starts at 190 and one-byte offsets reach everything.
    for (int i = 0; i < 60; ++i)
        objects.append("\xA2" + byte(i + 1) + byte(i + 1));
    objects.append("\x51x");
    const auto root = PropertyList::read(bplist(objects));
    ASSERT_TRUE(root);
    QVariant level = *root;
    for (int i = 0; i < 60; ++i) {
        // Stops the test on a wrong level, as first() must not be called on an empty list.
        ASSERT_EQ(level.toList().size(), 2);
        level = level.toList().first();
    }
    EXPECT_EQ(level.toString(), QStringLiteral("x"));
}

TEST(PropertyListTest, NestingWithinTheLimitIsRead)
{
    // The hundred arrays and the closing string take 201 bytes after the header, so the table
    // starts at 209, within reach of a one-byte offset.
    EXPECT_TRUE(PropertyList::read(bplist(nestedArrays(100))));
    EXPECT_TRUE(PropertyList::read(deepXml(100)));
}

TEST(PropertyListTest, TruncatedInputReadsAsNothing)
{
    // Runs over every proper prefix, from no bytes to all but the last. A cut moves the end from
    // which the trailer is located, so other bytes are then read as widths and offsets.
    for (qsizetype length = 0; length < kAllTypesBinary.size(); ++length)
        EXPECT_FALSE(PropertyList::read(kAllTypesBinary.left(length))) << "length " << length;
}

TEST(PropertyListTest, CorruptedBytesNeverCrashTheReader)
{
    // Every byte, set to values that are markers, widths or extremes; the
    // result may be a value or nothing, but the read must end cleanly.
    const char values[] = {'\x00', '\x01', '\x0F', '\x13', '\x5F', '\x7F', '\x80', '\xAF', '\xDF', '\xFF'};
    int readable = 0;
    for (qsizetype position = 0; position < kAllTypesBinary.size(); ++position) {
        for (char value : values) {
            // A fresh copy each time, so exactly one position is overwritten per read.
            QByteArray bytes = kAllTypesBinary;
            bytes[position] = value;
            readable += PropertyList::read(bytes).has_value();
        }
    }
    // Guards against a reader that passes by refusing everything: some changes, such as another
    // letter within a text, still leave a readable list.
    EXPECT_GT(readable, 0);
}

}  // namespace

}  // namespace propertyListTest
