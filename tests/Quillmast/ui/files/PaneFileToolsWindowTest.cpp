/*
 * Drives the pane's file commands through a real main window, from the menu item or key press down
 * to the files on disk. The fixture creates two small files, builds the window over recording and
 * scripted services, then installs the menu on it. A test queues its answers in m_prompter first,
 * triggers a command, and waits on the event loop until an observable result appears, because the
 * commands finish asynchronously. Results are read back from the left pane's selection, from the
 * disk, or from what the fake services recorded. The last test needs no window and checks the
 * alert's pattern field on its own.
 */
#include "Quillmast/ui/files/PaneFileTools.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/diff/CompareTool.h"
#include "Quillmast/model/items/PermissionsPrompter.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/tags/TagColorButton.h"
#include "Quillmast/ui/tags/TagTokenField.h"
#include "Quillmast/ui/tags/TagsEditorWindow.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

namespace paneFileToolsWindowTest {

namespace {

// lstat() does not follow links, so a symlink counts as existing whatever its target. The tests
// ask this about links the commands have just made.
bool exists(const QString& path)
{
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

// Stands in for the permissions dialog: it keeps each request and returns no choice, so a test can
// check what was asked without showing a dialog.
class RecordingPermissions : public PermissionsPrompter
{
public:
    QList<PermissionsRequest> asked;

    QCoro::Task<std::optional<PermissionsChoice>> askPermissions(PermissionsRequest request) override
    {
        asked.append(request);
        co_return std::nullopt;
    }
};

// A shown main window with the menu on a private home holding "a.txt" and
// "b.txt"; its questions are answered from a script.
class PaneFileToolsWindowTest : public test::PaneFixture
{
protected:
    PaneFileToolsWindowTest()
    {
        // Each file holds its own name with no line feed at the end, so "a.txt" contains the text
        // a.txt. The comparison test relies on this content.
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(home(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
            file.write(name);
        }
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.shortcuts = &m_shortcuts;
        services.typedSequence = &m_sequence;
        services.context.prompter = &m_prompter;
        services.undo = &m_undo;
        services.permissions = &m_permissions;
        // Paths to reveal are collected here instead of starting a file manager.
        services.reveal = [this](const QString& path) { m_revealed.append(path); };
        m_window = std::make_unique<MainWindow>(services);
        m_menu.install(*m_window);
        showListed(*m_window);
    }

    // Called from the initializer of m_menu, so it may only take addresses of members declared
    // above m_menu or inherited from the fixture.
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.shortcuts = &m_shortcuts;
        services.themes = &m_themes;
        services.context = &m_menuContext;
        return services;
    }
    PaneManager& left() const { return m_window->dualPaneController().leftPaneManager(); }
    QString home(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    void cursorOn(const QString& name) { left().setCursorIndex(rowOf(left(), name)); }
    // Triggers the menu item and waits until every answer was used and done() holds.
    void choose(const QString& title, const std::function<bool()>& done)
    {
        // The ASSERT macros return from the function they stand in, so this helper has to return
        // void.
        QAction* action = m_menu.action(title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        // The enabled state is refreshed for the current selection and cursor before it is
        // checked. A disabled action would ignore trigger(), and the wait would then run into its
        // timeout.
        m_menu.validate(action);
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
        // done() is evaluated only after the script is used up, so a result that was already true
        // cannot end the wait while an alert is still to come.
        ASSERT_TRUE(QTest::qWaitFor([this, &done] { return m_prompter.isDone() && done(); }))
            << title.toStdString();
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    ThemeManager m_themes{m_defaults, m_center};
    test::ScriptedPrompter m_prompter;
    // Holds the address of m_prompter and so must be declared after it.
    WindowContext m_menuContext{.prompter = &m_prompter};
    RecordingPermissions m_permissions;
    QStringList m_revealed;
    FileOperationUndoManager m_undo{m_clock};
    MainMenu m_menu{menuServices()};
    // Declared last and therefore destroyed first, while the services the window was given still
    // exist.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(PaneFileToolsWindowTest, EachMenuItemReachesItsCommand)
{
    // "*.txt" matches both files, giving two selected items; "b*" then takes b.txt out again and
    // leaves one.
    m_prompter.expect("Select by Pattern", AlertAnswer::button(0, false, "*.txt"));
    choose("Select by Pattern…", [this] { return left().selectedItems().size() == 2; });
    m_prompter.expect("Deselect by Pattern", AlertAnswer::button(0, false, "b*"));
    choose("Deselect by Pattern…", [this] { return left().selectedItems().size() == 1; });

    // Builds a condition that holds once the named item is the only one selected in the left pane.
    const auto selects = [this](const QString& name) {
        return [this, name] {
            const QList<FileItem> selected = left().selectedItems();
            return selected.size() == 1 && selected.first().name() == name;
        };
    };
    // The steps form a chain: each command leaves its new item selected, and the next one works on
    // that item. The names therefore grow from "a copy.txt" to "a copy.txt symlink" and "a
    // copy.txt symlink alias", and reordering the calls changes every later name.
    choose("Duplicate", selects("a copy.txt"));
    choose("Make Symlink", selects("a copy.txt symlink"));
    choose("Make Link", selects("a copy.txt symlink alias"));
    // The new link belongs to the other pane, so the disk is checked rather than the left
    // selection. Both panes show the home folder, which is why the link turns up there.
    choose("Make Symlink in Other Pane", [this] { return exists(home("a copy.txt symlink alias symlink")); });

    // With the selection cleared, the commands below act on the item under the cursor.
    left().deselectAll();
    cursorOn("a.txt");
    // Button 1 of the info alert leads to the reveal service.
    m_prompter.expect("a.txt", AlertAnswer::button(1));
    choose("Get Info", [this] { return !m_revealed.isEmpty(); });
    EXPECT_EQ(m_revealed, QStringList{home("a.txt")});

    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "c.txt"));
    choose("Copy to Other Pane As…", [this] { return exists(home("c.txt")); });
    m_prompter.expect("Move \"a.txt\" As", AlertAnswer::button(0, false, "d.txt"));
    choose("Move to Other Pane As…", [this] { return exists(home("d.txt")) && !exists(home("a.txt")); });

    // a.txt was moved away above, so the cursor needs an item that still exists.
    cursorOn("b.txt");
    m_prompter.expect("New Folder with Selection", AlertAnswer::button(0, false, "Gathered"));
    choose("New Folder with Selection…", selects("Gathered"));
    EXPECT_TRUE(exists(home("Gathered/b.txt")));
}

TEST_F(PaneFileToolsWindowTest, CompareFilesOpensTheBuiltInDiffAndTheKeysReachPermissionsAndBatchRename)
{
    cursorOn("a.txt");
    QFile right(home("b.txt"));
    // b.txt becomes "b.txt\nmore", so the two files differ by one removed and two added lines.
    ASSERT_TRUE(right.open(QIODevice::Append));
    right.write("\nmore");
    // Closing flushes the text to disk, where the comparison will read it.
    right.close();
    // Compare Files pairs the item under the left cursor with the one under the right cursor.
    m_window->dualPaneController().rightPaneManager().setCursorIndex(
        rowOf(m_window->dualPaneController().rightPaneManager(), "b.txt"));
    choose("Compare Files...", [this] { return m_window->fileTools().visualDiff() != nullptr; });
    VisualDiffWindow* diff = m_window->fileTools().visualDiff();
    // The window exists before its columns are filled, so the text needs a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([diff] { return !diff->rightView()->toPlainText().isEmpty(); }));
    // Each row ends with a line feed: an empty one opposite the removed a.txt, then the two added
    // lines.
    EXPECT_EQ(diff->rightView()->toPlainText(), "\nb.txt\nmore\n");
    EXPECT_TRUE(diff->isVisible());

    FileTableView* list = m_window->dualPaneController().leftPaneController().tableView();
    left().setSelectedIndices({rowOf(left(), "a.txt")});
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_permissions.asked.isEmpty(); }));
    EXPECT_EQ(m_permissions.asked.first().title, "Permissions for \"a.txt\"");

    // The selection is still a.txt. Only the arrival of the rename alert is checked here, not a
    // renaming.
    m_prompter.expect("Batch Rename", AlertAnswer::button(0));
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
}

TEST_F(PaneFileToolsWindowTest, TheFileMenuRevealsTheItemAndItsTagsEditorWritesTheTags)
{
    cursorOn("b.txt");
    choose("Show in File Manager", [this] { return !m_revealed.isEmpty(); });
    EXPECT_EQ(m_revealed, QStringList{home("b.txt")});

    left().setSelectedIndices({rowOf(left(), "a.txt"), rowOf(left(), "b.txt")});
    choose("Tags…", [this] { return m_window->findChild<TagsEditorWindow*>() != nullptr; });
    auto* editor = m_window->findChild<TagsEditorWindow*>();
    // The editor reads the present tags asynchronously; input starts only once they are in.
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->isVisible() && editor->hasReadTags(); }));
    QTest::mouseClick(editor->colorButtons().first(), Qt::LeftButton);
    // The closing comma ends the token, turning the typed text into a tag.
    QTest::keyClicks(editor->tokenField()->editor(), "Errands,");
    editor->applyButton()->click();

    const QStringList expected{"Red", "Errands"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileItem::readTags(home("b.txt")) == expected; }));
    EXPECT_EQ(FileItem::readTags(home("a.txt")), expected);
    // The panes hear of the change and list the tags.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return left().filteredItems().at(rowOf(left(), "a.txt")).tags() == std::optional(expected); }));
}

TEST(PatternFieldTest, AnAlertWithHistoryOffersItInAnEditableList)
{
    Alert alert;
    alert.title = QStringLiteral("Select by Pattern");
    alert.addButton(QStringLiteral("Select"));
    AlertTextField field;
    field.initialText = QStringLiteral("*.md");
    field.history = {QStringLiteral("*.md"), QStringLiteral("*.txt")};
    alert.textField = field;
    AlertDialog dialog(alert);
    auto* choices = dialog.findChild<QComboBox*>();
    ASSERT_NE(choices, nullptr);
    // The initial text "*.md" is also in the history and is not listed twice, so the count stays
    // 2.
    EXPECT_EQ(choices->count(), 2);
    EXPECT_EQ(choices->itemText(1), "*.txt");
    EXPECT_EQ(dialog.nameField()->text(), "*.md");
    // Picking an entry replaces the text of the field, and the answer carries that text once a
    // button is clicked.
    choices->setCurrentIndex(1);
    dialog.buttons().first()->click();
    EXPECT_EQ(dialog.answer().text, "*.txt");
}

}  // namespace

}  // namespace paneFileToolsWindowTest
