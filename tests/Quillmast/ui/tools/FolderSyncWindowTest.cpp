/*
 * Tests a window that compares two local folders and copies the differences between them, then the
 * menu and command paths that lead to it and to splitting and combining files. The window tests
 * write files with fixed times under L and R, open the window, wait for its status line to report
 * a comparison, and read the table back as joined strings. Tests with a main window install the
 * menu and then trigger actions or commands. Answers to alerts are queued in the scripted prompter
 * before the step that raises them.
 */
#include "Quillmast/ui/tools/FolderSyncWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/foldersync/FolderSyncSession.h"
#include "Quillmast/model/foldersync/SyncletManager.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/tools/FileToolWindows.h"
#include "Quillmast/ui/tools/SplitSizeDialog.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Stamps the file with a whole second counted from a fixed base, so a test decides which side is
// newer: 100 against 0 makes the first file 100 seconds newer. Missing parent folders are created.
// A failed open leaves this helper alone, because ASSERT_TRUE returns just from the function it
// stands in, and the test goes on.
void write(const QString& path, const QByteArray& content, qint64 seconds)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    // Closing flushes the buffered bytes first. A write after utimensat would set the modification
    // time to the current clock.
    out.close();
    const timespec time{1700000000 + seconds, 0};
    const timespec times[2] = {time, time};
    ::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, 0);
}

class FolderSyncWindowTest : public test::MenuFixture
{
protected:
    FolderSyncWindowTest()
        : m_left(m_dir.mkdir(QStringLiteral("L")))
        , m_right(m_dir.mkdir(QStringLiteral("R")))
    {
    }

    // A window over L and R, its first comparison done.
    FolderSyncWindow& openSync()
    {
        m_sync = new FolderSyncWindow(m_left, m_right, m_prompter, m_synclets);
        m_sync->show();
        waitForCompare();
        return *m_sync;
    }
    // The status text is the signal that a comparison has ended. qWaitFor keeps the event loop
    // running meanwhile, and a timeout is recorded as a failure without stopping the test.
    void waitForCompare() const
    {
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return m_sync->statusLabel()->text().contains("items compared"); }));
    }
    // Each shown row's cells, joined by "|".
    QStringList rows() const
    {
        QStringList shown;
        QTableWidget* table = m_sync->table();
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) {
                // Columns 4 and 5 hold the left and right dates. A filled one is reduced to a
                // fixed word, so the rows don't depend on date format or time zone, and an empty
                // one still tells that the item is missing on that side.
                const bool isDate = c == 4 || c == 5;
                const QString text = table->item(r, c)->text();
                cells.append(isDate ? (text.isEmpty() ? "" : "date") : text);
            }
            shown.append(cells.join(QLatin1Char('|')));
        }
        return shown;
    }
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
    // Runs during construction, from the initialiser of m_menu, and stores addresses of other
    // members. m_themes, m_menuContext and m_shortcuts therefore have to stay declared above
    // m_menu.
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

    test::TempDir m_dir;
    QString m_left;
    QString m_right;
    test::ScriptedPrompter m_prompter;
    WindowContext m_menuContext{.prompter = &m_prompter};
    SyncletManager m_synclets{m_defaults, NotificationCenter::defaultCenter()};
    QPointer<FolderSyncWindow> m_sync;
    ActivityManager m_activities{m_clock};
    FileOperationUndoManager m_undo{m_clock};
    ThemeManager m_themes{m_defaults, m_center};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    MainMenu m_menu{menuServices()};

    // The body runs before the members are destroyed, so the window goes while m_prompter and
    // m_synclets, which it was given, still exist.
    ~FolderSyncWindowTest() override { delete m_sync.data(); }
};

// Six items are compared: diff, folder, folder/inside, newer, same and theirs. Five differ. The
// cells run symbol, path, left size, right size, left date, right date, action. Two files with
// equal times but 1 and 2 bytes get ≠ and Skip, since neither is newer; two of 3 bytes with the
// left one 100 seconds later get a copy to the right.
TEST_F(FolderSyncWindowTest, OpeningComparesAndShowsEachRowsSymbolsAndAction)
{
    write(m_left + "/folder/inside", "1", 0);
    write(m_left + "/newer", "abc", 100);
    write(m_right + "/newer", "xyz", 0);
    write(m_left + "/diff", "a", 0);
    write(m_right + "/diff", "ab", 0);
    write(m_left + "/same", "s", 0);
    write(m_right + "/same", "s", 0);
    write(m_right + "/theirs", "t", 0);
    openSync();
    EXPECT_EQ(m_sync->statusLabel()->text(), "6 items compared, 5 differences found");
    EXPECT_EQ(rows(),
              (QStringList{"≠|diff|1 byte|2 bytes|date|date|Skip", "→|folder|||date||→ Copy",
                           "→|folder/inside|1 byte||date||→ Copy", "→|newer|3 bytes|3 bytes|date|date|→ Copy",
                           "←|theirs||1 byte||date|← Copy"}));
    EXPECT_TRUE(m_sync->syncButton()->isEnabled());
    // "All" shows the equal rows and hides only them again.
    m_sync->filterButtons()[0]->click();
    EXPECT_TRUE(rows().contains("=|same|1 byte|1 byte|date|date|Skip"));
    m_sync->filterButtons()[0]->click();
    EXPECT_EQ(rows().size(), 5);
}

