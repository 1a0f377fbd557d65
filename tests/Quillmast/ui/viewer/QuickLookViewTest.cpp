/*
 * Checks which kind of preview a path gets, and how the Quick Look window passes keys and closes.
 * The first fixture sets a path on a bare view and waits for its ready signal before reading the
 * result. The second drives a preview manager, which opens the window, reports a folder through a
 * callback when the preview closes, and knows the pane that receives keys the window does not use
 * itself.
 */
#include "Quillmast/ui/viewer/QuickLookView.h"

#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/ui/viewer/QuickLookWindow.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTransform>

namespace {

class QuickLookViewTest : public ::testing::Test
{
protected:
    QuickLookViewTest()
    {
        m_view.resize(400, 300);
        m_view.show();
    }

    // The spy is made before the path is set, so a preview that is ready at once is counted too. A
    // failed ASSERT ends only this helper.
    void showFile(const QString& path)
    {
        QSignalSpy ready(&m_view, &QuickLookView::previewReady);
        m_view.setPath(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 60000));
    }

    // Builds one second of silence as a mono, 16-bit WAV file: 8000 samples of 2 bytes each. Raw
    // writes are used for the tags because the stream operators would put a length in front of
    // them.
    QString wav()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const quint32 samples = 8000;
        out.writeRawData("RIFF", 4);
        // Counts everything after this field: 36 bytes of remaining header and 16000 of samples,
        // 16036 in all.
        out << quint32(36 + samples * 2);
        out.writeRawData("WAVEfmt ", 8);
        // The casts fix the width of each field. The byte rate is 8000 samples times 2 bytes,
        // 16000, and must agree with the block size of 2.
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
            << quint16(16);
        out.writeRawData("data", 4);
        out << quint32(samples * 2);
        for (quint32 i = 0; i < samples; ++i)
            out << qint16(0);
        return m_dir.file(QStringLiteral("tone.wav"), bytes);
    }

    test::TempDir m_dir;
    QuickLookView m_view;
};

TEST_F(QuickLookViewTest, APictureIsShownScaledToFit)
{
    QImage image(1600, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = m_dir(QStringLiteral("wide.png"));
    ASSERT_TRUE(image.save(path));
    showFile(path);
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::image);
    // This is the size of the picture itself, not of its scaled copy, as the view is only 400
    // wide.
    EXPECT_EQ(m_view.imageSize(), QSize(1600, 200));
}

TEST_F(QuickLookViewTest, APdfIsShownInThePdfView)
{
    const QString path = m_dir(QStringLiteral("paper.pdf"));
    {
        // The block destroys the painter and then the writer, which completes the PDF on disk
        // before it is opened.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Hello"));
    }
    showFile(path);
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::pdf);
}

TEST_F(QuickLookViewTest, ASoundIsPlayedInTheMediaView)
{
    showFile(wav());
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::media);
}

TEST_F(QuickLookViewTest, TheHeadOfATextFileIsShown)
{
    showFile(m_dir.file(QStringLiteral("notes.txt"), QByteArray("first\n") + QByteArray(200000, 'x')));
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::text);
    EXPECT_TRUE(m_view.text().startsWith(QStringLiteral("first\n")));
    // The file has 200006 one-byte characters, so this size shows that the text was cut at the
    // limit.
    EXPECT_EQ(m_view.text().size(), QuickLookView::textHead);
}

TEST_F(QuickLookViewTest, OtherFilesAndFoldersShowNameKindAndSize)
{
    showFile(m_dir.file(QStringLiteral("blob.zzqq"), "12345"));
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::info);
    // The kind is looked up, not spelled out, because its wording depends on the system's MIME
    // data and language.
    EXPECT_EQ(
        m_view.infoLines(),
        (QStringList{QStringLiteral("blob.zzqq"),
                     QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream")).comment(),
                     formatByteCount(5)}));
    showFile(m_dir.mkdir(QStringLiteral("folder")));
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::info);
    EXPECT_EQ(m_view.infoLines()[0], QStringLiteral("folder"));
    // A folder has no size, yet its line stays in the list, so the third entry can be read.
    EXPECT_TRUE(m_view.infoLines()[2].isEmpty());
    m_view.setPath({});
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::nothing);
}

