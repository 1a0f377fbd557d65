/*
 * Opens small files made for the purpose in a viewer window and checks the drawn rows, status
 * line, questions, search hits and copied text. Reading, searching and painting finish through the
 * event loop, so the fixture's helpers start a signal spy before the action and then wait for the
 * signal. Tests wait for the content to be displayed before they look at rows or search, and the
 * prompter must be given its answer before a file that raises a question is opened.
 */
#include "Quillmast/ui/viewer/FileViewerWindow.h"

#include "Quillmast/model/viewer/PageCache.h"
#include "Quillmast/model/viewer/PagedFile.h"
#include "Quillmast/ui/viewer/QuickLookView.h"
#include "Quillmast/ui/viewer/ViewerRowView.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/viewer/ViewerRowTexts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using test::textsOf;

class FileViewerWindowTest : public ::testing::Test
{
protected:
    FileViewerWindowTest() { m_window.show(); }

    void open(const QString& path) { QCoro::waitFor(m_window.openFile(path)); }
    // The rows the view drew once the shown content and its pages came.
    QList<ViewerRow> drawnRows()
    {
        // The spy exists before the repaint is asked for, so the signal cannot be missed. A paint
        // that comes before the pages reports no rows, and the loop then waits for the next one;
        // if a wait runs out, the list is returned empty.
        QSignalSpy shown(&m_window.rowView(), &ViewerRowView::rowsShown);
        m_window.rowView().viewport()->update();
        EXPECT_TRUE(shown.wait(60000));
        while (m_window.rowView().shownRows().isEmpty() && shown.wait(60000)) { }
        return m_window.rowView().shownRows();
    }
    void waitDisplayed(const std::function<void()>& action)
    {
        // The signal may already come while the action runs, since open() itself runs the event
        // loop. Waiting without looking at the count first would then wait for a second signal. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        QSignalSpy displayed(&m_window, &FileViewerWindow::displayed);
        action();
        if (displayed.isEmpty())
            ASSERT_TRUE(displayed.wait(60000));
    }
    // Whether a search for text found it; the window's search runs on a worker.
    bool searchFor(const QString& text)
    {
        m_window.searchField().setText(text);
        QSignalSpy done(&m_window, &FileViewerWindow::searchDone);
        m_window.performSearch();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000));
        // The first argument of the signal tells whether there was a hit. The emptiness check
        // keeps a timed-out search from indexing an empty list.
        return !done.isEmpty() && done[0][0].toBool();
    }
    // Creates an empty file and sets its length, so even gigabytes need hardly any disk space or
    // time. Unwritten parts read as zero bytes.
    QString sparseFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.file(name);
        EXPECT_EQ(truncate(PathCodec::encode(path).constData(), size), 0);
        return path;
    }

    test::TempDir m_dir;
    test::ScriptedPrompter m_prompter;
    // Declared last because it is built with the prompter and must be destroyed before it.
    FileViewerWindow m_window{m_prompter};
};

TEST_F(FileViewerWindowTest, IsLaidOutAsTheViewerAndStartsEmpty)
{
    EXPECT_EQ(m_window.size(), QSize(800, 600));
    EXPECT_EQ(m_window.minimumSize(), QSize(500, 400));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("File Viewer"));
    const QList<QToolButton*> segments = m_window.findChildren<QToolButton*>();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0]->text(), QStringLiteral("Text"));
    EXPECT_EQ(segments[2]->text(), QStringLiteral("Preview"));
    EXPECT_EQ(segments[1]->width(), 70);
    EXPECT_TRUE(segments[0]->isChecked());
    EXPECT_EQ(m_window.encodingPopup().count(), 8);
    EXPECT_EQ(m_window.encodingPopup().width(), 140);
    EXPECT_EQ(m_window.searchField().placeholderText(), QStringLiteral("Search..."));
    EXPECT_EQ(m_window.searchField().width(), 200);
    EXPECT_TRUE(m_window.statusText().isEmpty());
}

