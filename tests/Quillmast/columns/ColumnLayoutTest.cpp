/*
 * Checks the rules that decide which columns a narrow pane drops, when that decision is made
 * again, and how widths follow the font size. The static functions are tested as pure calculations
 * on a list of shown columns and a width. The tests of fit and needsRebuild instead depend on call
 * order, because the layout object remembers the last fitted width and the scale of the last
 * build. A needed width is the sum of the other columns, the required name width and a gap of 6
 * for each column.
 */
#include "Quillmast/model/columns/ColumnLayout.h"

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/columns/ColumnConfiguration.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using ShownColumn = ColumnLayout::ShownColumn;

// Icon and name are absent, so they are never hidden. That leaves thirteen candidates, the highest
// count in the width table below.
const QList<FileColumn> kHideOrder{FileColumn::group,     FileColumn::owner,          FileColumn::permissions,
                                   FileColumn::tags,      FileColumn::dateLastOpened, FileColumn::dateCreated,
                                   FileColumn::dateAdded, FileColumn::kind,           FileColumn::ext,
                                   FileColumn::git,       FileColumn::relativePath,   FileColumn::date,
                                   FileColumn::size};

// Every column at its default width, in default order.
QList<ShownColumn> allColumns()
{
    QList<ShownColumn> shown;
    for (const ColumnConfig& config : ColumnConfiguration::defaultColumns())
        shown.append({config.column, config.width});
    return shown;
}

// The count must lie between 0 and the size of the list, otherwise the end iterator would run past
// it.
QSet<FileColumn> firstOf(const QList<FileColumn>& order, int count)
{
    return QSet<FileColumn>(order.cbegin(), order.cbegin() + count);
}

TEST(ColumnLayoutTest, NarrowPaneHideOrder)
{
    EXPECT_EQ(ColumnLayout::narrowPaneHideOrder(), kHideOrder);
}

struct HideCase
{
    double width;
    int hiddenCount;
};

class NarrowPaneTest : public ::testing::TestWithParam<HideCase>
{
};

// With all fifteen columns the others take 1340 points plus 14 gaps of 6;
// the name column needs 200 and one gap more.
TEST_P(NarrowPaneTest, HidesInOrderUntilTheNameColumnFits)
{
    const QSet<FileColumn> hidden = ColumnLayout::columnsToHide(allColumns(), GetParam().width, 200);
    EXPECT_EQ(hidden, firstOf(kHideOrder, GetParam().hiddenCount)) << GetParam().width;
}

// The rows sit on both sides of a threshold. At 1629 group goes, which frees 80 plus its gap of 6,
// so 1544 is enough; 1543.5 is not, as widths are not rounded. With icon, name and size left the
// need is 318, and at 20 there is nothing more to hide.
INSTANTIATE_TEST_SUITE_P(Widths, NarrowPaneTest,
                         ::testing::Values(HideCase{3000, 0}, HideCase{1630, 0}, HideCase{1629, 1},
                                           HideCase{1544, 1}, HideCase{1543.5, 2}, HideCase{1100, 5},
                                           HideCase{1099, 6}, HideCase{620, 10}, HideCase{619, 11},
                                           HideCase{318, 12}, HideCase{317, 13}, HideCase{20, 13}));