// Quick Look tells what a FIFO, socket or device is, without opening it.
class QuickLookSpecialFileTest : public QuickLookViewTest,
                                 public ::testing::WithParamInterface<test::SpecialFile>
{
};

TEST_P(QuickLookSpecialFileTest, ShowsItsInformation)
{
    const QString path = GetParam().make(m_dir);
    showFile(path);
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::info);
    // value() gives an empty string for a missing line, so a short list fails the check and does
    // not stop the run.
    EXPECT_EQ(m_view.infoLines().value(0), QFileInfo(path).fileName());
    EXPECT_EQ(m_view.infoLines().value(1), QString::fromUtf8(GetParam().kindText));
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuickLookSpecialFileTest, ::testing::ValuesIn(test::specialFiles()),
                         test::specialFileName);

TEST_F(QuickLookViewTest, ReadsWhileEveryIoThreadIsHeld)
{
    const QString path = m_dir.file(QStringLiteral("notes.txt"), "hello");
    // Taken after the file is written, and kept while the preview is read.
    test::HeldIoPool held;
    showFile(path);
    EXPECT_EQ(m_view.shown(), QuickLookView::Shown::text);
    EXPECT_EQ(m_view.text(), QStringLiteral("hello"));
}

// Records the keys that reach it, as a pane's view would take them.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class QuickLookWindowTest : public ::testing::Test
{
protected:
    QuickLookWindowTest()
    {
        m_pane.show();
        m_first = m_dir.file(QStringLiteral("a.txt"), "a");
        m_second = m_dir.file(QStringLiteral("b.txt"), "b");
    }

    test::TempDir m_dir;
    QString m_first;
    QString m_second;
    KeyRecorder m_pane;
    QStringList m_removed;
    // Built after m_removed, which its callback fills, and before the window that uses it, so
    // destruction runs in the safe reverse order.
    QuickLookPreviewManager m_manager{[this](const QString& folder) { m_removed.append(folder); }};
    QuickLookWindow m_window{m_manager};
};

TEST_F(QuickLookWindowTest, ShowsTheItemsWithNavigationAndClosesWithEscapeOrSpace)
{
    m_manager.showPreviewUrls({m_first, m_second}, 0, m_dir.path(), &m_pane);
    ASSERT_TRUE(m_window.isVisible());
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Quick Look"));
    EXPECT_TRUE(m_manager.isVisible());
    EXPECT_TRUE(m_window.hasNavigation());
    EXPECT_EQ(m_window.view().path(), m_first);
    m_window.showIndex(1);
    EXPECT_EQ(m_window.view().path(), m_second);

    QTest::keyClick(&m_window, Qt::Key_Down);
    // The window takes no part in moving the cursor: the arrow goes to the pane, and the preview
    // stays open.
    EXPECT_EQ(m_pane.keys, QList<int>{Qt::Key_Down});
    EXPECT_TRUE(m_window.isVisible());

    QTest::keyClick(&m_window, Qt::Key_Escape);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_FALSE(m_manager.isVisible());
    // Closing hands the folder given to showPreviewUrls() to the callback, once.
    EXPECT_EQ(m_removed, QStringList{m_dir.path()});

    m_manager.showPreview({m_first}, 0, &m_pane);
    EXPECT_FALSE(m_window.hasNavigation());
    QTest::keyClick(&m_window, Qt::Key_Space);
    EXPECT_FALSE(m_window.isVisible());
    // Still only the Down from before: Escape and Space were used up by the window and did not
    // reach the pane.
    EXPECT_TRUE(m_pane.keys.size() == 1);
}

}  // namespace
