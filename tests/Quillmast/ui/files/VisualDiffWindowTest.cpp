/*
 * Exercises the side-by-side diff window from comparison to merged save, using real files in a
 * temporary folder. compare() writes both files and waits until the columns are filled; keys then
 * mark rows, and save() writes the marked sides and waits for the end. Marks are sets of row
 * numbers shared by both columns, one set per side that takes from the other. The tests check
 * those sets, the status line and the exact bytes on disk, including encodings, line endings,
 * links and refusals.
 */
#include "Quillmast/ui/files/VisualDiffWindow.h"

#include "Quillmast/model/diff/DiffEngine.h"
#include "Quillmast/ui/files/DiffColumnView.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <sys/stat.h>

namespace {

const QString keyHelp = QStringLiteral("  ·  > take right  < take left  x skip");

// Reads raw bytes without text conversion, so CRLF and the encoding stay visible. A file that
// cannot be opened gives an empty result, just like an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A diff window over two files of a temp folder, its alerts scripted.
class VisualDiffWindowTest : public ::testing::Test
{
protected:
    void compare(const QByteArray& left, const QByteArray& right)
    {
        m_leftPath = m_dir.file("left.txt", left);
        m_rightPath = m_dir.file("right.txt", right);
        compareAgain();
    }
    // Compares whatever the two paths now point to, so a test can set them itself or run the same
    // pair again.
    void compareAgain()
    {
        // The spy must be connected before compare() starts, or it could miss the signal.
        QSignalSpy filled(&m_window, &VisualDiffWindow::filled);
        m_window.compare(m_leftPath, m_rightPath);
        ASSERT_TRUE(filled.wait(20000));
    }
    void key(char character) { QTest::keyClick(m_window.leftView(), character); }
    void save()
    {
        QSignalSpy ended(&m_window, &VisualDiffWindow::saveEnded);
        QSignalSpy filled(&m_window, &VisualDiffWindow::filled);
        m_window.saveMerged();
        ASSERT_TRUE(ended.wait(20000));
    }
    // Selects the characters from..to of a column's text.
    static void select(QPlainTextEdit* view, int from, int to)
    {
        // The anchor goes to from and the cursor to to, so the character at to is not part of the
        // selection.
        QTextCursor cursor(view->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    QString status() const { return m_window.summary()->text(); }

    test::TempDir m_dir;
    test::ScriptedPrompter m_prompter;
    // Takes the address of m_prompter, which therefore has to be declared first.
    VisualDiffWindow m_window{nullptr, &m_prompter};
    QString m_leftPath;
    QString m_rightPath;
};

TEST_F(VisualDiffWindowTest, RowsShowLineNumbersAndColoursInBothColumns)
{
    compare("one\ntwo\nthree\n", "one\n2\nthree\nfour\n");

    // Both columns have the same six rows, each ended by a line feed. A line missing on one side
    // is an empty row there, and the final line feed of a file yields a last empty line.
    EXPECT_EQ(m_window.leftView()->toPlainText(), "one\ntwo\n\nthree\n\n\n");
    EXPECT_EQ(m_window.rightView()->toPlainText(), "one\n\n2\nthree\nfour\n\n");
    EXPECT_EQ(m_window.leftColumn()->gutterView()->toPlainText(), "   1 \n   2 \n     \n   3 \n     \n   4 \n");
    EXPECT_EQ(m_window.leftView()->extraSelections().size(), 3);
    EXPECT_EQ(m_window.leftLabel()->text(), "left.txt");
    EXPECT_EQ(status(), "2 added, 1 removed, 2 hunks  ·  > take right  < take left  x skip  ·  select lines to "
                        "merge only those");
}

TEST_F(VisualDiffWindowTest, IdenticalFilesHaveNothingToStepThroughOrMark)
{
    compare("same\ntext\n", "same\ntext\n");

    EXPECT_FALSE(m_window.previousButton()->isEnabled());
    EXPECT_FALSE(m_window.nextButton()->isEnabled());
    EXPECT_TRUE(status().startsWith("0 added, 0 removed, 0 hunks")) << status().toStdString();
    // With no hunk to act on, both keys leave the marks empty.
    key('>');
    key('<');
    EXPECT_TRUE(m_window.leftAdoptsRight().isEmpty());
    EXPECT_TRUE(m_window.rightAdoptsLeft().isEmpty());
    EXPECT_FALSE(m_window.saveButton()->isEnabled());
}

TEST_F(VisualDiffWindowTest, TakeRightWritesTheLeftFileInItsOwnEncodingAndLineEnding)
{
    // A lone E9 byte is not valid UTF-8, so the left file is read as windows-1252. Lines are
    // compared as decoded text without their endings, which makes the first and last lines equal.
    compare("caf\xe9\r\nold\r\nend\r\n", "caf\xc3\xa9\nnew\nend\n");
    ASSERT_EQ(m_window.result()->leftFormat.encoding, QByteArray("windows-1252"));

    key('>');

    // Row 1 is the removed "old" and row 2 the added "new"; a hunk is marked as a whole.
    EXPECT_EQ(m_window.leftAdoptsRight(), (QSet<int>{1, 2}));
    EXPECT_EQ(status(), "Hunk 1/1  ▸ take right" + keyHelp);
    EXPECT_TRUE(m_window.saveButton()->isEnabled());
    save();
    // The adopted line gets the left file's CRLF, and the accented letter stays the single byte
    // E9.
    EXPECT_EQ(contents(m_leftPath), "caf\xe9\r\nnew\r\nend\r\n");
    EXPECT_EQ(contents(m_rightPath), "caf\xc3\xa9\nnew\nend\n");
    // When saveEnded arrives, the window already shows the saved files compared afresh.
    EXPECT_TRUE(status().startsWith("0 added, 0 removed, 0 hunks")) << status().toStdString();
    EXPECT_FALSE(m_window.saveButton()->isEnabled());
    EXPECT_TRUE(m_window.leftAdoptsRight().isEmpty());
}

TEST_F(VisualDiffWindowTest, TakeLeftOnAddedLinesRemovesThemFromTheRightFile)
{
    compare("a\nb\n", "a\nextra 1\nextra 2\nb\n");

    // The left side has nothing in these rows, and taking nothing means deleting the lines on the
    // right.
    key('<');
    save();

    EXPECT_EQ(contents(m_rightPath), "a\nb\n");
    EXPECT_EQ(contents(m_leftPath), "a\nb\n");
}

TEST_F(VisualDiffWindowTest, RowsMarkedBothWaysSwapTheirSides)
{
    compare("a\nleft only\nb", "a\nb");

    // Both marks refer to the compared texts, not to each other's outcome; applied one after the
    // other, they would leave the two files equal.
    key('>');
    key('<');
    ASSERT_EQ(m_window.leftAdoptsRight(), (QSet<int>{1}));
    ASSERT_EQ(m_window.rightAdoptsLeft(), (QSet<int>{1}));
    save();

    EXPECT_EQ(contents(m_leftPath), "a\nb");
    EXPECT_EQ(contents(m_rightPath), "a\nleft only\nb");
}

TEST_F(VisualDiffWindowTest, ASelectionMarksOnlyItsChangedRowsAndTheLeftColumnWins)
{
    compare("x\n1\n2\n3\ny\n", "x\nA\nB\nC\ny\n");
    // Rows: x, 1, 2, 3 removed, A, B, C added, y, the last empty line.
    select(m_window.rightView(), 0, m_window.rightView()->toPlainText().size());
    // Block numbers start at 0, so these are the starts of rows 1 and 3, positions 2 and 6 in the
    // text.
    const int secondRow = m_window.leftView()->document()->findBlockByNumber(1).position();
    const int fourthRow = m_window.leftView()->document()->findBlockByNumber(3).position();
    // Up to just after the line feed of row 2: rows 1 and 2 only.
    select(m_window.leftView(), secondRow, fourthRow);

    key('>');

    EXPECT_EQ(m_window.leftAdoptsRight(), (QSet<int>{1, 2}));
    EXPECT_EQ(status(), "2 lines marked ▸ take right  ·  Save Merged to write");
    EXPECT_EQ(m_window.currentHunk(), 0);
    // Marking uses up the selection in both columns, including the right one that was passed over.
    EXPECT_FALSE(m_window.leftView()->textCursor().hasSelection());
    EXPECT_FALSE(m_window.rightView()->textCursor().hasSelection());

    // A selection of unchanged rows only marks nothing.
    select(m_window.leftView(), 0, 1);
    // An existing selection without changed rows does not fall back to the current hunk.
    key('<');
    EXPECT_TRUE(m_window.rightAdoptsLeft().isEmpty());
}

TEST_F(VisualDiffWindowTest, AFileWithMixedLineEndingsIsReadOnlyWhileTheOtherCanTake)
{
    // The left file mixes LF and CRLF, so there is no single ending to write it back with.
    compare("a\nb\r\nc\n", "a\nB\nc\n");
    const QString note = "left.txt has mixed line endings — shown read-only, Save Merged won't change it";
    EXPECT_EQ(status(), note);

    key('>');
    EXPECT_TRUE(m_window.leftAdoptsRight().isEmpty());
    EXPECT_EQ(status(), note);
    key('<');
    EXPECT_FALSE(m_window.rightAdoptsLeft().isEmpty());
    save();

    EXPECT_EQ(contents(m_leftPath), "a\nb\r\nc\n");
    // The line taken from the left is written with the right file's LF.
    EXPECT_EQ(contents(m_rightPath), "a\nb\nc\n");
}

TEST_F(VisualDiffWindowTest, ACommittedTextDiffCannotBeMarked)
{
    // This diff is made from two texts rather than files, so neither side can be written.
    m_window.showDiff(DiffEngine::diff("a\nold", "a\nnew", "HEAD:f.txt", "f.txt"));

    key('>');
    EXPECT_EQ(status(), "This side can't be saved");
    key('<');
    EXPECT_EQ(status(), "This side can't be saved");
    EXPECT_FALSE(m_window.saveButton()->isEnabled());
    EXPECT_EQ(m_window.leftLabel()->text(), "HEAD:f.txt");
}

TEST_F(VisualDiffWindowTest, NextStepsFromTheFirstChangedRowAndHunkKeysOnlyMoveTheHunk)
{
    compare("a\nb\nc\nd\ne\n", "a\nB\nc\nD\ne\n");
    ASSERT_EQ(m_window.currentDiffIndex(), 0);
    EXPECT_FALSE(m_window.previousButton()->isEnabled());

    m_window.goToNext();
    EXPECT_EQ(m_window.currentDiffIndex(), 1);
    EXPECT_TRUE(m_window.previousButton()->isEnabled());

    key('n');
    EXPECT_EQ(m_window.currentHunk(), 1);
    EXPECT_EQ(status(), "Hunk 2/2" + keyHelp);
    // The current hunk is already the last one, so skipping stays on it.
    key('x');
    EXPECT_EQ(m_window.currentHunk(), 1);
    key('p');
    EXPECT_EQ(m_window.currentHunk(), 0);
    // The index moved by goToNext() is separate from the current hunk, and the hunk keys leave it
    // alone.
    EXPECT_EQ(m_window.currentDiffIndex(), 1);
}

TEST_F(VisualDiffWindowTest, MarksAreDroppedByANewComparison)
{
    compare("a\nb\n", "a\nc\n");
    key('>');
    m_window.close();

    // The files were never saved and still differ, so the empty marks come from the new comparison
    // and not from equal texts.
    compareAgain();

    EXPECT_TRUE(m_window.leftAdoptsRight().isEmpty());
    EXPECT_FALSE(m_window.saveButton()->isEnabled());
}

TEST_F(VisualDiffWindowTest, AFileChangedAfterTheComparisonIsNotOverwritten)
{
    compare("a\nb\n", "a\nc\n");
    key('>');
    key('<');
    // Changes the file behind the window's back, after its content was compared and marked.
    m_dir.file("right.txt", "someone else's text\n");
    m_prompter.expect("\"right.txt\" changed since it was compared", AlertAnswer::button(0));

    save();

    // The left file did not change on disk, yet it is not written either: one stale side stops the
    // whole save. The marks survive it.
    EXPECT_EQ(contents(m_leftPath), "a\nb\n");
    EXPECT_EQ(contents(m_rightPath), "someone else's text\n");
    EXPECT_FALSE(m_window.leftAdoptsRight().isEmpty());
    EXPECT_TRUE(m_window.saveButton()->isEnabled());
    EXPECT_TRUE(m_prompter.isDone());
}

TEST_F(VisualDiffWindowTest, AFileReachedThroughALinkIsWrittenThroughItKeepingItsMode)
{
    const QString target = m_dir.file("target.txt", "a\nold\n");
    ASSERT_EQ(::chmod(target.toLocal8Bit().constData(), 0640), 0);
    m_leftPath = m_dir.symlink(target, "link.txt");
    m_rightPath = m_dir.file("right.txt", "a\nnew\n");
    compareAgain();

    key('>');
    save();

    // Replacing the path itself with a new file would have turned the link into a regular file.
    EXPECT_TRUE(QFileInfo(m_leftPath).isSymLink());
    EXPECT_EQ(contents(target), "a\nnew\n");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(target.toLocal8Bit().constData(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves only the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(VisualDiffWindowTest, AFileTooLargeOrNotTextIsSaidSo)
{
    const QString large = m_dir.file("large.txt");
    // truncate() extends the file to 16777217 bytes, one more than 16 MiB, without writing that
    // much data.
    ASSERT_EQ(::truncate(large.toLocal8Bit().constData(), 16 * 1024 * 1024 + 1), 0);
    m_leftPath = large;
    m_rightPath = m_dir.file("small.txt", "x");
    compareAgain();
    EXPECT_TRUE(status().endsWith("is too large to compare here.")) << status().toStdString();
    EXPECT_TRUE(m_window.leftView()->toPlainText().isEmpty());

    // The explicit length of 10 keeps the two zero bytes; without it the array would end at the
    // first one.
    m_leftPath = m_dir.file("image.bin", QByteArray("\x89PNG\0\0data", 10));
    m_rightPath = m_dir("missing.txt");
    compareAgain();
    // Each side has its own reason, joined by a semicolon, followed by one shared read-only note.
    EXPECT_EQ(status(), "image.bin is not text in an encoding Quillmast recognises; missing.txt could not be read"
                        " — shown read-only, Save Merged won't change it");
}

}  // namespace