TEST_F(FileViewerWindowTest, TextAdvancesByTheWholePixelsOfItsColumns)
{
    const QFont font = m_window.rowView().font();
    // Rounded to whole pixels, while the check below uses fractional metrics. With a column of 8
    // pixels the first text, 20 characters long, must measure exactly 160; an advance of 8.2 would
    // give 164 and shift the columns.
    const int column = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    for (const QString& text : {QStringLiteral("int count = argc > 1"), QStringLiteral("printf(\"x\", 42);")})
        EXPECT_DOUBLE_EQ(QFontMetricsF(font).horizontalAdvance(text), qreal(column * text.size())) << text.toStdString();
}

TEST_F(FileViewerWindowTest, ChoicesBeforeAnyFileAreOnlyStored)
{
    m_window.selectEncoding(3);
    m_window.selectMode(FileViewerMode::hex);
    EXPECT_EQ(m_window.encoding(), 3);
    EXPECT_EQ(m_window.mode(), FileViewerMode::hex);
    EXPECT_TRUE(m_window.statusText().isEmpty());
    // No row source exists until a file has been opened, so the stored choices have nothing to
    // redraw.
    EXPECT_EQ(m_window.rowView().rows(), nullptr);
}

TEST_F(FileViewerWindowTest, ACFileOpensAsColouredTextWithTitleAndStatus)
{
    waitDisplayed([&] { open(m_dir.file(QStringLiteral("main.c"), "int main;\n// done\n")); });
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Viewer: main.c"));
    // The two lines are 10 and 8 bytes long with their line ends, which makes 18.
    EXPECT_EQ(m_window.statusText(), formatByteCount(18) + QStringLiteral(" | UTF-8"));
    EXPECT_EQ(m_window.mode(), FileViewerMode::text);
    const QList<ViewerRow> rows = drawnRows();
    EXPECT_EQ(textsOf(rows), (QStringList{QStringLiteral("int main;"), QStringLiteral("// done")}));
    // A single run starts at character 0 and covers the 3 characters of "int"; the rest of the row
    // keeps the plain colour.
    EXPECT_EQ(rows[0].runs, (ColourRuns{{0, 3, SyntaxColor::keyword}}));
}

TEST_F(FileViewerWindowTest, ModesShowTheSameFileAsHexAndAsPreview)
{
    waitDisplayed(
        [&] { open(m_dir.file(QStringLiteral("a.txt"), QByteArray("0123456789:;<=>?\x00\xFF\x7F", 19))); });
    // The ".txt" ending does not keep these bytes in text mode. The array is given its length, 19,
    // because it would otherwise end at the zero byte.
    EXPECT_EQ(m_window.mode(), FileViewerMode::hex);
    // The second row starts at offset 16, written 00000010, and holds the last 3 bytes. Offset and
    // bytes take 18 characters, and 42 spaces bring the bar to column 60, where it also stands in
    // the full row.
    EXPECT_EQ(
        textsOf(drawnRows()),
        (QStringList{
            QStringLiteral("00000000  30 31 32 33 34 35 36 37  38 39 3A 3B 3C 3D 3E 3F  |0123456789:;<=>?|"),
            QStringLiteral("00000010  00 FF 7F") + QString(42, QLatin1Char(' ')) + QStringLiteral("|...|")}));
    waitDisplayed([&] { m_window.selectMode(FileViewerMode::preview); });
    EXPECT_EQ(m_window.previewView().path(), m_window.filePath());
    EXPECT_FALSE(m_window.searchField().isVisible());
    EXPECT_FALSE(m_window.encodingPopup().isVisible());
    waitDisplayed([&] { m_window.selectMode(FileViewerMode::text); });
    EXPECT_TRUE(m_window.searchField().isVisible());
    // Leaving the preview clears its path, so it does not go on holding a file that is no longer
    // shown there.
    EXPECT_TRUE(m_window.previewView().path().isEmpty());
}

