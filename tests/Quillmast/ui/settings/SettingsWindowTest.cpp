/*
 * Drives a real settings window through its search field, results list, tabs and key presses, and
 * checks what is showing after each step. The fixture gives its tests a window with one extra page
 * whose widgets sit at known positions, so expected result titles can be written out exactly. A
 * query goes in through the field, and the outcome is read from two parallel sequences, the list
 * items for the text shown and the search rows for the data behind them, where equal indexes mean
 * the same row. Delayed work stays queued in m_scheduled until a test runs it by hand.
 */
#include "Quillmast/ui/settings/SettingsWindow.h"

#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "Quillmast/ui/settings/SettingsSearchFlash.h"
#include "Quillmast/ui/settings/SettingsSearchIndex.h"
#include "Quillmast/ui/settings/SidebarSettingsPage.h"
#include "Quillmast/ui/settings/TransfersSettingsPage.h"
#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

namespace {

// Long enough to be cut in a result title: 100 characters come back as the first 87 and an
// ellipsis, which the "wwwww" query relies on.
const QString kLongTitle = QString(100, QLatin1Char('w'));

// A page with things at set positions, as a tab builder would place them.
QWidget* examplePage()
{
    auto* page = new QWidget;
    // setParent hands the widget to the page, which deletes it with itself. There is no layout, so
    // the widgets stay at these exact coordinates, and the tests on notes, popups and headings
    // depend on them.
    const auto place = [page](QWidget* widget, int x, int y, int width, int height) {
        widget->setParent(page);
        widget->setGeometry(x, y, width, height);
        return widget;
    };
    // The heading text comes back as the first part of a result title: controls between the two
    // headings are found under "Copying ▸", those below the second under "Places ▸".
    const auto heading = [&](const QString& text, int y) {
        auto* label = new QLabel(text);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        place(label, 20, y, 200, 20);
    };
    heading("Copying", 10);
    // Level with the heading but far to its right and belonging to no control, so it is expected
    // as a result of its own and not as help for something else.
    place(new QLabel("Everything here is an example."), 500, 10, 300, 18);
    place(new QCheckBox("Confirm before copying files"), 20, 40, 300, 22);
    // Starts 2 pixels under the checkbox, which ends at 40 + 22 = 62, and is indented by 20. In
    // this position it counts as the checkbox's help.
    place(new QLabel("Asks before every copy starts."), 40, 64, 300, 18);
    // The label ends at x = 200 and the first popup starts at 204, the second at 330 on the same
    // line. Both popups are to be found under this label, whose colon is dropped from the title.
    place(new QLabel("Throttle local copies to:"), 20, 100, 180, 22);
    auto* speed = new QComboBox;
    speed->addItems({"Unlimited", "1 MB/s"});
    speed->setToolTip("How fast local copies may go.");
    place(speed, 204, 100, 120, 22);
    auto* lane = new QComboBox;
    lane->addItems({"Fast lane"});
    place(lane, 330, 100, 100, 22);
    heading("Places", 140);
    place(new QPushButton("Custom folder…"), 20, 170, 150, 26);
    place(new QPushButton(kLongTitle), 20, 200, 700, 26);
    // Matches are counted by row, whichever column holds the word: "beta" in the first column and
    // "two" in the second each give "1 matching entry".
    auto* table = new QTableWidget(2, 2);
    table->setItem(0, 0, new QTableWidgetItem("alpha"));
    table->setItem(0, 1, new QTableWidgetItem("one"));
    table->setItem(1, 0, new QTableWidgetItem("beta"));
    table->setItem(1, 1, new QTableWidgetItem("two"));
    place(table, 20, 240, 400, 150);
    auto* hidden = new QPushButton("Secret switch");
    place(hidden, 20, 400, 100, 26);
    // An explicit hide is needed: a child that was merely not yet shown would appear together with
    // the page, and the search for "secret" would then have a visible button to find.
    hidden->hide();
    return page;
}

class SettingsWindowTest : public test::SettingsWindowFixture
{
protected:
    // The example page is added after the built-in tabs and answers to the identifier "examples".
    // The window is shown here because the Escape test checks that it is visible before it closes.
    SettingsWindowTest()
    {
        m_window = makeWindow();
        m_window->addPage(examplePage(), "examples", "Examples");
        m_window->show();
    }

    // The tests read the results straight after this call, so the search has to run while the text
    // is being set. Setting the text the field already holds signals no change and starts no new
    // search.
    void search(const QString& text) { m_window->searchField()->setText(text); }

    QStringList resultTexts() const
    {
        QStringList texts;
        for (int row = 0; row < m_window->resultsTable()->count(); ++row)
            texts.append(m_window->resultsTable()->item(row)->text());
        return texts;
    }

