/*
 * Tests the pane header on its own, without a pane behind it: update() feeds it a path, tabs, a
 * branch and a remote label, and the widgets it builds are read back. User actions leave the
 * header as delegate calls, which a recording delegate turns into lines of text. The header
 * changes nothing in response to its own clicks here, because the recorder does not answer them
 * with an update. Static helpers that pick a badge's glyph and colour are checked by a table.
 */
#include "Quillmast/ui/pane/PaneHeaderView.h"

#include "Quillmast/model/paneview/ListViewSettings.h"

#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneHeaderViewDelegate.h"
#include "Quillmast/ui/pane/RetroPathLine.h"
#include "Quillmast/ui/pane/TabItemView.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Records what a header asks for.
class RecordingDelegate : public PaneHeaderViewDelegate
{
public:
    void headerViewDidSelectTab(PaneHeaderView&, int index) override
    {
        log << QStringLiteral("select %1").arg(index);
    }
    void headerViewDidRequestNewTab(PaneHeaderView&) override { log << QStringLiteral("new"); }
    void headerViewDidCloseTab(PaneHeaderView&, int index) override
    {
        log << QStringLiteral("close %1").arg(index);
    }
    void headerViewDidMoveTab(PaneHeaderView&, int from, int to) override
    {
        log << QStringLiteral("move %1 %2").arg(from).arg(to);
    }
    void headerViewDidRequestNavigateUp(PaneHeaderView&) override { log << QStringLiteral("up"); }
    void headerViewDidClickPath(PaneHeaderView&) override { log << QStringLiteral("path"); }
    void headerViewDidSelectBreadcrumb(PaneHeaderView&, const QString& path) override
    {
        log << QStringLiteral("crumb ") + path;
    }

    // One line per call, in order. Comparing the whole list therefore also catches extra calls and
    // a wrong sequence.
    QStringList log;
};

class PaneHeaderViewTest : public test::PaneViewFixture
{
protected:
    PaneHeaderViewTest()
    {
        m_header.setDelegate(&m_delegate);
        m_header.resize(700, 28);
        m_header.applyTheme(*m_themes.currentTheme());
    }

    // The defaults suit tests that care about the trail alone: one root tab, no branch and no
    // remote label.
    void show(const QString& path, const QList<Tab>& tabs = {Tab(QStringLiteral("/"))}, int active = 0)
    {
        m_header.update(path, tabs, active, std::nullopt, std::nullopt, std::nullopt);
    }

    static QStringList titles(const QList<QToolButton*>& buttons)
    {
        QStringList texts;
        for (const QToolButton* button : buttons)
            texts << button->text();
        return texts;
    }

    // Declared before the header, which is given a pointer to it, so that it is destroyed after
    // the header.
    RecordingDelegate m_delegate;
    PaneHeaderView m_header{m_themes, m_defaults};
};

// The two lists run in parallel: the button titled titles[i] opens paths[i], as "ann" opens
// "/home/ann".
struct TrailCase
{
    const char* name;
    QString path;
    QStringList titles;
    QStringList paths;
};

// Keeps failure messages to the case name instead of a dump of the struct.
void PrintTo(const TrailCase& c, std::ostream* os)
{
    *os << c.name;
}

class BreadcrumbTrailTest : public PaneHeaderViewTest, public ::testing::WithParamInterface<TrailCase>
{
};

TEST_P(BreadcrumbTrailTest, OneButtonPerFolderEachOpeningItsOwnPath)
{
    const TrailCase& c = GetParam();
    show(c.path);
    EXPECT_EQ(titles(m_header.breadcrumbButtons()), c.titles);
    EXPECT_EQ(m_header.breadcrumbPaths(), c.paths);
    // Only the last button is drawn in full weight.
    const QList<QToolButton*> buttons = m_header.breadcrumbButtons();
    for (int index = 0; index < buttons.size(); ++index)
        EXPECT_EQ(buttons.at(index)->font().weight() == QFont::Medium, index == buttons.size() - 1) << index;
}

