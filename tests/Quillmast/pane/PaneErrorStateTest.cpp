/*
 * Drives panes over real folders in a temp directory into listing failures: a folder without
 * permission, one deleted during or after its listing, a restored one that is gone, and one
 * missing on the other side of synchronised browsing. The tests share expectErrorState, which
 * checks the whole error state at once. Where the failure may reach the pane outside the call a
 * test awaits, waitForError runs the event loop first. Two tests then go on to leave the error, by
 * going up or by refreshing again.
 */
#include "Quillmast/model/window/SyncBrowsing.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QSignalSpy>

#include <sys/stat.h>

namespace paneErrorStateTest {

namespace {

using Kind = TessalError::Kind;

const QString kGoneText = QStringLiteral("This folder doesn’t exist any more, or the path is wrong.");

// A pane that could not show its folder: no rows at all (not even ".."),
// the error kept and its message ready, loading over.
class PaneErrorStateTest : public test::PaneFixture
{
protected:
    // On the system clock, which the debounce of live refresh waits on.
    std::unique_ptr<PaneManager> localPane(const QString& path, PaneSide side = PaneSide::left)
    {
        return makePane(m_local, path, side, &Clock::system());
    }

    static void expectErrorState(const PaneManager& pane, Kind kind, const QString& message)
    {
        // Guards the dereference below. A failed ASSERT leaves only this helper, so the calling
        // test still runs its remaining lines.
        ASSERT_TRUE(pane.error());
        EXPECT_EQ(pane.error()->kind(), kind);
        EXPECT_TRUE(pane.items().isEmpty());
        EXPECT_TRUE(pane.filteredItems().isEmpty());
        EXPECT_FALSE(pane.isLoading());
        EXPECT_EQ(pane.errorMessage(), message);
    }

    // Runs the event loop until the pane shows an error.
    static bool waitForError(const PaneManager& pane)
    {
        QSignalSpy errors(&pane, &PaneManager::errorChanged);
        // An error that is already there returns without waiting. The state is looked at again
        // after each signal, because errorChanged alone does not prove that an error is set or
        // that loading has ended. The 5 seconds apply to each wait, not to the loop as a whole.
        while (!pane.error() || pane.isLoading()) {
            if (!errors.wait(5000))
                return false;
        }
        return true;
    }

    std::shared_ptr<LocalProvider> m_local = std::make_shared<LocalProvider>(QStringLiteral("/"));
};

TEST_F(PaneErrorStateTest, AnUnreadableFolderSaysSoAndTheParentStillOpens)
{
    // Permission bits do not stop root, so the test needs an ordinary user; otherwise it ends here
    // without checking anything.
    if (!test::continueUnprivileged())
        return;
    m_dir.file("seen.txt");
    const QString locked = m_dir.mkdir("locked");
    m_dir.file("locked/hidden.txt");
    // Mode 0 takes away reading and entering, so hidden.txt had to be written before this.
    ASSERT_EQ(::chmod(PathCodec::encode(locked).constData(), 0), 0);
    auto pane = localPane(m_dir.path());
    QCoro::waitFor(pane->refresh());

    QCoro::waitFor(pane->navigate(locked));
    expectErrorState(*pane, Kind::permissionDenied,
                     QStringLiteral("You don’t have permission to view this folder."));
    // The failed navigation still counts as a step in the history.
    EXPECT_TRUE(pane->hasHistory());

    QCoro::waitFor(pane->goUp());
    EXPECT_FALSE(pane->error());
    EXPECT_TRUE(test::names(pane->filteredItems()).contains("seen.txt"));
}

// The folder goes after every entry was read, just before the pane would
// watch it: the listing itself ends normally.
TEST_F(PaneErrorStateTest, AFolderDeletedWhileItListsEndsWithoutItsRows)
{
    const QString folder = m_dir.mkdir("going");
    for (int i = 0; i < 40; ++i)
        m_dir.file(QStringLiteral("going/f%1").arg(i));
    auto pane = localPane(folder);
    // Runs inside the refresh, as soon as the pane holds rows, so the folder is gone before the
    // pane can settle on it.
    QObject::connect(pane.get(), &PaneManager::itemsChanged, [&] {
        if (!pane->items().isEmpty())
            QDir(folder).removeRecursively();
    });

    QCoro::waitFor(pane->refresh());
    ASSERT_TRUE(waitForError(*pane));
    expectErrorState(*pane, Kind::notFound, kGoneText);
    // The pane failed in its starting folder and navigated nowhere, so there is no step to go back
    // to.
    EXPECT_FALSE(pane->hasHistory());
}

TEST_F(PaneErrorStateTest, AFolderDeletedWhileShownIsNoticedAndTryingAgainWatchesItsSuccessor)
{
    const QString folder = m_dir.mkdir("shown");
    m_dir.file("shown/a.txt");
    auto pane = localPane(folder);
    QCoro::waitFor(pane->refresh());
    // The deletion below can only be noticed on its own, without a refresh, if the folder is being
    // watched.
    ASSERT_EQ(pane->watchedPath(), folder);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(waitForError(*pane));
    expectErrorState(*pane, Kind::notFound, kGoneText);

    // "Try Again" once the folder is back: listed, and watched anew.
    m_dir.file("shown/b.txt");
    QCoro::waitFor(pane->refresh());
    EXPECT_FALSE(pane->error());
    EXPECT_EQ(test::names(pane->items()), QStringList{"b.txt"});
    QSignalSpy items(pane.get(), &PaneManager::itemsChanged);
    m_dir.file("shown/c.txt");
    while (!test::names(pane->items()).contains("c.txt"))
        ASSERT_TRUE(items.wait(5000)) << "the new folder is not watched";
}

TEST_F(PaneErrorStateTest, ARestoredFolderThatIsGoneSaysSo)
{
    // Has to be set before the pane is made: the constructor restores the saved tab, which wins
    // over the path given to localPane, as the check of currentPath shows.
    m_defaults.set(QStringLiteral("savedTabs.left"), QStringList{m_dir("gone")});
    auto pane = localPane(m_dir.path());
    ASSERT_EQ(pane->currentPath(), m_dir("gone"));

    QCoro::waitFor(pane->refresh());
    expectErrorState(*pane, Kind::notFound, kGoneText);
    EXPECT_FALSE(pane->hasHistory());
}

TEST_F(PaneErrorStateTest, SynchronisedBrowsingIntoAFolderTheOtherPaneLacksSaysSo)
{
    m_dir.mkdir("left/only-here");
    m_dir.mkdir("right");
    auto left = localPane(m_dir("left"), PaneSide::left);
    auto right = localPane(m_dir("right"), PaneSide::right);
    QCoro::waitFor(left->refresh());
    QCoro::waitFor(right->refresh());
    SyncBrowsing sync(*left, *right, m_defaults);
    sync.toggle();
    ASSERT_TRUE(sync.isEnabled());

    // This awaits only the left pane. The right one follows by itself, so its error needs the
    // separate wait below.
    QCoro::waitFor(left->navigate(m_dir("left/only-here")));
    ASSERT_TRUE(waitForError(*right));
    // The step is repeated relative to the right pane's own folder: left to left/only-here becomes
    // right to right/only-here, which was not created.
    EXPECT_EQ(right->currentPath(), m_dir("right/only-here"));
    expectErrorState(*right, Kind::notFound, kGoneText);
    EXPECT_TRUE(right->hasHistory());
}

}  // namespace

}  // namespace paneErrorStateTest
