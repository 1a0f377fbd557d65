/*
 * Tests reading, editing and announcing file tags, together with the lists of known tags and
 * colours that the edits keep up to date. The fixture works on files in a temporary home folder
 * and collects the posted notifications. An edit has two steps: apply writes the files and reports
 * the names it removed, then finishApply announces the change and has background checks look for
 * those names on other files. A name that is found again returns to the discovered tags with a
 * second notification. Colours and discovered tags are shared by the whole process, so tests clear
 * or filter names before relying on them.
 */
#include "Quillmast/model/tags/FinderTags.h"

#include "Quillmast/model/tags/TagDiscovery.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/platform/ExtendedAttributes.h"
#include "TessalCore/plist/PropertyList.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/tags/FinderTagColors.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stored attribute as it is, so a rewrite shows even within one clock tick.
std::optional<QByteArray> rawTags(const QString& path)
{
    return ExtendedAttributes(path, ExtendedAttributes::Links::noFollow).value(FileItem::userTagsXattr);
}

// Tags stored with their colours written "06": read the same, but never
// written so by the application, so any rewrite changes the stored bytes.
void writeMarked(const QList<FileItem::TagEntry>& entries, const QString& path)
{
    // Each tag is stored as its name, a line feed and the colour number, so {"Red", 6} becomes
    // "Red", a line feed and "06".
    QStringList texts;
    for (const FileItem::TagEntry& entry : entries)
        texts.append(entry.name + QStringLiteral("\n0") + QString::number(entry.colorIndex));
    ExtendedAttributes(path, ExtendedAttributes::Links::noFollow)
        .setValue(FileItem::userTagsXattr, PropertyList::binaryFromStrings(texts));
}

class FinderTagsTest : public ::testing::Test
{
protected:
    FinderTagsTest()
    {
        // Posts are kept in the order they arrive, so tests can tell the announcement of an edit
        // from a later one made by a usage check.
        m_token = m_center.addObserver(FinderTags::didChangeNotification, nullptr,
                                       [this](const Notification& posted) { m_posts.append(posted); });
    }

    // Creates an empty file, or empties an existing one. Tags are written only when some are
    // given, so a plain file starts without the attribute. Folders in the name must already exist.
    QString file(const QString& name, const QList<FileItem::TagEntry>& tags = {})
    {
        const QString path = m_home.path() + QLatin1Char('/') + name;
        QFile(path).open(QIODevice::WriteOnly);
        if (!tags.isEmpty())
            FileItem::writeTagEntries(tags, path);
        return path;
    }

    // apply() as the commands run it: the writes, then the bookkeeping.
    FinderTags::Applied applyAndFinish(const QStringList& paths, const FinderTags::Transform& transform)
    {
        FinderTags::Applied applied = FinderTags::apply(paths, transform);
        // Takes the full list of paths, including those that failed or didn't change, so the
        // notification names everything the edit was asked for.
        FinderTags::finishApply(m_center, paths, applied.removedNames);
        return applied;
    }

    // qWaitFor keeps the event loop running, so results delivered through it can arrive, and gives
    // up after 30 seconds. A failed ASSERT leaves only this function, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    static void waitForUsageChecks()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return FinderTags::runningUsageChecks() == 0; }, 30000));
    }

    test::ScopedHome m_home;
    NotificationCenter m_center;
    NotificationToken m_token;
    QList<Notification> m_posts;
};

// An unset recorded means that no colour is stored for the name; an unset expected means that the
// lookup finds none.
struct ColorCase
{
    const char* name;
    std::optional<int> recorded;
    std::optional<int> expected;
};

class FinderTagsColorTest : public ::testing::TestWithParam<ColorCase>
{
};

TEST_P(FinderTagsColorTest, ARecordedColourWinsThenTheLabelThenGrey)
{
    const ColorCase& c = GetParam();
    const QString name = QString::fromUtf8(c.name);
    // Recorded colours outlive a test, so the name is cleared before the lookup and again after
    // it.
    FinderTagColors::forget({name});
    if (c.recorded)
        FinderTagColors::record(name, *c.recorded);
    EXPECT_EQ(FinderTags::colorIndex(name), c.expected);
    FinderTagColors::forget({name});
}

// A recorded colour wins only when it isn't 0: Red recorded as 2 gives 2, but Blue recorded as 0
// falls back to its label's 4, and a custom name recorded as 0 has no colour. Labels match by
// exact case, so "red" finds nothing, while both spellings of grey give 1.
INSTANTIATE_TEST_SUITE_P(Names, FinderTagsColorTest,
                         ::testing::Values(ColorCase{"Grey", {}, 1}, ColorCase{"red", {}, {}},
                                           ColorCase{"Red", {}, 6}, ColorCase{"Gray", {}, 1},
                                           ColorCase{"Orange", {}, 7}, ColorCase{"ColourlessCustom", {}, {}},
                                           ColorCase{"RecordedCustom", 3, 3}, ColorCase{"Red", 2, 2},
                                           ColorCase{"Blue", 0, 4}, ColorCase{"ZeroCustom", 0, {}}));

