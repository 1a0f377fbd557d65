/*
 * Runs file names holding control characters, a direction override, bytes that are not valid UTF-8
 * or an ampersand through the views that show names, and compares the text each produces. A name
 * starts as raw bytes, is decoded once by PathCodec, and is then handed to the pane header as a
 * path, to a sidebar model as an item and to a FileItem for the list row and the info line.
 * Expected texts come with the parameter, so a further case needs no new test code.
 */
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/columns/ListCellText.h"
#include "Quillmast/model/paneview/CursorInfoLine.h"
#include "Quillmast/ui/pane/PaneHeaderView.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"
#include "Quillmast/ui/theme/Theme.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QToolButton>
#include <gtest/gtest.h>

// One hostile name, read in every view that shows it: the header's
// breadcrumbs and tab, the sidebar's one-line label, the list row, the icon
// tile and the info line.
namespace {

struct HostileName
{
    const char* label;
    // The name as it stands on disk. It need not be valid UTF-8: "a\xff" and "a\xfe" are cases of
    // their own and must stay distinct after decoding.
    QByteArray bytes;
    // The header's form and the one-line form of rows, tiles and the info line.
    QString shown;
    // Differs from shown only for line breaks, which become a space here: "new\nline" is shown as
    // "new\x0Aline" in the header but as "new line" in a row. A tab is escaped in both forms.
    QString onOneLine;
};

// GoogleTest finds this overload by argument lookup and prints the label in failure messages
// instead of the raw bytes of the name.
void PrintTo(const HostileName& name, std::ostream* out)
{
    *out << name.label;
}

class NameFormsTest : public test::PaneViewFixture, public ::testing::WithParamInterface<HostileName>
{
protected:
    NameFormsTest()
    {
        m_header.resize(700, 28);
        m_header.applyTheme(*m_themes.currentTheme());
    }

    // Built from the fixture's themes and defaults, which belong to the base class and so exist
    // before the header and outlive it.
    PaneHeaderView m_header{m_themes, m_defaults};
};

TEST_P(NameFormsTest, EveryViewShowsTheOneForm)
{
    const QString name = PathCodec::decode(GetParam().bytes);
    const QString path = QStringLiteral("/data/") + name;
    // The name is the last component of the path, so it reaches both the last breadcrumb and the
    // title of the single tab.
    m_header.update(path, {Tab(path)}, 0, std::nullopt, std::nullopt, std::nullopt);

    const QList<QToolButton*> crumbs = m_header.breadcrumbButtons();
    ASSERT_FALSE(crumbs.isEmpty());
    // A button reads a single & as the mark of a shortcut letter, so the text must carry it
    // doubled: "a&b" becomes "a&&b". The QString copy is needed because replace() edits in place
    // and the parameter is const.
    EXPECT_EQ(crumbs.last()->text(), QString(GetParam().shown).replace(u'&', QStringLiteral("&&")));
    EXPECT_EQ(crumbs.last()->toolTip(), DisplayName::shown(path));
    ASSERT_EQ(m_header.tabViews().size(), 1);
    EXPECT_EQ(m_header.tabViews().first()->titleLabel()->text(), GetParam().shown);
    // Grabbing renders the header, so its painting also runs with this name.
    EXPECT_FALSE(m_header.grab().isNull());

    QStandardItemModel sidebar;
    sidebar.appendRow(new QStandardItem(name));
    EXPECT_EQ(SidebarRowDelegate::shownName(sidebar.index(0, 0)), GetParam().shown);

    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    EXPECT_EQ(ListCellText::displayName(item), GetParam().onOneLine);
    EXPECT_EQ(CursorInfoLine::of(item, QLocale::c()).name, GetParam().onOneLine);
}

// The labels become test names, so they must be unique and made of letters, digits or underscores.
// The RLO literal is split in two because a hex escape swallows each hex digit that follows:
// joined, the "b" would be read as part of \xae.
INSTANTIATE_TEST_SUITE_P(Names, NameFormsTest,
                         ::testing::Values(HostileName{"LF", "new\nline", "new\\x0Aline", "new line"},
                                           HostileName{"CR", "a\rb", "a\\x0Db", "a b"},
                                           HostileName{"TAB", "a\tb", "a\\x09b", "a\\x09b"},
                                           HostileName{"ESC", "a\x1b[31m", "a\\x1B[31m", "a\\x1B[31m"},
                                           HostileName{"DEL", "a\x7f", "a\\x7F", "a\\x7F"},
                                           HostileName{"RLO",
                                                       "a\xe2\x80\xae"
                                                       "b",
                                                       "a\\u202Eb", "a\\u202Eb"},
                                           HostileName{"xFF", "a\xff", "a\\xFF", "a\\xFF"},
                                           HostileName{"xFE", "a\xfe", "a\\xFE", "a\\xFE"},
                                           HostileName{"Ampersand", "a&b", "a&b", "a&b"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
