/*
 * Drives a live shortcuts page through its buttons, table and filter field, and checks each
 * outcome in the shared m_shortcuts model as well as in the widgets. Key presses go to an
 * unrelated widget while the page is recording, and an observer counts the change notifications
 * that follow. Tests that record a key select a row and click Record, Add or Chord, then type,
 * because the keys land on an action and the button decides whether they replace, append or form a
 * two-key sequence. Confirmation dialogs are answered by a prompter that is told the answer
 * beforehand.
 */
#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"

#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSearch.h"
#include "Quillmast/model/settings/SettingsSearchText.h"
#include "Quillmast/ui/settings/SettingsSearchField.h"
#include "tests/Quillmast/ui/settings/SettingsWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int shortcutColumn = 2;

class KeyboardShortcutsPageTest : public test::SettingsWindowFixture
{
protected:
    // The observer is registered after m_page is built, so notifications posted while the page is
    // being constructed are not counted.
    KeyboardShortcutsPageTest()
        : m_token(m_center.addObserver(KeyboardShortcutSettings::shortcutsChanged, nullptr,
                                       [this](const Notification&) { ++m_posts; }))
    {
        m_page.show();
    }

    // Gives the row within the current filter, or -1 when the action is filtered out. select() and
    // shortcutCell() build on it, so the action must be listed when they are called; for row -1
    // the table has no item, and isBlue() would dereference null.
    int rowOf(KeyboardAction action) const { return int(m_page.filteredActions().indexOf(action)); }
    void select(KeyboardAction action) { m_page.shortcutsTableView()->selectRow(rowOf(action)); }
    QTableWidgetItem* shortcutCell(KeyboardAction action) const
    {
        return m_page.shortcutsTableView()->item(rowOf(action), shortcutColumn);
    }
    // Blue marks an action with its own override. The role check matters because an item without a
    // set foreground still returns a default brush, whose colour could happen to equal the link
    // colour.
    bool isBlue(KeyboardAction action) const
    {
        return shortcutCell(action)->foreground().color() == m_page.palette().color(QPalette::Link)
            && shortcutCell(action)->data(Qt::ForegroundRole).isValid();
    }
    // A key press somewhere in the application, as the user types it.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // The event goes to m_other, which is not part of the page, so a recording has to notice
        // keys that are not addressed to the page or its field.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&m_other, &event);
    }
    QString stored() const
    {
        // A missing entry reads as an empty string, so a contains() check on it fails normally.
        return QString::fromUtf8(m_defaults.data(KeyboardShortcutSettings::customShortcutsKey).value_or(QByteArray()));
    }
    // Sums up the three recording buttons in one string, such as "Stop | Add (off) | Chord…", so a
    // single comparison covers both the labels and which buttons are disabled.
    QString state() const
    {
        const auto button = [](QPushButton* b) { return b->text() + (b->isEnabled() ? "" : " (off)"); };
        return button(m_page.recordButton()) + " | " + button(m_page.addShortcutButton()) + " | "
            + button(m_page.sequenceButton());
    }

    // Two different actions, so a test can change one and check that the other stays as it was.
    // The action list needs at least seven entries for these indexes.
    const KeyboardAction m_action = allKeyboardActions().at(5);
    const KeyboardAction m_other_action = allKeyboardActions().at(6);
    KeyboardShortcutsPage m_page{m_shortcuts, m_prompter};
    QWidget m_other;
    int m_posts = 0;
    // Declared after m_posts, so the counter is initialised before the callback that increments it
    // is registered, and outlives the token on destruction.
    NotificationToken m_token;
};

