/*
 * Tests three tool windows, for batch renaming, running processes and disk usage, partly on their
 * own and partly as the main window opens them. The rename panel is built over small files and
 * reports through a callback that stores its plan, so preview and result can be checked without
 * renaming anything. With a main window, the tools are opened by key, command or menu and fetched
 * from its toolWindows(). Processes and folder scans arrive later, so those tests wait for rows or
 * for the end of a scan before they read a table.
 */
#include "Quillmast/ui/tools/ToolWindows.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/diskusage/DiskUsageListing.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/processes/ProcessMonitorManager.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/tools/BatchRenamePanel.h"
#include "Quillmast/ui/tools/DiskUsageAnalyzerPanel.h"
#include "Quillmast/ui/tools/ProcessViewerPanel.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The row with a cell that reads text exactly, or -1.
int rowShowing(const QTableWidget& table, const QString& text)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (const QTableWidgetItem* cell = table.item(row, column); cell && cell->text() == text)
                return row;
        }
    }
    return -1;
}

// A new empty file of that name, its bytes as they stand.
FileItem itemNamed(const QString& folder, const QByteArray& name)
{
    const QString path = folder + u'/' + PathCodec::decode(name);
    // Opened with the plain system call so that the encoded bytes reach the disk unchanged, for
    // example 0xFF, which is not valid UTF-8. O_CREAT without O_TRUNC or O_EXCL accepts an
    // existing file as it is, so the same name can be asked for again.
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0)
        ::close(fd);
    return FileItem::from(path);
}

class ToolWindowsTest : public test::MenuFixture
{
protected:
    // Runs before the members are destroyed, so the panel goes while m_plans, which its callback
    // fills, still exists. The pointer is null if the panel has already been deleted, and deleting
    // null does nothing.
    ~ToolWindowsTest() override { delete m_panel.data(); }

    std::unique_ptr<MainWindow> openMainWindow()
    {
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        services.shortcuts = &m_shortcuts;
        auto window = std::make_unique<MainWindow>(services);
        m_menu.install(*window);
        showListed(*window);
        return window;
    }
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.themes = &m_themes;
        services.context = &m_menuContext;
        services.shortcuts = &m_shortcuts;
        return services;
    }
    // Creates the named files and a panel over them in the given order. m_panel is overwritten, so
    // a test that builds several panels deletes the current one first. A plan is collected in
    // m_plans rather than carried out.
    BatchRenamePanel& renamePanel(const QList<QByteArray>& names)
    {
        QList<FileItem> items;
        for (const QByteArray& name : names)
            items.append(itemNamed(m_dir.path(), name));
        m_panel = new BatchRenamePanel(items, [this](BatchRenamePanel::Plan plan) { m_plans.append(plan); });
        return *m_panel;
    }
    static QStringList newNames(const BatchRenamePanel& panel)
    {
        QStringList names;
        for (const auto& pair : panel.previewNames())
            names.append(pair.second);
        return names;
    }
    // setText alone does not emit editingFinished, which Qt sends for Return or loss of focus, so
    // the signal is sent by hand to imitate a finished edit.
    static void edit(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        Q_EMIT field->editingFinished();
    }
    // Setting the index in code can emit currentIndexChanged but not activated, which Qt keeps for
    // choices by the user. Sending it here also covers choosing the index that is already current.
    static void choose(QComboBox* popup, int index)
    {
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
    }

    test::ScriptedPrompter m_prompter;
    WindowContext m_menuContext{.prompter = &m_prompter};
    ActivityManager m_activities{m_clock};
    FileOperationUndoManager m_undo{m_clock};
    ThemeManager m_themes{m_defaults, m_center};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    MainMenu m_menu{menuServices()};
    QPointer<BatchRenamePanel> m_panel;
    QList<BatchRenamePanel::Plan> m_plans;
};

