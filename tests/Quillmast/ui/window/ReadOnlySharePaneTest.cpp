// A pane on an NFS export connected read-only, in a shown window: the
// mount goes ahead as any other, and F5 into it, F7, F8 and F2 in it each
// end in the refusal, the share's folder as it was.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>
#include <QThreadPool>

namespace {

// Every name below folder with its size, for "nothing changed".
QStringList contentsOf(const QString& folder)
{
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        // Cutting the folder's own path leaves a relative name: a 12-byte report.txt directly in
        // it becomes "/report.txt 12". A changed size therefore shows up as well as a new, missing
        // or renamed entry.
        entries << walk.filePath().mid(folder.size()) + QLatin1Char(' ')
                + QString::number(walk.fileInfo().size());
    }
    // The directory walk promises no order, so two lists of the same tree compare equal only once
    // sorted.
    entries.sort();
    return entries;
}

class ReadOnlySharePaneTest : public test::PaneFixture
{
protected:
    ReadOnlySharePaneTest()
    {
        m_gio.setPrompts({});
        MountManager::Services mounts;
        mounts.gio = m_gio.program();
        // A fixed mount table with one local root file system, so the shares mounted on the
        // machine running the test play no part.
        mounts.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        mounts.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
        // The shared manager is replaced for the whole process, so it has to be in place before
        // the provider connects, and the destructor has to put the old one back.
        MountManagerBridge::configure(std::make_shared<MountManager>(mounts));
        QFile shared(m_gio.mountFolder() + QStringLiteral("/report.txt"));
        shared.open(QIODevice::WriteOnly);
        shared.write("on the share");
        // Closing flushes the text to disk, so the snapshot taken later records the full size.
        shared.close();
        QFile local(m_home.path() + QStringLiteral("/local.txt"));
        local.open(QIODevice::WriteOnly);
        local.write("from home");
        local.close();

        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);

        NFSConnectionConfig config;
        config.host = QStringLiteral("nas");
        config.exportPath = QStringLiteral("/exports/data");
        config.readOnly = true;
        m_share = std::make_shared<NFSProvider>(config);
        m_share->connect();
        QCoro::waitFor(share().switchProvider(m_share, QStringLiteral("/"), std::nullopt, false));
        // Waits for the row, not just for the switch, since the tests look the file up by its row
        // in the pane.
        EXPECT_TRUE(QTest::qWaitFor([this] { return rowOf(share(), QStringLiteral("report.txt")) >= 0; }));
        // Taken after connecting and listing, so whatever those steps might leave behind isn't
        // blamed on a key press.
        m_before = contentsOf(m_gio.mountFolder());
    }

    ~ReadOnlySharePaneTest() override
    {
        // The order counts. The window goes first so that it starts no more work, then the pool
        // finishes what is running, and then the share is disconnected. The former manager comes
        // back last, once nothing here needs the fake one.
        m_window.reset();
        ioPool()->waitForDone();
        m_share->disconnect();
        MountManagerBridge::configure(m_formerMounts);
    }

    PaneManager& share() const { return m_window->dualPaneController().leftPaneManager(); }
    PaneManager& home() const { return m_window->dualPaneController().rightPaneManager(); }
    FileTableView* listOf(PaneSide side) const
    {
        DualPaneViewController& panes = m_window->dualPaneController();
        return (side == PaneSide::left ? panes.leftPaneController() : panes.rightPaneController())
            .tableView();
    }
    // Activates the pane before the key is sent, so the command takes that side as its source.
    // Waiting for the script and then for the pool means that a late write would already be on
    // disk when the caller compares folders. A failed wait ends this helper, not the test that
    // called it.
    void press(PaneSide side, Qt::Key key)
    {
        m_window->dualPaneController().activatePane(side);
        QTest::keyClick(listOf(side), key);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
        ioPool()->waitForDone();
    }

    test::ScopedHome m_home;
    test::FakeGio m_gio;
    // Initialised before the constructor's body runs, so it still catches the manager that was
    // shared before the fake one took its place.
    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    test::ScriptedPrompter m_prompter;
    FileOperationUndoManager m_undo{m_clock};
    // Declared after the services it is given pointers to, so it would be destroyed before them
    // even without the explicit reset.
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<NFSProvider> m_share;
    QStringList m_before;
};

struct RefusedKeyCase
{
    const char* name;
    // The pane the key goes to: the share's or the home folder's.
    PaneSide side;
    Qt::Key key;
    const char* item;
    // The question the key asks, answered with its first button and this text.
    const char* question;
    // Empty for the questions that merely want a confirmation, as with F5 and F8.
    const char* typed;
    // The refusal, answered with the button that tries no more (Skip or OK).
    const char* refusal;
    // An index into the refusal's buttons: 1 where another choice comes before it, as after F5 and
    // F8, and 0 after F7 and F2.
    int giveUp;
};

class RefusedKeyTest : public ReadOnlySharePaneTest, public ::testing::WithParamInterface<RefusedKeyCase>
{
};

TEST_P(RefusedKeyTest, EndsInTheRefusalWritingNothingOnTheShare)
{
    const RefusedKeyCase& c = GetParam();
    PaneManager& pane = c.side == PaneSide::left ? share() : home();
    // Even F7, which makes a new folder and takes its name from the dialog, runs with a row
    // selected.
    pane.setSelectedIndices({rowOf(pane, QString::fromUtf8(c.item))});
    m_prompter.expect(QString::fromUtf8(c.question),
                      AlertAnswer::button(0, false, QString::fromUtf8(c.typed)));
    m_prompter.expect(QString::fromUtf8(c.refusal), AlertAnswer::button(c.giveUp));

    press(c.side, c.key);

    // Exactly the question and the refusal: giving up must not bring a further alert.
    ASSERT_EQ(m_prompter.asked().size(), 2);
    EXPECT_EQ(contentsOf(m_gio.mountFolder()), m_before);
    // A refused write is no lost connection, so the share stays connected.
    EXPECT_TRUE(m_share->isConnected());
}

// F5 is pressed in the home pane, because a copy goes to the opposite pane; the other three act
// inside the share itself.
INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKeyTest,
    ::testing::Values(RefusedKeyCase{"F5IntoIt", PaneSide::right, Qt::Key_F5, "local.txt",
                                     "Copy \"local.txt\"?", "", "Permission Denied", 1},
                      RefusedKeyCase{"F7", PaneSide::left, Qt::Key_F7, "report.txt", "Create New Directory",
                                     "Drafts", "Cannot Create Directory", 0},
                      RefusedKeyCase{"F8", PaneSide::left, Qt::Key_F8, "report.txt",
                                     "Permanently delete \"report.txt\"?", "", "Delete Failed", 1},
                      RefusedKeyCase{"F2", PaneSide::left, Qt::Key_F2, "report.txt", "Rename \"report.txt\"",
                                     "x.txt", "Cannot Rename", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
