/*
 * Checks that quick search stays cheap on a folder of 100,000 items: icons are requested for
 * roughly the rows in view, and typing is filtered without blocking. The fixture gives the panel
 * an icon callback that counts its calls, and the tests compare that count with the rows that fit
 * the viewport.
 */
#include "Quillmast/ui/palette/QuickSearchPanel.h"
#include "Quillmast/model/palette/QuickSearchController.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<FileItem> numberedItems(int count)
{
    QList<FileItem> items;
    items.reserve(count);
    // Numbers are padded to five digits, so 42 becomes f00042 and the last of 100,000 items is
    // f99999; equal lengths make the match counts predictable.
    for (int i = 0; i < count; ++i)
        items.append(test::fileItem(QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')), 0, false, "/big"));
    return items;
}

// A panel over a folder of 100,000 items that counts the icons it is asked for.
class QuickSearchPanelTest : public ::testing::Test
{
protected:
    QuickSearchPanelTest()
        : m_controller(numberedItems(100000), "/big", std::make_shared<test::FakeListingProvider>())
        , m_panel(m_controller, QString(), nullptr, [this](const FileItem&) {
            ++m_iconsAsked;
            return QIcon();
        })
    {
        m_panel.showCentred();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_panel));
        // Lets pending painting happen, so the icon count already includes the first rows shown.
        QCoreApplication::processEvents();
    }
    ~QuickSearchPanelTest() override { m_panel.hide(); }

    QListView& results() const { return *m_panel.resultsList(); }
    int rowsInView() const
    {
        // The lower bound of 1 prevents a division by zero, and the added 1 allows for a partly
        // visible row: 300 pixels at 24 each give 13.
        const int rowHeight = std::max(1, results().sizeHintForRow(0));
        return results().viewport()->height() / rowHeight + 1;
    }

    QuickSearchController m_controller;
    // Must stay above m_panel: the icon callback increments it and may run as soon as the panel
    // exists.
    int m_iconsAsked = 0;
    QuickSearchPanel m_panel;
};

TEST_F(QuickSearchPanelTest, OpensOnAllItemsAskingIconsOnlyForTheRowsShown)
{
    EXPECT_EQ(results().model()->rowCount(), 100000);
    EXPECT_EQ(results().currentIndex().row(), -1) << "no row is selected before the first filtering";
    EXPECT_EQ(m_panel.statusLabel()->text(), "100000 items");
    EXPECT_GT(m_iconsAsked, 0) << "the rows in view show their icons";
    EXPECT_LE(m_iconsAsked, 2 * rowsInView());

    // Starting again from zero leaves only the cost of the scroll to be measured.
    m_iconsAsked = 0;
    results().verticalScrollBar()->setValue(results().verticalScrollBar()->value() + rowsInView());
    QCoreApplication::processEvents();
    EXPECT_LE(m_iconsAsked, 2 * rowsInView()) << "a page further costs a page";
}

TEST_F(QuickSearchPanelTest, TypingFiltersOnAWorkerAndSelectsTheFirstRow)
{
    QTest::keyClicks(m_panel.searchField(), "f0999");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_controller.isFiltering(); }, 10000));
    // Filtering being over does not mean that the view has caught up, so pending events are
    // handled before the rows are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_panel.searchField()->text(), "f0999");
    // Only f09990 to f09999 contain the text, hence ten rows.
    ASSERT_EQ(results().model()->rowCount(), 10);
    EXPECT_EQ(results().currentIndex().row(), 0);
    EXPECT_EQ(results().model()->index(0, 0).data().toString(), "f09990");
    EXPECT_EQ(m_panel.statusLabel()->text(), "10 of 100000 items");

    // This is added to the text already there, making f0999x, which no name contains.
    QTest::keyClicks(m_panel.searchField(), "x");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_controller.isFiltering(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(results().model()->rowCount(), 0);
    EXPECT_EQ(m_panel.statusLabel()->text(), "0 of 100000 items");
}

}  // namespace