TEST_F(KeyboardShortcutsPageTest, ListsEveryActionWithItsKeys)
{
    QTableWidget* table = m_page.shortcutsTableView();
    ASSERT_EQ(table->rowCount(), allKeyboardActions().size());
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Action");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Category");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Shortcut");
    // The expected text comes from a search object over the same model, so the test holds whatever
    // keys the preset assigns; an action without keys must show a dash, not an empty cell.
    const KeyboardShortcutSearch search(m_shortcuts);
    for (int row = 0; row < table->rowCount(); ++row) {
        const KeyboardAction action = allKeyboardActions().at(row);
        EXPECT_EQ(table->item(row, 0)->text(), displayName(action));
        EXPECT_EQ(table->item(row, 1)->text(), category(action));
        const QString keys = search.shortcutText(action);
        EXPECT_EQ(table->item(row, 2)->text(), keys.isEmpty() ? "—" : keys);
    }
    EXPECT_EQ(m_page.presetPopup()->currentText(), "Orthodox (Ledger Commander)");
    EXPECT_EQ(m_page.presetPopup()->toolTip(), description(KeyboardPreset::orthodox));
    EXPECT_EQ(m_page.presetPopup()->count(), 5);
    EXPECT_EQ(m_page.shortcutField()->placeholderText(), "Select an action, then press keys");
    EXPECT_TRUE(m_page.shortcutField()->isReadOnly());
    EXPECT_EQ(state(), "Record | Add | Chord…");
}

TEST_F(KeyboardShortcutsPageTest, TheFilterKeepsActionListOrder)
{
    const struct
    {
        const char* query;
        // True when the query must leave the full list, as for an empty or blank one. Otherwise at
        // least one action has to drop out.
        bool all;
    } cases[] = {{"", true}, {"   ", true}, {"copy", false}, {"ＣＯＰＹ", false}, {"cópy file", false}, {"ctrl+", false}};
    const KeyboardShortcutSearch search(m_shortcuts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        m_page.shortcutsSearchField()->setText(c.query);
        const QStringList words = SettingsSearchText::foldedWords(c.query);
        // Comparing whole lists checks the order too: the page must show matches in the order the
        // model's search returns them, with one table row for each.
        EXPECT_EQ(m_page.filteredActions(), search.actionsMatching(words));
        EXPECT_EQ(m_page.shortcutsTableView()->rowCount(), m_page.filteredActions().size());
        if (c.all)
            EXPECT_EQ(m_page.filteredActions(), allKeyboardActions());
        else
            EXPECT_LT(m_page.filteredActions().size(), allKeyboardActions().size());
    }
}

TEST_F(KeyboardShortcutsPageTest, RecordReplacesTheKeysOfTheSelectedAction)
{
    select(m_action);
    m_page.recordButton()->click();
    // While Record is active its own button turns into Stop and Add is disabled, but Chord stays
    // enabled because it may take over from a running recording.
    EXPECT_EQ(state(), "Stop | Add (off) | Chord…");
    EXPECT_EQ(m_page.shortcutField()->text(), "Press keys...");
    type(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state(), "Record | Add | Chord…");
    EXPECT_FALSE(m_page.isRecording());
    // Qt's Control modifier is stored as command, and Key_K as key code 40. One key press ends the
    // recording, replaces the whole list and posts exactly one notification.
    const CustomKeyboardShortcut expected(40, ModifierFlags::command | ModifierFlags::shift);
    EXPECT_EQ(m_shortcuts.shortcuts(m_action), QList<CustomKeyboardShortcut>{expected});
    EXPECT_EQ(m_page.shortcutField()->text(), expected.displayString());
    EXPECT_EQ(shortcutCell(m_action)->text(), expected.displayString());
    EXPECT_TRUE(isBlue(m_action));
    EXPECT_EQ(m_posts, 1);
    EXPECT_TRUE(stored().contains(toRaw(m_action)));
}

TEST_F(KeyboardShortcutsPageTest, RecordingTakesEscapeAndStopStoresNothing)
{
    select(m_action);
    m_page.recordButton()->click();
    // In a single-key recording Escape is a key like any other and gets stored. Only a two-key
    // sequence treats it as cancel.
    type(Qt::Key_Escape);
    EXPECT_EQ(m_shortcuts.shortcuts(m_action), QList<CustomKeyboardShortcut>{CustomKeyboardShortcut(53)});

    m_page.addShortcutButton()->click();
    EXPECT_EQ(state(), "Record (off) | Stop | Chord…");
    // The second click on the same button acts as Stop. The post count stays at 1, from the Escape
    // recording, which shows that stopping changes nothing in the model.
    m_page.addShortcutButton()->click();
    EXPECT_EQ(state(), "Record | Add | Chord…");
    EXPECT_EQ(m_posts, 1);
}