    // Finds the row by its shown text and uses the same index in the search rows, which holds only
    // while both have one element per row in the same order. Null means no such text; with
    // duplicates the first wins. The pointer leads into the window's own rows, so use it before
    // searching again.
    const SettingsSearchRow* rowTitled(const QString& text) const
    {
        const QStringList texts = resultTexts();
        const qsizetype row = texts.indexOf(text);
        return row < 0 ? nullptr : &m_window->searchRows().at(row);
    }

    // Delivers the press directly and at once, so neither focus nor an active window is needed. A
    // press the widget ignores travels up to its parents, which is how a key sent to a tab's page
    // can reach the window.
    void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 native = 0)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, native);
        QApplication::sendEvent(widget, &event);
    }

    // Destroyed before the base fixture's defaults, shortcuts, sidebar and themes, to which
    // makeWindow gave the window plain pointers.
    std::unique_ptr<SettingsWindow> m_window;
};

TEST_F(SettingsWindowTest, EightTabsInOrder)
{
    // A fresh window, because m_window already carries the example page as a ninth tab.
    auto window = makeWindow();
    EXPECT_EQ(window->windowTitle(), "Settings");
    EXPECT_EQ(window->size(), QSize(870, 550));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const QList<QPair<QString, QString>> expected{
        {"general", "General"}, {"transfers", "Transfers"},  {"appearance", "Appearance"},
        {"sidebar", "Sidebar"}, {"retro", "Retro Effects"},  {"shortcuts", "Keyboard Shortcuts"},
        {"plugins", "Plugins"}, {"tools", "External Tools"},
    };
    // Stops the test on a wrong count, so the loop below never asks for a tab that is not there.
    ASSERT_EQ(window->tabs()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(window->tabIdentifier(i), expected.at(i).first);
        EXPECT_EQ(window->tabs()->tabText(i), expected.at(i).second);
    }
    EXPECT_EQ(window->tabs()->widget(1), window->transfersPage());
    EXPECT_EQ(window->tabs()->widget(3), window->sidebarPage());
    EXPECT_EQ(window->tabs()->widget(5), window->shortcutsPage());
    EXPECT_EQ(window->searchField()->placeholderText(), "Search settings");
    EXPECT_EQ(window->searchField()->width(), 240);
    EXPECT_TRUE(window->searchField()->isClearButtonEnabled());

    window->selectTab("shortcuts");
    // An unknown identifier must leave the current tab alone.
    window->selectTab("nowhere");
    EXPECT_EQ(window->currentTabIdentifier(), "shortcuts");
}

TEST_F(SettingsWindowTest, FindKeyIsCtrlAlone)
{
    // Qt's own modifier flags have none for Caps Lock, so its state can reach isFindKey only
    // through the event's native modifiers.
    constexpr quint32 capsLock = 0x2;
    const struct
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 native;
        bool taken;
    } cases[] = {
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, 0, true},
        {"Ctrl+Shift+F", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, 0, false},
        {"Ctrl+Alt+F", Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, 0, false},
        {"Ctrl+Super+F", Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier, 0, false},
        {"Ctrl+F with Caps Lock", Qt::Key_F, Qt::ControlModifier, capsLock, false},
        {"F alone", Qt::Key_F, Qt::NoModifier, 0, false},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, 0, 0, c.native);
        EXPECT_EQ(SettingsWindow::isFindKey(event), c.taken);
    }
}

