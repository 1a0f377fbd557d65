/*
 * Checks that file icons differ by type and that folder icons take the colour they are given.
 * Icons are rendered to images and compared by pixel, which means something just where a complete
 * icon theme is installed, so the fixture skips the tests elsewhere.
 */
#include "Quillmast/ui/pane/ListIcons.h"

#include "TessalCore/core/FileItem.h"

#include <QApplication>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Type is left to the name, as no file of that name is created.
FileItem file(const QString& name)
{
    FileItem item;
    item.setName(name);
    item.setPath(QStringLiteral("/data/") + name);
    return item;
}

QImage imageOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ListIconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp() keeps the test body from running at all.
        if (ListIcons::themeName() == QLatin1String("hicolor") || ListIcons::themeName().isEmpty())
            GTEST_SKIP() << "no complete icon theme installed";
    }
};

TEST_F(ListIconsTest, FilesShowTheirTypesIconFromTheDesktopTheme)
{
    const QImage blank = imageOf(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    const QImage text = imageOf(ListIcons::icon(file("notes.txt"), QColor()));
    const QImage picture = imageOf(ListIcons::icon(file("photo.png"), QColor()));
    const QImage archive = imageOf(ListIcons::icon(file("backup.zip"), QColor()));
    // The style's page is itself the theme's generic text icon.
    EXPECT_NE(picture, blank);
    EXPECT_NE(archive, blank);
    // The types are compared with each other too, so one icon shared by all of them would fail.
    EXPECT_NE(text, picture);
    EXPECT_NE(archive, text);
    EXPECT_FALSE(text.isNull());
}

TEST_F(ListIconsTest, FoldersTakeTheThemesFolderColour)
{
    FileItem folder = file("docs");
    folder.setDirectory(true);
    const QColor tint(0x1f, 0x6f, 0xeb);
    const QImage image = imageOf(ListIcons::icon(folder, tint));
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Soft edges are partly transparent and may lose colour to rounding, so they are left
            // out.
            if (pixel.alpha() == 255) {
                ++opaque;
                EXPECT_EQ(pixel.rgb(), tint.rgb());
            }
        }
    }
    // Without this an empty image would pass, as the loop would have compared nothing. The image
    // has 256 pixels.
    EXPECT_GT(opaque, 20);
}

}  // namespace