// The folder has to be marked by an icon, not by a symbol put in the text. The text is compared
// exactly and then tested code point by code point, so a character that the cell's font lacks
// fails.
TEST_F(FolderSyncWindowTest, AFolderRowShowsTheFolderIconBeforeItsPathInGlyphsItsFontHas)
{
    write(m_left + "/deep/inside", "1", 0);
    openSync();
    QTableWidget* table = m_sync->table();
    ASSERT_EQ(table->rowCount(), 2);
    const QTableWidgetItem* folder = table->item(0, 1);
    const QTableWidgetItem* file = table->item(1, 1);
    ASSERT_EQ(folder->text(), "deep");
    EXPECT_FALSE(folder->icon().pixmap(16, 16).isNull());
    EXPECT_EQ(file->text(), "deep/inside");
    EXPECT_TRUE(file->icon().isNull());
    const QFontMetrics metrics(folder->font());
    for (const char32_t character : folder->text().toUcs4())
        EXPECT_TRUE(metrics.inFontUcs4(character)) << "U+" << std::hex << unsigned(character);
}

// Filter button 2 hides the row of mine, which exists just on the left. Of the three differences
// two remain in view, hence the 2 in the question, and mine is afterwards the one difference left:
// a hidden row is not written.
TEST_F(FolderSyncWindowTest, SynchronizeWritesExactlyTheShownRowsThatAreNotSkip)
{
    write(m_left + "/mine", "m", 0);
    write(m_right + "/theirs", "t", 0);
    write(m_left + "/changed", "new", 100);
    write(m_right + "/changed", "old", 0);
    openSync();
    m_sync->filterButtons()[2]->click();
    m_prompter.expect("Confirm Synchronization", AlertAnswer::button(0));
    m_sync->syncButton()->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_sync->statusLabel()->text() == "3 items compared, 1 differences found"; }));
    EXPECT_EQ(m_prompter.asked().first().informativeText,
              "2 items will be synchronized. This cannot be undone.");
    EXPECT_TRUE(QFileInfo::exists(m_left + "/theirs"));
    EXPECT_FALSE(QFileInfo::exists(m_right + "/mine"));
    QFile changed(m_right + "/changed");
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), "new");
    const QStringList trashed
        = QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files").entryList(QDir::Files | QDir::Hidden);
    // The one trashed file is accounted for by the old right-hand copy of changed; theirs had no
    // file to replace.
    EXPECT_EQ(trashed.size(), 1);
}

// A preset is saved twice. The first name is nothing but spaces and stores no preset; the second
// is stored trimmed, as Pair. Before the recall the folders are swapped and the first filter is
// switched off again, so the final checks need the recall to restore both.
TEST_F(FolderSyncWindowTest, APresetKeepsTheFoldersAndFiltersAndIsRecalledFromTheMenu)
{
    openSync();
    m_prompter.expect("Save Sync Preset", AlertAnswer::button(0, false, "   "));
    QCoro::waitFor(m_sync->saveCurrentAsPreset());
    EXPECT_EQ(m_prompter.asked().last().textField->initialText, "L ⇄ R");
    EXPECT_TRUE(m_synclets.synclets().isEmpty());
    m_sync->filterButtons()[0]->click();
    m_prompter.expect("Save Sync Preset", AlertAnswer::button(0, false, " Pair "));
    QCoro::waitFor(m_sync->saveCurrentAsPreset());
    ASSERT_EQ(m_synclets.synclets().size(), 1);
    EXPECT_EQ(m_synclets.synclets().first().name, "Pair");

    m_sync->session().swapPaths();
    m_sync->filterButtons()[0]->click();
    QAction* recall = nullptr;
    for (QAction* action : m_sync->presetsButton()->menu()->actions()) {
        if (action->text() == "Pair")
            recall = action;
    }
    ASSERT_NE(recall, nullptr);
    recall->trigger();
    waitForCompare();
    EXPECT_EQ(m_sync->session().leftPath(), m_left);
    EXPECT_TRUE(m_sync->filterButtons()[0]->isChecked());
}

// A counter tells two ways of closing apart: close() on the window leaves it at 0, the button
// labelled Close brings it to 1.
TEST_F(FolderSyncWindowTest, CloseCallsTheCompletionAndTheWindowsCloseButtonDoesNot)
{
    int completions = 0;
    openSync().setOnComplete([&completions] { ++completions; });
    m_sync->close();
    EXPECT_EQ(completions, 0);
    openSync().setOnComplete([&completions] { ++completions; });
    for (QPushButton* button : m_sync->findChildren<QPushButton*>()) {
        if (button->text() == "Close")
            button->click();
    }
    EXPECT_EQ(completions, 1);
}

