/*
 * Checks a pane's tabs: adding, closing, moving and switching them, and what each tab brings back
 * when it becomes active. A switch changes the active tab and provider at once, but its folder is
 * listed by a refresh task that ends later. The tests therefore call settle() before relying on
 * listed rows, and skip it where the state in between is the point. Listings and disconnects are
 * counted by the fake provider. Disconnects run on the I/O pool, so finishDisconnects() must come
 * before their count is read.
 */
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QThreadPool>

namespace {

using test::fileItem;
using test::names;

class PaneTabsTest : public test::PaneFixture
{
protected:
    // The folders exist but are empty, so listing them succeeds. "/missing" is deliberately
    // absent, which makes its listing fail.
    PaneTabsTest()
    {
        for (const char* folder : {"/a", "/b", "/c", "/x"})
            m_provider->setFolder(QString::fromLatin1(folder), test::FakeFolder{});
    }

    // A pane with tabs at /a, /b and /c, the given one active, all listed.
    std::unique_ptr<PaneManager> paneWithTabs(int active)
    {
        auto pane = makePane(m_provider, QStringLiteral("/a"));
        pane->addTab(QStringLiteral("/b"));
        pane->addTab(QStringLiteral("/c"));
        // Adding a tab makes it active, so /c is active until this switch.
        pane->switchTab(active);
        settle(*pane);
        return pane;
    }

    // Runs the event loop until the current refresh ends. There may be no task at all, in which
    // case there is nothing to wait for.
    static void settle(PaneManager& pane)
    {
        if (pane.refreshTask())
            QCoro::waitFor(pane.refreshTask()->waitUntilFinished());
    }

    static QStringList paths(const PaneManager& pane)
    {
        QStringList result;
        for (const Tab& tab : pane.tabs())
            result.append(tab.path);
        return result;
    }

    // Lets every disconnect started so far run to its end.
    static void finishDisconnects() { ioPool()->waitForDone(); }

    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
};

// The active and closed indices count the three tabs before closing; the expected index counts the
// two that remain.
struct CloseCase
{
    int active;
    int closed;
    int expectedActive;
    QString expectedPath;
};

class CloseTable : public PaneTabsTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseTable, KeepsASensibleTabActive)
{
    const CloseCase& c = GetParam();
    auto pane = paneWithTabs(c.active);
    pane->closeTab(c.closed);
    settle(*pane);
    EXPECT_EQ(pane->tabs().size(), 2);
    EXPECT_EQ(pane->activeTabIndex(), c.expectedActive);
    EXPECT_EQ(pane->activeTab()->path, c.expectedPath);
    // The tab's record and the folder the pane really shows are checked separately, since closing
    // the active tab must also move the pane.
    EXPECT_EQ(pane->currentPath(), c.expectedPath);
}

// Closing the active tab hands its index to the right neighbour, or to the left one if it was
// last. Closing another tab keeps the same tab active: its index drops by one if the closed tab
// was to its left, as when closing 0 turns active 1 into 0.
INSTANTIATE_TEST_SUITE_P(Tabs, CloseTable,
                         ::testing::Values(CloseCase{1, 1, 1, "/c"}, CloseCase{1, 2, 1, "/b"},
                                           CloseCase{1, 0, 0, "/b"}, CloseCase{2, 2, 1, "/b"}));

// Closing the only tab is ignored, and stepping to the next or previous one leads back to it, so
// the whole tab list stays equal.
TEST_F(PaneTabsTest, ASingleTabCannotBeClosedOrLeft)
{
    auto pane = makePane(m_provider, QStringLiteral("/a"));
    const QList<Tab> before = pane->tabs();
    pane->closeTab(0);
    pane->closeCurrentTab();
    pane->nextTab();
    pane->previousTab();
    EXPECT_EQ(pane->tabs(), before);
    EXPECT_EQ(pane->activeTabIndex(), 0);
}

TEST_F(PaneTabsTest, MovingKeepsTheSameTabActive)
{
    auto pane = paneWithTabs(0);
    // The second argument is the index the tab ends up at: moving 0 to 2 turns /a, /b, /c into /b,
    // /c, /a, and the active index follows /a to 2.
    pane->moveTab(0, 2);
    EXPECT_EQ(paths(*pane), (QStringList{"/b", "/c", "/a"}));
    EXPECT_EQ(pane->activeTabIndex(), 2);
    pane->moveTab(2, 0);
    EXPECT_EQ(paths(*pane), (QStringList{"/a", "/b", "/c"}));
    EXPECT_EQ(pane->activeTabIndex(), 0);
    // With three tabs, 3 is past the last index and the move is ignored; a move onto itself
    // changes nothing either.
    pane->moveTab(1, 3);
    pane->moveTab(1, 1);
    EXPECT_EQ(paths(*pane), (QStringList{"/a", "/b", "/c"}));
}

TEST_F(PaneTabsTest, NextAndPreviousWrapAround)
{
    auto pane = paneWithTabs(0);
    pane->previousTab();
    EXPECT_EQ(pane->activeTabIndex(), 2);
    settle(*pane);
    pane->nextTab();
    EXPECT_EQ(pane->activeTabIndex(), 0);
    settle(*pane);
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/a"));
}

