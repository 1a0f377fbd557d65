/*
 * Builds small ".DS_Store" files in memory and checks which put-back records the reader finds in
 * them, as a hash from file name to folder and optional name. An image is put together from the
 * inside out: addBlock hands out the number of a leaf or node, addStoreHeader takes the root's
 * number, and a directory entry names the header's block. The tests then feed bytes() to
 * DSStoreReader::putBackRecords. They cover sound trees, files damaged at chosen offsets, and
 * trees whose links loop, run deep or multiply the work.
 */
#include "TessalCore/trash/DSStoreReader.h"

#include "tests/support/DSStoreImage.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using test::DSStoreImage;

DSStorePutBack putBack(const char* parent, std::optional<const char*> name = std::nullopt)
{
    // Without a name the field keeps its default, which is how a file with a "ptbL" record but no
    // "ptbN" is expected to come back.
    DSStorePutBack record;
    record.parent = QString::fromUtf8(parent);
    if (name)
        record.name = QString::fromUtf8(*name);
    return record;
}

// A file as the Finder writes one: a root holding two leaves, the records
// of each file interleaved with records that are no put-back records.
DSStoreImage sampleImage()
{
    DSStoreImage image;
    // Leaves come before the root because the root needs their block numbers. The "Iloc" blob
    // carries its own length, 4, ahead of its four bytes; a reader that misjudged it would lose
    // the "ptbL" behind it.
    const quint32 first = image.addBlock(DSStoreImage::leaf({
        DSStoreImage::record("a.txt", "Iloc", "blob", DSStoreImage::u32(4) + "\1\2\3\4"),
        DSStoreImage::text("a.txt", "ptbL", "Users/ann/Documents/"),
        DSStoreImage::text("a.txt", "ptbN", "a.txt"),
        DSStoreImage::record("b", "dilc", "bool", "\1"),
    }));
    const quint32 second = image.addBlock(DSStoreImage::leaf({
        DSStoreImage::text("c 2.txt", "ptbL", "Users/ann/Desktop"),
        DSStoreImage::text("c 2.txt", "ptbN", "c.txt"),
        DSStoreImage::text("only-name", "ptbN", "x"),
        DSStoreImage::record("z", "modD", "dutc", QByteArray(8, '\0')),
    }));
    // An internal node holds a record of its own between its children: "first" goes before "b",
    // "second" is the rightmost child. The folder of "b" stands in this node alone, so a reader
    // that looked at leaves only would miss it.
    const quint32 root = image.addBlock(
        DSStoreImage::node({first}, {DSStoreImage::text("b", "ptbL", "Volumes/Stick")}, second));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(root));
    return image;
}

// What a complete read must give. "only-name" is absent because it has a "ptbN" but no "ptbL", and
// "z" because its one record is no put-back record.
const QHash<QString, DSStorePutBack> kSampleRecords{
    {"a.txt", putBack("Users/ann/Documents/", "a.txt")},
    {"b", putBack("Volumes/Stick")},
    {"c 2.txt", putBack("Users/ann/Desktop", "c.txt")},
};

TEST(DSStoreReader, readsThePutBackRecordsOfEveryNodeAndDropsNamesWithoutAFolder)
{
    EXPECT_EQ(DSStoreReader::putBackRecords(sampleImage().bytes()), kSampleRecords);
}

TEST(DSStoreReader, everyTruncationOfASoundFileGivesSomeOfItsRecordsAndNeverCrashes)
{
    const QByteArray whole = sampleImage().bytes();
    // Stops one byte short of the whole file, which the test above reads.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const auto records = DSStoreReader::putBackRecords(whole.left(length));
        for (auto entry = records.cbegin(); entry != records.cend(); ++entry) {
            ASSERT_TRUE(kSampleRecords.contains(entry.key())) << "at length " << length;
            // Compares the folder alone: a cut may lose a file's "ptbN" and still leave its
            // "ptbL", so the name may be missing.
            EXPECT_EQ(entry.value().parent, kSampleRecords.value(entry.key()).parent);
        }
    }
}

// A file damaged one way; none of them holds a record.
struct DamageCase
{
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits and underscores.
    const char* name;
    std::function<QByteArray()> bytes;
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DSStoreDamageTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DSStoreDamageTest, givesNoRecords)
{
    // The image is built here, when the case runs, not when the suite is registered.
    EXPECT_TRUE(DSStoreReader::putBackRecords(GetParam().bytes()).isEmpty());
}

// Overwrites four bytes in place, so the offsets of everything behind them stay as they were. The
// array is taken by value and the caller's copy is untouched.
QByteArray withWord(QByteArray bytes, qsizetype at, quint32 value)
{
    bytes.replace(at, 4, DSStoreImage::u32(value));
    return bytes;
}

