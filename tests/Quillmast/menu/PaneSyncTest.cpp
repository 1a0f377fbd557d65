/*
 * Covers the ways in which one pane follows the other: sync browsing, syncPanes() and swapPanes(),
 * with applyPathDelta() tested alone as pure path arithmetic. The window tests start from
 * windowAtTrees(), with the left pane at p/one and the right at q/two, and the expected paths
 * follow from those anchors. Waiting on navigate() covers just the pane that was moved. The other
 * one follows later, so tests poll with eventually() before they make the next move.
 */
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/window/SyncBrowsing.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

using test::MenuFixture;

// A move of the source pane from its anchor to a new path, and where the target pane should end
// up.
struct DeltaCase
{
    const char* sourceAnchor;
    const char* sourceNew;
    const char* targetAnchor;
    // Null: no path.
    const char* expected;
};

// The expected path is left out because it may be null, and streaming a null char pointer is
// undefined.
void PrintTo(const DeltaCase& c, std::ostream* os)
{
    *os << c.sourceAnchor << " -> " << c.sourceNew << " on " << c.targetAnchor;
}

class PathDeltaTest : public ::testing::TestWithParam<DeltaCase>
{
};

TEST_P(PathDeltaTest, ReplaysTheMoveRelativeToTheTargetAnchor)
{
    const DeltaCase& c = GetParam();
    const std::optional<QString> target
        = SyncBrowsing::applyPathDelta(c.sourceAnchor, c.sourceNew, c.targetAnchor);
    if (c.expected)
        EXPECT_EQ(target, QString(c.expected));
    else
        EXPECT_EQ(target, std::nullopt);
}

// The move is split into steps up and names to go down. From "/a/b/c" to "/a/b/d" is one up and
// then "d", which turns "/x/y/c" into "/x/y/d". From "/p/one" to "/r/x" is two up and then "r/x".
// Two steps up from "/x" would pass the root, so there is no path; one step up ends at "/". Empty
// anchors count as the root.
INSTANTIATE_TEST_SUITE_P(Cases, PathDeltaTest,
                         ::testing::Values(DeltaCase{"/a/b/c", "/a/b/d", "/x/y/c", "/x/y/d"},
                                           DeltaCase{"/a/b", "/a/b/sub/deeper", "/x", "/x/sub/deeper"},
                                           DeltaCase{"/p/one/src", "/p/one", "/q/two/src", "/q/two"},
                                           DeltaCase{"/p/one", "/r/x", "/q/two", "/r/x"},
                                           DeltaCase{"/a/b", "/", "/x", nullptr},
                                           DeltaCase{"/a", "/", "/x", "/"},
                                           DeltaCase{"", "/p/one", "", "/p/one"}));

// Both panes on the home folder's trees p/one and q/two, each holding "src".
class PaneSyncTest : public MenuFixture
{
protected:
    // The base constructor has already made the home folder, so the trees are there before any
    // window lists it.
    PaneSyncTest()
    {
        QDir home(m_home.path());
        home.mkpath("p/one/src");
        home.mkpath("q/two/src");
    }

    std::unique_ptr<DualPaneController> windowAtTrees()
    {
        auto window = makeWindow();
        QCoro::waitFor(window->leftPaneManager().navigate(path("p/one")));
        QCoro::waitFor(window->rightPaneManager().navigate(path("q/two")));
        return window;
    }

    QString path(const QString& relative) const { return m_home.path() + "/" + relative; }

    // Runs the event loop while it polls, which lets the other pane's pending work go on. Gives up
    // with false after five seconds.
    static bool eventually(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, 5000);
    }
};

TEST_F(PaneSyncTest, SyncBrowsingReplaysEachMoveOnTheOtherPane)
{
    auto window = windowAtTrees();
    window->toggleSyncBrowsing();
    ASSERT_TRUE(window->isSyncBrowsingEnabled());
    EXPECT_EQ(m_defaults.boolValue("syncBrowsingEnabled"), true);
    // The anchors are the folders shown at the moment sync browsing is turned on.
    EXPECT_EQ(window->syncBrowsing().anchorLeft(), path("p/one"));

    QCoro::waitFor(window->leftPaneManager().navigate(path("p/one/src")));
    EXPECT_TRUE(eventually([&] { return window->rightPaneManager().currentPath() == path("q/two/src"); }));
    // The path can change before the replay has ended. Moving again earlier could hit a sync that
    // is still under way.
    EXPECT_TRUE(eventually([&] { return !window->syncBrowsing().isSyncing(); }));

    QCoro::waitFor(window->leftPaneManager().goUp());
    EXPECT_TRUE(eventually([&] { return window->rightPaneManager().currentPath() == path("q/two"); }));
    EXPECT_TRUE(eventually([&] { return !window->syncBrowsing().isSyncing(); }));
    // The replayed move did not bounce back.
    EXPECT_EQ(window->leftPaneManager().currentPath(), path("p/one"));

    window->toggleSyncBrowsing();
    EXPECT_EQ(m_defaults.boolValue("syncBrowsingEnabled"), false);
    QCoro::waitFor(window->leftPaneManager().navigate(path("p/one/src")));
    // Gives a wrongly queued replay the chance to run before the right pane is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->rightPaneManager().currentPath(), path("q/two"));
}

