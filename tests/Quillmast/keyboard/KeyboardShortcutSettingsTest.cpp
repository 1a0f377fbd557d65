/*
 * Tests how KeyboardShortcutSettings layers a user's overrides over the built-in shortcuts, stores
 * them in UserDefaults and announces changes. ShortcutStore is the shared base: it owns a defaults
 * file in a temp folder, a notification center and an observer that rereads the file at each
 * announcement, which is how the tests see that saving comes first. make() builds settings on the
 * current defaults, and restart() opens the file afresh to imitate a new start. The tests go from
 * lookups of chords and sequences to presets, saved files, damaged data and the JSON coding.
 */
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QMap>
#include <memory>

namespace keyboardShortcutSettingsTest {

namespace {

using A = KeyboardAction;

// Written out as literals because saved files and observers depend on these exact strings;
// renaming a key in the settings class has to fail here.
const QString kKey = QStringLiteral("customKeyboardShortcuts");
const QString kPresetKey = QStringLiteral("keyboardPreset");
const QString kChanged = QStringLiteral("KeyboardShortcutsChanged");

CustomKeyboardShortcut typed(const char* sequence)
{
    return CustomKeyboardShortcut::typed(QString::fromLatin1(sequence));
}

QString texts(const QList<CustomKeyboardShortcut>& shortcuts)
{
    QStringList list;
    for (const CustomKeyboardShortcut& shortcut : shortcuts)
        list.append(shortcut.displayString());
    return list.join(QStringLiteral(", "));
}

// Member order carries weight: path() needs m_dir, m_defaults opens that path, and the observer
// held by m_token is registered on m_center and appends to m_storedAtPost. The token therefore
// comes last, and goes first on destruction.
class ShortcutStore
{
public:
    ShortcutStore()
        : m_defaults(std::make_unique<UserDefaults>(path()))
        , m_token(m_center.addObserver(kChanged, nullptr, [this](const Notification& note) {
            // The announcement names neither a sender nor the changed action, so whoever hears it
            // has to ask the settings again.
            EXPECT_EQ(note.object, nullptr);
            EXPECT_TRUE(note.userInfo.isEmpty());
            // Saved before the announcement: what an observer reads is on disk.
            m_storedAtPost.append(UserDefaults(path()).data(kKey).value_or(QByteArray()));
        }))
    {
    }

    QString path() const { return m_dir(QStringLiteral("defaults.json")); }
    std::unique_ptr<KeyboardShortcutSettings> make()
    {
        return std::make_unique<KeyboardShortcutSettings>(*m_defaults, m_center);
    }
    // The store as the next start of the application makes it.
    std::unique_ptr<KeyboardShortcutSettings> restart()
    {
        // Frees the UserDefaults that settings made earlier were built on. Callers overwrite their
        // old pointer with the result and must not use the old settings in between. The center and
        // the observer stay, so m_storedAtPost keeps counting across restarts.
        m_defaults = std::make_unique<UserDefaults>(path());
        return make();
    }

