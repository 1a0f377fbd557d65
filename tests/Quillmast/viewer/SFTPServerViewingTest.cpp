/*
 * Repeats the viewing and Quick Look paths over a real SFTP connection to a private sshd. SetUp
 * fills the account's folder and points the active pane at it; the tests then move the cursor and
 * let FileViewing or QuickLookCommand download what lies under it. Both write their copies below
 * the same temporary root but in separate folders, which the tests count to see that refused files
 * leave nothing and replaced copies go away.
 */
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/viewer/FileViewing.h"
#include "Quillmast/model/viewer/QuickLookCommand.h"
#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/sftp/PeerAccount.h"
#include "tests/TessalCore/sftp/SFTPPeerSession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

using test::PeerAccount;

// In milliseconds, so one minute: an upper bound for a step over the real connection. The waits
// end as soon as their condition holds.
constexpr int kServerWait = 60000;

// The active pane shows a folder of qmpass on the private sshd, with two
// small files and a sparse one one byte over the private copies' cap.
class SFTPServerViewingTest : public test::PaneFixture
{
protected:
    void SetUp() override
    {
        if (!m_account.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_account.failure());
        m_account.write(QStringLiteral("a.txt"), "alpha");
        m_account.write(QStringLiteral("b.txt"), "beta");
        // truncate sets the length without writing data, so a file over the cap costs hardly any
        // time or disk space. The size is worked out from sizeCap and follows it if the cap
        // changes.
        m_account.run(
            QStringLiteral("truncate"),
            {QStringLiteral("-s"), QString::number(PrivateCopy::sizeCap + 1), QStringLiteral("huge.log")});
        m_account.handOver();
        // The account outlives the pane's use of its provider.
        const std::shared_ptr<TessalProvider> provider(&m_account.provider(), [](TessalProvider*) {});
        // The files are written before this switch, so the pane's first listing already has them.
        QCoro::waitFor(pane().switchProvider(provider, m_account.folder(), std::nullopt, false));
        // A fatal failure in SetUp keeps the test body from running, so a bad listing is reported
        // here and not as a puzzling cursor error later.
        ASSERT_GE(rowOf(pane(), QStringLiteral("huge.log")), 0);
    }

    PaneManager& pane() { return m_panes.activePaneManager(); }
    void cursorTo(const QString& name) { pane().setCursorIndex(rowOf(pane(), name)); }
    QStringList foldersOf(const QString& purpose) const
    {
        return QDir(m_root(purpose)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Serves as the condition of polling waits, so it must hold up while a preview is being
    // replaced: with no item, or with a copy that can't be read, it gives false for the texts used
    // here.
    bool showsContent(const QByteArray& content) const
    {
        return m_manager.previewItems().size() == 1 && contentOf(m_manager.previewItems()[0]) == content;
    }

    // Declared before m_panes and so destroyed after it. The pane's shared_ptr doesn't own the
    // provider, which makes this order necessary.
    PeerAccount m_account{QStringLiteral("qmpass"), test::currentTestFolderName(QStringLiteral("viewing-"))};
    test::TempDir m_root;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .tempRoot = [this] { return m_root.path(); }};
    // Shared by m_viewing and m_command, so both use the same prompter and temporary root.
    OpeningServices m_opening{&m_context};
    DualPaneController m_panes{services()};
    QStringList m_shown;
    FileViewing m_viewing{m_opening, [this](const QString& path) { m_shown.append(path); }};
    QuickLookPreviewManager m_manager{[](const QString& folder) { PrivateCopy::removeFolder(folder); }};
    QList<std::function<void()>> m_scheduled;
    // No beep callback is given here, unlike in QuickLookCommandTest. Scheduled work is again
    // collected for the test to run.
    QuickLookCommand m_command{m_panes,
                               {m_opening,
                                &m_manager,
                                {},
                                [this](std::function<void()> work) { m_scheduled.append(std::move(work)); },
                                {}}};
};

TEST_F(SFTPServerViewingTest, ViewShowsAPrivateCopyAndRefusesAFileListedOverTheCap)
{
    cursorTo(QStringLiteral("a.txt"));
    QCoro::waitFor(m_viewing.viewSelectedFile(pane().rows(), pane().location()));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown[0].startsWith(m_root(QStringLiteral("Quillmast-View/"))));
    EXPECT_EQ(contentOf(m_shown[0]), "alpha");

    cursorTo(QStringLiteral("huge.log"));
    // The answer is set up before the call because the alert is asked while viewSelectedFile runs.
    m_prompter.expect(QStringLiteral("File Too Large to View"), AlertAnswer::button(0));
    QCoro::waitFor(m_viewing.viewSelectedFile(pane().rows(), pane().location()));
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_prompter.asked().size(), 1);
    // The one folder is that of a.txt, which is still in place; the refused file added none.
    EXPECT_EQ(foldersOf(QStringLiteral("Quillmast-View")).size(), 1);
}

TEST_F(SFTPServerViewingTest, QuickLookFollowsTheCursorWithOneBoundedDownload)
{
    cursorTo(QStringLiteral("a.txt"));
    // Created before the command so that an early signal isn't missed.
    QSignalSpy presented(&m_manager, &QuickLookPreviewManager::presentRequested);
    m_command.showQuickLook();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presented.isEmpty(); }, kServerWait));
    m_manager.setVisible(true);
    EXPECT_TRUE(showsContent("alpha"));
    // Remembered so that the test can check later that this very folder went, not just that one
    // folder remains.
    const std::optional<QString> first = m_manager.remoteTempDir();
    ASSERT_TRUE(first);

    // The cursor rests on the next file: one download replaces what was shown.
    cursorTo(QStringLiteral("b.txt"));
    m_command.followCursor();
    ASSERT_EQ(m_scheduled.size(), 1);
    // Takes the entry out before running it, so the list is empty again and the next size check
    // counts new requests only.
    m_scheduled.takeFirst()();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsContent("beta"); }, kServerWait));
    EXPECT_FALSE(QFileInfo::exists(*first));
    EXPECT_EQ(foldersOf(QStringLiteral("Quillmast-QuickLook")).size(), 1);

    // A file listed over the cap is not downloaded; the window keeps what it showed.
    cursorTo(QStringLiteral("huge.log"));
    m_command.followCursor();
    ASSERT_EQ(m_scheduled.size(), 1);
    // The scheduled work returns nothing to wait on, and "nothing was downloaded" can't be polled
    // for. The test drops it and awaits the update directly, so the checks below run after it has
    // finished.
    m_scheduled.clear();
    QCoro::waitFor(m_command.updateRemoteQuickLookForCursor());
    EXPECT_TRUE(showsContent("beta"));
    EXPECT_EQ(foldersOf(QStringLiteral("Quillmast-QuickLook")).size(), 1);
    // Following the cursor passes over a large file silently; an alert would interrupt someone who
    // is merely moving through the list.
    EXPECT_TRUE(m_prompter.asked().isEmpty());

    m_manager.setVisible(false);
    EXPECT_TRUE(foldersOf(QStringLiteral("Quillmast-QuickLook")).isEmpty());
}

}  // namespace
