/*
 * Drives the palettes, the shortcut sheet and full search through a real main window, mostly by
 * key presses, and checks what reaches the pane. The fixture builds a small folder tree, hands the
 * window its own shortcut store and a recorder in place of file opening, and waits until the pane
 * lists the tree. The panels are reached through static accessors rather than through the window,
 * so a test looks its panel up after opening it and the fixture closes what is left. Much of the
 * work finishes later on the event loop, hence the polling waits.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/palette/PaletteCommandTable.h"
#include "Quillmast/model/palette/QuickOpenController.h"
#include "Quillmast/model/palette/QuickOpenItem.h"
#include "Quillmast/model/palette/QuickSearchController.h"
#include "Quillmast/model/search/SearchEngine.h"
#include "Quillmast/ui/palette/KeyboardShortcutsPanel.h"
#include "Quillmast/ui/palette/PaletteRowDelegate.h"
#include "Quillmast/ui/palette/QuickOpenPanel.h"
#include "Quillmast/ui/palette/QuickSearchPanel.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/search/FullSearchManager.h"
#include "Quillmast/ui/search/FullSearchWindow.h"
#include "Quillmast/ui/search/SearchResultActions.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Runs the event loop until the condition holds, for at most 5 seconds, and returns whether it
// did. It returns as soon as the condition is true, so the limit only costs time in a failing
// test.
bool eventually(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// A shown main window whose active pane lists "proj" in a private home:
// "top.txt", "src/main.cpp", "src/deep/findme.txt", with its own shortcut
// store; files it would open are only noted.
class PalettesWindowTest : public test::PaneFixture
{
protected:
    PalettesWindowTest()
    {
        m_project.file("top.txt");
        m_project.file("src/main.cpp");
        m_project.file("src/deep/findme.txt");
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        // Paths are recorded instead of opened, which lets a test tell a file that was opened from
        // one that only got the cursor.
        services.openFile = [this](const QString& path) { m_opened.append(path); };
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
        // Blocks until the navigation has finished, so each test body starts with the project
        // folder as the pane's path.
        QCoro::waitFor(pane().navigate(m_project.path()));
    }

    // This body runs before the members are destroyed, so a panel still open is closed while the
    // window and the stores are alive.
    ~PalettesWindowTest() override
    {
        for (QWidget* panel : std::initializer_list<QWidget*>{WindowPalettes::quickOpenPanel(),
                                                              WindowPalettes::quickSearchPanel(),
                                                              WindowPalettes::shortcutsPanel()}) {
            if (panel)
                panel->close();
        }
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& pane() const { return body().activePaneManager(); }
    QWidget* paneList() const { return body().activePaneController().tableView(); }

    // Sends Ctrl+P to the active pane's list, which gets the focus first, and returns the panel
    // only if it exists and is visible. A null result therefore means that the shortcut did not
    // bring up a palette.
    QuickOpenPanel* openQuickOpen()
    {
        paneList()->setFocus();
        QTest::keyClick(paneList(), Qt::Key_P, Qt::ControlModifier);
        QuickOpenPanel* panel = WindowPalettes::quickOpenPanel();
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // Stands in for the handlers of palette commands this window does not
    // carry out yet, so the palette lists every row.
    void carryOutEveryPaletteCommand() const
    {
        for (const PaletteCommandTable::Row& row : PaletteCommandTable::rows()) {
            // Commands that already have a handler keep it; only the gaps get an empty one.
            if (!m_window->commands().isBuilt(row.command))
                m_window->commands().add(row.command, [](const CommandContext&) {});
        }
    }

    bool cursorOn(const QString& name) const
    {
        return eventually([&] {
            const int row = pane().cursorIndex();
            // The cursor index is checked against the current rows first, because the condition is
            // polled while a navigation may still be replacing them, and the index can be negative
            // or past the end.
            return row >= 0 && row < pane().filteredItems().size()
                && pane().filteredItems()[row].name() == name;
        });
    }

    // Members are destroyed in reverse order, so the window, declared last, goes first. The
    // services hold pointers to the shortcut store and the typed sequence, and the open callback
    // writes to m_opened; keep all of them above m_window.
    test::ScopedHome m_home;
    test::TempDir m_project;
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    QStringList m_opened;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(PalettesWindowTest, TheFramelessPaletteDrawsAnEdgeInTheThemesBorderColour)
{
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    const QImage shot = panel->grab().toImage();
    const QColor border = ThemeManager::shared().currentTheme()->borderColor();
    const QColor background = ThemeManager::shared().currentTheme()->backgroundColor();
    // The border colour may be translucent, as a separator is: laid over the panel's background.
    const auto over = [&](int channel, int under) {
        // Blends one channel by the border's alpha: with alpha 0.5, a border value of 200 over a
        // background of 100 gives 150. An opaque border yields its own value unchanged.
        return int(std::lround(border.alphaF() * channel + (1 - border.alphaF()) * under));
    };
    const QColor expected(over(border.red(), background.red()), over(border.green(), background.green()),
                          over(border.blue(), background.blue()));
    // The middle of each of the four sides is sampled on the outermost pixel, away from the
    // corners.
    for (const QPoint point : {QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2),
                               QPoint(shot.width() / 2, 0), QPoint(shot.width() / 2, shot.height() - 1)}) {
        const QColor shown = shot.pixelColor(point);
        // The differences of the three channels are summed and may reach 6, for example 2 in each,
        // which leaves room for rounding in the blending.
        EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green())
                      + std::abs(shown.blue() - expected.blue()),
                  6)
            << point.x() << "," << point.y() << " " << shown.name().toStdString() << " "
            << expected.name().toStdString();
    }
}

TEST_F(PalettesWindowTest, CtrlPOpensThePaletteWithEveryEntryAndEscapeClosesIt)
{
    carryOutEveryPaletteCommand();
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Quick Open");
    EXPECT_EQ(panel->resultsList()->item(0)->text(), "Copy");
    EXPECT_EQ(panel->resultsList()->currentIndex().row(), 0);
    EXPECT_EQ(panel->categoryLabel()->text(), "Commands");
    EXPECT_EQ(panel->controller().searchRoot(), m_project.path());

    // A QPointer turns null when its object is deleted, so this shows the first panel really going
    // away and not just being hidden.
    QPointer<QuickOpenPanel> first(panel);
    QuickOpenPanel* second = openQuickOpen();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(eventually([&] { return !first; })) << "a new palette replaces the open one";

    QTest::keyClicks(second->searchField(), "top");
    // Escape is pressed with text in the field: one press has to close the palette, not merely
    // clear the query, and must neither open a file nor leave the folder.
    QTest::keyClick(second->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(eventually([] { return WindowPalettes::quickOpenPanel() == nullptr; }));
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(pane().currentPath(), m_project.path());
}

TEST_F(PalettesWindowTest, TypingAndReturnOpensAFileFoundBelowTheFolderInThePane)
{
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->searchField(), "findme");
    // The file lies two folders down, so its row may appear only after the typing is done; the
    // wait covers that delay.
    ASSERT_TRUE(eventually([&] { return panel->resultsList()->model()->rowCount() > 0; }))
        << "the tree index arrives and filters the text already typed";
    EXPECT_EQ(panel->categoryLabel()->text(), "Below This Folder");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);

    EXPECT_TRUE(cursorOn("findme.txt"));
    EXPECT_EQ(pane().currentPath(), m_project("src/deep"));
    EXPECT_TRUE(m_opened.isEmpty()) << "a file in another folder only gets the cursor";
}

TEST_F(PalettesWindowTest, ReturnOnAFolderOfThePaneOpensIt)
{
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->searchField(), "src");
    // No waiting here, unlike for a file further down: a folder of the pane itself must be found
    // as soon as the keys are typed.
    ASSERT_GT(panel->resultsList()->model()->rowCount(), 0);
    EXPECT_EQ(panel->resultsList()->item(0)->text(), "src");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return pane().currentPath() == m_project("src"); }));
}

TEST_F(PalettesWindowTest, ReturnOnAFileOfThePaneOpensItWithTheCursorOnIt)
{
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->searchField(), "top.txt");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    // This wait also gives the opening time to happen before the record is read; the record must
    // then hold exactly one path.
    EXPECT_TRUE(cursorOn("top.txt"));
    EXPECT_EQ(m_opened, QStringList{m_project("top.txt")});
}

TEST_F(PalettesWindowTest, ThePaletteRunsACommandOnThePanes)
{
    ASSERT_FALSE(body().leftPaneManager().showHiddenFiles());
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->searchField(), "toggle hidden");
    // Down and then Up must end on the row that was selected after typing, and the keys go to the
    // search field, so it has to pass them on to the list.
    QTest::keyClick(panel->searchField(), Qt::Key_Down);
    QTest::keyClick(panel->searchField(), Qt::Key_Up);
    EXPECT_EQ(panel->resultsList()->currentItem()->text(), "Toggle Hidden Files");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_TRUE(body().leftPaneManager().showHiddenFiles());
    // One run of the command changes both panes, not just the active one.
    EXPECT_TRUE(body().rightPaneManager().showHiddenFiles());
}

TEST_F(PalettesWindowTest, ThePaletteListsNoCommandThatNothingCarriesOut)
{
    const PaletteCommandTable::Row& first = PaletteCommandTable::rows().first();
    // The handler is taken away before the palette opens, so the list is built without it.
    m_window->commands().remove(first.command);
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    const QList<QuickOpenItem>& items = panel->controller().allItems();
    // Items are compared by action rather than by title, so a renamed row would still be caught.
    EXPECT_TRUE(std::none_of(items.cbegin(), items.cend(),
                             [&](const QuickOpenItem& item) { return item.action == first.action; }));
    EXPECT_NE(panel->resultsList()->item(0)->text(), first.title);
}

TEST_F(PalettesWindowTest, ThePaletteShowsTheKeysOfTheShortcutStore)
{
    m_shortcuts.setShortcuts({*CustomKeyboardShortcut::fromQtKey(Qt::Key_F9, Qt::AltModifier)},
                             KeyboardAction::copyToPane);
    // With each command carried out, the first row is Copy, the row whose shortcut was just set to
    // Alt+F9.
    carryOutEveryPaletteCommand();
    QuickOpenPanel* panel = openQuickOpen();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->resultsList()->item(0)->data(PaletteRowDelegate::shortcutRole).toString(), "Alt+F9");
}

TEST_F(PalettesWindowTest, TheCheatSheetListsTheActivePresetAndFollowsChangesOnItsNextOpening)
{
    m_shortcuts.applyPreset(KeyboardPreset::emacs);
    // Looks for a label with the keys directly followed by one with the name, in the order
    // findChildren returns them. A change in how the sheet creates its labels can break this even
    // if it looks the same. The sheet is fetched anew on each call because it is closed and
    // reopened during the test, and a missing sheet counts as not listed.
    const auto listed = [](const QString& keys, const QString& name) {
        KeyboardShortcutsPanel* sheet = WindowPalettes::shortcutsPanel();
        if (!sheet)
            return false;
        const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]->text() == keys && labels[i + 1]->text() == name)
                return true;
        }
        return false;
    };
    paneList()->setFocus();
    QTest::keyClick(paneList(), Qt::Key_F1);
    KeyboardShortcutsPanel* sheet = WindowPalettes::shortcutsPanel();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), "Keyboard Shortcuts");
    EXPECT_TRUE(listed("Ctrl+P / Alt+X", "Quick Open"));

    // The new single key replaces both keys of the preset, so the reopened sheet must show
    // Ctrl+Shift+O alone.
    m_shortcuts.setShortcuts(
        {*CustomKeyboardShortcut::fromQtKey(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier)},
        KeyboardAction::quickOpen);
    EXPECT_TRUE(listed("Ctrl+P / Alt+X", "Quick Open")) << "an open sheet keeps what it showed";
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The old sheet has to be gone before help runs again; otherwise that call would close it
    // instead of opening a fresh one.
    EXPECT_TRUE(eventually([] { return WindowPalettes::shortcutsPanel() == nullptr; }));

    m_window->commands().run(CommandId::help);
    EXPECT_TRUE(listed("Ctrl+Shift+O", "Quick Open"));
    m_window->commands().run(CommandId::help);
    EXPECT_TRUE(eventually([] { return WindowPalettes::shortcutsPanel() == nullptr; })) << "help toggles";
}

TEST_F(PalettesWindowTest, QuickSearchFiltersTheFolderAndRevealsAResult)
{
    paneList()->setFocus();
    QTest::keyClick(paneList(), Qt::Key_F, Qt::ControlModifier);
    QuickSearchPanel* panel = WindowPalettes::quickSearchPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Quick Search");
    // The parent row is no search result: it is neither listed nor counted.
    const QList<FileItem> items = pane().listedItems();
    const auto listed = std::count_if(items.begin(), items.end(),
                                      [](const FileItem& item) { return !item.isParentDirectoryEntry(); });
    EXPECT_EQ(panel->statusLabel()->text(), QStringLiteral("%1 items").arg(listed));
    // Row -1 means that nothing is selected while no query has been typed.
    EXPECT_EQ(panel->resultsList()->currentIndex().row(), -1);

    panel->subfoldersBox()->setChecked(true);
    // Capitals must find the lower-case name, as the case-sensitive box has not been ticked.
    QTest::keyClicks(panel->searchField(), "FINDME");
    ASSERT_TRUE(eventually([&] { return panel->resultsList()->model()->rowCount() == 1; }));
    EXPECT_EQ(panel->statusLabel()->text(), "1 matches in subfolders");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    EXPECT_TRUE(cursorOn("findme.txt"));
    EXPECT_EQ(pane().currentPath(), m_project("src/deep"));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PalettesWindowTest, EscapeClosesQuickSearchFromEachOfItsControls)
{
    // The loop runs over pointers to the panel's accessor functions, so each control is fetched
    // from the panel opened in that pass.
    for (const auto control : {&QuickSearchPanel::caseSensitiveBox, &QuickSearchPanel::subfoldersBox}) {
        m_window->commands().run(CommandId::quickSearch);
        QuickSearchPanel* panel = WindowPalettes::quickSearchPanel();
        ASSERT_NE(panel, nullptr);
        QTest::keyClick((panel->*control)(), Qt::Key_Escape);
        // Waiting for the panel to disappear lets the next pass start without one.
        EXPECT_TRUE(eventually([] { return WindowPalettes::quickSearchPanel() == nullptr; }));
    }
}

TEST_F(PalettesWindowTest, TheToolbarsSearchButtonOpensQuickSearch)
{
    QAction* search = m_window->toolbarAction("Search");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isEnabled());
    search->trigger();
    ASSERT_NE(WindowPalettes::quickSearchPanel(), nullptr);
    EXPECT_TRUE(WindowPalettes::quickSearchPanel()->isVisible());
}

TEST_F(PalettesWindowTest, MoveToOnAFullSearchHitCarriesTheFileThroughTheMoveBatch)
{
    // The destination folder must exist before the move; the folder chooser below answers with it.
    m_project.mkdir("archive");
    m_window->commands().run(CommandId::fullSearch);
    QPointer<FullSearchWindow> search = FullSearchManager::searchPanel();
    ASSERT_TRUE(search);
    search->searchField()->setText(QStringLiteral("findme"));
    search->doSearch();
    // The search gets 30 seconds, more than the usual 5. Results are read only once the engine has
    // stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->searchEngine().isSearching(); }, 30000));
    // Called by hand, so the test does not depend on when the window refreshes itself.
    search->updateUI();
    ASSERT_EQ(search->searchEngine().results().size(), 1u);
    SearchResultActions::Desktop desktop = SearchResultActions::systemDesktop();
    const QString folder = m_project(QStringLiteral("archive"));
    // Only the folder chooser is replaced in the copied desktop, so no dialog waits for a user.
    // The captured folder lives in the lambda object and not in the coroutine's frame, so the
    // stored lambda has to outlive the task it returns.
    desktop.chooseFolder = [folder](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return folder; };
    search->resultActions().setDesktop(desktop);
    // Row 0 is made the target before the actions are asked for their state or run.
    search->resultActions().prepare(0);
    ASSERT_TRUE(search->resultActions().action(QStringLiteral("Move To..."))->isEnabled());
    search->resultActions().moveSelected();
    EXPECT_TRUE(eventually([&] { return QFile::exists(m_project(QStringLiteral("archive/findme.txt"))); }));
    EXPECT_FALSE(QFile::exists(m_project(QStringLiteral("src/deep/findme.txt"))));
    // The moved file's hit must also leave the engine's results, since its old path no longer
    // exists.
    EXPECT_TRUE(eventually([&] { return search->searchEngine().results().empty(); }));
    search->close();
}

TEST_F(PalettesWindowTest, AFullSearchHitInsideAZipOpensTheZipAtTheEntryAndOffersItsCopy)
{
    // Writes a zip with the single entry docs/zipped-unique.txt; with -c, the path after the
    // script arrives as sys.argv[1]. It needs python3 on the PATH, and any exit code but 0 stops
    // the test here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import zipfile,sys\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                "    z.writestr('docs/zipped-unique.txt', 'x')"),
                                 m_project(QStringLiteral("bundle.zip"))}),
              0);
    // The pane starts in src, so ending up inside the zip can only come from opening the hit.
    QCoro::waitFor(pane().navigate(m_project(QStringLiteral("src"))));
    m_window->commands().run(CommandId::fullSearch);
    QPointer<FullSearchWindow> search = FullSearchManager::searchPanel();
    ASSERT_TRUE(search);
    // The search is pointed at the project folder explicitly, because bundle.zip lies there and
    // not below src.
    search->updateSearchPath(m_project.path());
    search->searchArchivesBox()->setChecked(true);
    // The text occurs in the entry's name but not in bundle.zip, so the single result expected
    // must come from inside the archive.
    search->searchField()->setText(QStringLiteral("zipped-unique"));
    search->doSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->searchEngine().isSearching(); }, 30000));
    search->updateUI();
    ASSERT_EQ(search->searchEngine().results().size(), 1u);
    search->resultActions().prepare(0);
    EXPECT_TRUE(search->resultActions().action(QStringLiteral("Open"))->isEnabled());
    EXPECT_TRUE(search->resultActions().action(QStringLiteral("Open With..."))->isEnabled());

    // The result has to be the table's current row before it is opened.
    search->resultsTable()->setCurrentCell(0, 1);
    search->doSelectResult();

    // Inside an archive the path counts from the archive's root, so the entry
    // docs/zipped-unique.txt puts the pane at /docs.
    EXPECT_TRUE(eventually([&] { return pane().isInArchive() && pane().currentPath() == QStringLiteral("/docs"); }));
    EXPECT_TRUE(cursorOn(QStringLiteral("zipped-unique.txt")));
}

}  // namespace
