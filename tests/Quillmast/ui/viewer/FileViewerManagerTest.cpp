/*
 * Opens files through the viewer manager and checks what its window ends up showing, which row or
 * preview has the focus and which questions were asked. Requests are coroutines: some tests wait
 * for one at a time, others start a second before the first has ended to show that only the newest
 * may appear. Answers come from a scripted prompter, and a held I/O pool proves which reads do not
 * depend on the shared threads.
 */
#include "Quillmast/ui/viewer/FileViewerManager.h"

#include "Quillmast/model/preview/PreviewPool.h"
#include "Quillmast/ui/viewer/FileViewerWindow.h"
#include "Quillmast/ui/viewer/QuickLookView.h"
#include "Quillmast/ui/viewer/ViewerRowView.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace fileViewerManagerTest {

namespace {

// In milliseconds. It is only an upper limit, as the waits end as soon as their condition holds.
constexpr int kWait = 60000;

class FileViewerManagerTest : public ::testing::Test
{
protected:
    // Waits for the request to end, then makes the window active, because
    // QApplication::focusWidget() answers only for the active window.
    void view(const QString& path)
    {
        QCoro::waitFor(m_manager.viewFile(path, m_prompter));
        QApplication::setActiveWindow(m_manager.window());
    }
    // 5000 lines are far more than the window can show, which leaves Page Down and Ctrl+End room
    // to scroll.
    QString longText()
    {
        QByteArray text;
        for (int line = 0; line < 5000; ++line)
            text += "line " + QByteArray::number(line) + '\n';
        return m_dir.file(QStringLiteral("long.txt"), text);
    }
    bool rowsShown()
    {
        return QTest::qWaitFor([&] { return !m_manager.window()->rowView().shownRows().isEmpty(); }, kWait);
    }

    test::TempDir m_dir;
    test::ScriptedPrompter m_prompter;
    FileViewerManager m_manager;
};

TEST_F(FileViewerManagerTest, EachShowFocusesTheTextSoItsKeysScrollAndTheEncodingStays)
{
    view(longText());
    FileViewerWindow& window = *m_manager.window();
    ASSERT_TRUE(rowsShown());
    ASSERT_EQ(QApplication::focusWidget(), &window.rowView());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_GT(window.rowView().topAnchor(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    // A combo box takes such keys as a change of choice, so an unchanged index shows that they
    // went to the text.
    EXPECT_EQ(window.encoding(), 0);
    EXPECT_EQ(window.encodingPopup().currentIndex(), 0);

    // Focus taken by the pop-up goes back to the text with the next file.
    window.encodingPopup().setFocus(Qt::MouseFocusReason);
    view(m_dir.file(QStringLiteral("short.txt"), "short\n"));
    EXPECT_EQ(QApplication::focusWidget(), &window.rowView());
    EXPECT_EQ(window.encodingPopup().focusPolicy(), Qt::StrongFocus);
}

TEST_F(FileViewerManagerTest, APictureShowsWithThePreviewFocused)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_dir(QStringLiteral("red.png"));
    ASSERT_TRUE(picture.save(path));

    view(path);

    EXPECT_EQ(m_manager.window()->mode(), FileViewerMode::preview);
    EXPECT_EQ(QApplication::focusWidget(), &m_manager.window()->previewView());
}

TEST_F(FileViewerManagerTest, ARequestOvertakenWhileItWaitedShowsNothing)
{
    const QString large = m_dir.file(QStringLiteral("large.log"));
    // Sets the length without writing data. One byte over the limit is the smallest size that
    // brings up the question.
    ASSERT_EQ(::truncate(PathCodec::encode(large).constData(), FileViewerWindow::largeFileSize + 1), 0);
    const QString text = m_dir.file(QStringLiteral("later.txt"), "later\n");
    // Both are filled inside the question's callback but are needed after the first request has
    // ended, so they live out here.
    std::optional<test::HeldIoPool> held;
    std::optional<QCoro::Task<>> later;
    // Button 0 lets the large file go on, so only the later request can be what keeps it from
    // showing.
    m_prompter.expect(QStringLiteral("Large File"), AlertAnswer::button(0));
    m_prompter.onAsk = [&](const Alert&) {
        // The later request reads only once the first has ended.
        held.emplace(previewPool());
        later.emplace(m_manager.viewFile(text, m_prompter));
    };

    QCoro::waitFor(m_manager.viewFile(large, m_prompter));
    // Checked before the release: the later file cannot have been read yet, so a visible window
    // here could come only from the first request.
    EXPECT_FALSE(m_manager.window()->isVisible());
    held->release();
    QCoro::waitFor(std::move(*later));

    EXPECT_TRUE(m_manager.window()->isVisible());
    EXPECT_EQ(m_manager.window()->filePath(), text);
    EXPECT_EQ(m_prompter.asked().size(), 1);
}

TEST_F(FileViewerManagerTest, AFifoThenATextFileShowsOnlyTheText)
{
    const QString fifo = m_dir.fifo(QStringLiteral("fifo1"));
    const QString text = m_dir.file(QStringLiteral("a.txt"), "hello\n");

    // A QCoro task starts running when it is called, so the second request is made while the first
    // is still unfinished.
    auto first = m_manager.viewFile(fifo, m_prompter);
    auto second = m_manager.viewFile(text, m_prompter);
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));

    EXPECT_TRUE(m_prompter.asked().isEmpty()) << "the overtaken request tells nothing";
    EXPECT_EQ(m_manager.window()->filePath(), text);
    EXPECT_TRUE(m_manager.window()->isVisible());
    EXPECT_TRUE(rowsShown());
}

TEST_F(FileViewerManagerTest, TheViewerReadsWhileEveryIoThreadIsHeld)
{
    const QString path = longText();
    // Held until the end of the test, so both the opening and the drawing of the rows must manage
    // without those threads.
    test::HeldIoPool held;

    view(path);

    EXPECT_TRUE(rowsShown());
}

class FileViewerSpecialFileTest : public FileViewerManagerTest,
                                  public ::testing::WithParamInterface<test::SpecialFile>
{
};

TEST_P(FileViewerSpecialFileTest, IsRefusedByNameAndTheNextFileShows)
{
    const QString path = GetParam().make(m_dir);
    m_prompter.expect(QStringLiteral("Error"), AlertAnswer::button(0));

    view(path);

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_EQ(m_prompter.asked()[0].informativeText,
              QStringLiteral("Failed to open file: Not a file: ") + path);
    EXPECT_TRUE(m_manager.window()->isVisible());
    // A refused file still leaves an open but empty window, and the same window must then take the
    // next file.
    EXPECT_EQ(m_manager.window()->file(), nullptr);

    view(longText());
    EXPECT_TRUE(rowsShown());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileViewerSpecialFileTest, ::testing::ValuesIn(test::specialFiles()),
                         test::specialFileName);

}  // namespace

}  // namespace fileViewerManagerTest