// An empty path falls back to the root. Empty pieces vanish, so "/a//b/" gives /, a and b with the
// last path "/a/b", and a path without a leading slash is treated as if it started at the root.
INSTANTIATE_TEST_SUITE_P(
    Paths, BreadcrumbTrailTest,
    ::testing::Values(TrailCase{"Local",
                                "/home/ann/docs",
                                {"/", "home", "ann", "docs"},
                                {"/", "/home", "/home/ann", "/home/ann/docs"}},
                      // A server pane shows the server's own path.
                      TrailCase{"Server",
                                "/var/www/site",
                                {"/", "var", "www", "site"},
                                {"/", "/var", "/var/www", "/var/www/site"}},
                      // Inside an archive the path starts at the archive's root.
                      TrailCase{"Archive", "/src/lib", {"/", "src", "lib"}, {"/", "/src", "/src/lib"}},
                      TrailCase{"Root", "/", {"/"}, {"/"}}, TrailCase{"Empty", "", {"/"}, {"/"}},
                      TrailCase{"DoubledSlashes", "/a//b/", {"/", "a", "b"}, {"/", "/a", "/a/b"}},
                      TrailCase{
                          "Relative", "Users/ann", {"/", "Users", "ann"}, {"/", "/Users", "/Users/ann"}}),
    [](const ::testing::TestParamInfo<TrailCase>& info) { return std::string(info.param.name); });