TEST_F(PaneTabsTest, AddingATabAtTheShownFolderListsNothingAgain)
{
    auto pane = makePane(m_provider, QStringLiteral("/x"));
    // The refresh is finished before the count is taken, so a listing still under way cannot be
    // mistaken for one caused by addTab().
    QCoro::waitFor(pane->refresh());
    const int listings = m_provider->listingCount();
    pane->addTab();
    EXPECT_EQ(pane->tabs().size(), 2);
    EXPECT_EQ(pane->activeTabIndex(), 1);
    EXPECT_EQ(pane->activeTab()->path, QStringLiteral("/x"));
    EXPECT_EQ(pane->activeTab()->title, QStringLiteral("x"));
    // The new tab starts its own history with just the folder it was opened at.
    EXPECT_EQ(pane->historyStack(), QStringList{"/x"});
    EXPECT_EQ(m_provider->listingCount(), listings);
    EXPECT_EQ(pane->providers().value(pane->activeTab()->id), m_provider);
}

TEST_F(PaneTabsTest, SwitchingBackShowsTheCachedRowsAtOnce)
{
    m_provider->setFolder(QStringLiteral("/a"), test::FakeFolder{{fileItem("one", 1, false, "/a")}});
    auto pane = paneWithTabs(0);
    pane->selectAll();
    const QUuid first = pane->tabs().first().id;
    pane->switchTab(1);
    settle(*pane);
    // Leaving a tab stores its rows under the tab's id; they are kept only while the tab is
    // inactive.
    EXPECT_TRUE(pane->hasCachedListing(first));

    pane->switchTab(0);
    // Before the fresh listing arrives.
    EXPECT_TRUE(pane->isLoading());
    EXPECT_EQ(names(pane->items()), QStringList{"one"});
    EXPECT_TRUE(pane->selectedIndices().isEmpty());
    // Switching back uses up the stored rows, and the selection made before leaving is not
    // restored with them.
    EXPECT_FALSE(pane->hasCachedListing(first));
    settle(*pane);
    EXPECT_EQ(names(pane->items()), QStringList{"one"});
}

TEST_F(PaneTabsTest, AFailedListingIsNotCached)
{
    auto pane = makePane(m_provider, QStringLiteral("/missing"));
    pane->addTab(QStringLiteral("/b"));
    settle(*pane);
    // Returning to the first tab lists its folder again, so the failure belongs to the shown tab
    // at the moment it is left.
    pane->switchTab(0);
    settle(*pane);
    ASSERT_TRUE(pane->error());
    pane->switchTab(1);
    settle(*pane);
    EXPECT_FALSE(pane->hasCachedListing(pane->tabs().first().id));
}
// Its rows are no listing of the tab's folder.
TEST_F(PaneTabsTest, AVirtualListingIsNotCached)
{
    auto pane = paneWithTabs(0);
    pane->loadVirtualResults(QStringLiteral("Results"), {fileItem("found", 1, false, "/x")});
    ASSERT_TRUE(pane->isVirtualView());
    pane->switchTab(1);
    settle(*pane);
    EXPECT_FALSE(pane->hasCachedListing(pane->tabs().first().id));
}

// Both tabs have the same path, so comparing paths alone would leave the results on screen.
// Switching must list the folder, and going back to the tab that held the results lists it too
// instead of restoring them.
TEST_F(PaneTabsTest, AnotherTabAtTheSameFolderListsItInsteadOfTheResults)
{
    m_provider->setFolder(QStringLiteral("/a"), test::FakeFolder{{fileItem("one", 1, false, "/a")}});
    auto pane = makePane(m_provider, QStringLiteral("/a"));
    pane->addTab(QStringLiteral("/a"));
    settle(*pane);
    pane->loadVirtualResults(QStringLiteral("Results"), {fileItem("found", 1, false, "/x")});
    pane->switchTab(0);
    settle(*pane);
    EXPECT_FALSE(pane->isVirtualView());
    EXPECT_EQ(names(pane->items()), QStringList{"one"});

    pane->switchTab(1);
    settle(*pane);
    EXPECT_FALSE(pane->isVirtualView());
    EXPECT_EQ(names(pane->items()), QStringList{"one"});
}

TEST_F(PaneTabsTest, EachTabBringsBackItsOwnProvider)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    auto pane = makePane(m_provider, QStringLiteral("/a"));
    pane->addTab();
    QCoro::waitFor(pane->switchProvider(remote, QStringLiteral("/"), std::nullopt, false));
    EXPECT_EQ(pane->activeTab()->title, QStringLiteral("Fake"));

    pane->switchTab(0);
    // The provider is already swapped before settle(), because the listing that follows has to go
    // to the right one.
    EXPECT_EQ(pane->provider(), m_provider);
    settle(*pane);
    pane->switchTab(1);
    EXPECT_EQ(pane->provider(), remote);
    settle(*pane);
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/"));
}

// A provider shared by several tabs may be disconnected only when the last of them closes. Tab 0
// holds m_provider, while tabs 1 and 2 share remote, as a new tab takes over the current provider.
TEST_F(PaneTabsTest, ClosingDisconnectsOnlyAProviderNoTabHolds)
{
    auto remote = std::make_shared<test::FakeListingProvider>();
    auto pane = makePane(m_provider, QStringLiteral("/a"));
    pane->addTab();
    QCoro::waitFor(pane->switchProvider(remote, QStringLiteral("/"), std::nullopt, false));
    pane->addTab();
    settle(*pane);

    pane->closeTab(2);
    settle(*pane);
    // Without this wait, a wrongly started disconnect could still be queued and the count of 0
    // would prove nothing.
    finishDisconnects();
    EXPECT_EQ(remote->disconnectCount(), 0);

    pane->closeTab(1);
    settle(*pane);
    finishDisconnects();
    EXPECT_EQ(remote->disconnectCount(), 1);
    EXPECT_EQ(pane->provider(), m_provider);
}

}  // namespace