TEST_F(FileViewerWindowTest, TextThatDoesNotDecodeSaysSoUntilAnotherEncodingIsChosen)
{
    waitDisplayed([&] { open(m_dir.file(QStringLiteral("latin.txt"), "caf\xE9\n")); });
    EXPECT_EQ(m_window.mode(), FileViewerMode::text);
    // The byte E9 opens a three-byte sequence in UTF-8, but a line end follows it. The mode stays
    // text, and a message takes the place of the rows.
    EXPECT_EQ(m_window.rowView().message(), QStringLiteral("[Unable to decode with UTF-8]"));
    waitDisplayed([&] { m_window.selectEncoding(3); });
    EXPECT_TRUE(m_window.rowView().message().isEmpty());
    EXPECT_EQ(textsOf(drawnRows()), QStringList{QStringLiteral(u"café")});
    // The size counts the bytes in the file, 5 here, and does not change with the encoding.
    EXPECT_EQ(m_window.statusText(), formatByteCount(5) + QStringLiteral(" | ISO Latin 1"));
}

TEST_F(FileViewerWindowTest, OnlyAFileOverTenMillionBytesAsksFirst)
{
    // The limit itself still counts as small: exactly this size opens without a question, and one
    // byte more asks.
    waitDisplayed([&] { open(sparseFile(QStringLiteral("exact.bin"), FileViewerWindow::largeFileSize)); });
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_FALSE(m_window.statusText().isEmpty());

    m_prompter.expect(QStringLiteral("Large File"), AlertAnswer::button(1));
    // Calls open() alone, because a cancelled file displays nothing and waitDisplayed() would fail
    // after its full minute.
    open(sparseFile(QStringLiteral("over.bin"), FileViewerWindow::largeFileSize + 1));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked()[0].informativeText,
              QStringLiteral("This file is 10 MB. Loading may take a moment."));
    EXPECT_EQ(m_prompter.asked()[0].buttonTitles(),
              (QStringList{QStringLiteral("Continue"), QStringLiteral("Cancel")}));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Viewer: over.bin"));
    EXPECT_TRUE(m_window.statusText().isEmpty());
    EXPECT_EQ(m_window.file(), nullptr);

    m_prompter.expect(QStringLiteral("Large File"), AlertAnswer::button(0));
    // The path was kept although the user cancelled, so the same file can be asked for again and
    // continued this time.
    waitDisplayed([&] { open(m_window.filePath()); });
    EXPECT_EQ(m_window.file()->size(), FileViewerWindow::largeFileSize + 1);
}

TEST_F(FileViewerWindowTest, AFailedReadIsReportedAndLeavesAnEmptyView)
{
    m_prompter.expect(QStringLiteral("Error"), AlertAnswer::button(0));
    open(m_dir(QStringLiteral("missing.txt")));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.startsWith(QStringLiteral("Failed to open file: ")));
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Viewer: missing.txt"));
    EXPECT_TRUE(m_window.statusText().isEmpty());
}

TEST_F(FileViewerWindowTest, SearchShowsTheFirstHitIgnoringCaseEveryTime)
{
    waitDisplayed([&] { open(m_dir.file(QStringLiteral("s.txt"), "one\ntwo ABC\nabc\n")); });
    // There is no next match: searching again shows the first one again.
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(searchFor(QStringLiteral("abc")));
        // Row 1, character 4, length 3: the "ABC" after "two ". The "abc" in the next row matches
        // the case exactly but comes later, so it is not chosen.
        EXPECT_EQ(m_window.rowView().hit(), (ViewerHit{{1, 4}, 3}));
    }
    EXPECT_FALSE(m_window.rowView().hasSelection());
    EXPECT_FALSE(searchFor(QStringLiteral("zzz")));
    // A search without a result leaves the earlier hit in place.
    EXPECT_EQ(m_window.rowView().hit(), (ViewerHit{{1, 4}, 3}));
}

