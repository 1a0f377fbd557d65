/*
 * Tests the bookmarks window on its own, over a private store with six bookmarks kept in a temp
 * folder. The window receives two callbacks: one records which path was chosen and for which pane,
 * the other adds a folder to the store. Tests send keys to the table or click the buttons, then
 * look at the recorded choices, the store and the number of change notifications. Button clicks
 * are queued, so runQueuedSteps() has to follow them before anything is checked.
 */
#include "Quillmast/ui/bookmarks/BookmarksWindow.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/ui/bookmarks/BookmarksListModel.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Chosen
{
    QString path;
    bool otherPane = false;
};

// A window over a store seeded with the default bookmarks, every folder there.
class BookmarksWindowTest : public ::testing::Test
{
protected:
    // Each change notification adds one to m_posts; tests compare the count before and after a
    // step.
    BookmarksWindowTest()
    {
        m_observer = m_center.addObserver(BookmarkManager::didChangeNotification, nullptr,
                                          [this](const Notification&) { ++m_posts; });
    }

    // A window opened before goes first: closed, it would wait for an event
    // loop to delete it and meanwhile outlive the store.
    BookmarksWindow& open(const QString& currentPath = QStringLiteral("/home/u/Music"))
    {
        delete m_window.data();
        // Choosing only records, so nothing is navigated. Adding names the bookmark after the last
        // part of the path: "/srv/Music" becomes "Music".
        m_window = new BookmarksWindow(
            m_store, currentPath,
            [this](const QString& path, bool otherPane) {
                m_chosen.append({path, otherPane});
            },
            [this](const QString& folder) { m_store.addBookmark(folder.section('/', -1), folder); });
        m_window->showCentered();
        return *m_window;
    }

    // The window refers to m_store, so it is deleted here, before the members go.
    ~BookmarksWindowTest() override { delete m_window.data(); }

    QStringList names() const
    {
        QStringList all;
        for (const Bookmark& bookmark : m_store.bookmarks())
            all.append(bookmark.name);
        return all;
    }

    // Gives -1 when no row is selected.
    int selected() const
    {
        const QModelIndexList rows = m_window->table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // The buttons act from the event loop; this runs what they queued.
    void runQueuedSteps() { QCoreApplication::sendPostedEvents(m_window, QEvent::MetaCall); }

    // Keys go to the table and not the window, as they would for a user whose focus is in the
    // list.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_window->table(), key, modifiers);
    }

    // The order of these members counts: the defaults need the folder's path, and the store needs
    // the defaults and the center.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    NotificationToken m_observer;
    int m_posts = 0;
    // Five bookmarks carry the digits 1 to 5 and "Root" has none. The last argument answers that
    // every folder exists, so the made-up paths need not be on disk.
    BookmarkManager m_store{m_defaults,
                            m_center,
                            {Bookmark::make("Home", "/home/u", "house", "1"),
                             Bookmark::make("Desktop", "/home/u/Desktop", "menubar.dock.rectangle", "2"),
                             Bookmark::make("Documents", "/home/u/Documents", "doc", "3"),
                             Bookmark::make("Downloads", "/home/u/Downloads", "arrow.down.circle", "4"),
                             Bookmark::make("Applications", "/Applications", "app.badge", "5"),
                             Bookmark::make("Root", "/", "externaldrive")},
                            [](const QString&) { return true; }};
    QPointer<BookmarksWindow> m_window;
    QList<Chosen> m_chosen;
};

// One key press and the choice it should lead to.
struct DigitCase
{
    const char* title;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Empty when nothing opens and the window stays.
    QString path;
    bool otherPane;
};

class BookmarksDigitTest : public BookmarksWindowTest, public ::testing::WithParamInterface<DigitCase>
{
};