TEST_F(KeyboardShortcutsPageTest, AddAppendsOnceAndStillAnnounces)
{
    select(m_action);
    const QList<CustomKeyboardShortcut> before = m_shortcuts.shortcuts(m_action);
    m_page.addShortcutButton()->click();
    type(Qt::Key_F9, Qt::AltModifier);
    const CustomKeyboardShortcut added(101, ModifierFlags::option);
    EXPECT_EQ(m_shortcuts.shortcuts(m_action), before + QList<CustomKeyboardShortcut>{added});
    // Adding a key the action already has must not create a duplicate, yet it still posts: two
    // recordings give m_posts == 2 although the list grew only once.
    m_page.addShortcutButton()->click();
    type(Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(m_shortcuts.shortcuts(m_action), before + QList<CustomKeyboardShortcut>{added});
    EXPECT_EQ(m_posts, 2);
    EXPECT_EQ(m_page.shortcutField()->text(), KeyboardShortcutSearch(m_shortcuts).shortcutText(m_action));
}

TEST_F(KeyboardShortcutsPageTest, RecordWithoutSelectionLetsKeysPassUntilOneIsSelected)
{
    // Recording may start with no row selected. Q then neither ends it nor posts anything, and the
    // action selected later receives the next key, Ctrl+J. A sequence differs: it needs its action
    // at the start.
    m_page.recordButton()->click();
    EXPECT_EQ(m_page.shortcutField()->text(), "Press keys...");
    QKeyEvent passing(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    passing.ignore();
    QApplication::sendEvent(&m_other, &passing);
    EXPECT_TRUE(m_page.isRecording());
    EXPECT_EQ(m_posts, 0);

    select(m_action);
    type(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(m_shortcuts.shortcuts(m_action),
              QList<CustomKeyboardShortcut>{CustomKeyboardShortcut(38, ModifierFlags::command)});
    EXPECT_FALSE(m_page.isRecording());
}

TEST_F(KeyboardShortcutsPageTest, RowsStayWhileAFilterIsActive)
{
    m_page.shortcutsSearchField()->setText(displayName(m_action));
    // The filter text is the action's name, not its keys, so changing the shortcut must not add,
    // drop or reorder rows.
    const QList<KeyboardAction> rows = m_page.filteredActions();
    select(m_action);
    m_page.recordButton()->click();
    type(Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(m_page.filteredActions(), rows);
}

TEST_F(KeyboardShortcutsPageTest, Sequences)
{
    const struct
    {
        const char* name;
        QList<QPair<int, Qt::KeyboardModifiers>> keys;
        QStringList texts;
        // No value means the sequence must be cancelled and the action's list left unchanged. An
        // empty field below means the text of the shortcut field is not checked for that case.
        std::optional<QString> stored;
        QString field;
    } cases[] = {
        {"t then n", {{Qt::Key_T, {}}, {Qt::Key_N, {}}}, {"t", "n"}, "tn", {}},
        {"digits", {{Qt::Key_1, {}}, {Qt::Key_2, {}}}, {"1", "2"}, "12", {}},
        {"shift cancels", {{Qt::Key_T, {}}, {Qt::Key_N, Qt::ShiftModifier}}, {"t", "N"}, std::nullopt,
         "Sequence cancelled"},
        {"escape cancels", {{Qt::Key_Escape, {}}}, {"\x1b"}, std::nullopt, "Sequence cancelled"},
        {"an arrow cancels", {{Qt::Key_G, {}}, {Qt::Key_Left, {}}}, {"g", ""}, std::nullopt, "Sequence cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one action, so each begins from the defaults, and the list to compare
        // with is read only after that reset.
        m_shortcuts.resetAllToDefaults();
        select(m_action);
        const QList<CustomKeyboardShortcut> before = m_shortcuts.shortcuts(m_action);
        m_page.sequenceButton()->click();
        EXPECT_EQ(state(), "Record (off) | Add (off) | Stop");
        EXPECT_EQ(m_page.shortcutField()->text(), "Press two keys…");
        // Each press carries its text as well as its key code. "t" then "n" is appended as the
        // typed shortcut "tn", while Shift+N, Escape or an arrow with empty text ends the sequence
        // with nothing stored, even after a valid first key.
        for (int i = 0; i < c.keys.size(); ++i)
            type(c.keys.at(i).first, c.keys.at(i).second, c.texts.at(i));
        EXPECT_EQ(state(), "Record | Add | Chord…");
        if (c.stored)
            EXPECT_EQ(m_shortcuts.shortcuts(m_action),
                      before + QList<CustomKeyboardShortcut>{CustomKeyboardShortcut::typed(*c.stored)});
        else
            EXPECT_EQ(m_shortcuts.shortcuts(m_action), before);
        if (!c.field.isEmpty())
            EXPECT_EQ(m_page.shortcutField()->text(), c.field);
    }
}

TEST_F(KeyboardShortcutsPageTest, ASequenceBelongsToTheActionSelectedAtItsStart)
{
    select(m_action);
    const QList<CustomKeyboardShortcut> other = m_shortcuts.shortcuts(m_other_action);
    m_page.sequenceButton()->click();
    type(Qt::Key_T, {}, "t");
    // Moving the selection between the two keys neither cancels the sequence nor redirects it:
    // "tn" goes to the action that was selected when Chord was clicked.
    select(m_other_action);
    type(Qt::Key_N, {}, "n");
    EXPECT_TRUE(m_shortcuts.shortcuts(m_action).contains(CustomKeyboardShortcut::typed("tn")));
    EXPECT_EQ(m_shortcuts.shortcuts(m_other_action), other);
}

TEST_F(KeyboardShortcutsPageTest, ChordStopsARecordingAndStopStoresNothing)
{
    // Without a selected action the sequence does not start at all.
    m_page.sequenceButton()->click();
    EXPECT_FALSE(m_page.isRecordingSequence()) << "no action selected";
    select(m_action);
    m_page.recordButton()->click();
    // Starting a sequence ends the running recording, so the two modes are never active together
    // here. The "t" typed next is dropped when Stop is clicked, which is why no notification has
    // been posted by the end.
    m_page.sequenceButton()->click();
    EXPECT_FALSE(m_page.isRecording());
    EXPECT_EQ(state(), "Record (off) | Add (off) | Stop");
    type(Qt::Key_T, {}, "t");
    m_page.sequenceButton()->click();
    EXPECT_EQ(state(), "Record | Add | Chord…");
    EXPECT_EQ(m_posts, 0);
}

TEST_F(KeyboardShortcutsPageTest, RemovingTheOnlyKeyLeavesADashInBlueUntilReset)
{
    select(m_action);
    // Start from exactly one key, so that removing it empties the list. The menu then has a single
    // entry, with key code 96 shown as F5.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(96)}, m_action);
    m_page.removeButton()->click();
    ASSERT_NE(m_page.removalMenu(), nullptr);
    ASSERT_EQ(m_page.removalMenu()->actions().size(), 1);
    EXPECT_EQ(m_page.removalMenu()->actions().first()->text(), "Remove “F5”");
    m_page.removalMenu()->actions().first()->trigger();
    EXPECT_TRUE(m_shortcuts.shortcuts(m_action).isEmpty());
    // An empty list is still an override, distinct from having none: the action keeps no keys and
    // its dash stays blue until the reset deletes the override and the default keys return.
    EXPECT_TRUE(m_shortcuts.hasCustomShortcut(m_action));
    EXPECT_EQ(shortcutCell(m_action)->text(), "—");
    EXPECT_TRUE(isBlue(m_action));
    EXPECT_TRUE(m_page.shortcutField()->text().isEmpty());

    m_page.removeButton()->click();
    m_page.removalMenu()->close();

    m_page.resetSelectedButton()->click();
    EXPECT_FALSE(m_shortcuts.hasCustomShortcut(m_action));
    EXPECT_FALSE(isBlue(m_action));
    EXPECT_EQ(shortcutCell(m_action)->text(), KeyboardShortcutSearch(m_shortcuts).shortcutText(m_action));
}

TEST_F(KeyboardShortcutsPageTest, RemoveOffersEveryKeyAndOutOfRangeDoesNothing)
{
    select(m_action);
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(96), CustomKeyboardShortcut::typed("gg")}, m_action);
    m_page.removeButton()->click();
    ASSERT_EQ(m_page.removalMenu()->actions().size(), 2);
    EXPECT_EQ(m_page.removalMenu()->actions().at(1)->text(), "Remove “gg”");
    // Counted after the setup, which changes shortcuts itself. With two keys the valid indexes are
    // 0 and 1, so 2 and -1 test just past either end and must not post.
    const int posts = m_posts;
    m_page.removeShortcutAtIndex(2);
    m_page.removeShortcutAtIndex(-1);
    EXPECT_EQ(m_posts, posts);
    m_page.removalMenu()->actions().at(1)->trigger();
    EXPECT_EQ(m_shortcuts.shortcuts(m_action), QList<CustomKeyboardShortcut>{CustomKeyboardShortcut(96)});
}

TEST_F(KeyboardShortcutsPageTest, AnOverrideEqualToTheDefaultIsBlue)
{
    // Storing the current keys as an override changes no key, but the action must still turn blue:
    // the colour depends on an override existing, not on it differing from the default. The other
    // action serves as the control.
    m_shortcuts.setShortcuts(m_shortcuts.shortcuts(m_action), m_action);
    m_page.shortcutsSearchChanged();
    EXPECT_TRUE(isBlue(m_action));
    EXPECT_FALSE(isBlue(m_other_action));
}

TEST_F(KeyboardShortcutsPageTest, ResetSelectedWithoutSelectionDoesNothing)
{
    // Gives the model an override that a reset could clear, so an unchanged post count shows that
    // the click without a selection had no effect.
    m_shortcuts.setShortcuts({}, m_action);
    const int posts = m_posts;
    m_page.resetSelectedButton()->click();
    EXPECT_EQ(m_posts, posts);
}

TEST_F(KeyboardShortcutsPageTest, ResetAllAsksAndKeepsThePreset)
{
    m_shortcuts.applyPreset(KeyboardPreset::vim);
    // A second page is built after the preset change, so its preset popup starts on Vim; m_page
    // was constructed before it.
    KeyboardShortcutsPage page(m_shortcuts, m_prompter);
    m_shortcuts.setShortcuts({}, m_action);

    // The answer is queued before the click that asks. Button indexes follow the titles checked at
    // the end: 0 is Reset and 1 is Cancel, so the first round must keep the override and the
    // second must clear it.
    m_prompter.expect("Reset All Shortcuts?", AlertAnswer::button(1));
    page.resetAllButton()->click();
    EXPECT_TRUE(m_shortcuts.hasCustomShortcut(m_action));

    m_prompter.expect("Reset All Shortcuts?", AlertAnswer::button(0));
    page.resetAllButton()->click();
    EXPECT_TRUE(m_shortcuts.customShortcuts().isEmpty());
    EXPECT_EQ(m_shortcuts.currentPreset(), KeyboardPreset::vim);
    EXPECT_EQ(page.presetPopup()->currentText(), "Vim (modal)");
    const Alert& asked = m_prompter.asked().last();
    EXPECT_EQ(asked.informativeText, "This will reset all keyboard shortcuts to their default values.");
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Reset", "Cancel"}));
}

TEST_F(KeyboardShortcutsPageTest, PresetsAskBeforeSwitching)
{
    QComboBox* popup = m_page.presetPopup();
    const auto choose = [popup](int index) {
        popup->setCurrentIndex(index);
        // setCurrentIndex() alone does not emit activated(), which Qt reserves for a choice made
        // by the user, so the helper emits it by hand after moving the index.
        Q_EMIT popup->activated(index);
    };
    choose(0);
    EXPECT_TRUE(m_prompter.asked().isEmpty()) << "the current preset asks nothing";

    m_prompter.expect("Switch to Emacs?", AlertAnswer::button(1));
    choose(3);
    // The popup already showed index 3 when the question came up, so cancelling has to put it back
    // to 0 to match the preset still in force.
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(m_shortcuts.currentPreset(), KeyboardPreset::orthodox);

    m_prompter.expect("Switch to Vim (modal)?", AlertAnswer::button(0));
    choose(2);
    EXPECT_EQ(m_shortcuts.currentPreset(), KeyboardPreset::vim);
    EXPECT_EQ(m_defaults.string(KeyboardShortcutSettings::presetKey), "vim");
    EXPECT_EQ(popup->toolTip(), description(KeyboardPreset::vim));
    EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith(description(KeyboardPreset::vim) + "\n\n"));
    EXPECT_EQ(m_prompter.asked().last().buttonTitles(), (QStringList{"Switch", "Cancel"}));
}

}  // namespace
