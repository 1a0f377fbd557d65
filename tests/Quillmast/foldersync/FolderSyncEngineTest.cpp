/*
 * Runs FolderSyncEngine on two real folder trees. compare returns rows with a status and a
 * suggested action, and apply carries out a single row on the two roots. The table of cases fixes
 * which rows come out and in what order; the later tests apply rows and then look at both trees,
 * the trash and leftover temporary items. Rows describe the trees as they were when compared, so a
 * target that changed or appeared since then must stop its row, while a delete whose target has
 * vanished counts as done.
 */
#include "Quillmast/model/foldersync/FolderSyncEngine.h"

#include "Quillmast/model/foldersync/FolderSyncError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/trash/Trash.h"
#include "tests/Quillmast/foldersync/FolderSyncFixture.h"
#include "tests/support/FatVolume.h"
#include "tests/support/TempDir.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace folderSyncEngineTest {

namespace {

// Holds just the fields that the comparison rules decide, so expected rows can be written by hand
// and compared as whole vectors.
struct Row
{
    QString relativePath;
    SyncStatus status;
    SyncAction action;

    bool operator==(const Row&) const = default;
    // GoogleTest finds this by argument-dependent lookup and uses it to print rows that do not
    // match.
    friend void PrintTo(const Row& row, std::ostream* out)
    {
        *out << row.relativePath.toStdString() << " status " << int(row.status) << " action "
             << int(row.action);
    }
};

std::vector<Row> rowsOf(const std::vector<SyncItem>& items)
{
    std::vector<Row> rows;
    for (const SyncItem& item : items)
        rows.push_back({item.relativePath, item.status, item.action});
    return rows;
}

struct CompareCase
{
    const char* name;
    // Fills the left and right roots.
    std::function<void(test::FolderSyncFixture&)> setUp;
    std::vector<Row> expected;
};

class FolderSyncEngineTest : public test::FolderSyncFixture
{
protected:
    std::vector<SyncItem> compare() const { return FolderSyncEngine::compare(m_left, m_right); }
    // Applies every row of a fresh comparison that is not Skip, as the
    // window does: what a copied folder held came with it.
    void synchronizeAll()
    {
        QStringList copiedFolders;
        // The comparison runs once, before the first row is applied. The loop relies on a folder's
        // row coming before the rows of its contents.
        for (const SyncItem& item : compare()) {
            const bool came
                = std::any_of(copiedFolders.begin(), copiedFolders.end(), [&item](const QString& folder) {
                      // The added slash keeps a sibling out: after the folder tree was copied,
                      // tree/one is skipped but tree2 is not.
                      return item.relativePath.startsWith(folder + QLatin1Char('/'));
                  });
            // A row that came with its folder must be passed over, because apply refuses a target
            // that has appeared since the comparison. A folder that is equal on both sides is
            // skipped here too and never enters copiedFolders, so its contents are still handled
            // row by row.
            if (item.action == SyncAction::skip || came)
                continue;
            FolderSyncEngine::apply(item, m_left, m_right);
            if (item.isDirectory)
                copiedFolders.append(item.relativePath);
        }
    }
    // Compares afresh, so an empty result after a sync means that a second sync would find nothing
    // to do. Conflicts count as differences.
    std::vector<Row> differences() const
    {
        std::vector<Row> rows;
        for (const Row& row : rowsOf(compare())) {
            if (row.status != SyncStatus::equal)
                rows.push_back(row);
        }
        return rows;
    }
    // The result refers into items, so the caller must keep the vector alive. It must not be empty
    // either: a missing row records a failure and then falls back to the first one.
    const SyncItem& rowAt(const std::vector<SyncItem>& items, const QString& relativePath)
    {
        for (const SyncItem& item : items) {
            if (item.relativePath == relativePath)
                return item;
        }
        ADD_FAILURE() << "no row " << relativePath.toStdString();
        return items.front();
    }
};

class FolderSyncCompareTest : public FolderSyncEngineTest, public ::testing::WithParamInterface<CompareCase>
{
};

using S = SyncStatus;
using A = SyncAction;
using F = test::FolderSyncFixture;

// Each case fills the two roots and lists the rows in the order compare must return them. The last
// number passed to file is a time in seconds on a scale shared by both sides; it is left out where
// the date does not decide the result.
const CompareCase compareCases[] = {
    {"TwoEmptyRoots", [](F&) {}, {}},
    {"FoldersAreEqualWhateverTheirDates",
     [](F& f) {
         // The dates lie 300000 seconds apart, yet the row is equal: a folder present on both
         // sides is not judged by its date.
         QDir().mkpath(f.left("d"));
         QDir().mkpath(f.right("d"));
         F::setTime(f.left("d"), 0);
         F::setTime(f.right("d"), 300000);
     },
     {{"d", S::equal, A::skip}}},
    {"SameSizeWithinTwoSecondsIsEqual",
     [](F& f) {
         // Both files have three bytes and 1.9 seconds is within the tolerance, so they count as
         // equal although their contents differ.
         f.file(f.left("x"), "abc", 0);
         f.file(f.right("x"), "xyz", 1.9);
     },
     {{"x", S::equal, A::skip}}},
    {"SameSizeTwoSecondsApartIsNewer",
     [](F& f) {
         // Exactly two seconds is already outside the tolerance, so the later side wins.
         f.file(f.left("x"), "abc", 2);
         f.file(f.right("x"), "xyz", 0);
     },
     {{"x", S::leftNewer, A::copyToRight}}},
    {"OtherSizeHalfASecondLaterIsNewer",
     [](F& f) {
         // The tolerance holds only for equal sizes. With 3 bytes against 4, half a second is
         // enough to make the right side newer.
         f.file(f.left("x"), "abc", 0);
         f.file(f.right("x"), "abcd", 0.5);
     },
     {{"x", S::rightNewer, A::copyToLeft}}},
    {"OtherSizeSameDateIsDifferent",
     [](F& f) {
         // The sizes differ but no date picks a side, so the suggested action is to skip.
         f.file(f.left("x"), "abc", 0);
         f.file(f.right("x"), "abcd", 0);
     },
     {{"x", S::different, A::skip}}},
    {"FolderAgainstFileIsComparedLikeFiles",
     [](F& f) {
         // A folder facing a file does not fall under the rule for two folders: the dates, 10
         // against 0, decide for the left.
         QDir().mkpath(f.left("x"));
         F::setTime(f.left("x"), 10);
         f.file(f.right("x"), "abcd", 0);
     },
     {{"x", S::leftNewer, A::copyToRight}}},
    {"FolderOnOneSideComesBeforeItsContents",
     [](F& f) {
         // The folders d and d/e get rows of their own, each ahead of what it holds.
         f.file(f.left("d/e/f"), "1");
         f.file(f.right("r"), "2");
     },
     {{"d", S::leftOnly, A::copyToRight},
      {"d/e", S::leftOnly, A::copyToRight},
      {"d/e/f", S::leftOnly, A::copyToRight},
      {"r", S::rightOnly, A::copyToLeft}}},
    {"CodePointOrder",
     [](F& f) {
         // Upper-case B (0x42) sorts before lower-case a (0x61). After a come the space (0x20),
         // the hyphen (0x2D), the dot (0x2E) and the slash (0x2F), so a/b follows a.txt instead of
         // standing directly below its folder.
         for (const char* name : {"a.txt", "a b", "B.txt", "a-b"})
             f.file(f.left(QString::fromUtf8(name)), "1");
         f.file(f.left("a/b"), "1");
     },
     {{"B.txt", S::leftOnly, A::copyToRight},
      {"a", S::leftOnly, A::copyToRight},
      {"a b", S::leftOnly, A::copyToRight},
      {"a-b", S::leftOnly, A::copyToRight},
      {"a.txt", S::leftOnly, A::copyToRight},
      {"a/b", S::leftOnly, A::copyToRight}}},
    {"LinkToAFolderIsALinkNotAFolder",
     [](F& f) {
         // A walk that followed the link would add a row link/inside.
         f.file(f.left("d/inside"), "1");
         ::symlink("d", PathCodec::encode(f.left("link")).constData());
     },
     {{"d", S::leftOnly, A::copyToRight},
      {"d/inside", S::leftOnly, A::copyToRight},
      {"link", S::leftOnly, A::copyToRight}}},
    {"UnicodeFormsOfOneNameOnOneSideConflict",
     [](F& f) {
         // The first name has é as the single code point U+00E9, the second has e followed by the
         // combining accent U+0301. Both could match the one entry on the right, so neither is
         // paired and both are skipped. The decomposed name comes first because e (0x65) is below
         // U+00E9.
         f.file(f.left(QString::fromUtf8("caf\xc3\xa9")), "precomposed");
         f.file(f.left(QString::fromUtf8("cafe\xcc\x81")), "decomposed");
         f.file(f.right(QString::fromUtf8("caf\xc3\xa9")), "other");
     },
     {{QString::fromUtf8("cafe\xcc\x81"), S::conflict, A::skip},
      {QString::fromUtf8("caf\xc3\xa9"), S::conflict, A::skip}}},
    {"UnicodeFormsAcrossSidesAreOneEntry",
     [](F& f) {
         // One form on each side is no conflict: the two names pair up in a single row, which
         // carries the left side's spelling.
         f.file(f.left(QString::fromUtf8("caf\xc3\xa9")), "same", 0);
         f.file(f.right(QString::fromUtf8("cafe\xcc\x81")), "same", 0);
     },
     {{QString::fromUtf8("caf\xc3\xa9"), S::equal, A::skip}}},
    {"EntriesOfBothSidesInterleave",
     [](F& f) {
         // c and g are on both sides, 1 byte at time 0 against 2 bytes at time 5, so the right is
         // newer. The folder e is equal as a folder although its contents differ, and those get
         // rows of their own.
         for (const char* name : {"a", "c", "e/x", "g"})
             f.file(f.left(QString::fromUtf8(name)), "1", 0);
         for (const char* name : {"b", "c", "d", "e/w", "g"})
             f.file(f.right(QString::fromUtf8(name)), "22", 5);
         F::setTime(f.left("e"), 0);
         F::setTime(f.right("e"), 0);
     },
     {{"a", S::leftOnly, A::copyToRight},
      {"b", S::rightOnly, A::copyToLeft},
      {"c", S::rightNewer, A::copyToLeft},
      {"d", S::rightOnly, A::copyToLeft},
      {"e", S::equal, A::skip},
      {"e/w", S::rightOnly, A::copyToLeft},
      {"e/x", S::leftOnly, A::copyToRight},
      {"g", S::rightNewer, A::copyToLeft}}},
    {"WhatLookAlikeFoldersHoldConflictsToo",
     [](F& f) {
         // The conflict of the two folders passes down to what they hold, even to entries that
         // exist in only one of them, while z beside them is compared as usual. The /a row
         // precedes the /b row although its folder's spelling sorts later, so the order does not
         // follow the raw spelling alone.
         f.file(f.left(QString::fromUtf8("caf\xc3\xa9/a")), "1");
         f.file(f.left(QString::fromUtf8("cafe\xcc\x81/b")), "1");
         f.file(f.right(QString::fromUtf8("caf\xc3\xa9/b")), "1");
         f.file(f.left("z"), "1");
     },
     {{QString::fromUtf8("cafe\xcc\x81"), S::conflict, A::skip},
      {QString::fromUtf8("caf\xc3\xa9"), S::conflict, A::skip},
      {QString::fromUtf8("caf\xc3\xa9/a"), S::conflict, A::skip},
      {QString::fromUtf8("cafe\xcc\x81/b"), S::conflict, A::skip},
      {"z", S::leftOnly, A::copyToRight}}},
};

TEST_P(FolderSyncCompareTest, RowsFollowTheRules)
{
    GetParam().setUp(*this);
    EXPECT_EQ(rowsOf(compare()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderSyncCompareTest, ::testing::ValuesIn(compareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderSyncEngineTest, AnEntryGoesIntoTheFolderTheOtherSideHasUnderAnotherForm)
{
    // The folder exists on both sides under different forms. Each item therefore carries a path
    // per side, built from that side's own spelling; using the source's spelling on the other side
    // would create a second folder beside the existing one.
    const QString composedName = QString::fromUtf8("caf\xc3\xa9");
    const QString decomposedName = QString::fromUtf8("cafe\xcc\x81");
    file(left(composedName + QStringLiteral("/deep/x")), "1");
    file(right(decomposedName + QStringLiteral("/deep/y")), "1");
    const std::vector<SyncItem> items = compare();
    const SyncItem& x = rowAt(items, composedName + QStringLiteral("/deep/x"));
    EXPECT_EQ(x.leftRelativePath, composedName + QStringLiteral("/deep/x"));
    EXPECT_EQ(x.rightRelativePath, decomposedName + QStringLiteral("/deep/x"));
    const SyncItem& y = rowAt(items, decomposedName + QStringLiteral("/deep/y"));
    EXPECT_EQ(y.leftRelativePath, composedName + QStringLiteral("/deep/y"));
    EXPECT_EQ(y.rightRelativePath, decomposedName + QStringLiteral("/deep/y"));
}

TEST_F(FolderSyncEngineTest, AFolderOfMoreSubfoldersThanOpenDescriptorsIsComparedWhole)
{
    // More subfolders than the 200 descriptors allowed below, so a comparison that kept one open
    // for each subfolder would run out.
    constexpr int kFolders = 300;
    for (int i = 0; i < kFolders; ++i) {
        file(left(QStringLiteral("d%1/f").arg(i)), "1");
        file(right(QStringLiteral("d%1/f").arg(i)), "1");
    }
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit lowered = previous;
    // A soft limit that is already below 200 is kept. The hard limit stays untouched, so the old
    // soft limit can be restored without privileges.
    lowered.rlim_cur = std::min<rlim_t>(previous.rlim_cur, 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const std::vector<SyncItem> items = compare();
    ::setrlimit(RLIMIT_NOFILE, &previous);
    // Each folder gives two rows, its own and that of its file f: 600 in all.
    EXPECT_EQ(items.size(), size_t(2 * kFolders));
    EXPECT_TRUE(differences().empty());
}

TEST_F(FolderSyncEngineTest, AMissingRootMakesEveryEntryOneSided)
{
    file(left("a"), "1");
    // A root that does not exist is treated like an empty one instead of raising an error.
    // Swapping the arguments mirrors both status and action.
    EXPECT_EQ(rowsOf(FolderSyncEngine::compare(m_left, m_dir("missing"))),
              (std::vector<Row>{{"a", S::leftOnly, A::copyToRight}}));
    EXPECT_EQ(rowsOf(FolderSyncEngine::compare(m_dir("missing"), m_left)),
              (std::vector<Row>{{"a", S::rightOnly, A::copyToLeft}}));
}

TEST_F(FolderSyncEngineTest, AFifoIsListedWithoutBeingOpened)
{
    // Opening a pipe for reading normally blocks until a writer appears, so a comparison that
    // opened it would hang here.
    m_dir.fifo(QStringLiteral("L/pipe"));
    EXPECT_EQ(rowsOf(compare()), (std::vector<Row>{{"pipe", S::leftOnly, A::copyToRight}}));
}

TEST_F(FolderSyncEngineTest, TheNewerSideWinsAndTheOlderGoesToTheTrash)
{
    file(left("doc.txt"), "new on the left", 100);
    file(right("doc.txt"), "old", 0);
    synchronizeAll();
    EXPECT_EQ(contentOf(right("doc.txt")), "new on the left");
    ASSERT_EQ(trashed().size(), 1);
    EXPECT_EQ(contentOf(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + trashed().first()), "old");
    // In the freedesktop.org trash layout, each trashed file has a .trashinfo file of the same
    // name, which records the path it is restored to.
    EXPECT_EQ(trashed(QStringLiteral("info")), QStringList{trashed().first() + ".trashinfo"});
    // Put back, the old version returns to its own name, not the temporary one.
    EXPECT_EQ(trashed().first(), QStringLiteral("doc.txt"));
    EXPECT_EQ(
        Trash::originalPath(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + trashed().first()),
        right("doc.txt"));
    // The replacement leaves no temporary item behind in the target folder.
    EXPECT_TRUE(leftovers(m_right).isEmpty());
    EXPECT_TRUE(differences().empty());
}

TEST_F(FolderSyncEngineTest, AFileDeletedOnOneSideComesBackFromTheOther)
{
    // compare is given only the two roots and knows of no earlier sync. A file deleted on the
    // right looks the same as one newly made on the left, so it is copied back and nothing is
    // trashed.
    file(left("kept/a"), "a", 5);
    QDir().mkpath(right("kept"));
    synchronizeAll();
    EXPECT_EQ(contentOf(right("kept/a")), "a");
    EXPECT_EQ(contentOf(left("kept/a")), "a");
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(FolderSyncEngineTest, SyncingANewTreeLeavesTheTrashEmptyAndTheSidesEqual)
{
    // The whole tree is applied through its one folder row, so the subfolder, the links and the
    // file mode must all come with that copy. It replaces nothing, which is why the trash stays
    // empty.
    file(left("tree/one"), "1", 3);
    file(left("tree/sub/two"), "22", 4);
    ::symlink("/etc", PathCodec::encode(left("tree/out")).constData());
    ::symlink("sub", PathCodec::encode(left("tree/tosub")).constData());
    ::chmod(PathCodec::encode(left("tree/one")).constData(), 0640);
    file(right("solo"), "s", 7);
    synchronizeAll();
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(differences().empty());
    // Links are copied as links, never entered.
    EXPECT_EQ(QFileInfo(right("tree/out")).symLinkTarget(), QStringLiteral("/etc"));
    EXPECT_TRUE(QFileInfo(right("tree/tosub")).isSymLink());
    EXPECT_EQ(QFileInfo(right("tree/one")).permissions() & QFile::ReadGroup, QFile::ReadGroup);
    EXPECT_EQ(contentOf(left("solo")), "s");
}

TEST_F(FolderSyncEngineTest, DeletesGoToTheTrashAndAVanishedItemCountsAsDone)
{
    file(left("gone-left"), "L");
    file(right("gone-right"), "R");
    std::vector<SyncItem> rows = compare();
    ASSERT_EQ(rows.size(), 2u);
    // For entries on one side compare suggests a copy, so the deletes are set by hand. gone-left
    // sorts before gone-right and is therefore the first row.
    rows[0].action = SyncAction::deleteLeft;
    rows[1].action = SyncAction::deleteRight;
    for (const SyncItem& row : rows)
        FolderSyncEngine::apply(row, m_left, m_right);
    EXPECT_FALSE(exists(left("gone-left")));
    EXPECT_FALSE(exists(right("gone-right")));
    EXPECT_EQ(trashed().size(), 2);
    // The target is already gone, which is the state the row asks for, so the second run succeeds.
    EXPECT_NO_THROW(FolderSyncEngine::apply(rows[1], m_left, m_right));
}

TEST_F(FolderSyncEngineTest, AnEditAfterTheComparisonStopsTheRowAndSurvives)
{
    file(left("f"), "left version", 100);
    file(right("f"), "right", 0);
    const std::vector<SyncItem> rows = compare();
    // Changes both size, from 5 to 20 bytes, and date, from 0 to 200, so the file no longer
    // matches what the row was made from.
    file(right("f"), "edited after compare", 200);
    try {
        FolderSyncEngine::apply(rows.front(), m_left, m_right);
        FAIL() << "the row was applied";
    } catch (const FolderSyncError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "“" + right("f") + "” changed since the comparison. Compare again.");
    }
    // The check comes before any change: the edited file is untouched and nothing was moved to the
    // trash.
    EXPECT_EQ(contentOf(right("f")), "edited after compare");
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(FolderSyncEngineTest, AnItemThatAppearedSinceTheComparisonIsNotOverwritten)
{
    file(left("f"), "left", 100);
    const std::vector<SyncItem> rows = compare();
    // The row was made when the right side had no f. Copying now would overwrite a file that the
    // comparison never saw.
    file(right("f"), "appeared", 0);
    EXPECT_THROW(FolderSyncEngine::apply(rows.front(), m_left, m_right), FolderSyncError);
    EXPECT_EQ(contentOf(right("f")), "appeared");
}

// A row below a folder that is a link on either side, when the comparison
// ran or only since: its action would copy, make or trash through the link,
// outside both roots. The row fails and nothing changes.
struct BelowLinkCase
{
    const char* name;
    // Fills the roots before the comparison.
    std::function<void(test::FolderSyncFixture&)> before;
    // Changes them between the comparison and the sync.
    std::function<void(test::FolderSyncFixture&)> since;
    // Must be a path that the comparison returns, since the test looks its row up by it.
    QString row;
    SyncAction action;
    // The side whose path the failure names: "L" or "R".
    QString named;
};

// Without this GoogleTest would print the parameter as raw bytes.
void PrintTo(const BelowLinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderSyncBelowLinkTest : public FolderSyncEngineTest,
                                public ::testing::WithParamInterface<BelowLinkCase>
{
};

TEST_P(FolderSyncBelowLinkTest, writesNothingThroughTheLink)
{
    const BelowLinkCase& c = GetParam();
    file(m_outside + "/kept", "outside", 0);
    c.before(*this);
    std::vector<SyncItem> rows = compare();
    c.since(*this);
    // Taken after the roots were changed, so a difference later on can only come from apply.
    const QStringList leftBefore = contentsOf(m_left);
    const QStringList rightBefore = contentsOf(m_right);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&c](const SyncItem& item) { return item.relativePath == c.row; });
    ASSERT_NE(row, rows.end());
    // Replaces the suggested action, so a case can also force a delete that compare would not
    // propose.
    row->action = c.action;
    try {
        FolderSyncEngine::apply(*row, m_left, m_right);
        FAIL() << "the row was applied";
    } catch (const FolderSyncError& error) {
        const QString root = c.named == QLatin1String("L") ? m_left : m_right;
        // The error names the full path of the row below the affected root, not the link that
        // stopped it.
        EXPECT_EQ(error.subject(), root + "/" + c.row);
    }
    EXPECT_EQ(contentsOf(m_outside), QStringList{"kept"});
    EXPECT_EQ(contentOf(m_outside + "/kept"), "outside");
    EXPECT_EQ(contentsOf(m_left), leftBefore);
    EXPECT_EQ(contentsOf(m_right), rightBefore);
    EXPECT_TRUE(trashed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderSyncBelowLinkTest,
                         ::testing::Values(BelowLinkCase{"copyIntoALinkedFolderWhoseRowWasSkipped",
                                                         [](F& f) {
                                                             // The link is already there when the comparison
                                                             // runs. sub/new exists only on the left and still
                                                             // gets a row, whose target would lie behind the
                                                             // link.
                                                             f.file(f.left("sub/new"), "new", 10);
                                                             f.link(f.right("sub"), f.outside(), 100);
                                                         },
                                                         [](F&) {}, "sub/new", SyncAction::copyToRight, "R"},
                                           BelowLinkCase{"copyIntoAFolderThatBecameALink",
                                                         [](F& f) {
                                                             // sub is a real folder during the comparison and
                                                             // becomes a link only afterwards, so the row gives
                                                             // no hint and apply has to look at the folder again.
                                                             f.file(f.left("sub/fresh"), "new", 10);
                                                             QDir().mkpath(f.right("sub"));
                                                         },
                                                         [](F& f) {
                                                             QDir(f.right("sub")).removeRecursively();
                                                             f.link(f.right("sub"), f.outside(), 100);
                                                         },
                                                         "sub/fresh", SyncAction::copyToRight, "R"},
                                           BelowLinkCase{"copyDeepIntoAFolderThatBecameALink",
                                                         [](F& f) {
                                                             // The link replaces sub, two levels above the file.
                                                             // Looking only at the direct parent would not be
                                                             // enough, and creating the absent deeper folder
                                                             // would already write outside the root.
                                                             f.file(f.right("sub/deeper/kept"), "new", 10);
                                                             QDir().mkpath(f.left("sub"));
                                                         },
                                                         [](F& f) {
                                                             QDir(f.left("sub")).removeRecursively();
                                                             f.link(f.left("sub"), f.outside(), 100);
                                                         },
                                                         "sub/deeper/kept", SyncAction::copyToLeft, "L"},
                                           BelowLinkCase{"trashThroughAFolderThatBecameALink",
                                                         [](F& f) {
                                                             // Has the same content and time as the file kept in
                                                             // the outside folder. Seen through the link, the
                                                             // target looks unchanged since the comparison, so
                                                             // only noticing the link can stop the delete.
                                                             f.file(f.left("sub/kept"), "outside", 0);
                                                             QDir().mkpath(f.right("sub"));
                                                         },
                                                         [](F& f) {
                                                             QDir(f.left("sub")).removeRecursively();
                                                             f.link(f.left("sub"), f.outside(), 100);
                                                         },
                                                         "sub/kept", SyncAction::deleteLeft, "L"}),
                         [](const auto& info) { return std::string(info.param.name); });

class FolderSyncInterruptionTest : public FolderSyncEngineTest,
                                   public ::testing::WithParamInterface<FolderSyncEngine::ReplaceStep>
{
};

TEST_P(FolderSyncInterruptionTest, AReplaceStoppedAtAnyStepLeavesTheOldVersionWhole)
{
    file(left("f"), "new", 100);
    file(right("f"), "old", 0);
    // The second replacement puts a folder in the place of a file, beside the plain file over file
    // of f.
    file(left("d/x"), "folder new", 100);
    file(right("d"), "a file where the folder goes", 0);
    FolderSyncEngine::Hooks hooks;
    // Throws at the step under test, which stops the replacement at exactly that point.
    hooks.replaceStep = [](FolderSyncEngine::ReplaceStep step, const QString&) {
        if (step == GetParam())
            throw TessalError::operationCancelled();
    };
    for (const SyncItem& row : compare()) {
        // The comparison also has a row for d/x. It is left alone, because its folder is never
        // copied here.
        if (row.relativePath == QLatin1String("f") || row.relativePath == QLatin1String("d"))
            EXPECT_THROW(FolderSyncEngine::apply(row, m_left, m_right, hooks), TessalError);
    }
    // Whichever step the stop came at, the old items must be under their own names again, with no
    // temporary item left and nothing in the trash.
    EXPECT_EQ(contentOf(right("f")), "old");
    EXPECT_EQ(contentOf(right("d")), "a file where the folder goes");
    EXPECT_TRUE(leftovers(m_right).isEmpty());
    EXPECT_TRUE(trashed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, FolderSyncInterruptionTest,
                         ::testing::Values(FolderSyncEngine::ReplaceStep::staged,
                                           FolderSyncEngine::ReplaceStep::exchanged));

TEST_F(FolderSyncEngineTest, CaseTwinsOnACaseInsensitiveVolumeConflictAndNothingIsOverwritten)
{
    const test::FatVolume volume(m_dir.path());
    // Where the volume cannot be provided, the test is skipped with the reason instead of failing.
    if (!volume.failure().isEmpty())
        GTEST_SKIP() << volume.failure().toStdString();
    // The two names are separate files on the left, but on the volume both mean the existing
    // REPORT.TXT. Copying one after the other would leave only the last.
    file(left("Report.txt"), "upper", 100);
    file(left("report.txt"), "lower", 200);
    file(volume.path() + "/REPORT.TXT", "on fat", 0);
    const std::vector<SyncItem> rows = FolderSyncEngine::compare(m_left, volume.path());
    // Two rows for the left names and one for the file on the volume, all in conflict.
    ASSERT_EQ(rows.size(), 3u);
    for (const SyncItem& row : rows) {
        EXPECT_EQ(row.status, SyncStatus::conflict) << row.relativePath.toStdString();
        EXPECT_EQ(row.action, SyncAction::skip);
    }
    EXPECT_EQ(contentOf(volume.path() + "/REPORT.TXT"), "on fat");
}

TEST_F(FolderSyncEngineTest, ACaseOnlyDifferenceOnACaseInsensitiveVolumeReplacesUnderTheExistingName)
{
    const test::FatVolume volume(m_dir.path());
    if (!volume.failure().isEmpty())
        GTEST_SKIP() << volume.failure().toStdString();
    // Notes pairs with NOTES and a.txt with A.TXT, since the volume ignores case. Time 100 against
    // 0 makes the left file the newer one.
    file(left("Notes/a.txt"), "new", 100);
    file(volume.path() + "/NOTES/A.TXT", "old", 0);
    for (const SyncItem& row : FolderSyncEngine::compare(m_left, volume.path())) {
        if (row.action != SyncAction::skip)
            FolderSyncEngine::apply(row, m_left, volume.path());
    }
    // The entry keeps the spelling it had on the volume; only the content of the file is replaced.
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"NOTES"});
    EXPECT_EQ(contentOf(volume.path() + "/NOTES/A.TXT"), "new");
}

}  // namespace

}  // namespace folderSyncEngineTest