// The digit is looked up among the shortcuts and is not a row number, though the two agree for 1
// to 5.
TEST_P(BookmarksDigitTest, ADigitOpensTheBookmarkCarryingItAndAltSendsItToTheOtherPane)
{
    const DigitCase& c = GetParam();
    open();
    press(c.key, c.modifiers);

    if (c.path.isEmpty()) {
        EXPECT_TRUE(m_chosen.isEmpty());
        EXPECT_TRUE(m_window && m_window->isVisible());
        return;
    }
    ASSERT_EQ(m_chosen.size(), 1);
    EXPECT_EQ(m_chosen.first().path, c.path);
    EXPECT_EQ(m_chosen.first().otherPane, c.otherPane);
    // An opened bookmark closes the window, which may be deleted already or just hidden.
    EXPECT_TRUE(!m_window || !m_window->isVisible());
}

// No bookmark carries 9, so that key must neither choose anything nor close the window.
INSTANTIATE_TEST_SUITE_P(
    Keys, BookmarksDigitTest,
    ::testing::Values(DigitCase{"three", Qt::Key_3, Qt::NoModifier, "/home/u/Documents", false},
                      DigitCase{"altThree", Qt::Key_3, Qt::AltModifier, "/home/u/Documents", true},
                      DigitCase{"one", Qt::Key_1, Qt::NoModifier, "/home/u", false},
                      DigitCase{"nine", Qt::Key_9, Qt::NoModifier, {}, false}));

// From "Home" in row 0, D finds rows 1, 2 and 3, then wraps round to row 1. Z matches no name and
// leaves row 1 selected.
TEST_F(BookmarksWindowTest, ALetterSelectsTheNextNameBeginningWithItAndWrapsWithoutOpening)
{
    open();
    m_window->table()->selectRow(0);
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_D);
        seen.append(m_store.bookmarks().at(selected()).name);
    }
    EXPECT_EQ(seen, (QStringList{"Desktop", "Documents", "Downloads", "Desktop"}));
    press(Qt::Key_Z);
    EXPECT_EQ(selected(), 1);
    EXPECT_TRUE(m_chosen.isEmpty());
    EXPECT_TRUE(m_window->isVisible());
}

// The search begins at row 0 when there is no selection; "Root" in row 5 is the only name with R.
TEST_F(BookmarksWindowTest, ALetterWithNothingSelectedStartsAtTheTop)
{
    open();
    press(Qt::Key_R);
    EXPECT_EQ(selected(), 5);
}

// A fresh window has no row selected, so the first Return has nothing to open and must leave the
// window as it is.
TEST_F(BookmarksWindowTest, ReturnOpensTheSelectedRowAndNothingWithoutOne)
{
    open();
    press(Qt::Key_Return);
    EXPECT_TRUE(m_chosen.isEmpty());
    EXPECT_TRUE(m_window->isVisible());

    m_window->table()->selectRow(5);
    press(Qt::Key_Return);
    ASSERT_EQ(m_chosen.size(), 1);
    EXPECT_EQ(m_chosen.first().path, "/");
    EXPECT_FALSE(m_chosen.first().otherPane);
}

TEST_F(BookmarksWindowTest, EscapeClosesWithoutOpening)
{
    open();
    m_window->table()->selectRow(2);
    press(Qt::Key_Escape);
    EXPECT_TRUE(!m_window || !m_window->isVisible());
    EXPECT_TRUE(m_chosen.isEmpty());
}

TEST_F(BookmarksWindowTest, DoubleClickOpensTheRowFromTheEventLoop)
{
    open();
    const QTableView* table = m_window->table();
    // visualRect is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the table. Row 3 is "Downloads".
    const QRect row = table->visualRect(table->model()->index(3, 0));
    // A view opens only the row that the press of the double-click hit.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    // The choice is delivered later by the event loop, so it cannot be checked right after the
    // click.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_chosen.isEmpty(); }));
    EXPECT_EQ(m_chosen.first().path, "/home/u/Downloads");
}