TEST_F(PaneSyncTest, SyncBrowsingIsRefusedAcrossFileSystems)
{
    auto window = windowAtTrees();
    showServer(window->rightPaneManager());
    QSignalSpy refused(window.get(), &DualPaneController::commandRefused);

    window->toggleSyncBrowsing();
    EXPECT_FALSE(window->isSyncBrowsingEnabled());
    // Must hold before refused[0] is read. The signal's second argument carries the message.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][1].toString(), SyncBrowsing::differentFileSystemsMessage);
}

TEST_F(PaneSyncTest, SyncBrowsingStopsWhenAPaneTurnsToAnotherFileSystem)
{
    auto window = windowAtTrees();
    window->toggleSyncBrowsing();
    QSignalSpy refused(window.get(), &DualPaneController::commandRefused);

    showServer(window->leftPaneManager());
    // The refusal arrives through the event loop, after the switch itself has finished.
    EXPECT_TRUE(eventually([&] { return refused.size() == 1; }));
    EXPECT_FALSE(window->isSyncBrowsingEnabled());
    // The server's path never reached the local pane.
    EXPECT_EQ(window->rightPaneManager().currentPath(), path("q/two"));
}

TEST_F(PaneSyncTest, SyncPanesSendsTheInactivePaneToTheActiveFolder)
{
    auto window = windowAtTrees();
    // With the right pane active the left one has to move, which tells the active pane apart from
    // simply the left one.
    window->toggleActivePane();
    QCoro::waitFor(window->syncPanes());
    EXPECT_EQ(window->leftPaneManager().currentPath(), path("q/two"));
}

TEST_F(PaneSyncTest, SyncPanesIsRefusedAcrossFileSystems)
{
    auto window = windowAtTrees();
    showServer(window->rightPaneManager());
    QSignalSpy refused(window.get(), &DualPaneController::commandRefused);

    QCoro::waitFor(window->syncPanes());
    EXPECT_EQ(refused.size(), 1);
    // A refused sync leaves the inactive pane's path and provider as they were.
    EXPECT_EQ(window->rightPaneManager().currentPath(), "/srv");
    EXPECT_EQ(window->rightPaneManager().provider(), m_server);
}

TEST_F(PaneSyncTest, SwapOnOneFileSystemExchangesTheFolders)
{
    auto window = windowAtTrees();
    // Taken before the swap, to show that panes on one file system keep their provider and
    // exchange just the paths.
    const ProviderRef provider = window->leftPaneManager().provider();
    QCoro::waitFor(window->swapPanes());
    EXPECT_EQ(window->leftPaneManager().currentPath(), path("q/two"));
    EXPECT_EQ(window->rightPaneManager().currentPath(), path("p/one"));
    EXPECT_EQ(window->leftPaneManager().provider(), provider);
    // The contents change sides, but the active side does not.
    EXPECT_EQ(window->activePaneSide(), PaneSide::left);
}

TEST_F(PaneSyncTest, SwapMovesProviderPathAndSavedConnectionTogether)
{
    auto window = windowAtTrees();
    const StoredCredential credential(StoredCredential::CredentialType::sftp, "Build server",
                                      "build.example.org", 22, "deploy");
    // Attaches a saved connection to the right pane, so the swap has something besides provider
    // and path to carry over.
    QCoro::waitFor(window->rightPaneManager().switchProvider(m_server, "/srv", credential, false));
    const ProviderRef local = window->leftPaneManager().provider();

    QCoro::waitFor(window->swapPanes());
    PaneManager& left = window->leftPaneManager();
    PaneManager& right = window->rightPaneManager();
    EXPECT_EQ(left.provider(), m_server);
    EXPECT_EQ(left.currentPath(), "/srv");
    EXPECT_EQ(left.activeCredential(), credential);
    EXPECT_EQ(right.provider(), local);
    EXPECT_EQ(right.currentPath(), path("p/one"));
    EXPECT_EQ(right.activeCredential(), std::nullopt);
    // The server moves to the other pane still connected; closing it on the way would show up
    // here.
    EXPECT_EQ(m_server->disconnectCount(), 0);
    // The left pane has really listed the server's folder, not merely taken over its path.
    EXPECT_GE(rowOf(left, "remote.txt"), 0);
}

}  // namespace
