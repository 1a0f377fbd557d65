/*
 * Runs QuickLookCommand and QuickLookPreviewManager against local files and an in-memory server,
 * with no real preview window. The tests play the window's part: they listen for presentRequested
 * and closeRequested and call setVisible themselves. Local files are previewed where they lie,
 * while remote ones are first copied into a folder below a temporary root, so many tests finish by
 * checking that no such folder is left. Work the command schedules is kept in a list and runs when
 * a test calls it, which makes the order of cursor moves and downloads repeatable.
 */
#include "Quillmast/model/viewer/QuickLookCommand.h"

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FaultyMemoryProvider.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <future>

namespace {

class QuickLookCommandTest : public test::PaneFixture
{
protected:
    QuickLookCommandTest()
        : m_server(std::make_shared<test::FaultyMemoryProvider>())
    {
        // The folder dir lies beside the two remote files so that tests can check that a folder
        // gets no copy.
        m_server->addFolder(QStringLiteral("/srv"));
        m_server->addFolder(QStringLiteral("/srv/dir"));
        m_server->addFile(QStringLiteral("/srv/a.txt"), "alpha");
        m_server->addFile(QStringLiteral("/srv/b.txt"), "beta");
        m_dir.file(QStringLiteral("here/one.txt"), "1");
        m_dir.file(QStringLiteral("here/two.txt"), "2");
        m_dir.file(QStringLiteral("here/three.txt"), "3");
    }

