#include "Quillmast/ui/files/VisualDiffWindow.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

namespace {

TEST(VisualDiffWindowTest, BothFilesShowLineAgainstLineWithTheirDifferencesMarked)
{
    test::TempDir dir;
    const QString left = dir.file("left.txt", "one\ntwo\nthree\n");
    const QString right = dir.file("right.txt", "one\n2\nthree\nfour\n");
    VisualDiffWindow window;
    QSignalSpy filled(&window, &VisualDiffWindow::filled);

    window.compare(left, right);

    ASSERT_TRUE(filled.wait(20000));
    EXPECT_EQ(window.leftView()->toPlainText(), "one\ntwo\nthree\n");
    EXPECT_EQ(window.rightView()->toPlainText(), "one\n2\nthree\nfour");
    EXPECT_EQ(window.leftView()->extraSelections().size(), 2);
    EXPECT_EQ(window.rightView()->extraSelections().size(), 2);
    EXPECT_EQ(window.summary()->text(), "2 lines differ.");
}

TEST(VisualDiffWindowTest, AFileThatIsNotTextOrNotThereIsSaidSo)
{
    test::TempDir dir;
    const QString binary = dir.file("image.bin", QByteArray("PNG\0\0data", 9));
    VisualDiffWindow window;
    QSignalSpy filled(&window, &VisualDiffWindow::filled);

    window.compare(binary, dir("missing.txt"));
    ASSERT_TRUE(filled.wait(20000));
    EXPECT_TRUE(window.summary()->text().endsWith("is not a text file."))
        << window.summary()->text().toStdString();
    EXPECT_TRUE(window.leftView()->toPlainText().isEmpty());

    window.showTexts("same\n", "same\n");
    EXPECT_EQ(window.summary()->text(), "The files are identical.");
}

}  // namespace