// The second trigger has to replace the first window. The QPointer turns null once that window is
// destroyed, and the wait allows for a deletion that comes through the event loop.
TEST_F(FolderSyncWindowTest, TheToolsMenuOpensOneWindowForBothPanesFolders)
{
    auto window = openMainWindow();
    m_menu.action("Folder Sync...")->trigger();
    auto* first = test::shownWindow<FolderSyncWindow>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->session().leftPath(), m_home.path());
    QPointer<FolderSyncWindow> earlier(first);
    m_menu.action("Folder Sync...")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&earlier] { return !earlier; }));
    EXPECT_NE(window->fileToolWindows().folderSyncWindow(), nullptr);
}

TEST_F(FolderSyncWindowTest, AServerPaneGetsTheLocalOnlyNoticeAndNoWindow)
{
    auto window = openMainWindow();
    showServer(window->dualPaneController().rightPaneManager());
    m_prompter.expect("Folder Sync Isn't Available Here", AlertAnswer::button(0));
    m_menu.action("Folder Sync...")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(window->fileToolWindows().folderSyncWindow(), nullptr);

    PaneManager& server = window->dualPaneController().rightPaneManager();
    window->dualPaneController().controller().setActivePaneSide(PaneSide::right);
    m_prompter.expect("Split Works on Local Files Only", AlertAnswer::button(0));
    window->commands().run(CommandId::showSplitFile, {server.currentPath() + "/remote.txt"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
}

// The file has 3 * 1048576 + 5 = 3145733 bytes. At 1 MB a part that is three full parts and a
// short one, so 4. Combining them afterwards checks the split as well, because the message reports
// the checksum.
TEST_F(FolderSyncWindowTest, TheContextMenusSplitAndCombineRowsRunOnTheirItem)
{
    auto window = openMainWindow();
    const QString file = m_home.path() + "/a.txt";
    write(file, QByteArray(3 * 1048576 + 5, 'x'), 0);
    window->commands().run(CommandId::showSplitFile, {file});
    auto* dialog = test::shownWindow<SplitSizeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->presets()->currentText(), "100 MB");
    EXPECT_FALSE(dialog->customField()->isEnabled());
    dialog->presets()->setCurrentIndex(dialog->presets()->count() - 1);
    EXPECT_TRUE(dialog->customField()->isEnabled());
    dialog->customField()->setText(" 1 ");
    m_prompter.expect({}, AlertAnswer::button(0));
    dialog->accept();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().last().title, "Split “a.txt” into 4 parts.");

    // The pane lists the parts once the split has refreshed it.
    PaneManager& pane = window->dualPaneController().activePaneManager();
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return rowOf(pane, "a.txt.001") >= 0; }));
    // Moves the original aside, since combining a.txt.001 gives a file named a.txt again.
    QFile::rename(file, file + ".kept");
    m_prompter.expect({}, AlertAnswer::button(0));
    window->commands().run(CommandId::showCombineFiles, {file + ".001"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(m_prompter.asked().last().title, "Combined 4 parts into “a.txt”.\nChecksum verified ✓");
}

struct SyncName
{
    const char* label;
    QByteArray bytes;
    QString shown;
};

// googletest finds this by argument-dependent lookup and prints the label, which keeps raw control
// bytes out of its messages.
void PrintTo(const SyncName& name, std::ostream* out)
{
    *out << name.label;
}

class FolderSyncNamesTest : public FolderSyncWindowTest, public ::testing::WithParamInterface<SyncName>
{
};

// The expected text is checked against the table cell and against DisplayName::shown, so the
// window and the shared function can't drift apart. In the LF case the single byte 0x0A has to
// come out as the four characters \x0A, which keeps the name on one line.
TEST_P(FolderSyncNamesTest, TheNameCellShowsTheOneFormOfTheName)
{
    const QString name = PathCodec::decode(GetParam().bytes);
    // Made through the path codec, so a byte that is not UTF-8 arrives as itself.
    m_dir.file(QStringLiteral("L/") + name, "1");
    openSync();
    ASSERT_EQ(m_sync->table()->rowCount(), 1);
    EXPECT_EQ(m_sync->table()->item(0, 1)->text(), GetParam().shown);
    EXPECT_EQ(GetParam().shown, DisplayName::shown(name));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderSyncNamesTest,
    ::testing::Values(SyncName{"LF", "new\nline", "new\\x0Aline"}, SyncName{"CR", "a\rb", "a\\x0Db"},
                      SyncName{"TAB", "a\tb", "a\\x09b"}, SyncName{"ESC", "a\x1b[31m", "a\\x1B[31m"},
                      SyncName{"DEL", "a\x7f", "a\\x7F"},
                      SyncName{"RLO",
                               "a\xe2\x80\xae"
                               "b",
                               "a\\u202Eb"},
                      SyncName{"xFF", "a\xff", "a\\xFF"}, SyncName{"xFE", "a\xfe", "a\\xFE"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