TEST_F(PaneHeaderViewTest, ClicksReachTheDelegate)
{
    // Two tabs are needed, since a lone tab cannot be closed and the last click goes to a close
    // button.
    show("/home/ann", {Tab(QStringLiteral("/a")), Tab(QStringLiteral("/b"))});
    m_header.show();
    QTest::mouseClick(m_header.breadcrumbButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(m_header.upButton(), Qt::LeftButton);
    QTest::mouseClick(m_header.addTabButton(), Qt::LeftButton);
    QTest::mouseClick(m_header.tabViews().at(1), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(m_header.tabViews().at(0)->closeButton(), Qt::LeftButton);
    // Crumb 1 of "/home/ann" is "home", which opens "/home"; crumb 0 is the root.
    EXPECT_EQ(m_delegate.log, QStringList({"crumb /home", "up", "new", "select 1", "close 0"}));
}

TEST_F(PaneHeaderViewTest, ABreadcrumbsMenuCopiesItsPath)
{
    show("/home/ann");
    m_header.show();
    QToolButton* crumb = m_header.breadcrumbButtons().at(1);
    // Emits the signal a right click would cause, which avoids synthesizing the mouse event. The
    // menu is then found as a child of the crumb.
    Q_EMIT crumb->customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = crumb->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Copy Path");
    // The copied text is the crumb's own path, "/home", and not the full path of the pane.
    menu->actions().first()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home");
    menu->close();
}

TEST_F(PaneHeaderViewTest, ATrailWiderThanItsRoomShowsItsEnd)
{
    m_header.resize(260, 28);
    m_header.show();
    show("/a/rather/long/path/whose/last/folder/must/stay/visible");
    QScrollBar* bar = static_cast<QScrollArea*>(m_header.breadcrumbArea())->horizontalScrollBar();
    // The maximum must be above zero, or the check would pass for a trail that fits, where value
    // and maximum are both 0. It is polled because the range is known only after layout.
    EXPECT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
}

TEST_F(PaneHeaderViewTest, AnUnchangedUpdateRebuildsNothingUntilTheNextTheme)
{
    // A rebuilt view may be allocated where the one it replaced was freed,
    // so a rebuild shows as the old view gone, not as a new address.
    const auto rebuilt = [this](const QPointer<TabItemView>& old) {
        return old.isNull() || m_header.tabViews().first() != old.data();
    };
    const QList<Tab> tabs{Tab(QStringLiteral("/a")), Tab(QStringLiteral("/b"))};
    show("/a", tabs);
    // A QPointer turns null when its view is deleted, which is what the helper above looks for.
    QPointer<TabItemView> first = m_header.tabViews().first();
    // Same path and same tabs, so the existing views must be kept.
    show("/a", tabs);
    EXPECT_EQ(m_header.tabViews().first(), first.data());

    // A tab that starts loading is a change.
    QList<Tab> loading = tabs;
    loading[1].isLoading = true;
    show("/a", loading);
    EXPECT_TRUE(rebuilt(first));
    EXPECT_TRUE(m_header.tabViews().at(1)->isLoading());

    first = m_header.tabViews().first();
    // Applying a theme, even the same one, must make the next update rebuild although the tabs
    // have not changed.
    m_header.applyTheme(*m_themes.currentTheme());
    show("/a", loading);
    EXPECT_TRUE(rebuilt(first));
}

TEST_F(PaneHeaderViewTest, ALoneTabCannotBeClosedAndAnUntitledTabShowsTheRoot)
{
    Tab untitled(QStringLiteral("/x"));
    // The title is emptied by hand to reach the fallback: the tab must show "/" and not the folder
    // of its path.
    untitled.title.clear();
    show("/x", {untitled});
    ASSERT_EQ(m_header.tabViews().size(), 1);
    EXPECT_EQ(m_header.tabViews().first()->title(), "/");
    EXPECT_FALSE(m_header.tabViews().first()->canClose());
    EXPECT_TRUE(m_header.tabViews().first()->closeButton()->isHidden());
}

TEST_F(PaneHeaderViewTest, ARemotePaneShowsItsBadgeAndTheBranchItsLabel)
{
    // The last three arguments are the branch, the remote label and the protocol, in that order.
    m_header.update("/srv", {Tab(QStringLiteral("/srv"))}, 0, QStringLiteral("main"),
                    QStringLiteral("host.example"), QStringLiteral("SFTP"));
    EXPECT_FALSE(m_header.providerBadgeLabel()->isHidden());
    EXPECT_EQ(m_header.providerBadgeLabel()->text(), QStringLiteral("\u2301 host.example"));
    EXPECT_EQ(m_header.providerBadgeLabel()->toolTip(), "SFTP: host.example");
    EXPECT_EQ(m_header.branchLabel()->text(), " main");
    EXPECT_EQ(m_header.branchLabel()->toolTip(), "Git branch: main");

    // Without a protocol the label names the kind on both sides.
    m_header.update("/srv", {Tab(QStringLiteral("/srv"))}, 0, std::nullopt, QStringLiteral("box"),
                    std::nullopt);
    EXPECT_EQ(m_header.providerBadgeLabel()->toolTip(), "box: box");
    EXPECT_TRUE(m_header.branchLabel()->isHidden());

    // The label is present but empty. That hides the badge just as a missing label would, even
    // though a protocol is given.
    m_header.update("/srv", {Tab(QStringLiteral("/srv"))}, 0, std::nullopt, QString(),
                    QStringLiteral("SFTP"));
    EXPECT_TRUE(m_header.providerBadgeLabel()->isHidden());
}

struct BadgeCase
{
    QString label;
    QString glyph;
    QColor color;
};

class BadgeTest : public ::testing::TestWithParam<BadgeCase>
{
};

// Both helpers take the same label, so one table row fixes glyph and colour together and the two
// cannot drift apart unnoticed.
TEST_P(BadgeTest, TheKindBeforeTheColonChoosesGlyphAndColour)
{
    EXPECT_EQ(PaneHeaderView::glyphForProtocol(GetParam().label), GetParam().glyph);
    EXPECT_EQ(PaneHeaderView::colorForProviderLabel(GetParam().label), GetParam().color);
}

// Kinds are given in either case, with or without a host after the colon. "FTPS" does not share
// the look of "FTP": it gets the bullet and the system grey.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BadgeTest,
    ::testing::Values(BadgeCase{"sftp:host", "\u2301", systemColor(SystemColor::systemBlue)},
                      BadgeCase{"FTP", "\u2195", QColor(48, 176, 199)},
                      BadgeCase{"FTPS", "\u2022", systemColor(SystemColor::systemGray)},
                      BadgeCase{"s3", "\u25EF", systemColor(SystemColor::systemOrange)},
                      BadgeCase{":nfs:x", "\u2318", systemColor(SystemColor::systemPurple)},
                      BadgeCase{"Google Drive", "\u2601", systemColor(SystemColor::systemGreen)},
                      BadgeCase{"ZIP", "\u25A3", QColor(162, 132, 94)}));

TEST_F(PaneHeaderViewTest, OnlyAnActiveEmphasisedPaneTintsTheHeader)
{
    const Theme& theme = *m_themes.currentTheme();
    EXPECT_EQ(m_header.headerBackground(), theme.headerBackgroundColor());
    m_header.setActive(true);
    // Asserts only that the colour differs from the plain background, so the tint itself can
    // change without breaking the test.
    EXPECT_NE(m_header.headerBackground(), theme.headerBackgroundColor());
    // The pane stays active here. With the setting off and the theme applied again, the background
    // must return to the plain one.
    m_defaults.set(ListViewSettings::emphasizeActivePaneKey, false);
    m_header.applyTheme(theme);
    EXPECT_EQ(m_header.headerBackground(), theme.headerBackgroundColor());
}

}  // namespace