TEST_F(FileViewerWindowTest, SearchInHexModeFindsDigitsAndCharacters)
{
    waitDisplayed([&] { open(m_dir.file(QStringLiteral("h.txt"), QByteArray("\x00\x01xyz", 5))); });
    ASSERT_EQ(m_window.mode(), FileViewerMode::hex);
    ASSERT_TRUE(searchFor(QStringLiteral("78 79")));
    // Search works on the drawn row. The offset and two spaces take characters 0 to 9, each byte
    // then takes 3, so the third byte, 78, starts at 10 + 2 * 3 = 16.
    EXPECT_EQ(m_window.rowView().hit(), (ViewerHit{{0, 16}, 5}));
    ASSERT_TRUE(searchFor(QStringLiteral("|..XYZ|")));
    // The bars count as well: two dots for the unprintable bytes, three letters and two bars make
    // 7.
    EXPECT_EQ(m_window.rowView().hit()->length, 7);
    // The row has only one 7A, so the pair cannot be found.
    EXPECT_FALSE(searchFor(QStringLiteral("7A 7A")));
}

TEST_F(FileViewerWindowTest, ControlFFocusesSearchAndEscapeCloses)
{
    QApplication::setActiveWindow(&m_window);
    m_window.rowView().setFocus();
    QTest::keyClick(&m_window.rowView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_window.searchField().hasFocus());
    // Sent to the search field, to show that Escape closes the window from there too.
    QTest::keyClick(&m_window.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(FileViewerWindowTest, AHugeLogOpensAtOnceAndCtrlEndShowsItsLastLines)
{
    // One more than the largest signed 32-bit number, so sizes and offsets must be 64 bits wide to
    // get this right.
    const qint64 size = 2LL * 1024 * 1024 * 1024;
    const QString path = sparseFile(QStringLiteral("huge.log"), size);
    {
        QFile file(path);
        // Opening for writing alone would cut the file to nothing and lose the length just set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write("first line\n");
        // Text well past the head that decides between text and hex.
        for (int line = 0; line < 1000; ++line)
            file.write("filler line\n");
        // The text written next is exactly 16 bytes, so it ends at the file's end and does not
        // lengthen it. Its leading line end closes the long run of zero bytes before it.
        file.seek(size - 16);
        file.write("\nfinal line one\n");
    }
    m_prompter.expect(QStringLiteral("Large File"), AlertAnswer::button(0));
    waitDisplayed([&] { open(path); });
    EXPECT_EQ(m_window.mode(), FileViewerMode::text);
    EXPECT_EQ(drawnRows()[0].text, QStringLiteral("first line"));
    m_window.rowView().setFocus();
    QTest::keyClick(&m_window.rowView(), Qt::Key_End, Qt::ControlModifier);
    // The last pages come from a worker: each paint until then shows what is read so far.
    QList<ViewerRow> rows = drawnRows();
    const QDeadlineTimer deadline(60000);
    while (rows.last().text != QStringLiteral("final line one") && !deadline.hasExpired())
        rows = drawnRows();
    EXPECT_EQ(rows.last().text, QStringLiteral("final line one"));
    // The budget is 8 MiB, one 256th of the file, so jumping to the end cannot have read
    // everything before it.
    EXPECT_LE(m_window.file()->cache()->pagesRead() * PageCache::pageSize, 8 * 1024 * 1024);
}

TEST_F(FileViewerWindowTest, ASelectionIsCopiedWhole)
{
    waitDisplayed([&] { open(m_dir.file(QStringLiteral("c.txt"), "alpha\nbeta\ngamma\n")); });
    // Called only for its wait, so that the rows are there before a selection is set on them.
    drawnRows();
    // From row 0, character 2, up to but not including row 2, character 3: "pha", all of "beta"
    // and "gam".
    m_window.rowView().setSelection({0, 2}, {2, 3});
    QSignalSpy copied(&m_window.rowView(), &ViewerRowView::copied);
    m_window.rowView().copySelection();
    // A read that is done at once resumes the copy before copySelection returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !copied.isEmpty(); }, 60000));
    EXPECT_EQ(copied[0][0].toString(), QStringLiteral("pha\nbeta\ngam"));
}

}  // namespace