TEST(ColumnLayoutTest, KindsMissingFromTheTableAreSkippedWithoutStopping)
{
    const QList<ShownColumn> shown{{FileColumn::icon, 20},  {FileColumn::git, 20},
                                   {FileColumn::name, 200}, {FileColumn::size, 80},
                                   {FileColumn::date, 140}, {FileColumn::permissions, 90}};
    // The need starts at 350 + 36 + 200 = 586. Hiding permissions frees 96 and leaves 490, git
    // then leaves 464 and date leaves 318. Group, owner and the other absent kinds are passed over
    // in between.
    const struct
    {
        double width;
        QSet<FileColumn> hidden;
    } cases[] = {
        {586, {}},
        {585, {FileColumn::permissions}},
        {489, {FileColumn::permissions, FileColumn::git}},
        {400, {FileColumn::permissions, FileColumn::git, FileColumn::date}},
        {100, {FileColumn::permissions, FileColumn::git, FileColumn::date, FileColumn::size}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnLayout::columnsToHide(shown, c.width, 200), c.hidden) << c.width;
}

TEST(ColumnLayoutTest, FittingRunsWhenDueAndRemembersTheWidth)
{
    // The required 250 counts, not the 200 the name column has now: 80 + 250 + 12 = 342 does not
    // fit into 300, whereas 292 would have.
    const QList<ShownColumn> shown{{FileColumn::name, 200}, {FileColumn::size, 80}};
    const QList<ShownColumn> withoutName{{FileColumn::size, 80}};
    ColumnLayout layout;
    // A width of zero yields no result even with the flag set, and neither does a list without the
    // name column.
    EXPECT_EQ(layout.fit(shown, 0, true, 250), std::nullopt);
    EXPECT_EQ(layout.fit(withoutName, 300, false, 250), std::nullopt);
    // Nothing was remembered above, so the same width still fits.
    EXPECT_EQ(layout.fit(shown, 300, false, 250), QSet<FileColumn>{FileColumn::size});
    // Less than one point away from the remembered 300 counts as unchanged. The flag in the next
    // call forces a new calculation at the same width.
    EXPECT_EQ(layout.fit(shown, 300.9, false, 250), std::nullopt);
    EXPECT_EQ(layout.fit(shown, 300, true, 250), QSet<FileColumn>{FileColumn::size});
    EXPECT_EQ(layout.fit(shown, 301, false, 250), QSet<FileColumn>{FileColumn::size});
    // An empty set means that the fit ran and hides nothing, which callers must tell apart from
    // nullopt, where no fit ran.
    EXPECT_EQ(layout.fit(shown, 400, false, 250), QSet<FileColumn>{});
}

TEST(ColumnLayoutTest, ColumnScaleFollowsTheListFontSize)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    // The scale is the font size divided by 13, so 26 gives 2. Absent, zero and negative settings
    // give 1, and a dosFontSize wins over the setting: 19.5 / 13 = 1.5 despite the stored 26.
    const struct
    {
        QVariant listFontSize;
        std::optional<double> dosFontSize;
        double scale;
    } cases[] = {
        {QVariant(), std::nullopt, 1},
        {QVariant(qint64(0)), std::nullopt, 1},
        {QVariant(qint64(-4)), std::nullopt, 1},
        {QVariant(qint64(13)), std::nullopt, 1},
        {QVariant(qint64(26)), std::nullopt, 2},
        {QVariant(qint64(10)), std::nullopt, 10.0 / 13},
        // Only an integer setting counts.
        {QVariant(26.0), std::nullopt, 1},
        {QVariant(qint64(26)), 19.5, 1.5},
    };
    for (const auto& c : cases) {
        defaults.set(QStringLiteral("listFontSize"), c.listFontSize);
        EXPECT_DOUBLE_EQ(ColumnLayout::columnScale(defaults, c.dosFontSize), c.scale)
            << c.listFontSize.toString().toStdString();
    }
}

TEST(ColumnLayoutTest, RebuildIsDueOnlyForAScaleChangeAfterTheFirstBuild)
{
    ColumnLayout layout;
    // Before columnsBuilt there is no scale to compare with, so even 2 asks for no rebuild.
    EXPECT_FALSE(layout.needsRebuild(2));
    layout.columnsBuilt(1);
    // A difference of 0.005 is tolerated, while 0.02 in either direction is not.
    EXPECT_FALSE(layout.needsRebuild(1.005));
    EXPECT_TRUE(layout.needsRebuild(1.02));
    EXPECT_TRUE(layout.needsRebuild(0.98));
}

TEST(ColumnLayoutTest, RequiredNameWidthIsTheSampleWidthPlusEightOrTheMinimum)
{
    EXPECT_EQ(ColumnLayout::nameSampleText.size(), 32);
    EXPECT_EQ(ColumnLayout::requiredNameWidth(100, 150), 158);
    EXPECT_EQ(ColumnLayout::requiredNameWidth(200, 150), 200);
}

TEST(ColumnLayoutTest, SortArrowColumn)
{
    // Type and kind share one column, so the mapping from key to column cannot be inverted.
    const struct
    {
        SortKey key;
        FileColumn column;
    } cases[] = {
        {SortKey::type, FileColumn::kind},
        {SortKey::kind, FileColumn::kind},
        {SortKey::location, FileColumn::relativePath},
        {SortKey::date, FileColumn::date},
        {SortKey::git, FileColumn::git},
        {SortKey::ext, FileColumn::ext},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnLayout::sortIndicatorColumn(c.key), c.column) << toRaw(c.key).toStdString();
    // Guards against a sort key being added without a column to carry its arrow.
    for (const SortKey key : allSortKeys())
        EXPECT_TRUE(ColumnLayout::sortIndicatorColumn(key)) << toRaw(key).toStdString();
}

}  // namespace