    PaneManager& pane() { return m_panes.activePaneManager(); }
    void showServer()
    {
        pane().setProvider(m_server);
        QCoro::waitFor(pane().navigate(QStringLiteral("/srv")));
    }
    void showLocal() { QCoro::waitFor(pane().navigate(m_dir(QStringLiteral("here")))); }
    void cursorTo(const QString& name) { pane().setCursorIndex(rowOf(pane(), name)); }
    // Names the copy folders now on disk. QDir gives an empty list for a missing parent too, so
    // "nothing was ever copied" and "the copies were removed" look the same here.
    QStringList quickLookFolders() const
    {
        return QDir(m_root(QStringLiteral("Quillmast-QuickLook")))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // A file that can't be opened reads as empty, so a missing copy shows up as a mismatch with
    // the non-empty text the tests expect.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits for the copies of a remote selection to be shown.
    void waitShown()
    {
        // The spy sees signals emitted from here on, so call this straight after the command,
        // before anything else runs the event loop. A failed ASSERT leaves this helper but not the
        // test that called it; the caller's own size check has to stop the test.
        QSignalSpy presented(&m_manager, &QuickLookPreviewManager::presentRequested);
        ASSERT_TRUE(presented.wait(30000));
    }

    test::TempDir m_root;
    test::ScriptedPrompter m_prompter;
    std::shared_ptr<test::FaultyMemoryProvider> m_server;
    DualPaneController m_panes{services()};
    QStringList m_removed;
    // Notes each folder before deleting it, so a test can tell which folder the manager gave up as
    // well as that it is gone. m_removed is declared earlier and so outlives this callback.
    QuickLookPreviewManager m_manager{[this](const QString& folder) {
        m_removed.append(folder);
        PrivateCopy::removeFolder(folder);
    }};
    int m_beeps = 0;
    // Holds the work the command wanted to run later. Nothing here runs by itself: a test picks an
    // entry and calls it.
    QList<std::function<void()>> m_scheduled;
    WindowContext m_context{.prompter = &m_prompter, .tempRoot = [this] { return m_root.path(); }};
    // Keeps references or pointers to the members above, so it must stay declared after them.
    QuickLookCommand m_command{m_panes,
                               {{&m_context},
                                &m_manager,
                                [this] { ++m_beeps; },
                                [this](std::function<void()> work) { m_scheduled.append(std::move(work)); },
                                {}}};
};

TEST_F(QuickLookCommandTest, LocalFilesAreShownInPlaceAndTheCommandAgainCloses)
{
    showLocal();
    pane().selectAll();
    QSignalSpy presented(&m_manager, &QuickLookPreviewManager::presentRequested);
    QSignalSpy closed(&m_manager, &QuickLookPreviewManager::closeRequested);
    m_command.showQuickLook();
    EXPECT_EQ(presented.size(), 1);
    EXPECT_EQ(m_manager.previewItems().size(), 3);
    EXPECT_TRUE(m_manager.previewItems()[0].startsWith(m_dir(QStringLiteral("here/"))));
    // Local files need no copy, so there is no temporary folder to clean up later.
    EXPECT_EQ(m_manager.remoteTempDir(), std::nullopt);

    // The manager doesn't learn by itself that a window opened. With this flag set, the same
    // command asks for a close instead of presenting again.
    m_manager.setVisible(true);
    m_command.showQuickLook();
    EXPECT_EQ(closed.size(), 1);
}

TEST_F(QuickLookCommandTest, ARemoteSelectionIsCopiedAndTheCopiesGoWhenTheWindowCloses)
{
    showServer();
    // The listing of /srv also has the folder dir, yet two items are expected: a.txt, then b.txt.
    pane().selectAll();
    m_command.showQuickLook();
    waitShown();
    const QStringList shown = m_manager.previewItems();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(contentOf(shown[0]), "alpha");
    EXPECT_EQ(contentOf(shown[1]), "beta");
    ASSERT_TRUE(m_manager.remoteTempDir());
    EXPECT_EQ(quickLookFolders().size(), 1);

    // Going from visible to hidden is what closing the window looks like to the manager, and that
    // change removes the copies.
    m_manager.setVisible(true);
    m_manager.setVisible(false);
    EXPECT_TRUE(quickLookFolders().isEmpty());
    EXPECT_EQ(m_manager.remoteTempDir(), std::nullopt);
}

TEST_F(QuickLookCommandTest, AFileOverTheCapAloneIsRefusedWithAnAlert)
{
    FileItem big = m_server->stat(QStringLiteral("/srv/a.txt"));
    // Only the size in the item is raised; the file on the server still holds five bytes. The
    // refusal must therefore come from the listed size, before any download.
    big.setSize(PrivateCopy::sizeCap + 1);
    m_prompter.expect(QStringLiteral("File Too Large to Preview"), AlertAnswer::button(0));
    QCoro::waitFor(m_command.showRemoteQuickLook({big}, m_server, nullptr));
    EXPECT_EQ(
        m_prompter.asked().last().informativeText,
        QStringLiteral("Quick Look downloads remote files up to 209.7 MB. Download the file to preview it."));
    EXPECT_TRUE(quickLookFolders().isEmpty());

    // With a second file that fits, the large one is left out silently: beta is shown and the
    // count of alerts stays at one.
    QCoro::waitFor(m_command.showRemoteQuickLook({big, m_server->stat(QStringLiteral("/srv/b.txt"))},
                                                 m_server, nullptr));
    ASSERT_EQ(m_manager.previewItems().size(), 1);
    EXPECT_EQ(contentOf(m_manager.previewItems()[0]), "beta");
    EXPECT_EQ(m_prompter.asked().size(), 1);
}

TEST_F(QuickLookCommandTest, FoldersOnlyOrUnreadableFilesBeep)
{
    QCoro::waitFor(
        m_command.showRemoteQuickLook({m_server->stat(QStringLiteral("/srv/dir"))}, m_server, nullptr));
    EXPECT_EQ(m_beeps, 1);
    // The item is taken before the file is deleted, so the command gets a listed entry whose
    // content can no longer be read.
    FileItem gone = m_server->stat(QStringLiteral("/srv/a.txt"));
    m_server->rm(QStringLiteral("/srv/a.txt"), false);
    QCoro::waitFor(m_command.showRemoteQuickLook({gone}, m_server, nullptr));
    EXPECT_EQ(m_beeps, 2);
    // The failed copy must not leave its folder behind either.
    EXPECT_TRUE(quickLookFolders().isEmpty());
}

TEST_F(QuickLookCommandTest, ABurstOfCursorKeysLeavesOneFollowRequest)
{
    showServer();
    // Marked as open so that the empty preview list below can't be put down to a closed window.
    m_manager.setVisible(true);
    cursorTo(QStringLiteral("a.txt"));
    m_command.followCursor();
    cursorTo(QStringLiteral("b.txt"));
    m_command.followCursor();
    ASSERT_EQ(m_scheduled.size(), 2);
    // The earlier request was replaced.
    m_scheduled[0]();
    EXPECT_TRUE(m_manager.previewItems().isEmpty());
    EXPECT_TRUE(quickLookFolders().isEmpty());
}

TEST_F(QuickLookCommandTest, ACopyForACursorThatMovedOnIsRemoved)
{
    showServer();
    m_manager.setVisible(true);
    cursorTo(QStringLiteral("a.txt"));
    // The hook holds the copy inside the provider until the promise is set, so the cursor is sure
    // to move mid-download. A shared_future can be copied into the lambda and waited on again if
    // the hook runs for more than one piece.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    m_server->setPieceHook([released] { released.wait(); });
    auto updating = m_command.updateRemoteQuickLookForCursor();
    cursorTo(QStringLiteral("b.txt"));
    // Must come before waitFor: the update can't finish while the hook is still waiting.
    release.set_value();
    QCoro::waitFor(std::move(updating));
    EXPECT_TRUE(m_manager.previewItems().isEmpty());
    EXPECT_TRUE(quickLookFolders().isEmpty());
}

TEST_F(QuickLookCommandTest, ACopyThatComesWhenTheWindowIsClosedIsRemoved)
{
    // The folder is made by hand and the manager was never set visible, which is the state after a
    // window closed during a download. The file x need not exist, as the manager is expected to
    // drop the folder without showing it.
    const QString folder = PrivateCopy::makeFolder(CopyPurpose::quickLook, m_root.path());
    m_manager.updateRemotePreviewUrl(folder + QStringLiteral("/x"), folder);
    EXPECT_EQ(m_removed, QStringList{folder});
    EXPECT_TRUE(m_manager.previewItems().isEmpty());
}

}  // namespace
