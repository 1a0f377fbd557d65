/*
 * Changes the list's font by size, family or theme while a view is open and checks that the next
 * paint uses the new one. Each change is applied to the settings or the theme manager and followed
 * by the appearance notification. The repainted list must then differ from its earlier image and
 * equal that of a second view created after the change, which cannot hold anything from the old
 * font.
 */
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QTest>

#include <functional>

namespace listPaintFontsTest {

namespace {

// A plain theme whose rows are drawn in a large fixed-pitch font.
std::shared_ptr<const Theme> largeFontTheme()
{
    // Starts from the modern theme's record, so the id and the font are all that differ from it.
    ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
    record.id = QStringLiteral("large-font");
    record.font = FontChain::monospaced(19, QFont::Normal);
    return std::make_shared<const Theme>(record);
}

// One way of changing the font, given both the stored settings and the themes so that each case
// can use the one it needs.
struct FontChange
{
    const char* name;
    std::function<void(UserDefaults&, ThemeManager&)> apply;
};

// The rows' fonts are looked up once for each paint of the list: a change
// shows at the next paint exactly as in a list that never saw the old fonts.
class ListPaintFontsTest : public test::PaneViewFixture, public ::testing::WithParamInterface<FontChange>
{
protected:
    // The pane alone is shared; the views are made in the test, because one has to exist before
    // the change and the other must not.
    void SetUp() override
    {
        // Names of different length and type, so that a change of font alters many glyphs and
        // widths.
        for (const char* name : {"alpha.txt", "beta.png", "gamma-with-a-longer-name.pdf", "delta"})
            m_folder.file(QString::fromLatin1(name));
        m_folder.mkdir(QStringLiteral("folder"));
        m_pane = listedPane(m_folder.path());
    }

    // Grabbing paints the viewport directly, so the image is taken without waiting for a paint
    // event.
    QImage rows(PaneViewController& view) const
    {
        // Set for both views, so that a difference between an active and an inactive list cannot
        // pass for one of fonts.
        view.setActive(true);
        return view.tableView()->viewport()->grab().toImage();
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
};

TEST_P(ListPaintFontsTest, ChangedFontsShowAtTheNextPaint)
{
    const std::unique_ptr<PaneViewController> view = shownView(*m_pane, QSize(600, 300));
    const QImage before = rows(*view);

    GetParam().apply(m_defaults, m_themes);
    // Posted after each kind of change, including the theme, and before the next image is taken.
    m_center.post(PaneViewController::listAppearanceChanged);
    const QImage after = rows(*view);
    // Same pane and same size as the first view, so the rows and their layout agree and just the
    // time of creation differs.
    const std::unique_ptr<PaneViewController> fresh = shownView(*m_pane, QSize(600, 300));

    // Without this check, a change that had no effect would pass, as both views would still show
    // the old font.
    EXPECT_NE(after, before) << "the change shows";
    EXPECT_EQ(after, rows(*fresh)) << "as in a list painted with the new fonts from the start";
}

// Each case touches one source of the font and ignores the other parameter, which is left unnamed
// for that reason.
INSTANTIATE_TEST_SUITE_P(Changes, ListPaintFontsTest,
                         ::testing::Values(FontChange{"fontSize",
                                                      [](UserDefaults& defaults, ThemeManager&) {
                                                          defaults.set(ListViewSettings::listFontSizeKey, 21);
                                                      }},
                                           FontChange{"fontFamily",
                                                      [](UserDefaults& defaults, ThemeManager&) {
                                                          defaults.set(ListViewSettings::listFontFamilyKey,
                                                                       QStringLiteral("DejaVu Serif"));
                                                      }},
                                           FontChange{"theme",
                                                      [](UserDefaults&, ThemeManager& themes) {
                                                          themes.setCurrentTheme(largeFontTheme());
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace listPaintFontsTest
