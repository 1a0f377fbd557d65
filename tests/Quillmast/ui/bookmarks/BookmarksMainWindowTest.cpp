/*
 * Checks the bookmarks window as the main window opens it: by shortcut, from the palette and by
 * command. A chosen bookmark must navigate the active pane, or the other one with Alt, and adding
 * must keep the active pane's folder. The bookmark store is shared by the whole process, so the
 * fixture points its shortcut bookmarks at the current private home and puts them back at the end.
 * Windows left open are closed there too, since the next case searches the top-level widgets.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/bookmarks/BookmarksListModel.h"
#include "Quillmast/ui/bookmarks/BookmarksWindow.h"
#include "Quillmast/ui/palette/QuickOpenPanel.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// A shown main window whose left pane, the active one, lists a folder of
// the private home; the bookmarks are the store's defaults for that home.
class BookmarksMainWindowTest : public test::PaneFixture
{
protected:
    BookmarksMainWindowTest()
    {
        // The shared store was made under the home of whichever case came
        // first: its shortcut bookmarks lead to this case's home for now.
        for (const Bookmark& made : BookmarkManager::defaultBookmarks()) {
            // Matched by shortcut, because the stored path may still belong to another case's
            // home.
            if (std::optional<Bookmark> kept
                = BookmarkManager::shared().bookmark(made.shortcut.value_or(QString()))) {
                // The untouched copy is saved before the path changes; the destructor writes it
                // back.
                m_kept.append(*kept);
                kept->path = made.path;
                BookmarkManager::shared().updateBookmark(*kept);
            }
        }
        m_folder.file("x.txt");
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        m_window = std::make_unique<MainWindow>(services);
        showListed(*m_window);
        // Waits for the folder to be listed, as the tests compare the window's folder with the
        // pane's at once.
        QCoro::waitFor(pane().navigate(m_folder.path()));
    }

    // Runs before the members are destroyed, so the main window still exists while the windows it
    // opened are closed.
    ~BookmarksMainWindowTest() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<BookmarksWindow*>(widget))
                widget->close();
        }
        if (QWidget* palette = WindowPalettes::quickOpenPanel())
            palette->close();
        for (const Bookmark& kept : std::as_const(m_kept))
            BookmarkManager::shared().updateBookmark(kept);
    }

    DualPaneViewController& body() const { return m_window->dualPaneController(); }
    PaneManager& pane() const { return body().activePaneManager(); }
    QWidget* paneList() const { return body().activePaneController().tableView(); }

    // Counts visible windows only, since a closed one can stay among the top-level widgets until
    // the event loop deletes it.
    static int openWindows()
    {
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += qobject_cast<BookmarksWindow*>(widget) && widget->isVisible() ? 1 : 0;
        return open;
    }

    // Takes the row from the store's order, which is the order the window lists. An unknown name
    // is recorded as a failure and gives -1, which selects no row, so the test goes on without
    // choosing a wrong bookmark.
    static int rowNamed(const BookmarksWindow& window, const QString& name)
    {
        const QList<Bookmark>& bookmarks = BookmarkManager::shared().bookmarks();
        for (int row = 0; row < bookmarks.size(); ++row) {
            if (bookmarks.at(row).name == name)
                return row;
        }
        ADD_FAILURE() << "no bookmark " << name.toStdString() << " in " << window.model()->rowCount()
                      << " rows";
        return -1;
    }

    // Comes before the members below it, so the private home is set when they and the
    // constructor's body run.
    test::ScopedHome m_home;
    test::ScriptedPrompter m_prompter;
    test::TempDir m_folder;
    ActivityManager m_activities{m_clock};
    std::unique_ptr<MainWindow> m_window;
    QList<Bookmark> m_kept;
};

TEST_F(BookmarksMainWindowTest, CtrlBOpensTheWindowForTheActiveFolderAndADigitOpensItsBookmarkThere)
{
    paneList()->setFocus();
    QTest::keyClick(paneList(), Qt::Key_B, Qt::ControlModifier);
    BookmarksWindow* window = test::shownWindow<BookmarksWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentPath(), m_folder.path());
    EXPECT_EQ(window->model()->rowCount(), BookmarkManager::shared().bookmarks().size());

    // Digit 1 belongs to the home bookmark, which the constructor has pointed at this case's home.
    QTest::keyClick(window->table(), Qt::Key_1);

    ASSERT_TRUE(QTest::qWaitFor([this] { return pane().currentPath() == m_home.path(); }));
    EXPECT_EQ(openWindows(), 0);
}

// Opens the window in two ways, first by typing in the palette and then by command, and expects a
// single visible one in the end.
TEST_F(BookmarksMainWindowTest, ThePaletteOpensItAndASecondOpeningReplacesTheFirst)
{
    paneList()->setFocus();
    QTest::keyClick(paneList(), Qt::Key_P, Qt::ControlModifier);
    QuickOpenPanel* palette = WindowPalettes::quickOpenPanel();
    ASSERT_TRUE(palette && palette->isVisible());
    QTest::keyClicks(palette->searchField(), "Show Bookmarks");
    QTest::keyClick(palette->searchField(), Qt::Key_Return);
    BookmarksWindow* first = test::shownWindow<BookmarksWindow>();
    ASSERT_NE(first, nullptr);
    // The first window may be hidden or already deleted when it is replaced. The QPointer makes
    // both cases safe to test, where the plain pointer could dangle.
    const QPointer<BookmarksWindow> firstAlive(first);

    ASSERT_TRUE(m_window->commands().run(CommandId::bookmarks));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstAlive || !firstAlive->isVisible(); }));
    EXPECT_EQ(openWindows(), 1);
}

TEST_F(BookmarksMainWindowTest, AltSendsTheChosenBookmarkToTheOtherPaneAndKeepsTheActiveSide)
{
    // Both sides are remembered before anything is opened. Comparing addresses afterwards shows
    // that the active side did not switch.
    PaneManager& active = pane();
    PaneManager& other = body().inactivePaneManager();
    ASSERT_TRUE(m_window->commands().run(CommandId::bookmarks));
    BookmarksWindow* window = test::shownWindow<BookmarksWindow>();
    ASSERT_NE(window, nullptr);
    // "Root" leads to "/" whatever the home is, and differs from the folder either pane starts in.
    window->table()->selectRow(rowNamed(*window, "Root"));

    QTest::keyClick(window->table(), Qt::Key_Return, Qt::AltModifier);

    ASSERT_TRUE(QTest::qWaitFor([&] { return other.currentPath() == "/"; }));
    EXPECT_EQ(&pane(), &active);
    EXPECT_EQ(active.currentPath(), m_folder.path());
}

TEST_F(BookmarksMainWindowTest, AddCurrentKeepsTheActiveFolderAndRefusesOneThatIsNotUtf8)
{
    // Counts are taken relative to this number, because the shared store may hold bookmarks from
    // earlier cases.
    const qsizetype before = BookmarkManager::shared().bookmarks().size();
    ASSERT_TRUE(m_window->commands().run(CommandId::bookmarks));
    BookmarksWindow* window = test::shownWindow<BookmarksWindow>();
    ASSERT_NE(window, nullptr);
    window->addButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return BookmarkManager::shared().bookmarks().size() == before + 1; }));
    EXPECT_EQ(BookmarkManager::shared().bookmarks().last().path, m_folder.path());
    EXPECT_EQ(window->model()->rowCount(), before + 1);

    // The byte 0xE9 opens a three-byte sequence in UTF-8, but nothing follows it here, so the
    // folder's name is not valid UTF-8. PathCodec turns it into a string that can still name that
    // folder.
    const QString odd = m_folder.path() + QLatin1Char('/') + PathCodec::decode(QByteArray("caf\xe9"));
    ASSERT_TRUE(QDir().mkdir(odd));
    QCoro::waitFor(pane().navigate(odd));
    // Without this check a failed navigation would leave the old folder active, and the refusal
    // would be tested on the wrong one.
    ASSERT_EQ(pane().currentPath(), odd);
    m_prompter.expect(QStringLiteral("Cannot Bookmark This Folder"), AlertAnswer::button(0));
    // The window is opened anew to take the odd folder as its current one.
    ASSERT_TRUE(m_window->commands().run(CommandId::bookmarks));
    window = test::shownWindow<BookmarksWindow>();
    ASSERT_NE(window, nullptr);
    window->addButton()->click();

    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    // One more than at the start, from the first folder; the refused one added nothing.
    EXPECT_EQ(BookmarkManager::shared().bookmarks().size(), before + 1);
}

}  // namespace
