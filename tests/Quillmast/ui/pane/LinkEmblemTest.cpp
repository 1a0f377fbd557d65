/*
 * Checks that links are marked with an emblem in list icons, thumbnails and the disk usage table,
 * and that names with control characters or undecodable bytes appear there in their DisplayName
 * form. Icons are compared as pixels against the same icon without the emblem. The disk usage
 * tests share a fixture that scans a temporary folder and waits for the scan to end before reading
 * the table.
 */
#include "Quillmast/ui/pane/LinkEmblem.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/diskusage/DiskUsageListing.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/tools/DiskUsageAnalyzerPanel.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Describes an entry by its flags alone, so the icon tests need no real file or link behind it.
FileItem entry(const QString& name, bool folder, bool link)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    item.setDirectory(folder);
    item.setSymlink(link);
    return item;
}

// One size and one pixel format for all icons, as images of different formats would not compare
// reliably.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The emblem sits in the lower right quarter; the rest is the icon itself.
bool carriesEmblem(const QIcon& marked, const QIcon& plain)
{
    // Needs both halves: an equal upper left quarter shows that the link kept the icon of its
    // kind, and a different lower right quarter shows that something was drawn over it. A wholly
    // different icon fails the first half.
    const QImage a = picture(marked);
    const QImage b = picture(plain);
    return a.copy(0, 0, 16, 16) == b.copy(0, 0, 16, 16) && a.copy(16, 16, 16, 16) != b.copy(16, 16, 16, 16);
}

TEST(LinkEmblemTest, ListRowsAndTilesOfLinksCarryTheEmblemAndFoldersNot)
{
    const QColor tint(Qt::blue);
    const QIcon folder = ListIcons::icon(entry("sub", true, false), tint);
    const QIcon file = ListIcons::icon(entry("a.txt", false, false), tint);

    EXPECT_TRUE(carriesEmblem(ListIcons::icon(entry("sub", true, true), tint), folder));
    EXPECT_TRUE(carriesEmblem(ListIcons::icon(entry("a.txt", false, true), tint), file));
    // Entries of the same kind with other names give the same picture, so the differences found
    // above come from the link flag and not from the name.
    EXPECT_EQ(picture(ListIcons::icon(entry("other", true, false), tint)), picture(folder));
    EXPECT_EQ(picture(ListIcons::icon(entry("b.txt", false, false), tint)), picture(file));
}

TEST(LinkEmblemTest, AThumbnailOfALinkCarriesTheEmblem)
{
    // A single colour makes the drawn emblem easy to tell: the pixel near the corner must stay
    // green while the lower right quarter, from 24 to 48, must change.
    QPixmap thumbnail(48, 48);
    thumbnail.fill(Qt::green);
    const QImage marked = LinkEmblem::over(thumbnail).toImage();
    EXPECT_EQ(marked.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_NE(marked.copy(24, 24, 24, 24), thumbnail.toImage().copy(24, 24, 24, 24));
}

// Scans real folders with the disk usage panel and finds rows by the name they show.
class DiskUsageNamesTest : public ::testing::Test
{
protected:
    void scan(DiskUsageAnalyzerPanel& analyzer, const QString& folder)
    {
        analyzer.analyze(folder);
        // A failed assertion here leaves just this helper; the calling test goes on and meets the
        // incomplete table in its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !analyzer.isScanning(); }, 10000));
    }

    // Returns the row whose second column shows the given text, or -1 if there is none. The text
    // is compared as displayed, so a name with control characters has to be passed in its shown
    // form.
    static int rowOf(DiskUsageAnalyzerPanel& analyzer, const QString& shown)
    {
        for (int row = 0; row < analyzer.table()->rowCount(); ++row) {
            if (analyzer.table()->item(row, 1)->text() == shown)
                return row;
        }
        return -1;
    }

    test::TempDir m_dir;
};

TEST_F(DiskUsageNamesTest, LinkRowsCarryTheEmblemAndFoldersNot)
{
    m_dir.file(QStringLiteral("top/sub/a"), QByteArray(5000, 'a'));
    // The link points to the folder next to it, so the two rows differ in being a link and not in
    // the kind of entry they lead to.
    m_dir.symlink(m_dir(QStringLiteral("top/sub")), QStringLiteral("top/link"));
    DiskUsageAnalyzerPanel analyzer;
    scan(analyzer, m_dir(QStringLiteral("top")));
    const int folder = rowOf(analyzer, QStringLiteral("sub"));
    const int link = rowOf(analyzer, QStringLiteral("link"));
    // Stops at a missing row, as item(-1, 0) gives null and the icon calls below would go through
    // it.
    ASSERT_GE(folder, 0);
    ASSERT_GE(link, 0);

    // The folder's own row serves as the plain icon, so this also shows that the folder itself
    // carries no emblem of its own.
    EXPECT_TRUE(
        carriesEmblem(analyzer.table()->item(link, 0)->icon(), analyzer.table()->item(folder, 0)->icon()));
    analyzer.close();
}

// A file name as raw bytes, with a label for the test's name, where the bytes themselves could not
// stand.
struct ShownName
{
    const char* label;
    QByteArray bytes;
};

void PrintTo(const ShownName& name, std::ostream* out)
{
    *out << name.label;
}

// Adds the name parameter to the scanning fixture, keeping its folder and helpers.
class NamesInViewsTest : public DiskUsageNamesTest, public ::testing::WithParamInterface<ShownName>
{
};

TEST_P(NamesInViewsTest, DiskUsageShowsTheOneFormInItsRowsAndTitle)
{
    // The bytes 0xFF and 0xFE are not valid UTF-8, so names go through PathCodec rather than a
    // plain conversion to QString.
    const QString name = PathCodec::decode(GetParam().bytes);
    const QString folder = m_dir.mkdir(QStringLiteral("top/") + name);
    m_dir.file(QStringLiteral("top/") + name + QStringLiteral("/inner"), QByteArray(100, 'x'));
    DiskUsageAnalyzerPanel analyzer;
    scan(analyzer, m_dir(QStringLiteral("top")));

    // The scanned folder holds nothing but the named one, so row 0 is the row in question.
    ASSERT_EQ(analyzer.table()->rowCount(), 1);
    EXPECT_EQ(analyzer.table()->item(0, 1)->text(), DisplayName::shown(name));
    // Scans the named folder itself with the same panel, which puts the name into the window
    // title.
    scan(analyzer, folder);
    EXPECT_EQ(analyzer.windowTitle(), QStringLiteral("Disk Usage - ") + DisplayName::shown(name));
    analyzer.close();
}

// The RLO literal is split in two because a hex escape takes in every hex digit that follows:
// "\xae" and "b" written together would be read as one escape, \xaeb.
INSTANTIATE_TEST_SUITE_P(Names, NamesInViewsTest,
                         ::testing::Values(ShownName{"LF", "new\nline"}, ShownName{"CR", "a\rb"},
                                           ShownName{"TAB", "a\tb"}, ShownName{"ESC", "a\x1b[31m"},
                                           ShownName{"DEL", "a\x7f"},
                                           ShownName{"RLO",
                                                     "a\xe2\x80\xae"
                                                     "b"},
                                           ShownName{"xFF", "a\xff"}, ShownName{"xFE", "a\xfe"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