TEST_F(ToolWindowsTest, BatchRenamePreviewsEachModeAndEnablesRenameOnlyForDistinctChangedNames)
{
    struct Case
    {
        int mode;
        std::function<void(BatchRenamePanel&)> set;
        QStringList expected;
        bool enabled;
    };
    // Find a, replace A changes a.txt alone, and one changed name is enough to enable Rename.
    // Prefix and suffix go around the stem: x_ and _old turn a.txt into x_a_old.txt, and c, which
    // has no extension, into x_c_old. Numbering starts at 1 with two digits, before the stem by
    // default and after it for position 1. Case mode 1 raises the stem but not the extension; case
    // mode 0 leaves these lower-case names as they are, so Rename stays off.
    const QList<Case> cases{
        {0, [](BatchRenamePanel&) {}, {"a.txt", "b.txt", "c"}, false},
        {0,
         [](BatchRenamePanel& p) {
             edit(p.findField(), "a");
             edit(p.replaceField(), "A");
         },
         {"A.txt", "b.txt", "c"},
         true},
        {1,
         [](BatchRenamePanel& p) {
             edit(p.prefixField(), "x_");
             edit(p.suffixField(), "_old");
         },
         {"x_a_old.txt", "x_b_old.txt", "x_c_old"},
         true},
        {2, [](BatchRenamePanel&) {}, {"01_a.txt", "02_b.txt", "03_c"}, true},
        {2,
         [](BatchRenamePanel& p) { choose(p.numberPositionPopup(), 1); },
         {"a_01.txt", "b_02.txt", "c_03"},
         true},
        {2,
         [](BatchRenamePanel& p) {
             // Position 2 puts the number in place of the stem. Counting from -1 gives -1, 0 and
             // 1, padded to a width of two in which the minus sign counts: -1, 00, 01.
             choose(p.numberPositionPopup(), 2);
             edit(p.startNumberField(), "-1");
         },
         {"-1.txt", "00.txt", "01"},
         true},
        {3, [](BatchRenamePanel& p) { choose(p.casePopup(), 1); }, {"A.txt", "B.txt", "C"}, true},
        {3, [](BatchRenamePanel& p) { choose(p.casePopup(), 0); }, {"a.txt", "b.txt", "c"}, false},
    };
    for (const Case& c : cases) {
        BatchRenamePanel& panel = renamePanel({"a.txt", "b.txt", "c"});
        EXPECT_EQ(panel.windowTitle(), "Batch Rename - 3 Items");
        choose(panel.modePopup(), c.mode);
        c.set(panel);
        EXPECT_EQ(newNames(panel), c.expected) << c.mode;
        EXPECT_EQ(panel.renameButton()->isEnabled(), c.enabled) << c.expected.join(',').toStdString();
        delete m_panel.data();
    }
}

// Lower-casing A.txt gives a.txt, which the second item already has. One name has changed, but the
// two results are equal, so Rename is off, and click() on a disabled button does nothing.
TEST_F(ToolWindowsTest, BatchRenameShowsOneOptionGroupAndCollidingNamesDisableRename)
{
    BatchRenamePanel& panel = renamePanel({"A.txt", "a.txt"});
    EXPECT_EQ(panel.visibleOptions(), panel.findField()->parentWidget());
    choose(panel.modePopup(), 3);
    EXPECT_EQ(panel.visibleOptions(), panel.casePopup()->parentWidget());
    EXPECT_EQ(newNames(panel), (QStringList{"a.txt", "a.txt"}));
    EXPECT_FALSE(panel.renameButton()->isEnabled());
    panel.renameButton()->click();
    EXPECT_TRUE(m_plans.isEmpty());
    const QTableWidget* table = panel.previewTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), "→");
    EXPECT_EQ(table->item(0, 2)->text(), "a.txt");
}

// The prefix n- belongs to mode 1 and has no effect after the return to mode 0, where the pair c
// and C is then replaced by z and Z. Of the three names just the middle one holds a z, so the plan
// has one pair and leaves the unchanged items out. Comparing encoded bytes shows that 0xFF
// survives the way through QString.
TEST_F(ToolWindowsTest, RenameHandsOverTheChangedNamesInItemOrderWithEscapedBytesIntact)
{
    BatchRenamePanel& panel = renamePanel({"keep.txt", "b\xFFz.txt", "c.txt"});
    edit(panel.findField(), "c");
    edit(panel.replaceField(), "C");
    choose(panel.modePopup(), 1);
    edit(panel.prefixField(), "n-");
    choose(panel.modePopup(), 0);
    edit(panel.findField(), "z");
    edit(panel.replaceField(), "Z");
    QPointer<BatchRenamePanel> shown(&panel);
    panel.renameButton()->click();
    ASSERT_EQ(m_plans.size(), 1);
    const BatchRenamePanel::Plan& plan = m_plans.first();
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(PathCodec::encode(plan.at(0).first.name()), QByteArray("b\xFFz.txt"));
    EXPECT_EQ(PathCodec::encode(plan.at(0).second), QByteArray("b\xFFZ.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return !shown || !shown->isVisible(); }));
}

TEST_F(ToolWindowsTest, BatchRenameOpensFromItsKeyAndCommandAndRenamesInThePane)
{
    auto window = openMainWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    select(pane, {"a.txt", "b.txt"});
    QTest::keyClick(window->dualPaneController().leftPaneController().tableView(), Qt::Key_R,
                    Qt::ControlModifier | Qt::ShiftModifier);
    BatchRenamePanel* first = test::shownWindow<BatchRenamePanel>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Batch Rename - 2 Items");
    EXPECT_FALSE(first->isModal());
    QPointer<BatchRenamePanel> earlier(first);
    window->commands().run(CommandId::batchRename);
    EXPECT_TRUE(QTest::qWaitFor([&earlier] { return !earlier || !earlier->isVisible(); }));
    // The command has closed the first panel and made another. It is fetched afresh, since first
    // may point to a deleted object by now.
    BatchRenamePanel* panel = window->toolWindows().batchRenamePanel();
    ASSERT_NE(panel, nullptr);
    choose(panel->modePopup(), 1);
    edit(panel->prefixField(), "new-");
    panel->renameButton()->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rowOf(pane, "new-a.txt") >= 0 && rowOf(pane, "new-b.txt") >= 0; }));
    EXPECT_TRUE(QFileInfo::exists(m_home.path() + "/new-a.txt"));
}