TEST(FinderTagsLabelsTest, TheLabelsAreIndexedByColour)
{
    // The position is the colour number, so Red at 6 and Blue at 4 match the values used in these
    // tests. Position 0 is empty because it stands for no colour.
    EXPECT_EQ(FinderTags::englishLabels(),
              (QStringList{"", "Gray", "Green", "Purple", "Blue", "Yellow", "Red", "Orange"}));
}

TEST_F(FinderTagsTest, AnEmptyPathListWritesNothingAndStillAnnounces)
{
    // With no files to edit there is still exactly one notification, and it carries an empty list.
    const FinderTags::Applied applied = applyAndFinish({}, FinderTags::adding("Red"));

    EXPECT_FALSE(applied.failure);
    ASSERT_EQ(m_posts.size(), 1);
    EXPECT_EQ(m_posts.first().userInfo.value("paths").toStringList(), QStringList());
}

TEST_F(FinderTagsTest, AnUnchangedListIsNotWrittenButAnnounced)
{
    const QString tagged = file("tagged.txt");
    writeMarked({{"Red", 6}}, tagged);
    const std::optional<QByteArray> before = rawTags(tagged);
    // A missing file would fail any write.
    const QString missing = m_home.path() + "/missing.txt";

    // The transform hands back what it gets. The missing file reads as having no tags, so its list
    // is unchanged too; nothing is written and no failure arises, yet both paths are announced.
    const FinderTags::Applied applied
        = applyAndFinish({tagged, missing}, [](const QStringList& current) { return current; });

    EXPECT_FALSE(applied.failure);
    EXPECT_EQ(rawTags(tagged), before);
    ASSERT_EQ(m_posts.size(), 1);
    EXPECT_EQ(m_posts.first().userInfo.value("paths").toStringList(), (QStringList{tagged, missing}));
}

TEST_F(FinderTagsTest, AFailedFileStopsNothingAndItsErrorIsReturned)
{
    const QString first = file("1.txt");
    // The folder "gone" doesn't exist, so the write must fail. It stands between two good files to
    // show that the loop carries on after an error.
    const QString second = m_home.path() + "/gone/2.txt";
    const QString third = file("3.txt");

    const FinderTags::Applied applied = applyAndFinish({first, second, third}, FinderTags::adding("Blue"));

    ASSERT_TRUE(applied.failure);
    EXPECT_EQ(applied.failure->path, second);
    EXPECT_EQ(FileItem::readTagEntries(first), (QList<FileItem::TagEntry>{{"Blue", 4}}));
    EXPECT_EQ(FileItem::readTagEntries(third), (QList<FileItem::TagEntry>{{"Blue", 4}}));
    EXPECT_EQ(m_posts.size(), 1);
}

TEST_F(FinderTagsTest, ATagKeepsItsFileColourAndANewOneIsKnownAtOnce)
{
    // Red is stored here with 3 although its label's colour is 6. Adding a tag rewrites the whole
    // list, and the colour on the file must survive that.
    const QString path = file("a.txt", {{"Red", 3}, {"Trip", 0}});
    FinderTagColors::forget({"Invented84"});

    applyAndFinish({path}, FinderTags::adding("Invented84"));

    EXPECT_EQ(FileItem::readTagEntries(path),
              (QList<FileItem::TagEntry>{{"Red", 3}, {"Trip", 0}, {"Invented84", 0}}));
    // The new name has neither a record nor a label, so it is stored with 0. The lookup must then
    // hold a value of 0 rather than none, which shows that the name was recorded.
    EXPECT_EQ(FinderTagColors::colorIndex("Invented84"), 0);
    EXPECT_TRUE(FinderTags::allKnownTags().contains("Invented84"));
}