// "/Applications" is in the store already: it stays at 6 rows and nothing is posted. "/srv/Music"
// is new, makes 7 and posts once.
TEST_F(BookmarksWindowTest, AddCurrentKeepsTheWindowsFolderOnceAndShowsIt)
{
    for (const auto& [current, rows] :
         {std::pair{QString("/Applications"), 6}, std::pair{QString("/srv/Music"), 7}}) {
        open(current);
        const int posts = m_posts;
        m_window->addButton()->click();
        runQueuedSteps();
        EXPECT_EQ(int(m_store.bookmarks().size()), rows);
        EXPECT_EQ(m_window->model()->rowCount(), rows);
        EXPECT_EQ(m_posts, posts + (rows == 7 ? 1 : 0));
        m_window->close();
    }
    EXPECT_EQ(m_store.bookmarks().last().name, "Music");
    EXPECT_EQ(m_store.bookmarks().last().path, "/srv/Music");
}

TEST_F(BookmarksWindowTest, RemoveDropsTheSelectedBookmarkAtOnceAndAnnouncesIt)
{
    open();
    // With nothing selected, Remove must leave all six bookmarks in place.
    m_window->removeButton()->click();
    runQueuedSteps();
    EXPECT_EQ(m_store.bookmarks().size(), 6);

    // Row 1 is "Desktop". One removal posts one notification, and the window's model shrinks along
    // with the store.
    m_window->table()->selectRow(1);
    const int posts = m_posts;
    m_window->removeButton()->click();
    runQueuedSteps();
    EXPECT_EQ(names(), (QStringList{"Home", "Documents", "Downloads", "Applications", "Root"}));
    EXPECT_EQ(m_posts, posts + 1);
    EXPECT_EQ(m_window->model()->rowCount(), 5);
}

// A drag carries its source row as text, so the tests can call the model with texts of their own
// as well as with a real drag.
TEST_F(BookmarksWindowTest, ARowDraggedToAGapMovesThereAndOtherDropsAreRefused)
{
    open();
    BookmarksListModel* model = m_window->model();
    const std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(0, 0)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->text(), "0");

    // Onto a row, or a text that is no row number, is refused.
    EXPECT_FALSE(model->canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(2, 0)));
    // Only a whole number is taken as a row: words, fractions, surrounding spaces and line breaks
    // are refused, and the order stays as it was.
    for (const char* text : {"Documents", "", "1.5", " 1", "2\n"}) {
        QMimeData other;
        other.setText(QString::fromUtf8(text));
        EXPECT_FALSE(model->dropMimeData(&other, Qt::CopyAction, 2, 0, {})) << text;
    }
    EXPECT_EQ(names().first(), "Home");

    // Into the gap below the third row.
    ASSERT_TRUE(model->dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, {}));
    // Gap 3 is counted while "Home" is still in row 0. Taking it out moves the rows after it up by
    // one, so it ends in row 2.
    EXPECT_EQ(names(), (QStringList{"Desktop", "Documents", "Home", "Downloads", "Applications", "Root"}));
    EXPECT_EQ(model->index(2, 0).data().toString(), "Home");

    // A leading plus sign is accepted, so this means row 5. Row -1 without a parent stands for the
    // space below the list; "Root" is already last, so it stays there.
    QMimeData signedRow;
    signedRow.setText("+5");
    ASSERT_TRUE(model->dropMimeData(&signedRow, Qt::CopyAction, -1, 0, {}));
    EXPECT_EQ(names().last(), "Root");
}

// The shortcut text comes from a role of its own, while the default role of the same index gives
// the name.
TEST_F(BookmarksWindowTest, TheShortcutColumnNamesTheKeysAndIsEmptyWithoutOne)
{
    open();
    const QAbstractItemModel* model = m_window->model();
    EXPECT_EQ(model->index(0, 0).data(BookmarksListModel::shortcutTextRole).toString(), "Ctrl+1");
    EXPECT_EQ(model->index(5, 0).data(BookmarksListModel::shortcutTextRole).toString(), "");
    EXPECT_EQ(model->index(0, 0).data().toString(), "Home");
}

}  // namespace