// The viewer lists the real processes of the machine, so the test looks for its own pid, the one
// process sure to be running. Closing ends the monitoring but keeps the viewer: opening it again
// must give the same object with its search text and sort column.
TEST_F(ToolWindowsTest, TheProcessViewerOpensFromToolsFiltersSortsAndIsReusedAfterClosing)
{
    auto window = openMainWindow();
    m_menu.action("Process Viewer")->trigger();
    ProcessViewerPanel* viewer = window->toolWindows().processViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Process Viewer");
    ASSERT_TRUE(QTest::qWaitFor([viewer] { return viewer->table()->rowCount() > 0; }, 10000));
    EXPECT_TRUE(ProcessMonitorManager::shared().isMonitoring());
    // Taken before filtering, as the total in the status line counts the unfiltered list. No event
    // loop runs between here and that check, so a queued refresh can't change the number.
    const qsizetype total = ProcessMonitorManager::shared().processes().size();
    EXPECT_TRUE(viewer->statusLabel()->text().endsWith(" processes"));

    const QString pid = QString::number(::getpid());
    viewer->searchField()->setText(pid);
    EXPECT_TRUE(viewer->statusLabel()->text().startsWith("Showing "));
    bool found = false;
    for (const ProcessItem& process : viewer->filteredProcesses())
        found = found || process.pid == ::getpid();
    EXPECT_TRUE(found);
    viewer->searchField()->setText("no process is called this");
    EXPECT_EQ(viewer->table()->rowCount(), 0);
    EXPECT_EQ(viewer->statusLabel()->text(), QStringLiteral("Showing 0 of %1 processes").arg(total));

    viewer->searchField()->setText(pid);
    // Calling the signal stands in for a click on the header. The first click on column 3 has to
    // sort downwards.
    viewer->table()->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(viewer->table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    viewer->close();
    EXPECT_FALSE(ProcessMonitorManager::shared().isMonitoring());
    m_menu.action("Process Viewer")->trigger();
    EXPECT_EQ(window->toolWindows().processViewer(), viewer);
    EXPECT_EQ(viewer->searchField()->text(), pid);
    EXPECT_EQ(viewer->table()->horizontalHeader()->sortIndicatorSection(), 3);

    ASSERT_TRUE(QTest::qWaitFor([viewer] { return viewer->table()->rowCount() > 0; }, 10000));
    // The filter also keeps processes whose pid merely holds this one's digits.
    const int ours = rowShowing(*viewer->table(), pid);
    ASSERT_GE(ours, 0);
    m_prompter.expect(QString(), AlertAnswer::button(0));
    viewer->showDetails(ours);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith("PID: " + pid + "\nUser: "));

    viewer->table()->selectRow(ours);
    EXPECT_TRUE(viewer->forceQuitButton()->isEnabled());
    // The selected row is this test's own process, so the answer has to be the one that leaves it
    // running. Button 1 is that answer, and the test goes on to check the wording of the question.
    m_prompter.expect(QString(), AlertAnswer::button(1));
    viewer->forceQuitClicked();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              "This will terminate the process (PID " + pid + "). Unsaved changes may be lost.");
    EXPECT_TRUE(m_prompter.asked().last().title.startsWith("Force Quit \""));
    viewer->close();
}