// A sound file with one record, unless the arguments spoil it. The leaf is block 0 and the header
// block 1, so a storeOffset of 1 makes the directory name block 2, the first number the two-entry
// address table does not have.
DSStoreImage oneLeaf(const QByteArray& directoryName, quint32 storeOffset = 0)
{
    DSStoreImage image;
    const quint32 leaf = image.addBlock(DSStoreImage::leaf({DSStoreImage::text("a", "ptbL", "Users/ann")}));
    image.addDirectoryEntry(directoryName, image.addStoreHeader(leaf) + storeOffset);
    return image;
}

// Offsets count from the start of the file; the word at 36 is the address count. Its two cases
// reach different checks: 1,000,000 is over the cap, while 900,000 passes it but needs a table of
// 3,600,000 bytes, far more than the sample has.
INSTANTIATE_TEST_SUITE_P(
    Files, DSStoreDamageTest,
    ::testing::Values(
        DamageCase{"empty", [] { return QByteArray(); }},
        DamageCase{"shorterThan37Bytes", [] { return sampleImage().bytes().left(36); }},
        DamageCase{"firstWordNotOne", [] { return withWord(sampleImage().bytes(), 0, 2); }},
        DamageCase{"magicNotBud1", [] { return withWord(sampleImage().bytes(), 4, 0x42756432); }},
        DamageCase{"allocatorOffsetPastTheEnd",
                   [] { return withWord(sampleImage().bytes(), 8, 0xFFFFFFF0); }},
        DamageCase{"addressCountAboveItsCap", [] { return withWord(sampleImage().bytes(), 36, 1'000'000); }},
        DamageCase{"addressTablePastTheEnd", [] { return withWord(sampleImage().bytes(), 36, 900'000); }},
        DamageCase{"noStoreInTheDirectory", [] { return oneLeaf("DSDX").bytes(); }},
        DamageCase{"storeBlockNotBelowTheAddressCount", [] { return oneLeaf("DSDB", 1).bytes(); }},
        DamageCase{"directoryRunsPastTheEnd",
                   [] {
                       DSStoreImage image = oneLeaf("DSDB");
                       // Must follow "DSDB", so that its length byte comes right behind that
                       // entry.
                       image.addDirectoryEntry("later", 0);
                       // From the start of "DSDB", four bytes of name and four of block number
                       // lead to offset 8, the next entry's length byte, which becomes 255. The
                       // sound store entry in front does not save the file: a directory that
                       // breaks off gives no records.
                       QByteArray bytes = image.bytes();
                       // The second entry's name now runs past the few blocks behind it.
                       bytes[bytes.indexOf("DSDB") + 8] = char(0xFF);
                       return bytes;
                   }},
        DamageCase{"directoryCountAboveItsCap",
                   [] {
                       const QByteArray bytes = oneLeaf("DSDB").bytes();
                       // An entry starts with one length byte and the directory with a four-byte
                       // count, so the count lies 5 bytes before the first name.
                       return withWord(bytes, bytes.indexOf("DSDB") - 5, 1000);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both entries lead to sound stores, so the result shows that the later one replaces the earlier
// and that the two are not merged.
TEST(DSStoreReader, theLastStoreEntryOfTheDirectoryCounts)
{
    DSStoreImage image;
    const quint32 stale = image.addBlock(DSStoreImage::leaf({DSStoreImage::text("old", "ptbL", "Old")}));
    const quint32 fresh = image.addBlock(DSStoreImage::leaf({DSStoreImage::text("new", "ptbL", "New")}));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(stale));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(fresh));
    EXPECT_EQ(DSStoreReader::putBackRecords(image.bytes()),
              (QHash<QString, DSStorePutBack>{{"new", putBack("New")}}));
}

// The directory count lies after a table that fills whole 1024-byte pages.
class DSStoreAddressTableTest : public ::testing::TestWithParam<int>
{
};

TEST_P(DSStoreAddressTableTest, findsTheDirectoryBehindTheTable)
{
    DSStoreImage image = oneLeaf("DSDB");
    // oneLeaf already uses two addresses, so the padding brings the table to exactly the size
    // under test.
    image.padAddresses(GetParam() - 2);
    EXPECT_EQ(DSStoreReader::putBackRecords(image.bytes()).keys(), QStringList{"a"});
}

// An address takes 4 bytes, so 256 of them fill one page of 1024 bytes and 257 start a second; 512
// and 513 do the same one page on. An error in the rounding shows at one of these edges.
INSTANTIATE_TEST_SUITE_P(Sizes, DSStoreAddressTableTest, ::testing::Values(2, 256, 257, 512, 513));

TEST(DSStoreReader, aFolderRecordOfAnotherTypeLeavesTheFolderUnknown)
{
    DSStoreImage image;
    // The "long" must still be stepped over by its right length, or "b" would be lost too. "a" is
    // then left with a name and no folder and is dropped.
    const quint32 leaf = image.addBlock(DSStoreImage::leaf({
        DSStoreImage::record("a", "ptbL", "long", DSStoreImage::u32(7)),
        DSStoreImage::text("a", "ptbN", "a"),
        DSStoreImage::text("b", "ptbL", "Users"),
    }));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(leaf));
    EXPECT_EQ(DSStoreReader::putBackRecords(image.bytes()).keys(), QStringList{"b"});
}

TEST(DSStoreReader, anUnknownTypeEndsItsLeafButNotTheOthers)
{
    DSStoreImage image;
    // A record's length follows from its type, so behind "what" the reader cannot tell where the
    // next record starts. "before" is kept and "after" is lost, while the root and its other child
    // are read in full.
    const quint32 broken = image.addBlock(DSStoreImage::leaf({
        DSStoreImage::text("before", "ptbL", "Users"),
        DSStoreImage::record("odd", "Iloc", "what", DSStoreImage::u32(0)),
        DSStoreImage::text("after", "ptbL", "Users"),
    }));
    const quint32 sound = image.addBlock(DSStoreImage::leaf({DSStoreImage::text("other", "ptbL", "Users")}));
    const quint32 root = image.addBlock(
        DSStoreImage::node({broken}, {DSStoreImage::text("middle", "ptbL", "Users")}, sound));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(root));
    QStringList names = DSStoreReader::putBackRecords(image.bytes()).keys();
    // A QHash has no fixed order, so the keys are sorted before they are compared.
    names.sort();
    EXPECT_EQ(names, (QStringList{"before", "middle", "other"}));
}

TEST(DSStoreReader, nodesThatPointAtThemselvesOrEachOtherAreReadOnce)
{
    DSStoreImage image;
    // Block 0 names block 1 as its child and rightmost; block 1 names block 0.
    image.addBlock(DSStoreImage::node({1}, {DSStoreImage::text("x", "ptbL", "X")}, 1));
    // Its rightmost child is block 1 itself, so the walk meets both a loop of two blocks and a
    // loop of one.
    image.addBlock(DSStoreImage::node({0}, {DSStoreImage::text("y", "ptbL", "Y")}, 1));
    image.addDirectoryEntry("DSDB", image.addStoreHeader(0));
    QStringList names = DSStoreReader::putBackRecords(image.bytes()).keys();
    names.sort();
    EXPECT_EQ(names, (QStringList{"x", "y"}));
}

TEST(DSStoreReader, aChainOfFortyLevelsIsReadToThirtyTwo)
{
    DSStoreImage image;
    // Block i is an internal node whose rightmost child is block i + 1; the
    // record of level i sorts before that child.
    for (quint32 level = 0; level < 40; ++level) {
        const QString name = QString::number(level);
        const QByteArray record = DSStoreImage::text(name, "ptbL", "Users");
        // 99 is no block of this image, which has 40 levels and a header. Such a child is passed
        // over without ending the walk, or the levels below would not be reached.
        image.addBlock(level == 39 ? DSStoreImage::leaf({record})
                                   : DSStoreImage::node({99}, {record}, level + 1));
    }
    image.addDirectoryEntry("DSDB", image.addStoreHeader(0));
    const auto records = DSStoreReader::putBackRecords(image.bytes());
    // Levels 0 to 31 make 32 records. The depth limit cuts off what lies deeper and keeps what was
    // read above it.
    EXPECT_EQ(records.size(), 32);
    EXPECT_TRUE(records.contains("31"));
    EXPECT_FALSE(records.contains("32"));
}

TEST(DSStoreReader, nodesSharingTheirBytesCannotMakeTheWorkGrowWithoutBound)
{
    // Thousands of block numbers at one address, each an internal node
    // whose children are all the others: read naively, the walk would take
    // quadratic time; the budget keeps it to the file's length.
    DSStoreImage image;
    QList<quint32> children;
    QList<QByteArray> records;
    // Even a walk that enters a block number once would read 2000 nodes of 2000 records, 4,000,000
    // in all. The records share the name "r", so the result has one key however many are read.
    for (quint32 i = 0; i < 2000; ++i) {
        children.append(i);
        records.append(DSStoreImage::text("r", "ptbL", "Users"));
    }
    image.addBlock(DSStoreImage::node(children, records, 1));
    image.padAddresses(3000);
    image.addDirectoryEntry("DSDB", image.addStoreHeader(0));
    // No time is measured here; a walk without a bound would show as a test that hardly ends.
    EXPECT_EQ(DSStoreReader::putBackRecords(image.bytes()).keys(), QStringList{"r"});
}

}  // namespace