TEST_F(SettingsWindowTest, CtrlFRerunsTheSearchAndFocusesTheField)
{
    search("confirm");
    // Revealing a result goes back to the tabs but leaves the query in the field, and that query
    // is what Ctrl+F has to run again.
    m_window->revealSearchResult(*m_window->firstSelectableSearchRow());
    ASSERT_FALSE(m_window->isShowingResults());
    press(m_window->tabs()->currentWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_window->isShowingResults());
    // Where the window never becomes active, as can happen on a display without a window manager,
    // focus cannot be observed, so an inactive window passes too.
    EXPECT_TRUE(m_window->searchField()->hasFocus() || QApplication::focusWidget() == m_window->searchField()
                || !m_window->isActiveWindow());

    // Choosing a tab puts the results away, and the press with Shift added must not bring them
    // back.
    m_window->selectTab("examples");
    press(m_window->tabs()->currentWidget(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(m_window->isShowingResults());
}

// Escape works in two stages: while a search is on it empties the field and returns to the tabs,
// and only the next plain Escape closes the window.
TEST_F(SettingsWindowTest, EscapeClearsASearchThenCloses)
{
    search("confirm");
    ASSERT_TRUE(m_window->isShowingResults());
    press(m_window->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(m_window->searchField()->text().isEmpty());
    EXPECT_FALSE(m_window->isShowingResults());
    EXPECT_TRUE(m_window->isVisible());

    press(m_window->tabs()->currentWidget(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(m_window->isVisible()) << "Escape with a modifier is not cancel";
    press(m_window->tabs()->currentWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
}

// Asking for a tab by identifier leaves the results as Escape does, but keeps the query, so the
// user can return to the search.
TEST_F(SettingsWindowTest, SidebarRequestWhileResultsShowKeepsTheText)
{
    search("confirm");
    ASSERT_TRUE(m_window->isShowingResults());
    m_window->show("sidebar");
    EXPECT_EQ(m_window->currentTabIdentifier(), "sidebar");
    EXPECT_FALSE(m_window->isShowingResults());
    EXPECT_FALSE(m_window->tabs()->isHidden());
    EXPECT_EQ(m_window->searchField()->text(), "confirm");
}

TEST_F(SettingsWindowTest, FindsSettingsByTheirTexts)
{
    const QString confirm = "Copying ▸ Confirm before copying files";
    const QString throttle = "Copying ▸ Throttle local copies to";
    // The spellings of "confirm" show that case, accents and full-width letters make no
    // difference, and the two-word queries that order makes none. "unlimited" and "fast lane" are
    // popup items and "how fast" is a tooltip, yet all three lead to the labelled setting.
    // "resume" is found on a built-in page.
    const struct
    {
        const char* query;
        QString expected;
    } cases[] = {
        {"confirm", confirm},
        {"CONFIRM", confirm},
        {"cönfirm", confirm},
        {"ＣＯＮＦＩＲＭ", confirm},
        {"copy confirm", confirm},
        {"confirm copy", confirm},
        {"asks every", confirm},
        {"throttle", throttle},
        {"unlimited", throttle},
        {"fast lane", throttle},
        {"how fast", throttle},
        {"custom folder", "Places ▸ Custom folder"},
        {"wwwww", "Places ▸ " + kLongTitle.left(87) + "…"},
        {"example", "Copying ▸ Everything here is an example."},
        {"beta", "Places ▸ 1 matching entry"},
        {"two", "Places ▸ 1 matching entry"},
        {"resume", "Resume interrupted transfers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        search(c.query);
        EXPECT_TRUE(m_window->isShowingResults());
        const QStringList texts = resultTexts();
        // Compares only the end of each text, so anything a row carries in front of the title does
        // not matter.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.endsWith(c.expected);
        })) << texts.join(" | ").toStdString();
        ASSERT_FALSE(m_window->searchRows().isEmpty());
        // Even a single match is preceded by the row of the page it is on.
        EXPECT_TRUE(m_window->searchRows().first().isPage());
    }
}

TEST_F(SettingsWindowTest, ANoteUnderACheckboxIsItsHelp)
{
    search("asks before");
    const SettingsSearchRow* row = rowTitled("Copying ▸ Confirm before copying files");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->entry->help, QStringList{"Asks before every copy starts."});
    const int index = int(resultTexts().indexOf("Copying ▸ Confirm before copying files"));
    EXPECT_EQ(m_window->resultsTable()->item(index)->toolTip(), "Asks before every copy starts.");
    // Once taken as help, the note must not turn up a second time as a setting.
    EXPECT_FALSE(resultTexts().contains("Copying ▸ Asks before every copy starts."));
}

// The second popup has no label of its own, so its items are appended to those of the first, in
// screen order, and the setting is still listed once.
TEST_F(SettingsWindowTest, ASecondPopupAfterTheLabelJoinsTheFirst)
{
    search("throttle");
    const SettingsSearchRow* row = rowTitled("Copying ▸ Throttle local copies to");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->entry->extra, (QStringList{"Unlimited", "1 MB/s", "Fast lane"}));
    EXPECT_EQ(row->entry->help, QStringList{"How fast local copies may go."});
    EXPECT_EQ(resultTexts().count("Copying ▸ Throttle local copies to"), 1);
}

TEST_F(SettingsWindowTest, HiddenControlsAndWordsOfPageAndHeadingAlone)
{
    search("secret");
    EXPECT_TRUE(resultTexts().isEmpty());
    // Both words are used up by the page name and the heading, which leaves nothing to look for
    // inside the table. Compare "keyboard copy", where "copy" remains and is passed on to the
    // table.
    search("examples places");
    for (const SettingsSearchRow& row : m_window->searchRows())
        EXPECT_TRUE(row.isPage() || !row.entry->isTable) << "the table's rows are not asked";
}

TEST_F(SettingsWindowTest, NothingFoundSaysSoAndBlanksBringTheTabsBack)
{
    // The message quotes the query without the blanks around it; a query of blanks alone counts as
    // no search at all.
    search("  zzzqqq ");
    EXPECT_TRUE(m_window->isShowingResults());
    EXPECT_TRUE(m_window->searchRows().isEmpty());
    EXPECT_FALSE(m_window->emptyLabel()->isHidden());
    EXPECT_EQ(m_window->emptyLabel()->text(), "No settings match “zzzqqq”");

    search("   ");
    EXPECT_FALSE(m_window->isShowingResults());
    EXPECT_FALSE(m_window->tabs()->isHidden());
    EXPECT_TRUE(m_window->emptyLabel()->isHidden());
}

TEST_F(SettingsWindowTest, EachPageIsListedOnceBeforeItsEntries)
{
    search("copy");
    QStringList pages;
    // Rows come in groups, a page row followed by its entries. pages.last() below depends on this,
    // since an entry ahead of the first page row would find the list empty.
    for (const SettingsSearchRow& row : m_window->searchRows()) {
        if (row.isPage()) {
            EXPECT_FALSE(pages.contains(row.page));
            pages.append(row.page);
        } else {
            EXPECT_EQ(row.entry->page, pages.last());
        }
    }
    EXPECT_TRUE(pages.contains("Examples"));
    EXPECT_TRUE(pages.contains("Keyboard Shortcuts"));
}

TEST_F(SettingsWindowTest, KeyboardCopyCountsActionsAndFiltersTheTab)
{
    search("keyboard copy");
    int expected = 0;
    // This comparison is case-sensitive, so the count takes in only texts that contain "copy" in
    // small letters.
    for (const QString& text : m_window->shortcutsPage()->searchRowTexts())
        expected += text.contains("copy") ? 1 : 0;
    // The title below uses the plural, and a single match would read "1 matching entry".
    ASSERT_GT(expected, 1);
    const QString title = QString::number(expected) + " matching entries";
    const int index = int(resultTexts().indexOf(title));
    ASSERT_GE(index, 0) << resultTexts().join(" | ").toStdString();
    // "keyboard" is already satisfied by the page name Keyboard Shortcuts, so only "copy" is left
    // to filter the table.
    EXPECT_EQ(m_window->searchRows().at(index).tableWords, QStringList{"copy"});

    // The reveal puts the remaining word into the tab's own filter field, which then lists as many
    // actions as the title promised, while the window's field keeps the whole query.
    m_window->revealSearchResult(index);
    EXPECT_EQ(m_window->currentTabIdentifier(), "shortcuts");
    EXPECT_EQ(m_window->shortcutsPage()->shortcutsSearchField()->text(), "copy");
    EXPECT_EQ(m_window->shortcutsPage()->filteredActions().size(), expected);
    EXPECT_EQ(m_window->searchField()->text(), "keyboard copy");
}

TEST_F(SettingsWindowTest, SearchRowsAre22PixelsOrTheirFontsLineWhenTaller)
{
    search("copy");
    QListWidget* results = m_window->resultsTable();
    ASSERT_GT(results->count(), 2);
    for (int row = 0; row < results->count(); ++row)
        EXPECT_GE(results->visualItemRect(results->item(row)).height(), 22) << row;

    QFont large = results->font();
    large.setPixelSize(40);
    results->setFont(large);
    // Emptied first because setting "copy" over "copy" would change nothing, and the rows would
    // not be rebuilt with the larger font.
    search("");
    search("copy");
    // Makes sure the font really needs more than 22 pixels; otherwise the check below would prove
    // nothing new.
    ASSERT_GT(QFontMetrics(large).height(), 22);
    for (int row = 0; row < results->count(); ++row)
        EXPECT_GE(results->visualItemRect(results->item(row)).height(), QFontMetrics(large).height()) << row;
}

TEST_F(SettingsWindowTest, ReturnRevealsTheFirstMatchAndDownSelectsIt)
{
    search("resume");
    press(m_window->searchField(), Qt::Key_Down);
    // Skips page rows, which cannot be selected, so this is the first actual setting.
    const int first = *m_window->firstSelectableSearchRow();
    EXPECT_EQ(m_window->resultsTable()->currentRow(), first);
    EXPECT_TRUE(m_window->resultsTable()->item(first)->isSelected());

    // With nothing selected, Return in the field has to find the first match by itself.
    m_window->resultsTable()->clearSelection();
    press(m_window->searchField(), Qt::Key_Return);
    EXPECT_EQ(m_window->currentTabIdentifier(), "transfers");
    EXPECT_FALSE(m_window->isShowingResults());

    press(m_window->searchField(), Qt::Key_Return);
    EXPECT_TRUE(m_window->isShowingResults()) << "Return after a reveal shows the results again";
    EXPECT_EQ(m_window->searchField()->text(), "resume");
}

// Covers an empty field and a search without matches; in both, Down has no row to go to and the
// current row stays -1.
TEST_F(SettingsWindowTest, DownWithOnlyPageRowsOrNoResultsStaysInTheField)
{
    press(m_window->searchField(), Qt::Key_Down);
    EXPECT_EQ(m_window->resultsTable()->currentRow(), -1);
    search("zzzqqq");
    press(m_window->searchField(), Qt::Key_Down);
    EXPECT_EQ(m_window->resultsTable()->currentRow(), -1);
}

TEST_F(SettingsWindowTest, ReturnInTheResultsRevealsTheSelectedRowOrNothing)
{
    search("places custom folder");
    // Return in the list acts on the selected row only and does not fall back to the first match
    // as the search field does.
    press(m_window->resultsTable(), Qt::Key_Return);
    EXPECT_TRUE(m_window->isShowingResults()) << "no row selected: nothing";
    m_window->resultsTable()->setCurrentRow(*m_window->firstSelectableSearchRow());
    press(m_window->resultsTable(), Qt::Key_Enter);
    EXPECT_EQ(m_window->currentTabIdentifier(), "examples");
    // A page row has no setting to reveal and 99 lies past the end; both calls have to return
    // without harm.
    m_window->revealSearchResult(0);  // a page row
    m_window->revealSearchResult(99);
}

TEST_F(SettingsWindowTest, ARevealFlashesTheSettingAndLeavesNothingBehind)
{
    search("resume");
    // A copy, not a reference, because the second search further down replaces the window's rows.
    const SettingsSearchRow row = m_window->searchRows().at(*m_window->firstSelectableSearchRow());
    QWidget* target = row.entry->target;
    ASSERT_NE(target, nullptr);
    QWidget* parent = target->parentWidget();
    // Taken before the reveal, so that comparing it at the end shows whether the flash has really
    // left the parent.
    const QObjectList before = parent->children();

    m_window->revealSearchResult(*m_window->firstSelectableSearchRow());
    // The flash does not come up within the reveal call itself, so the event loop has to run until
    // it does.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->flash() != nullptr; }, 20000));
    SettingsSearchFlash* flash = m_window->flash();
    EXPECT_EQ(flash->parentWidget(), parent);
    // The flash is a sibling of the setting and shares its coordinates, with a margin of 4 pixels
    // at the sides and 3 above and below: a target at (20, 40) sized 300 by 22 gives a flash at
    // (16, 37) sized 308 by 28.
    EXPECT_EQ(flash->geometry(), target->geometry().adjusted(-4, -3, 4, 3));
    // Clicks pass through to the setting underneath while the flash covers it.
    EXPECT_TRUE(flash->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(flash->palette().color(QPalette::Highlight), target->palette().color(QPalette::Highlight));
    ASSERT_EQ(m_scheduled.size(), 1);
    EXPECT_EQ(m_scheduled.first().delay, std::chrono::milliseconds(1300));

    // A search while it is up does not index it.
    search("resume interrupted");
    for (const SettingsSearchRow& found : m_window->searchRows())
        EXPECT_TRUE(found.isPage() || !qobject_cast<SettingsSearchFlash*>(found.entry->target.data()));

    // Runs the removal as if the 1300 ms were over. No events are processed before the next
    // checks, so the flash must be deleted right here and not later.
    m_scheduled.takeFirst().work();
    EXPECT_EQ(m_window->flash(), nullptr);
    EXPECT_EQ(parent->children(), before);
}

TEST(SettingsSearchIndexTest, CleansTitles)
{
    // Only the first line counts, blanks around it go, and a closing colon and ellipsis are both
    // removed, as in "Ends:…". Length is cut only beyond a limit: 90 characters stay whole, while
    // 100 become 87 and an ellipsis.
    const QList<QPair<QString, QString>> cases{
        {"Throttle local copies to:", "Throttle local copies to"},
        {"Custom folder…", "Custom folder"},
        {"More...", "More"},
        {"  Two lines\nsecond", "Two lines"},
        {"Ends:…", "Ends"},
        {QString(100, 'x'), QString(87, 'x') + "…"},
        {QString(90, 'x'), QString(90, 'x')},
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(SettingsSearchIndex::cleanSearchLabel(raw), clean) << raw.toStdString();
}

}  // namespace