TEST_F(FinderTagsTest, AllKnownTagsListsTheColourTagsFirstAndEachNameOnce)
{
    // Red is now both a colour tag and a recorded name, so it would appear twice if the sources
    // were simply joined.
    FinderTagColors::record("Red", 6);
    FinderTagColors::record("KnownOnce84", 0);

    const QStringList all = FinderTags::allKnownTags();

    EXPECT_EQ(all.mid(0, 7), (QStringList{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
    EXPECT_EQ(all.count("Red"), 1);
    EXPECT_EQ(all.count("KnownOnce84"), 1);
}

TEST(FinderTagsSeamTest, AFavouriteThatIsAlsoDiscoveredIsListedOnceAtItsFavouritePlace)
{
    // Favourites come first in their own order, then the colour tags not yet listed, then the
    // other names. Red therefore moves up to second place and the colours go on with Orange; Work
    // isn't repeated, and Alpha, given twice, appears once.
    EXPECT_EQ(
        FinderTags::allKnownTags({"Work", "Red"}, {"Alpha", "Work"}, {"Alpha", "Seen"}),
        (QStringList{"Work", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "Alpha", "Seen"}));
}

TEST(FinderTagsSeamTest, RemovingAFavouriteOrAColourTagNeverDropsIt)
{
    // Only the exact label "Gray" is protected. "Grey" can be forgotten, even though it looks up
    // the same colour.
    EXPECT_EQ(FinderTags::forgettableTags({"Work", "Red", "Grey", "Trip"}, {"Work"}),
              (QSet<QString>{"Grey", "Trip"}));
    EXPECT_TRUE(FinderTags::forgettableTags({"Gray", "Work"}, {"Work"}).isEmpty());
}

// elsewhere lists the tags of a file outside the edit, empty for no such file, and comesBack tells
// whether the removed name must be found again.
struct UsageCase
{
    const char* title;
    // The tags of a file the edit leaves alone, when there is one.
    QStringList elsewhere;
    bool comesBack;
};

class FinderTagsUsageTest : public FinderTagsTest, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(FinderTagsUsageTest, ARemovedCustomTagComesBackOnlyWhenAnotherFileCarriesIt)
{
    const UsageCase& c = GetParam();
    const QString name = QStringLiteral("Project84");
    const QString edited = file("edited.txt", {{name, 0}, {"Red", 6}});
    // A second edited file also carries the name. It loses the tag in the same edit, so it must
    // not count as another user of it.
    const QString alsoEdited = file("also.txt", {{name, 0}});
    if (!c.elsewhere.isEmpty()) {
        QList<FileItem::TagEntry> entries;
        for (const QString& tag : c.elsewhere)
            entries.append({tag, 0});
        // The other file lies two folders down, so finding it shows that the search goes below the
        // top of the home folder.
        QDir(m_home.path()).mkpath("deep/er");
        file("deep/er/other.txt", entries);
    }
    // Reading the file records its colours. Without this the name might be unknown from the start,
    // and forgetting it later would prove nothing.
    FinderTags::read(edited);
    ASSERT_TRUE(FinderTagColors::colorIndex(name));

    // The walk reads the other file's tags, which records the colour again:
    // it waits until the test has seen what the edit did at once.
    test::HeldIoPool held;
    const FinderTags::Applied applied = applyAndFinish({edited, alsoEdited}, FinderTags::removing(name));

    EXPECT_EQ(applied.removedNames, QSet<QString>{name});
    EXPECT_FALSE(FinderTagColors::colorIndex(name));
    EXPECT_FALSE(TagDiscovery::shared().discoveredTags().contains(name));
    // The checks above had to come first: once the pool is released, the search may bring the name
    // back at any moment.
    held.release();
    ASSERT_NO_FATAL_FAILURE(waitForUsageChecks());
    EXPECT_EQ(TagDiscovery::shared().discoveredTags().contains(name), c.comesBack);
    // The edit posts once with its paths. A name that returns causes a second post, which carries
    // no paths because no file was changed.
    EXPECT_EQ(m_posts.size(), c.comesBack ? 2 : 1);
    EXPECT_EQ(m_posts.first().userInfo.value("paths").toStringList(), (QStringList{edited, alsoEdited}));
    if (c.comesBack)
        EXPECT_TRUE(m_posts.last().userInfo.isEmpty());
    // A colour tag is never forgotten.
    EXPECT_TRUE(FinderTags::allKnownTags().contains("Red"));
}

// The last case shows that names are compared by exact case: a file tagged "project84" doesn't
// keep "Project84" alive.
INSTANTIATE_TEST_SUITE_P(Cases, FinderTagsUsageTest,
                         ::testing::Values(UsageCase{"onlyTheEditedFiles", {}, false},
                                           UsageCase{"anotherFile", {"Other", "Project84"}, true},
                                           UsageCase{"anotherFileInOtherCase", {"project84"}, false}));

TEST_F(FinderTagsTest, NamesThatComeBackAreKeptSorted)
{
    const QString edited = file("edited.txt", {{"Zeta84", 0}, {"Alpha84", 0}, {"Mid84", 0}});
    // This file isn't edited and keeps all three names, so each of them must come back. They are
    // given out of order to make the sorting visible.
    file("keeper.txt", {{"Zeta84", 0}, {"Alpha84", 0}, {"Mid84", 0}});

    // Returning an empty list removes every tag of the file at once.
    applyAndFinish({edited}, [](const QStringList&) { return QStringList(); });
    ASSERT_NO_FATAL_FAILURE(waitForUsageChecks());

    QStringList ours = TagDiscovery::shared().discoveredTags();
    // The discovered list is shared by the whole process, so names without the 84 ending are
    // dropped before comparing.
    ours.removeIf([](const QString& name) { return !name.endsWith("84"); });
    EXPECT_EQ(ours, (QStringList{"Alpha84", "Mid84", "Zeta84"}));
    // One post comes from the edit and one from each of the three names that return.
    EXPECT_EQ(m_posts.size(), 4);
    EXPECT_TRUE(FileItem::readTags(edited).isEmpty());
}

}  // namespace