TEST_F(ToolWindowsTest, TheDiskUsageAnalyzerMeasuresTheActiveFolderAndDrillsDown)
{
    const QString home = m_home.path();
    QFile big(home + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 1 << 20 is 1048576 bytes, which makes big.bin the largest entry, and finding it in row 0
    // shows that the table starts with the largest.
    big.write(QByteArray(1 << 20, 'x'));
    big.close();
    auto window = openMainWindow();
    m_menu.action("Disk Usage Analyzer...")->trigger();
    DiskUsageAnalyzerPanel* analyzer = window->toolWindows().diskUsageAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(analyzer->currentPath(), home);
    EXPECT_EQ(analyzer->windowTitle(), DiskUsageListing::title(home));
    ASSERT_TRUE(QTest::qWaitFor(
        [analyzer] { return !analyzer->isScanning() && analyzer->table()->rowCount() > 0; }, 10000));
    EXPECT_EQ(analyzer->table()->item(0, 1)->text(), "big.bin");
    EXPECT_EQ(analyzer->volumePopup()->currentText(), "Home Folder");
    EXPECT_TRUE(analyzer->statusLabel()->text().endsWith(" total"));

    // The search has to ignore case to find big.bin. It is cleared afterwards because the row of
    // sub is needed next.
    analyzer->searchField()->setText("BIG");
    EXPECT_EQ(analyzer->table()->rowCount(), 1);
    EXPECT_TRUE(analyzer->statusLabel()->text().startsWith("Showing 1 of "));
    analyzer->searchField()->clear();

    // A file shows its folder in the pane; a folder is drilled into.
    int subRow = -1;
    for (int row = 0; row < analyzer->table()->rowCount(); ++row) {
        if (analyzer->table()->item(row, 1)->text() == "sub")
            subRow = row;
    }
    ASSERT_GE(subRow, 0);
    EXPECT_TRUE(analyzer->table()->item(subRow, 1)->font().bold());
    analyzer->table()->selectRow(subRow);
    EXPECT_TRUE(analyzer->openInPaneButton()->isEnabled());
    // Drilling down changes the path and the title at once, before the rows of the new scan
    // arrive, so both are checked ahead of the wait.
    analyzer->tableDoubleClicked(subRow);
    EXPECT_EQ(analyzer->currentPath(), home + "/sub");
    EXPECT_EQ(analyzer->windowTitle(), "Disk Usage - sub");
    ASSERT_TRUE(QTest::qWaitFor(
        [analyzer] { return !analyzer->isScanning() && analyzer->table()->rowCount() == 1; }, 10000));
    analyzer->table()->selectRow(0);
    analyzer->openInPaneClicked();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.currentPath() == home + "/sub"; }));
    analyzer->close();
}

// The second analyze() follows at once, with no wait for the first scan, whose result must be
// dropped. As the sole entry of its folder, two then has 100.0%. Had the 5000 bytes of one been
// mixed in, there would be two rows of equal size.
TEST_F(ToolWindowsTest, RetargetingDuringAScanShowsOnlyTheNewTarget)
{
    m_dir.file("first/one", QByteArray(5000, 'a'));
    m_dir.file("second/two", QByteArray(5000, 'b'));
    DiskUsageAnalyzerPanel analyzer;
    analyzer.analyze(m_dir("first"));
    analyzer.analyze(m_dir("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isScanning(); }, 10000));
    // Give a late result of the first scan every chance to arrive.
    QCoreApplication::processEvents();
    ASSERT_EQ(analyzer.table()->rowCount(), 1);
    EXPECT_EQ(analyzer.table()->item(0, 1)->text(), "two");
    EXPECT_EQ(analyzer.table()->item(0, 4)->text(), "100.0%");

    // A folder that can't be read ends the scan too, with a message, and the rows of the previous
    // target are cleared.
    analyzer.analyze(m_dir("missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isScanning(); }, 10000));
    EXPECT_EQ(analyzer.statusLabel()->text(), "Could not read directory");
    EXPECT_EQ(analyzer.table()->rowCount(), 0);

    // The title and the volume are set as soon as analyze() is called, so they are checked without
    // waiting for a scan of the whole disk.
    analyzer.analyze(QStringLiteral("/"));
    EXPECT_EQ(analyzer.windowTitle(), "Disk Usage - /");
    EXPECT_TRUE(analyzer.volumePopup()->currentData().toString() == "/");
    analyzer.close();
}

TEST_F(ToolWindowsTest, ShowInPaneFromAServerPaneSwitchesItToTheLocalFolder)
{
    auto window = openMainWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    showServer(pane);
    ASSERT_FALSE(pane.isLocalProvider());
    m_menu.action("Disk Usage Analyzer...")->trigger();
    DiskUsageAnalyzerPanel* analyzer = window->toolWindows().diskUsageAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    // A server's path means nothing on this disk: the analyzer opens at home.
    EXPECT_EQ(analyzer->currentPath(), AppPaths::homeDir());
    ASSERT_TRUE(QTest::qWaitFor(
        [analyzer] { return !analyzer->isScanning() && analyzer->table()->rowCount() > 0; }, 10000));
    int subRow = -1;
    for (int row = 0; row < analyzer->table()->rowCount(); ++row) {
        if (analyzer->table()->item(row, 1)->text() == "sub")
            subRow = row;
    }
    ASSERT_GE(subRow, 0);
    analyzer->table()->selectRow(subRow);
    analyzer->openInPaneClicked();
    // The pane has to change its provider as well as its path, so the wait asks for both together.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pane.isLocalProvider() && pane.currentPath() == m_home.path() + "/sub"; }));
    analyzer->close();
}

}  // namespace
