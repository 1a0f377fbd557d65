/*
 * Paints one two-line palette row under each built-in theme and checks that the height the
 * delegate asks for really contains what it draws. The size hint feeds both the row rectangle and
 * the picture, and a scan of the pixels then looks for paint below the row.
 */
#include "Quillmast/ui/palette/PaletteRowDelegate.h"

#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

namespace {

class PaletteRowDelegateTest : public test::PaneFixture, public ::testing::WithParamInterface<QString>
{
protected:
    ThemeManager m_themes{m_defaults, m_center};
};

// Drawn into a picture twice the row's height, the subtitle's descenders
// leave nothing below the row: the row holds both lines.
TEST_P(PaletteRowDelegateTest, TheSubtitleLiesInsideItsRow)
{
    ASSERT_TRUE(m_themes.setTheme(GetParam()));
    QStandardItemModel model;
    auto* row = new QStandardItem(QStringLiteral("Toggle Hidden Files"));
    row->setData(QStringLiteral("gjpqy gjpqy gjpqy"), PaletteRowDelegate::subtitleRole);
    model.appendRow(row);
    PaletteRowDelegate delegate(m_themes);
    QStyleOptionViewItem option;
    // A height of 10 is too small on purpose: the 38 expected below has to come from the delegate,
    // not from this rectangle.
    option.rect = QRect(0, 0, 400, 10);
    const QSize size = delegate.sizeHint(option, model.index(0, 0));
    EXPECT_GE(size.height(), 38) << "never below the row's 36 points and the 2 between rows";

    QImage picture(400, 2 * size.height(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    option.rect = QRect(QPoint(0, 0), size);
    {
        QPainter painter(&picture);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    bool drawnInside = false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 0)
                continue;
            ASSERT_LT(y, size.height()) << "drawn below the row at " << x << "," << y;
            drawnInside = true;
        }
    }
    EXPECT_TRUE(drawnInside);
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, PaletteRowDelegateTest, ::testing::ValuesIn(BuiltInThemes::ids()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // Test names may not contain a dash, so only the part of the id
                             // before the first one is used; two ids sharing that part would
                             // clash.
                             return info.param.split('-').first().toStdString();
                         });

}  // namespace
