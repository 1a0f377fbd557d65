/*
 * Presses function keys in a main window over a private home folder and follows each command from
 * its dialog to the changed disk. The fixture creates a file before it builds the window, so the
 * first listing already contains it. A test puts the cursor on the file if the command needs one,
 * presses the key, answers the dialog, waits for the pane's rows to change and then looks at the
 * disk.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/alerts/AlertDialog.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/ui/ShownWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileCommandPromptsTest {

namespace {

bool exists(const QString& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(PathCodec::encode(path).constData(), &info) == 0;
}

QString texts(const AlertDialog* dialog)
{
    QStringList shown;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        shown.append(label->text());
    return shown.join(QLatin1Char('\n'));
}

// The running window's function keys reach the questions as real dialogs
// over the window, on a private home holding "report.txt".
class FileCommandPromptsTest : public test::PaneFixture
{
protected:
    // Opening with O_CREAT and closing at once leaves an empty file, which is where the "0 bytes"
    // in the F8 question comes from.
    FileCommandPromptsTest()
    {
        ::close(::open(PathCodec::encode(path("report.txt")).constData(), O_CREAT | O_WRONLY, 0644));
        m_window = std::make_unique<MainWindow>(windowServices(ThemeManager::shared(), m_activities));
        showListed(*m_window);
    }

    QString path(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }
    PaneManager& left() const { return m_window->dualPaneController().leftPaneManager(); }
    FileTableView* leftList() const
    {
        return m_window->dualPaneController().leftPaneController().tableView();
    }
    void press(Qt::Key key) const
    {
        leftList()->setFocus();
        QTest::keyClick(leftList(), key);
    }

    test::ScopedHome m_home;
    ActivityManager m_activities{m_clock};
    // Declared last so that the window is destroyed before the home folder and the activities it
    // works with.
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(FileCommandPromptsTest, f7AsksForTheNewFoldersNameOverTheWindow)
{
    press(Qt::Key_F7);
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), m_window.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Typing replaces whatever name the field starts with.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), "Reports");
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    // The folder is made after the dialog has been answered, so the row is awaited before the disk
    // is checked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(left(), "Reports") >= 0; }));
    EXPECT_TRUE(exists(path("Reports")));
}

TEST_F(FileCommandPromptsTest, f2RenamesWithTheBaseNameSelected)
{
    left().setCursorIndex(rowOf(left(), "report.txt"));
    press(Qt::Key_F2);
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    // Once "report" is selected, typing replaces it and leaves ".txt", which gives "summary.txt".
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->nameField()->selectedText() == "report"; }));
    QTest::keyClicks(dialog->nameField(), "summary");
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(left(), "summary.txt") >= 0; }));
    EXPECT_FALSE(exists(path("report.txt")));
}

TEST_F(FileCommandPromptsTest, f8ConfirmsWithTheSizeAndItsLetterKeyAnswers)
{
    // The command acts on the item under the cursor, so the cursor is placed before the key is
    // pressed.
    left().setCursorIndex(rowOf(left(), "report.txt"));
    press(Qt::Key_F8);
    AlertDialog* dialog = test::shownWindow<AlertDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Move \"report.txt\" to Trash?\nSize: 0 bytes")));
    // The letter d presses the confirming button: the row vanishes and the file leaves its place.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, 'd');
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(left(), "report.txt") < 0; }));
    EXPECT_FALSE(exists(path("report.txt")));
}

}  // namespace

}  // namespace fileCommandPromptsTest
