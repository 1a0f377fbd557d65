/*
 * Tests the short text that tells how many entries the folder under the cursor holds. A refresh
 * takes the pane's rows, location and hidden-files setting and answers through textChanged: at
 * once with an empty text when there is nothing to count, or later with the count. A newer refresh
 * must silence the answer to an older one.
 */
#include "Quillmast/model/window/CursorFolderInfo.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

namespace {

class CursorFolderInfoTest : public test::PaneFixture
{
protected:
    // box holds three visible entries, a, b and c, and two hidden ones, which gives the counts 3
    // and 5 below.
    CursorFolderInfoTest()
    {
        m_dir.file("box/a");
        m_dir.file("box/b");
        m_dir.mkdir("box/c");
        m_dir.file("box/.hidden");
        m_dir.mkdir("box/.git");
        m_dir.file("plain.txt");
    }

    // A local pane on the temp folder with the cursor on name.
    std::unique_ptr<PaneManager> localPaneAt(const QString& name)
    {
        auto pane = makePane(std::make_shared<LocalProvider>("/"), m_dir.path());
        QCoro::waitFor(pane->refresh());
        const QList<FileItem>& rows = pane->filteredItems();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows[row].name() == name)
                pane->setCursorIndex(row);
        }
        return pane;
    }

    // The next text announced after a refresh.
    QString refreshedText(CursorFolderInfo& info, PaneManager& pane)
    {
        QSignalSpy spy(&info, &CursorFolderInfo::textChanged);
        info.refresh(pane.rows(), pane.location(), pane.showHiddenFiles());
        if (spy.isEmpty())
            EXPECT_TRUE(spy.wait());
        return spy.isEmpty() ? QStringLiteral("<none>") : spy.last().at(0).toString();
    }
};

TEST_F(CursorFolderInfoTest, CountsTheFolderUnderTheCursorWithHiddenEntriesOnlyWhenShown)
{
    CursorFolderInfo info;
    auto pane = localPaneAt("box");
    EXPECT_EQ(refreshedText(info, *pane), "3 items");
    pane->setShowHiddenFiles(true);
    QCoro::waitFor(pane->refresh());
    // The refresh rebuilt the listing, so the cursor is placed again by name.
    for (int row = 0; row < pane->filteredItems().size(); ++row) {
        if (pane->filteredItems()[row].name() == "box")
            pane->setCursorIndex(row);
    }
    EXPECT_EQ(refreshedText(info, *pane), "5 items");
}

TEST_F(CursorFolderInfoTest, AFileTheParentRowOrAServerFolderClearsTheInformation)
{
    CursorFolderInfo info;
    auto onFile = localPaneAt("plain.txt");
    EXPECT_EQ(refreshedText(info, *onFile), "");
    auto onParent = localPaneAt("..");
    EXPECT_EQ(refreshedText(info, *onParent), "");

    auto server = paneWithRows({test::fileItem("folder", 0, true)});
    // Row 0 is the parent entry, so the server's folder is at row 1; the next line makes sure of
    // it.
    server->setCursorIndex(1);
    ASSERT_TRUE(server->currentItem()->isDirectory());
    EXPECT_EQ(refreshedText(info, *server), "");
}

TEST_F(CursorFolderInfoTest, AMovedCursorDropsTheEarlierCount)
{
    CursorFolderInfo info;
    auto pane = localPaneAt("box");
    QSignalSpy spy(&info, &CursorFolderInfo::textChanged);
    info.refresh(pane->rows(), pane->location(), pane->showHiddenFiles());
    for (int row = 0; row < pane->filteredItems().size(); ++row) {
        if (pane->filteredItems()[row].name() == "plain.txt")
            pane->setCursorIndex(row);
    }
    info.refresh(pane->rows(), pane->location(), pane->showHiddenFiles());
    // The clearing text arrives within refresh, and the count for box hasn't been announced yet.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "");
    // The count for "box" never arrives: wait for a later one to be sure.
    auto other = localPaneAt("box");
    info.refresh(other->rows(), other->location(), other->showHiddenFiles());
    ASSERT_TRUE(spy.wait());
    // The two are the clearing text and the new count; a late answer for the first box would make
    // three.
    EXPECT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.last().at(0).toString(), "3 items");
}

// nullopt keeps an unreadable folder apart from an empty one, whose count would be 0.
TEST(CursorFolderEntries, AFolderThatCannotBeListedHasNoCount)
{
    EXPECT_EQ(CursorFolderInfo::countEntries("/nonexistent/quillmast", true), std::nullopt);
}

}  // namespace
