/*
 * Drives the palette's controller through opening, selecting, searching, choosing and closing. The
 * fixed entries are filtered as soon as the search text is set, while files below the root folder
 * come from an index built in the background and announced by indexReady. Tests that involve the
 * index therefore wait for it or run the event loop, and the others need neither.
 */
#include "Quillmast/model/palette/QuickOpenController.h"

#include "TessalCore/runtime/IoPool.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quickOpenControllerTest {

namespace {

// The action is the title in lower case and the path is the title after a slash, so a reported
// string shows which of them was sent: "Copy Path" gives "copy path" or "/Copy Path".
QuickOpenItem entry(const QString& title, QuickOpenItem::Type type = QuickOpenItem::Type::command)
{
    QuickOpenItem item;
    item.id = title;
    item.title = title;
    item.type = type;
    item.category
        = type == QuickOpenItem::Type::command ? QStringLiteral("Commands") : QStringLiteral("Recent");
    item.action = title.toLower();
    item.path = QStringLiteral("/") + title;
    return item;
}

QStringList titles(const QList<QuickOpenItem>& items)
{
    QStringList list;
    for (const QuickOpenItem& item : items)
        list.append(item.title);
    return list;
}

const QList<QuickOpenItem> kItems{entry("Copy"), entry("Move"), entry("Copy Path"),
                                  entry("projects", QuickOpenItem::Type::recentFolder)};

TEST(QuickOpenControllerTest, OpensWithEveryEntryAndTheFirstSelected)
{
    QuickOpenController palette(kItems, std::nullopt);
    EXPECT_EQ(titles(palette.filteredItems()), titles(kItems));
    EXPECT_EQ(palette.selectedRow(), 0);
    EXPECT_EQ(palette.categoryText(), "Commands");
}

TEST(QuickOpenControllerTest, SelectionStopsAtTheEnds)
{
    QuickOpenController palette(kItems, std::nullopt);
    palette.moveSelection(-1);
    EXPECT_EQ(palette.selectedRow(), 0);
    // Six steps over four entries: the selection reaches row 3 after three and stays there,
    // without wrapping round to the top.
    for (int i = 0; i < 6; ++i)
        palette.moveSelection(1);
    EXPECT_EQ(palette.selectedRow(), 3);
    EXPECT_EQ(palette.categoryText(), "Recent");
}

TEST(QuickOpenControllerTest, ChoosingClosesFirstThenReportsOnce)
{
    QuickOpenController palette(kItems, std::nullopt);
    // All three signals write to one list, so it records their order as well as their number.
    QStringList events;
    QObject::connect(&palette, &QuickOpenController::closed, [&] { events.append("closed"); });
    QObject::connect(&palette, &QuickOpenController::commandChosen,
                     [&](const QString& a) { events.append(a); });
    QObject::connect(&palette, &QuickOpenController::pathChosen, [&](const QString& p) { events.append(p); });
    // The blanks and capitals do not count, so this searches for "path", which only "Copy Path"
    // holds.
    palette.setSearchText(QStringLiteral("  PATH "));
    EXPECT_EQ(titles(palette.filteredItems()), (QStringList{"Copy Path"}));
    EXPECT_TRUE(palette.chooseSelected());
    // The first choice closed the palette, so a second one is refused and adds no event.
    EXPECT_FALSE(palette.chooseSelected());
    EXPECT_EQ(events, (QStringList{"closed", "copy path"}));
}

TEST(QuickOpenControllerTest, WithoutResultsReturnDoesNothingAndStaysOpen)
{
    QuickOpenController palette(kItems, std::nullopt);
    QSignalSpy closed(&palette, &QuickOpenController::closed);
    palette.setSearchText(QStringLiteral("zzz"));
    // Row -1 means that nothing is selected, which is why choosing below is refused and the
    // palette stays open.
    EXPECT_EQ(palette.selectedRow(), -1);
    EXPECT_EQ(palette.categoryText(), "No results");
    EXPECT_FALSE(palette.chooseSelected());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(palette.isClosed());
}

TEST(QuickOpenControllerTest, TreeMatchesFollowTheRankedEntriesOnceTheIndexIsReady)
{
    test::TempDir dir;
    dir.file("top-copy.txt");
    dir.file("docs/copy-notes.md");
    dir.file("docs/old/recopy.txt");
    QuickOpenController palette(kItems, dir.path());
    palette.setSearchText(QStringLiteral("copy"));
    QSignalSpy ready(&palette, &QuickOpenController::indexReady);
    // The index may be ready before the spy is attached. Asking first avoids waiting for a signal
    // that has already gone by.
    ASSERT_TRUE(palette.isIndexReady() || ready.wait(5000));
    const QList<QuickOpenItem>& shown = palette.filteredItems();
    // top-copy.txt matches too but lies directly in the root, so it is not listed; tree matches
    // come from the subfolders only.
    EXPECT_EQ(titles(shown), (QStringList{"Copy", "Copy Path", "copy-notes.md", "recopy.txt"}));
    EXPECT_EQ(shown[2].subtitle, "docs");
    EXPECT_EQ(shown[3].subtitle, "docs/old");
    EXPECT_EQ(shown[3].category, "Below This Folder");

    // "projects" is listed because it has a c in it, though not at the start.
    palette.setSearchText(QStringLiteral("c"));
    EXPECT_EQ(titles(palette.filteredItems()), (QStringList{"Copy", "Copy Path", "projects"}))
        << "one character lists no tree matches";
}

TEST(QuickOpenControllerTest, WithoutARootNothingIsIndexed)
{
    QuickOpenController palette(kItems, std::nullopt);
    // Two characters would be enough for tree matches, so their absence here is due to the missing
    // root. "projects" drops out because no o follows its c.
    palette.setSearchText(QStringLiteral("co"));
    EXPECT_FALSE(palette.isIndexReady());
    EXPECT_EQ(titles(palette.filteredItems()), (QStringList{"Copy", "Copy Path"}));
}

TEST(QuickOpenControllerTest, AnIndexThatArrivesAfterClosingIsDropped)
{
    test::TempDir dir;
    dir.file("a/copy.txt");
    QuickOpenController palette(kItems, dir.path());
    QSignalSpy ready(&palette, &QuickOpenController::indexReady);
    palette.close();
    // The order matters: first the background work ends, then the events it may have queued are
    // delivered. Only after both does a count of zero show that the late index was dropped.
    ASSERT_TRUE(ioPool()->waitForDone(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(palette.isIndexReady());
}

}  // namespace

}  // namespace quickOpenControllerTest
