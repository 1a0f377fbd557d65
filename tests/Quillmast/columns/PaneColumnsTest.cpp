/*
 * Checks how one pane's location column is laid over a column configuration that two panes share.
 * The fixture builds a ColumnConfiguration over defaults kept in a temporary directory and hands
 * it to a left and a right PaneColumns, so a test can change one pane and read the effect in the
 * other. Besides the visible columns, the tests watch whether the configuration changed, whether
 * kKey was written to the defaults, and how many visibility notifications were posted.
 */
#include "Quillmast/model/columns/PaneColumns.h"

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace paneColumnsTest {

namespace {

// The key's absence from the defaults is the tests' proof that nothing was saved.
const QString kKey = QStringLiteral("FileListColumnConfiguration");

QList<FileColumn> kinds(const QList<ColumnConfig>& configs)
{
    QList<FileColumn> result;
    for (const ColumnConfig& config : configs)
        result.append(config.column);
    return result;
}

const QList<FileColumn> kDefaultVisible{FileColumn::icon, FileColumn::git,  FileColumn::name,
                                        FileColumn::size, FileColumn::date, FileColumn::permissions};
const QList<FileColumn> kWithLocation{FileColumn::icon,         FileColumn::git,  FileColumn::name,
                                      FileColumn::relativePath, FileColumn::size, FileColumn::date,
                                      FileColumn::permissions};

// Members are built in declaration order: the configuration needs the defaults and the center, and
// both panes need the configuration. m_posts stands before the token, so the observer's counter
// outlives the registration.
class PaneColumnsTest : public ::testing::Test
{
protected:
    PaneColumnsTest()
        : m_defaults(m_dir(QStringLiteral("defaults.json")))
        , m_configuration(m_defaults, m_center)
        , m_token(m_center.addObserver(ColumnConfiguration::columnVisibilityChanged, nullptr,
                                       [this](const Notification&) { ++m_posts; }))
    {
    }

    test::TempDir m_dir;
    UserDefaults m_defaults;
    NotificationCenter m_center;
    ColumnConfiguration m_configuration;
    int m_posts = 0;
    NotificationToken m_token;
    PaneColumns m_left{m_configuration};
    PaneColumns m_right{m_configuration};
};

TEST_F(PaneColumnsTest, FlatViewShowsLocationInItsOwnPaneWithoutSaving)
{
    EXPECT_TRUE(m_left.setShowsLocation(true));
    // The return value tells whether the pane's columns changed, so repeating a request gives
    // false.
    EXPECT_FALSE(m_left.setShowsLocation(true));
    EXPECT_EQ(kinds(m_left.visibleColumns()), kWithLocation);
    EXPECT_TRUE(m_left.isVisible(FileColumn::relativePath));

    EXPECT_EQ(kinds(m_right.visibleColumns()), kDefaultVisible);
    EXPECT_FALSE(m_configuration.isVisible(FileColumn::relativePath));
    EXPECT_FALSE(m_defaults.contains(kKey));
    EXPECT_EQ(m_posts, 0);

    EXPECT_TRUE(m_left.setShowsLocation(false));
    EXPECT_EQ(kinds(m_left.visibleColumns()), kDefaultVisible);
    EXPECT_FALSE(m_defaults.contains(kKey));
}

TEST_F(PaneColumnsTest, LocationTheUserShowsIsNotChangedByLeavingTheFlatView)
{
    m_configuration.setVisibility(true, FileColumn::relativePath);
    // The configuration already shows the column, so the pane's own flag changes nothing visible
    // in either direction.
    EXPECT_FALSE(m_left.setShowsLocation(true));
    EXPECT_FALSE(m_left.setShowsLocation(false));
    EXPECT_EQ(kinds(m_left.visibleColumns()), kWithLocation);
    EXPECT_EQ(kinds(m_right.visibleColumns()), kWithLocation);
}

TEST_F(PaneColumnsTest, FlatViewKeepsLocationAtItsConfiguredSlotAndWidth)
{
    // Sends the still hidden location column behind the others, so the pane must place it by the
    // configured order and not at a fixed slot after the name.
    m_configuration.moveColumn(3, 15);
    m_configuration.setWidth(222, FileColumn::relativePath);
    m_left.setShowsLocation(true);
    const QList<ColumnConfig> visible = m_left.visibleColumns();
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.last(), (ColumnConfig{FileColumn::relativePath, true, 222}));
}

TEST_F(PaneColumnsTest, HeaderToggleFlipsWhatThePaneShows)
{
    // Shown by the flat view alone: hidden in this pane only, both rebuild.
    m_left.setShowsLocation(true);
    m_left.toggleVisibility(FileColumn::relativePath);
    EXPECT_FALSE(m_left.isVisible(FileColumn::relativePath));
    EXPECT_FALSE(m_defaults.contains(kKey));
    // The one post comes from the toggle, since setShowsLocation posts nothing itself.
    EXPECT_EQ(m_posts, 1);

    // Not shown: the user shows it for both panes, saved.
    m_left.toggleVisibility(FileColumn::relativePath);
    EXPECT_TRUE(m_right.isVisible(FileColumn::relativePath));
    EXPECT_TRUE(m_defaults.contains(kKey));
    EXPECT_EQ(m_posts, 2);

    // Shown by both: hidden for both, the flat view's addition dropped too.
    m_left.setShowsLocation(true);
    // Two sources show the column now, the configuration and the pane's flag. Clearing just one
    // would leave it visible on the left.
    m_left.toggleVisibility(FileColumn::relativePath);
    EXPECT_FALSE(m_left.isVisible(FileColumn::relativePath));
    EXPECT_FALSE(m_right.isVisible(FileColumn::relativePath));
    EXPECT_EQ(m_posts, 3);

    // A column other than the location goes straight to the shared configuration, whichever pane
    // is toggled.
    m_right.toggleVisibility(FileColumn::kind);
    EXPECT_TRUE(m_left.isVisible(FileColumn::kind));
    EXPECT_EQ(m_posts, 4);
}

}  // namespace

}  // namespace paneColumnsTest
