/*
 * Checks that the sidebar page and the sidebar configuration stay in step in both directions.
 * Clicks on the page's checkboxes and buttons must show up in m_sidebar, and changes made directly
 * to m_sidebar must show up in the table. An observer counts the change notifications on the
 * shared center, which tells a real change from a call that did nothing.
 */
#include "Quillmast/ui/settings/SidebarSettingsPage.h"

#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

using S = SidebarSection;

class SidebarSettingsPageTest : public test::SettingsWindowFixture
{
protected:
    // The token and the counter are declared ahead of the page, so counting is already on when the
    // page is built and ends only after the page is gone.
    SidebarSettingsPageTest()
        : m_token(m_center.addObserver(SidebarConfiguration::didChange, nullptr,
                                       [this](const Notification&) { ++m_posts; }))
    {
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < m_page.tableView()->rowCount(); ++row) {
            const bool shown = m_page.tableView()->item(row, 0)->checkState() == Qt::Checked;
            texts.append((shown ? "[x] " : "[ ] ") + m_page.tableView()->item(row, 1)->text());
        }
        return texts;
    }
    // Changes the check state through the item, which signals the table's change as a mouse click
    // on the box would.
    void click(int row)
    {
        QTableWidgetItem* box = m_page.tableView()->item(row, 0);
        box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QString buttons() const
    {
        return QString(m_page.moveUpButton()->isEnabled() ? "up" : "-") + "/"
            + (m_page.moveDownButton()->isEnabled() ? "down" : "-");
    }

    int m_posts = 0;
    NotificationToken m_token;
    SidebarSettingsPage m_page{m_sidebar};
};

TEST_F(SidebarSettingsPageTest, ListsEverySectionWithItsCheckbox)
{
    EXPECT_EQ(rows(), (QStringList{"[x] Devices", "[x] Bookmarks", "[x] Recent Folders", "[x] Tags",
                                   "[x] Connections", "[x] Saved Searches"}));
    EXPECT_EQ(m_page.tableView()->horizontalHeaderItem(0)->text(), "Show");
    EXPECT_EQ(m_page.tableView()->horizontalHeaderItem(1)->text(), "Section");
    EXPECT_EQ(buttons(), "-/-");
    EXPECT_TRUE(m_page.resetButton()->isEnabled());
}

TEST_F(SidebarSettingsPageTest, ButtonsFollowTheSelection)
{
    // First, middle and last of the six rows: a button is off where the section has no further
    // place to go.
    const QList<QPair<int, QString>> cases{{0, "-/down"}, {2, "up/down"}, {5, "up/-"}};
    for (const auto& [row, expected] : cases) {
        m_page.tableView()->selectRow(row);
        EXPECT_EQ(buttons(), expected) << row;
    }
    m_page.tableView()->clearSelection();
    EXPECT_EQ(buttons(), "-/-");
}

TEST_F(SidebarSettingsPageTest, CheckboxesHideAndShowEvenAll)
{
    for (int row = 0; row < 6; ++row)
        click(row);
    EXPECT_TRUE(m_sidebar.visibleSections().isEmpty());
    EXPECT_EQ(m_page.tableView()->rowCount(), 6);
    EXPECT_EQ(m_posts, 6);
    click(3);
    // Row 3 is Tags, so showing it again leaves the other five stored as hidden.
    EXPECT_EQ(m_sidebar.visibleSections(), QList<S>{S::tags});
    EXPECT_EQ(m_defaults.value(SidebarConfiguration::hiddenKey).toStringList().size(), 5);
}

TEST_F(SidebarSettingsPageTest, MovesCarryTheSelectionAndPassHiddenSections)
{
    m_sidebar.setHidden(true, S::recentFolders);
    m_page.tableView()->selectRow(1);
    // A move is one step in the full order, hidden sections included: Bookmarks trades places with
    // the hidden Recent Folders, so the visible order stays the same.
    m_page.moveDownButton()->click();
    EXPECT_EQ(rows(), (QStringList{"[x] Devices", "[ ] Recent Folders", "[x] Bookmarks", "[x] Tags",
                                   "[x] Connections", "[x] Saved Searches"}));
    EXPECT_EQ(m_sidebar.visibleSections().mid(0, 2), (QList<S>{S::devices, S::bookmarks}));
    EXPECT_EQ(m_page.tableView()->currentRow(), 2);
    // The selection travels with the section, so two clicks take it from row 2 to row 0.
    m_page.moveUpButton()->click();
    m_page.moveUpButton()->click();
    EXPECT_EQ(m_sidebar.sectionOrder().first(), S::bookmarks);
    EXPECT_EQ(buttons(), "-/down");
    const int posts = m_posts;
    // Called directly because the button is disabled by now; at the top it must change nothing and
    // post nothing.
    m_page.moveSectionUp();
    EXPECT_EQ(m_posts, posts);
}

TEST_F(SidebarSettingsPageTest, FollowsChangesTheSidebarMakes)
{
    m_sidebar.setHidden(true, S::tags);
    EXPECT_EQ(rows().at(3), "[ ] Tags");
    // Unlike the page's buttons, this counts visible sections only: from row 4, Connections skips
    // the hidden Tags and lands before Recent Folders, at row 2.
    m_sidebar.moveAmongVisible(S::connections, -1);
    EXPECT_EQ(rows().at(2), "[x] Connections");
}

TEST_F(SidebarSettingsPageTest, ResetRestoresTheDefaultAndAlwaysAnnounces)
{
    // Nothing differs from the default yet, and the reset is announced all the same.
    m_page.resetButton()->click();
    EXPECT_EQ(m_posts, 1);
    m_sidebar.setHidden(true, S::devices);
    m_sidebar.move(S::savedSearches, -5);
    m_page.resetButton()->click();
    EXPECT_EQ(m_sidebar.sectionOrder(), allSidebarSections());
    EXPECT_TRUE(m_sidebar.hiddenSections().isEmpty());
    EXPECT_EQ(rows().first(), "[x] Devices");
}

}  // namespace
