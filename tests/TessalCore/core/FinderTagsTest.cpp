/*
 * Checks how tags travel between a file's extended attribute and FileItem, and how FinderTagColors
 * remembers the colour seen for a name. Reading tests plant raw attribute bytes with setRawTags
 * and compare what FileItem makes of them; writing tests go the other way and look at the stored
 * bytes or read the entries back. The colour store is reached through static calls and outlives a
 * single test, so tests that expect a name to be unknown call forget first, and the store's own
 * tests use names that no other test touches.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/plist/PropertyList.h"
#include "TessalCore/tags/FinderTagColors.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

// Internal linkage: another test may print entries its own way.
static void PrintTo(const FileItem::TagEntry& entry, std::ostream* os)
{
    *os << '(' << entry.name.toStdString() << ", " << entry.colorIndex << ')';
}

namespace {

using TagEntry = FileItem::TagEntry;

// The Linux name of the Finder's tag attribute.
constexpr char kRawTagAttribute[] = "user.com.apple.metadata:_kMDItemUserTags";

// Works on a link itself rather than its target. Flag 0 creates the attribute or replaces an
// existing one, so a test can plant several values in a row.
bool setRawTags(const QString& path, const QByteArray& value)
{
    return ::lsetxattr(PathCodec::encode(path).constData(), kRawTagAttribute, value.constData(), value.size(),
                       0)
        == 0;
}

std::optional<QByteArray> rawTags(const QString& path)
{
    // A value longer than the buffer makes lgetxattr fail, which would look the same as a missing
    // attribute. Values checked through this helper must stay within 1024 bytes.
    char buffer[1024];
    const ssize_t length
        = ::lgetxattr(PathCodec::encode(path).constData(), kRawTagAttribute, buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    // The length is passed on because the value isn't null-terminated and a binary property list
    // may hold zero bytes.
    return QByteArray(buffer, length);
}

class FinderTagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.file(QStringLiteral("tagged.txt"), "content");
        // An empty list serves as a probe for attribute support. GTEST_SKIP returns from here and
        // keeps the test body from running. Where the probe succeeds it is removed again, so that
        // tests start from a file without the attribute.
        if (!setRawTags(m_file, PropertyList::binaryFromStrings({})))
            GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
        ::lremovexattr(PathCodec::encode(m_file).constData(), kRawTagAttribute);
    }

    test::TempDir m_dir;
    QString m_file;
};

TEST_F(FinderTagsTest, ReadsEntriesAndRecordsTheirColours)
{
    // An earlier test in the same process may have recorded these names, and the check for
    // std::nullopt below would then fail.
    FinderTagColors::forget({QStringLiteral("Red"), QStringLiteral("Work")});
    ASSERT_TRUE(setRawTags(
        m_file, PropertyList::binaryFromStrings({QStringLiteral("Red\n6"), QStringLiteral("Work")})));

    EXPECT_EQ(FileItem::readTagEntries(m_file),
              (QList<TagEntry>{{QStringLiteral("Red"), 6}, {QStringLiteral("Work"), 0}}));
    // readTagEntries has already returned colour 6 for this name, yet the store still doesn't know
    // it: only the readTags call below records what it sees.
    EXPECT_EQ(FinderTagColors::colorIndex(QStringLiteral("Red")), std::nullopt);

    EXPECT_EQ(FileItem::readTags(m_file), (QStringList{QStringLiteral("Red"), QStringLiteral("Work")}));
    EXPECT_EQ(FinderTagColors::colorIndex(QStringLiteral("Red")), 6);
    // 0 means a known name without a colour, while std::nullopt means a name that was never
    // recorded or has been forgotten.
    EXPECT_EQ(FinderTagColors::colorIndex(QStringLiteral("Work")), 0);
}

TEST_F(FinderTagsTest, ReadsTheXmlFormat)
{
    // The "\n" is a real line feed inside the string element, so "Blue" and 4 are separated just
    // as in the binary format. The second name has no line feed and gets colour 0.
    ASSERT_TRUE(setRawTags(m_file,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><array><string>Blue\n4</string>"
                           "<string>Étiquette</string></array></plist>"));
    EXPECT_EQ(FileItem::readTagEntries(m_file),
              (QList<TagEntry>{{QStringLiteral("Blue"), 4}, {QStringLiteral("Étiquette"), 0}}));
}

// One string of the stored array and the entry it should give; std::nullopt means that the string
// is dropped.
struct EntryCase
{
    const char* label;
    QString text;
    std::optional<TagEntry> entry;
};

// FinderTagsTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class FinderTagEntryTest : public FinderTagsTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(FinderTagEntryTest, ParsesNameAndColour)
{
    ASSERT_TRUE(setRawTags(m_file, PropertyList::binaryFromStrings({GetParam().text})));
    const QList<TagEntry> expected
        = GetParam().entry ? QList<TagEntry>{*GetParam().entry} : QList<TagEntry>{};
    EXPECT_EQ(FileItem::readTagEntries(m_file), expected);
}

// The text is split at its first line feed, and the whole rest must be a number that fits an int,
// otherwise the colour is 0 and the name still counts. "Green\n2\n3" leaves "2\n3", which is no
// number, so the result is Green with 0. Blanks in a name are kept, but one before the number
// spoils it. An empty name drops the entry even when a colour follows.
INSTANTIATE_TEST_SUITE_P(
    Entries, FinderTagEntryTest,
    ::testing::Values(
        EntryCase{"NameOnly", QStringLiteral("Work"), TagEntry{QStringLiteral("Work"), 0}},
        EntryCase{"WithColour", QStringLiteral("Green\n2"), TagEntry{QStringLiteral("Green"), 2}},
        EntryCase{"ExplicitPlus", QStringLiteral("Green\n+2"), TagEntry{QStringLiteral("Green"), 2}},
        EntryCase{"Negative", QStringLiteral("Green\n-3"), TagEntry{QStringLiteral("Green"), -3}},
        EntryCase{"NoRangeCheck", QStringLiteral("Green\n7"), TagEntry{QStringLiteral("Green"), 7}},
        EntryCase{"EmptyColour", QStringLiteral("Green\n"), TagEntry{QStringLiteral("Green"), 0}},
        EntryCase{"Letters", QStringLiteral("Green\nabc"), TagEntry{QStringLiteral("Green"), 0}},
        EntryCase{"Blank", QStringLiteral("Green\n 2"), TagEntry{QStringLiteral("Green"), 0}},
        EntryCase{"SecondLineFeed", QStringLiteral("Green\n2\n3"), TagEntry{QStringLiteral("Green"), 0}},
        EntryCase{"TooLarge", QStringLiteral("Green\n99999999999"), TagEntry{QStringLiteral("Green"), 0}},
        EntryCase{"NameWithBlanks", QStringLiteral(" Two words \n1"),
                  TagEntry{QStringLiteral(" Two words "), 1}},
        EntryCase{"EmptyName", QStringLiteral("\n5"), std::nullopt},
        EntryCase{"Empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FinderTagsTest, WritesTextsWithTheirColours)
{
    FileItem::writeTagEntries({{QStringLiteral("Red"), 6}, {QStringLiteral("Work"), 0}}, m_file);

    // A colour is written even when it is 0, so "Work" is stored as "Work\n0". Reading accepts
    // both forms and gives the same entry.
    EXPECT_EQ(PropertyList::readStringArray(rawTags(m_file).value_or(QByteArray())),
              (QStringList{QStringLiteral("Red\n6"), QStringLiteral("Work\n0")}));
    EXPECT_EQ(FileItem::readTagEntries(m_file),
              (QList<TagEntry>{{QStringLiteral("Red"), 6}, {QStringLiteral("Work"), 0}}));
}

TEST_F(FinderTagsTest, WritingNoTagsRemovesTheAttribute)
{
    FileItem::writeTagEntries({{QStringLiteral("Red"), 6}}, m_file);
    // The first write makes sure there is something to remove. A stored empty array would also
    // read as no tags, so the raw attribute is checked instead of the entries.
    FileItem::writeTagEntries({}, m_file);
    EXPECT_EQ(rawTags(m_file), std::nullopt);
    // An item without tags is no error either.
    EXPECT_NO_THROW(FileItem::writeTagEntries({}, m_file));
}

TEST_F(FinderTagsTest, OtherContentReadsAsNoTags)
{
    // Each value fails differently: no bytes, plain text, a binary header followed by junk, a
    // binary list short of its last byte, a dictionary as root, and an array with a number in it.
    // In the last one "Red" isn't salvaged: one element of another type voids the whole list.
    const QByteArray values[] = {
        QByteArray(),
        QByteArray("not a property list"),
        QByteArray("bplist00\xff\xff", 10),
        PropertyList::binaryFromStrings({QStringLiteral("Red\n6")}).chopped(1),
        QByteArray("<plist><dict><key>Red</key><string>6</string></dict></plist>"),
        QByteArray("<plist><array><string>Red</string><integer>6</integer></array></plist>"),
    };
    for (const QByteArray& value : values) {
        ASSERT_TRUE(setRawTags(m_file, value));
        // The value is printed as hex because some of these bytes aren't printable.
        EXPECT_EQ(FileItem::readTagEntries(m_file), QList<TagEntry>()) << value.toHex().constData();
        EXPECT_EQ(FileItem::readTags(m_file), QStringList());
    }
}

TEST_F(FinderTagsTest, ALinkIsReadAndWrittenItselfNotItsTarget)
{
    FileItem::writeTagEntries({{QStringLiteral("Red"), 6}}, m_file);
    const QString link = m_dir.symlink(m_file, QStringLiteral("link"));

    EXPECT_EQ(FileItem::readTagEntries(link), QList<TagEntry>());
    // Linux keeps no user attributes on links: the write fails and says so.
    try {
        FileItem::writeTagEntries({{QStringLiteral("Blue"), 4}}, link);
        // Without this line a write that throws nothing would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "writing tags on a link succeeded";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.error().domain, PlatformError::posixDomain);
        EXPECT_EQ(e.error().code, EPERM);
        EXPECT_EQ(e.error().path, link);
    }
    // Clearing is accepted on a link although setting isn't, as there are no tags to take away.
    EXPECT_NO_THROW(FileItem::writeTagEntries({}, link));
    // The target still has Red, which shows that neither the Blue write nor the clearing followed
    // the link.
    EXPECT_EQ(FileItem::readTagEntries(m_file), (QList<TagEntry>{{QStringLiteral("Red"), 6}}));
}

TEST_F(FinderTagsTest, WritingToAMissingItemFailsWithItsPath)
{
    const QString missing = m_dir(QStringLiteral("missing.txt"));
    // The empty list takes the removing path. There a missing attribute is no error, but a missing
    // file must still be reported.
    for (const QList<TagEntry>& entries : {QList<TagEntry>{{QStringLiteral("Red"), 6}}, QList<TagEntry>{}}) {
        try {
            FileItem::writeTagEntries(entries, missing);
            ADD_FAILURE() << "no error for a missing item";
        } catch (const PlatformException& e) {
            EXPECT_EQ(e.error().code, ENOENT);
            EXPECT_EQ(e.error().path, missing);
        }
    }
    // Reading reports no error for a missing item; it looks the same as an item without tags.
    EXPECT_EQ(FileItem::readTagEntries(missing), QList<TagEntry>());
}

TEST_F(FinderTagsTest, AnUnreadableItemHasNoTagsAndCannotBeTagged)
{
    // Root passes permission checks whatever the mode, so the chmod below would deny it nothing.
    // The test ends here unless the helper returns true.
    if (!test::continueUnprivileged())
        return;
    // The tag must be set while the file is still accessible. The empty result below then comes
    // from the denied access and not from a missing attribute.
    FileItem::writeTagEntries({{QStringLiteral("Red"), 6}}, m_file);
    ASSERT_EQ(::chmod(PathCodec::encode(m_file).constData(), 0), 0);

    EXPECT_EQ(FileItem::readTagEntries(m_file), QList<TagEntry>());
    try {
        FileItem::writeTagEntries({{QStringLiteral("Blue"), 4}}, m_file);
        ADD_FAILURE() << "tagged an item without write permission";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.error().code, EACCES);
        EXPECT_EQ(e.error().path, m_file);
    }
}

TEST(FinderTagColorsTest, AColourlessSightingNeverErasesAKnownColour)
{
    const QString name = QStringLiteral("FinderTagColorsTest-Red");
    FinderTagColors::forget({name});

    // The 0 that follows 6 is ignored, while the later 2 replaces it: the last colour other than 0
    // wins.
    FinderTagColors::record(name, 6);
    FinderTagColors::record(name, 0);
    EXPECT_EQ(FinderTagColors::colorIndex(name), 6);
    FinderTagColors::record(name, 2);
    EXPECT_EQ(FinderTagColors::colorIndex(name), 2);
}

TEST(FinderTagColorsTest, AnUnknownNameIsAddedEvenWithoutAColour)
{
    const QString name = QStringLiteral("FinderTagColorsTest-Plain");
    FinderTagColors::forget({name});
    EXPECT_EQ(FinderTagColors::colorIndex(name), std::nullopt);

    // Unlike for a name with a known colour, 0 is stored here, which turns std::nullopt into 0 and
    // lists the name.
    FinderTagColors::record(name, 0);
    EXPECT_EQ(FinderTagColors::colorIndex(name), 0);
    EXPECT_TRUE(FinderTagColors::knownNames().contains(name));
}

TEST(FinderTagColorsTest, ForgetRemovesOnlyTheGivenNames)
{
    const QString kept = QStringLiteral("FinderTagColorsTest-Kept");
    const QString gone = QStringLiteral("FinderTagColorsTest-Gone");
    // No forget is needed beforehand, since a colour other than 0 replaces whatever was recorded
    // earlier.
    FinderTagColors::record(kept, 1);
    FinderTagColors::record(gone, 2);

    // A name that isn't in the store is passed along to show that it does no harm.
    FinderTagColors::forget({gone, QStringLiteral("FinderTagColorsTest-NeverSeen")});
    EXPECT_EQ(FinderTagColors::colorIndex(gone), std::nullopt);
    EXPECT_EQ(FinderTagColors::colorIndex(kept), 1);
    EXPECT_FALSE(FinderTagColors::knownNames().contains(gone));
    EXPECT_TRUE(FinderTagColors::knownNames().contains(kept));
}

}  // namespace