    test::TempDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    NotificationCenter m_center;
    // One element per announcement, holding the bytes found on disk at that moment or an empty
    // array if the key was absent; its size is the number of announcements so far.
    QList<QByteArray> m_storedAtPost;
    NotificationToken m_token;
};

class KeyboardShortcutSettingsTest : public ::testing::Test, public ShortcutStore
{
};

TEST_F(KeyboardShortcutSettingsTest, WithNothingSavedEveryActionHasItsDefaults)
{
    const auto settings = make();
    EXPECT_TRUE(settings->customShortcuts().isEmpty());
    EXPECT_EQ(texts(settings->shortcuts(A::copyToPane)), QStringLiteral("F5, Ctrl+Shift+C"));
    EXPECT_EQ(settings->primaryShortcut(A::copyToPane), CustomKeyboardShortcut(96));
    // The primary shortcut is the first of the list and the secondary ones are the rest: goParent
    // has Left, H, Backspace, so H and Backspace remain.
    EXPECT_EQ(settings->secondaryShortcuts(A::goParent), (QList<CustomKeyboardShortcut>{{4}, {51}}));
    // An empty entry (toggleSplit) and no entry at all (goBack) both come out as no primary
    // shortcut.
    EXPECT_EQ(settings->primaryShortcut(A::toggleSplit), std::nullopt);
    EXPECT_EQ(settings->primaryShortcut(A::goBack), std::nullopt);
    EXPECT_EQ(settings->defaultShortcutString(A::toggleSplit), QString());
    EXPECT_EQ(settings->defaultShortcutString(A::moveUp), QStringLiteral("Up, K"));
    EXPECT_EQ(settings->currentPreset(), KeyboardPreset::orthodox);
    // Loading and asking must not write: the key stays absent and nothing is announced.
    EXPECT_FALSE(m_defaults->contains(kKey));
    EXPECT_TRUE(m_storedAtPost.isEmpty());
}

TEST_F(KeyboardShortcutSettingsTest, OverridesAreSavedThenAnnouncedAndSurviveARestart)
{
    auto settings = make();
    // An empty list is a real override that unbinds the action; it is not the same as having no
    // override, which would bring the default back.
    settings->setShortcuts({}, A::rename);
    EXPECT_TRUE(settings->shortcuts(A::rename).isEmpty());
    EXPECT_TRUE(settings->hasCustomShortcut(A::rename));
    const QList<CustomKeyboardShortcut> redo{{6, ModifierFlags::shift | ModifierFlags::command},
                                             typed("^xu")};
    settings->setShortcuts(redo, A::redo);
    ASSERT_EQ(m_storedAtPost.size(), 2);
    // Saved as a flat array that alternates raw id and shortcut list. Modifiers 9 is shift 8 plus
    // command 1. A typed sequence has key code 0 and an extra sequence field, which plain chords
    // leave out.
    EXPECT_EQ(
        m_storedAtPost.last(),
        R"(["rename",[],"redo",[{"keyCode":6,"modifiers":9},{"keyCode":0,"modifiers":0,"sequence":"^xu"}]])");
    EXPECT_EQ(m_defaults->typeOf(kKey), UserDefaults::StoredType::data);

    settings = restart();
    EXPECT_EQ(settings->shortcuts(A::redo), redo);
    EXPECT_TRUE(settings->shortcuts(A::rename).isEmpty());

    settings->resetToDefault(A::rename);
    EXPECT_EQ(settings->shortcuts(A::rename), QList<CustomKeyboardShortcut>{{120}});
    EXPECT_FALSE(settings->hasCustomShortcut(A::rename));
    settings->resetAllToDefaults();
    EXPECT_TRUE(settings->customShortcuts().isEmpty());
    // Two from setShortcuts before the restart, one from resetToDefault and one from
    // resetAllToDefaults. The last leaves an empty array under the key instead of removing it.
    EXPECT_EQ(m_storedAtPost.size(), 4);
    EXPECT_EQ(m_storedAtPost.last(), "[]");
}

// An exact match of key code and modifiers decides. Code 100 alone gives deleteFiles, with Shift
// deleteImmediately; code 126 gives moveUp, but nothing at all once Shift is held.
TEST_F(KeyboardShortcutSettingsTest, ChordLookupsRespectEveryModifier)
{
    const auto settings = make();
    struct Case
    {
        CustomKeyboardShortcut pressed;
        std::optional<KeyboardAction> action;
    };
    const Case cases[] = {
        {{126}, A::moveUp},
        {{126, ModifierFlags::shift}, std::nullopt},
        {{100}, A::deleteFiles},
        {{100, ModifierFlags::shift}, A::deleteImmediately},
        // The backtick is bound twice; declaration order gives goHome.
        {{50}, A::goHome},
        {{50, ModifierFlags::command}, A::toggleTerminal},
        // "gg" is stored with key code 0, but a sequence is not a chord.
        {{0}, std::nullopt},
        {{0, ModifierFlags::command}, A::selectAll},
        {{0, ModifierFlags::control | ModifierFlags::command}, A::deselectAll},
        {{101}, std::nullopt},
        {{101, ModifierFlags::option}, std::nullopt},
        {typed("gg"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->action(c.pressed), c.action) << c.pressed.displayString().toStdString();

    const CustomKeyboardShortcut shiftF8(100, ModifierFlags::shift);
    EXPECT_FALSE(settings->matches(shiftF8, A::deleteFiles));
    // Only Shift is forgiven: Shift+F8 matches the plain F8 of deleteFiles, while F8 with Option
    // does not.
    EXPECT_TRUE(settings->matchesIgnoringShift(shiftF8, A::deleteFiles));
    EXPECT_FALSE(
        settings->matchesIgnoringShift(CustomKeyboardShortcut(100, ModifierFlags::option), A::deleteFiles));
    EXPECT_TRUE(
        settings->matchesIgnoringShift(CustomKeyboardShortcut(125, ModifierFlags::shift), A::moveDown));
    // Chord matching refuses a typed sequence even for the action that owns it; hasSequence() is
    // the call for that.
    EXPECT_FALSE(settings->matches(typed("gg"), A::jumpToTop));
}

TEST_F(KeyboardShortcutSettingsTest, ModifiedF9RunsWhatThePresetBindsToIt)
{
    // Only plain F9 is the compare key; Alt+F9 under Ledger Commander unpacks.
    const auto settings = make();
    settings->applyPreset(KeyboardPreset::ledgerCommander);
    EXPECT_EQ(settings->action(CustomKeyboardShortcut(101, ModifierFlags::option)), A::extractArchive);
    EXPECT_EQ(settings->action(CustomKeyboardShortcut(101)), std::nullopt);
    EXPECT_EQ(settings->action(CustomKeyboardShortcut(101, ModifierFlags::option | ModifierFlags::shift)),
              std::nullopt);
    EXPECT_FALSE(settings->matches(CustomKeyboardShortcut(101), A::extractArchive));
}

TEST_F(KeyboardShortcutSettingsTest, SequenceLookups)
{
    const auto settings = make();
    EXPECT_EQ(settings->actionForSequence(QStringLiteral("zz")), A::scrollCursorToCenter);
    EXPECT_EQ(settings->actionForSequence(QStringLiteral("gg")), A::jumpToTop);
    EXPECT_EQ(settings->actionForSequence(QString()), std::nullopt);
    EXPECT_EQ(settings->actionForSequence(QStringLiteral("g")), std::nullopt);
    EXPECT_TRUE(settings->isSequencePrefix(QStringLiteral("z")));
    EXPECT_TRUE(settings->isSequencePrefix(QStringLiteral("g")));
    // Only a proper prefix counts. zz is complete and nothing longer starts with it, so no further
    // key could lead anywhere.
    EXPECT_FALSE(settings->isSequencePrefix(QStringLiteral("zz")));
    EXPECT_FALSE(settings->isSequencePrefix(QString()));
    EXPECT_FALSE(settings->isSequencePrefix(QStringLiteral("^x")));
    EXPECT_TRUE(settings->hasSequence(QStringLiteral("gg"), A::jumpToTop));
    EXPECT_FALSE(settings->hasSequence(QStringLiteral("gg"), A::jumpToBottom));

    settings->applyPreset(KeyboardPreset::emacs);
    // The answer follows the overrides in force: ^x leads nowhere with the defaults but starts
    // several Emacs sequences.
    EXPECT_TRUE(settings->isSequencePrefix(QStringLiteral("^x")));
    EXPECT_TRUE(settings->isSequencePrefix(QStringLiteral("^x^")));
    EXPECT_EQ(settings->actionForSequence(QStringLiteral("^x^f")), A::goTo);
    // The preset's list for jumpToTop replaces the default one as a whole, so gg is gone, not
    // merged with the new chords.
    EXPECT_EQ(settings->actionForSequence(QStringLiteral("gg")), std::nullopt);
}

// What each preset writes, as the user reads it; "" unbinds the action.
struct PresetCase
{
    KeyboardPreset preset;
    // Compared as a whole map, so an override missing here or one too many in the settings fails;
    // actions the preset leaves at their defaults must not be listed.
    QMap<KeyboardAction, QString> overrides;
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    PrintTo(c.preset, os);
}

const PresetCase kPresets[] = {
    {KeyboardPreset::orthodox, {}},
    {KeyboardPreset::macOS,
     {
         {A::moveUp, QStringLiteral("Up")},
         {A::moveDown, QStringLiteral("Down")},
         {A::goParent, QStringLiteral("Left, Backspace")},
         {A::enterItem, QStringLiteral("Right, Return")},
         {A::jumpToTop, QStringLiteral("Home, Ctrl+Up")},
         {A::jumpToBottom, QStringLiteral("End, Ctrl+Down")},
         {A::visualMode, QString()},
         {A::deleteFiles, QStringLiteral("Ctrl+Backspace, F8")},
         {A::makeDirectory, QStringLiteral("Ctrl+N, F7")},
     }},
    {KeyboardPreset::vim,
     {
         {A::copyToClipboard, QStringLiteral("Ctrl+C, Y")},
         {A::pasteFromClipboard, QStringLiteral("Ctrl+V, P")},
         {A::deleteFiles, QStringLiteral("F8, Ctrl+Backspace, dd")},
         {A::goTo, QStringLiteral("Ctrl+G, Shift+;")},
     }},
    {KeyboardPreset::emacs,
     {
         {A::moveUp, QStringLiteral("Up, Alt+P")},
         {A::moveDown, QStringLiteral("Down, Alt+N")},
         {A::goParent, QStringLiteral("Left, Backspace, Super+B")},
         {A::enterItem, QStringLiteral("Right, Return, Super+F")},
         {A::pageDown, QStringLiteral("PgDown, Ctrl+Alt+V")},
         {A::pageUp, QStringLiteral("PgUp, Alt+V")},
         {A::jumpToTop, QStringLiteral("Home, Alt+Shift+,")},
         {A::jumpToBottom, QStringLiteral("End, Alt+Shift+.")},
         {A::jumpToVisibleTop, QString()},
         {A::jumpToVisibleMiddle, QString()},
         {A::jumpToVisibleBottom, QString()},
         {A::scrollLineUp, QString()},
         {A::scrollLineDown, QString()},
         {A::visualMode, QStringLiteral("Ctrl+Alt+Space")},
         {A::clearFilter, QStringLiteral("Esc, Super+G")},
         {A::cutToClipboard, QStringLiteral("Ctrl+X, Super+W")},
         {A::copyToClipboard, QStringLiteral("Ctrl+C, Alt+W")},
         {A::pasteFromClipboard, QStringLiteral("Ctrl+V, Super+Y")},
         {A::undo, QStringLiteral("Ctrl+Z, Super+/")},
         {A::redo, QStringLiteral("Ctrl+Shift+Z, Super+X U")},
         {A::nextFilterMatch, QStringLiteral("Alt+S")},
         {A::previousFilterMatch, QStringLiteral("Super+R")},
         {A::quickOpen, QStringLiteral("Ctrl+P, Alt+X")},
         {A::goTo, QStringLiteral("Ctrl+G, Super+X Super+F")},
         {A::closeTab, QStringLiteral("Ctrl+W, Super+X K")},
         {A::switchPane, QStringLiteral("Tab, Super+X O")},
         {A::toggleSplit, QStringLiteral("Super+X 2, Super+X 3")},
     }},
    {KeyboardPreset::ledgerCommander,
     {
         {A::pageUp, QStringLiteral("PgUp")},
         {A::pageDown, QStringLiteral("PgDown")},
         {A::refresh, QStringLiteral("Ctrl+R, Super+R")},
         {A::bookmarks, QStringLiteral("Ctrl+B, Alt+D")},
         {A::swapPanes, QStringLiteral("Ctrl+U, Super+U")},
         {A::newTab, QStringLiteral("Ctrl+T, Super+T")},
         {A::closeTab, QStringLiteral("Ctrl+W, Super+W")},
         {A::nextTab, QStringLiteral("Ctrl+Shift+], Ctrl+Tab")},
         {A::previousTab, QStringLiteral("Ctrl+Shift+[, Ctrl+Shift+Tab")},
         {A::quickLook, QStringLiteral("Ctrl+Y, Super+Q")},
         {A::quickFilter, QStringLiteral("/, Alt+S")},
         {A::fullSearch, QStringLiteral("Ctrl+Shift+F, Alt+F7")},
         {A::rename, QStringLiteral("F2, Shift+F6")},
         {A::copyToPaneAs, QStringLiteral("Shift+F5")},
         {A::createArchive, QStringLiteral("Ctrl+Shift+A, Alt+F5")},
         {A::extractArchive, QStringLiteral("Ctrl+Shift+E, Alt+F9")},
         {A::fileInfo, QStringLiteral("Ctrl+I, Alt+Return")},
         {A::goRoot, QStringLiteral("Ctrl+/, Super+\\")},
         {A::goParent, QStringLiteral("Left, H, Backspace, Alt+Up")},
     }},
};

class PresetTest : public ::testing::TestWithParam<PresetCase>, public ShortcutStore
{
};

TEST_P(PresetTest, ReplacesEveryOverrideRecordsItselfAndRoundTrips)
{
    const PresetCase& c = GetParam();
    auto settings = make();
    // Leftovers for the preset to sweep away. No preset in kPresets lists help or copyToPane, so
    // if either override survived it would show up as an extra key in the map comparison.
    m_defaults->set(kPresetKey, QStringLiteral("vim"));
    settings->setShortcuts({{0, ModifierFlags::option}}, A::help);
    settings->setShortcuts({}, A::copyToPane);
    // Drops the announcements of the two calls above, so that the count below is the preset's
    // alone.
    m_storedAtPost.clear();

    settings->applyPreset(c.preset);

    QMap<KeyboardAction, QString> written;
    for (auto entry = settings->customShortcuts().cbegin(); entry != settings->customShortcuts().cend();
         ++entry)
        written.insert(entry.key(), texts(entry.value()));
    EXPECT_EQ(written, c.overrides);
    EXPECT_EQ(settings->currentPreset(), c.preset);
    EXPECT_EQ(m_defaults->string(kPresetKey), toRaw(c.preset));
    // One announcement covers the whole preset, even for Emacs with its 27 overrides, so observers
    // do not see it half applied.
    ASSERT_EQ(m_storedAtPost.size(), 1);
    EXPECT_EQ(m_storedAtPost.first(), KeyboardShortcutSettings::encode(settings->customShortcuts()));

    // A copy, because the assignment after restart() destroys the settings object the table
    // belongs to.
    const KeyboardShortcutTable applied = settings->customShortcuts();
    settings = restart();
    EXPECT_EQ(settings->customShortcuts(), applied);
    EXPECT_EQ(settings->currentPreset(), c.preset);
    for (const KeyboardAction action : allKeyboardActions()) {
        // contains() decides, not emptiness: Emacs unbinds scrollLineUp with an empty list, and
        // that must win over the default Super+Y.
        const QList<CustomKeyboardShortcut> expected = applied.contains(action)
            ? applied.value(action)
            : DefaultKeyboardShortcuts::table().value(action);
        EXPECT_EQ(settings->shortcuts(action), expected) << toRaw(action).toStdString();
    }

    // Resetting drops the overrides but keeps the recorded preset, so currentPreset() tells which
    // preset was chosen last, not that its shortcuts are in force.
    settings->resetAllToDefaults();
    EXPECT_EQ(settings->currentPreset(), c.preset);
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, PresetTest, ::testing::ValuesIn(kPresets),
                         [](const auto& info) { return toRaw(info.param.preset).toStdString(); });

// The raw names shortcut files were written with; a file naming every one of
// them must keep reading back to the same commands.
const char* const kStoredRawNames
    = "move_up move_down go_parent enter_item page_up page_down jump_top jump_bottom jump_visible_top "
      "jump_visible_middle jump_visible_bottom go_back go_forward next_filter_match "
      "previous_filter_match toggle_select select_all deselect_all invert_selection select_by_pattern "
      "deselect_by_pattern visual_mode switch_pane sync_panes swap_panes new_tab close_tab next_tab "
      "previous_tab copy_to_pane move_to_pane delete_files delete_immediately make_directory rename "
      "batch_rename refresh copy_to_clipboard cut_to_clipboard paste_from_clipboard set_permissions "
      "duplicate new_folder_with_selection copy_to_pane_as view_file edit_file quick_look file_info "
      "scroll_cursor_center scroll_cursor_top scroll_cursor_bottom scroll_line_down scroll_line_up "
      "cycle_theme create_archive extract_archive quick_filter quick_search full_search clear_filter "
      "go_home go_root go_to toggle_terminal focus_terminal increase_terminal_font "
      "decrease_terminal_font increase_list_text decrease_list_text reset_list_text git_panel "
      "sftp_connect quick_open toggle_hidden toggle_split undo redo bookmarks add_bookmark "
      "focus_sidebar help";

TEST_F(KeyboardShortcutSettingsTest, AStoredFileWithEveryRawNameReadsBackIdentically)
{
    const QStringList raws = QString::fromLatin1(kStoredRawNames).split(QLatin1Char(' '));
    ASSERT_EQ(raws.size(), 81);
    QByteArray stored = "[";
    // Builds ["move_up",[{"keyCode":0,"modifiers":0}],"move_down",[{"keyCode":1,"modifiers":0}]
    // and so on. The index serves as key code, so each action gets a binding of its own and two
    // mixed-up names would be noticed.
    for (qsizetype index = 0; index < raws.size(); ++index) {
        if (index > 0)
            stored += ',';
        stored += '"' + raws[index].toLatin1() + R"(",[{"keyCode":)" + QByteArray::number(index)
            + R"(,"modifiers":0}])";
    }
    stored += ']';
    m_defaults->set(kKey, stored);

    const auto settings = restart();
    // Equal sizes mean that no two raw names landed on the same action.
    ASSERT_EQ(settings->customShortcuts().size(), raws.size());
    for (qsizetype index = 0; index < raws.size(); ++index) {
        const std::optional<KeyboardAction> action = keyboardActionFromRaw(raws[index]);
        ASSERT_TRUE(action) << raws[index].toStdString();
        EXPECT_EQ(toRaw(*action), raws[index]);
        EXPECT_EQ(settings->shortcuts(*action), QList<CustomKeyboardShortcut>{quint16(index)});
    }
    // Holds byte for byte because the names above are in declaration order and encode() has to
    // write in that order too, without spaces.
    EXPECT_EQ(KeyboardShortcutSettings::encode(settings->customShortcuts()), stored);
}

TEST(KeyboardPreset, TextsAndRawValues)
{
    const QList<KeyboardPreset>& all = allKeyboardPresets();
    ASSERT_EQ(all.size(), 5);
    const char* raws[] = {"orthodox", "macOS", "vim", "emacs", "ledgerCommander"};
    const char* names[]
        = {"Orthodox (Ledger Commander)", "macOS (Finder-style)", "Vim (modal)", "Emacs", "Ledger Commander"};
    // The arrays are read by position, so they must keep the order of allKeyboardPresets().
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(toRaw(all.at(i)), QLatin1String(raws[i]));
        EXPECT_EQ(keyboardPresetFromRaw(QLatin1String(raws[i])), all.at(i));
        EXPECT_EQ(displayName(all.at(i)), QLatin1String(names[i]));
        EXPECT_FALSE(description(all.at(i)).isEmpty());
    }
    // Raw names are matched with their case: vim and macOS are known, Vim and macos are not.
    EXPECT_EQ(keyboardPresetFromRaw(QStringLiteral("Vim")), std::nullopt);
    EXPECT_EQ(keyboardPresetFromRaw(QStringLiteral("macos")), std::nullopt);
}

TEST_F(KeyboardShortcutSettingsTest, AnUnknownOrMistypedPresetReadsAsOrthodox)
{
    const auto settings = make();
    // The number 2 must not be taken as a position in the preset list; only a known raw name
    // stored as a string counts.
    for (const QVariant& stored :
         {QVariant(QStringLiteral("Vim")), QVariant(QStringLiteral("")), QVariant(qint64(2))}) {
        m_defaults->set(kPresetKey, stored);
        EXPECT_EQ(settings->currentPreset(), KeyboardPreset::orthodox) << stored.toString().toStdString();
    }
    settings->setCurrentPreset(KeyboardPreset::emacs);
    EXPECT_EQ(m_defaults->string(kPresetKey), QStringLiteral("emacs"));
}

class UnreadableOverrides : public ::testing::TestWithParam<QVariant>, public ShortcutStore
{
};

TEST_P(UnreadableOverrides, LoadNothingAndStayStoredUntilABindingChanges)
{
    m_defaults->set(kKey, GetParam());
    const auto settings = restart();
    EXPECT_TRUE(settings->customShortcuts().isEmpty());
    // Loading is all or nothing. In ["rename", [], "redo"] the first pair is sound, yet rename
    // still has its default 120 and not the empty list.
    EXPECT_EQ(settings->shortcuts(A::rename), QList<CustomKeyboardShortcut>{{120}});
    // Reads the file through a second UserDefaults: the value that failed to load is left as it
    // was.
    EXPECT_EQ(UserDefaults(path()).value(kKey), GetParam());

    // The first change of a binding writes the table, and the old value is replaced for good; 8 is
    // the shift flag alone.
    settings->setShortcuts({{120, ModifierFlags::shift}}, A::rename);
    EXPECT_EQ(UserDefaults(path()).data(kKey), QByteArray(R"(["rename",[{"keyCode":120,"modifiers":8}]])"));
}

// Among the cases are an object in place of the array, an odd number of elements, an id in the
// wrong case, a missing key code, a key code of 70000 that does not fit 16 bits (at most 65535),
// negative modifiers, and good JSON stored as a string instead of data.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableOverrides,
    ::testing::Values(QVariant(QByteArray("not json")), QVariant(QByteArray("")),
                      QVariant(QByteArray(R"({"rename": []})")),
                      QVariant(QByteArray(R"(["rename", [], "redo"])")),
                      QVariant(QByteArray(R"(["rename", [], "Rename", []])")),
                      QVariant(QByteArray(R"(["rename", [{"modifiers": 0}]])")),
                      QVariant(QByteArray(R"(["rename", [{"keyCode": 70000, "modifiers": 0}]])")),
                      QVariant(QByteArray(R"(["rename", [{"keyCode": 1, "modifiers": -8}]])")),
                      QVariant(QByteArray(R"(["rename", {"keyCode": 1, "modifiers": 0}])")),
                      QVariant(QByteArray(R"([7, []])")), QVariant(QStringLiteral(R"(["rename", []])")),
                      QVariant(qint64(3))));

TEST(KeyboardShortcutTableCoding, DecodesWhatItEncodes)
{
    KeyboardShortcutTable table;
    // The Emacs preset makes a good sample since it has plain chords, typed sequences and unbound
    // actions.
    for (const auto& entry : DefaultKeyboardShortcuts::presetOverrides(KeyboardPreset::emacs))
        table.insert(entry.first, entry.second);
    EXPECT_EQ(KeyboardShortcutSettings::decode(KeyboardShortcutSettings::encode(table)), table);
    EXPECT_EQ(KeyboardShortcutSettings::encode({}), "[]");
    EXPECT_EQ(KeyboardShortcutSettings::decode("[]"), KeyboardShortcutTable());
    // Pairs may come in any order.
    EXPECT_EQ(
        KeyboardShortcutSettings::decode(R"(["redo", [], "move_up", [{"keyCode": 126, "modifiers": 0}]])"),
        (KeyboardShortcutTable{{A::moveUp, {{126}}}, {A::redo, {}}}));
}

}  // namespace

}  // namespace keyboardShortcutSettingsTest
