/*
 * Presses keys through handle() and checks which command ran, where the cursor landed, what was
 * selected or opened, and whether the key counted as taken. Tables of cases cover the presets,
 * unavailable commands, visible rows, Enter, type-ahead and typed sequences, and single tests
 * cover the remaining rules. Effects are read back from the two panes, from the pending sequence
 * and from the lists the fake main view records, so a test sets up the view or pane first, then
 * presses, then compares. Sequence tests advance the fixture's clock themselves instead of waiting
 * out a pause.
 */
#include "tests/Quillmast/keyboard/dispatch/DispatchFixture.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <QSignalSpy>
#include <QTest>

namespace keyboardHandlerTest {

namespace {

using namespace std::chrono_literals;
using test::press;
using test::typing;
namespace keys = test::keys;

// The case names below use other words for these flags: Ctrl in a name goes with cmd, Alt with opt
// and Super with ctl. "EmacsSuperW" is therefore W with ctl, and "CtrlZ" is Z with cmd.
constexpr ModifierFlags cmd = ModifierFlags::command;
constexpr ModifierFlags opt = ModifierFlags::option;
constexpr ModifierFlags ctl = ModifierFlags::control;
constexpr ModifierFlags shift = ModifierFlags::shift;

// Where a key leaves the active pane's cursor, starting on "item10.txt".
enum class Cursor { stays, up, down, first, last, pageUp, pageDown };

// A row may stop after handled: the defaults then expect no recorded command, an unmoved cursor
// and the left pane still active. An empty {} in the command's place also means no command, and is
// there only to reach the cursor or side after it.
struct KeyCase
{
    const char* name;
    KeyboardPreset preset;
    KeyPress key;
    bool handled;
    std::optional<CommandId> command = std::nullopt;
    Cursor cursor = Cursor::stays;
    PaneSide side = PaneSide::left;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// A failing case is then reported by its name instead of as a dump of bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Works out the row from the start row and the pane's current items, so the table need not know
// how long the listing is. A page move is clamped at both ends: from a start smaller than
// pageSize, pageUp gives 0 rather than a negative row.
int expectedRow(const PaneManager& pane, Cursor cursor, int start)
{
    // size() returns a 64-bit qsizetype, and std::min below needs both its arguments to be of one
    // type, hence the cast.
    const int last = int(pane.filteredItems().size()) - 1;
    switch (cursor) {
    case Cursor::stays: return start;
    case Cursor::up: return start - 1;
    case Cursor::down: return start + 1;
    case Cursor::first: return 0;
    case Cursor::last: return last;
    case Cursor::pageUp: return std::max(start - KeyboardHandler::pageSize, 0);
    case Cursor::pageDown: return std::min(start + KeyboardHandler::pageSize, last);
    }
    // Each enumerator returns inside the switch. A new one left out of it would end here with -1,
    // which is no valid row.
    return -1;
}

class KeyResolutionTest : public test::DispatchFixture, public ::testing::WithParamInterface<KeyCase>
{
};

// One key is checked for four effects at once. The cursor is always read from the left pane, even
// when the key makes the right one active, so the Tab case expects Cursor::stays together with
// PaneSide::right.
TEST_P(KeyResolutionTest, KeyRunsTheBoundCommandOfThePreset)
{
    const KeyCase& c = GetParam();
    usePreset(c.preset);
    const int start = rowOf(left(), "item10.txt");
    left().setCursorIndex(start);

    EXPECT_EQ(handle(c.key), c.handled);

    // The whole list is compared, so the command must run exactly once and nothing beside it.
    // Where the case names no command, a cursor move or a pane switch must leave the list empty.
    const QList<CommandId> expected = c.command ? QList<CommandId>{*c.command} : QList<CommandId>{};
    EXPECT_EQ(m_view->m_performed, expected);
    EXPECT_EQ(left().cursorIndex(), expectedRow(left(), c.cursor, start));
    EXPECT_EQ(m_panes->activePaneSide(), c.side);
}

using P = KeyboardPreset;
using C = CommandId;

// The same key can mean different things by preset: ctl+U swaps the panes under ledgerCommander,
// but moves a page up under orthodox, as the sequence table shows. J under macOS is handled
// without moving the cursor because type-ahead takes the letter. The function at the end turns
// each case's name into the test's name, which GoogleTest requires to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Presets, KeyResolutionTest,
    ::testing::Values(
        // Movement.
        KeyCase{"DownArrow", P::orthodox, press(keys::down), true, {}, Cursor::down},
        KeyCase{"J", P::orthodox, press(keys::j), true, {}, Cursor::down},
        KeyCase{"K", P::orthodox, press(keys::k), true, {}, Cursor::up},
        KeyCase{"UpArrowWithShift", P::orthodox, press(keys::up, shift), true, {}, Cursor::up},
        KeyCase{"MacOSLeavesJToTypeAhead", P::macOS, press(keys::j), true, {}, Cursor::stays},
        KeyCase{"EmacsAltN", P::emacs, press(keys::n, opt), true, {}, Cursor::down},
        KeyCase{"Home", P::orthodox, press(keys::home), true, {}, Cursor::first},
        KeyCase{"MacOSCtrlUp", P::macOS, press(keys::up, cmd), true, {}, Cursor::first},
        KeyCase{"End", P::orthodox, press(keys::end), true, {}, Cursor::last},
        KeyCase{"ShiftG", P::orthodox, press(keys::g, shift), true, {}, Cursor::last},
        KeyCase{"PageDown", P::orthodox, press(keys::pageDown), true, {}, Cursor::pageDown},
        KeyCase{"EmacsCtrlAltV", P::emacs, press(keys::v, cmd | opt), true, {}, Cursor::pageDown},
        KeyCase{"PageUp", P::orthodox, press(keys::pageUp), true, {}, Cursor::pageUp},
        KeyCase{"LedgerSuperUSwapsInstead", P::ledgerCommander, press(keys::u, ctl), true, C::swapPanes},
        KeyCase{"Tab", P::orthodox, press(keys::tab), true, {}, Cursor::stays, PaneSide::right},
        // Window commands.
        KeyCase{"F5", P::orthodox, press(keys::f5), true, C::copyToPane},
        KeyCase{"CtrlShiftC", P::orthodox, press(keys::c, cmd | shift), true, C::copyToPane},
        KeyCase{"F6", P::orthodox, press(keys::f6), true, C::moveToPane},
        KeyCase{"F8", P::orthodox, press(keys::f8), true, C::deleteFiles},
        KeyCase{"ShiftF8", P::orthodox, press(keys::f8, shift), true, C::deleteImmediately},
        KeyCase{"ShiftDelete", P::orthodox, press(keys::forwardDelete, shift), true, C::deleteImmediately},
        KeyCase{"F7", P::orthodox, press(keys::f7), true, C::makeDirectory},
        KeyCase{"F2", P::orthodox, press(keys::f2), true, C::rename},
        KeyCase{"F3", P::orthodox, press(keys::f3), true, C::viewFile},
        KeyCase{"F4", P::orthodox, press(keys::f4), true, C::editFile},
        KeyCase{"F1", P::orthodox, press(keys::f1), true, C::help},
        KeyCase{"F9", P::orthodox, press(keys::f9), true, C::compareFiles},
        KeyCase{"BacktickTogglesTheTerminal", P::orthodox, press(keys::backtick), true, C::toggleTerminal},
        KeyCase{"Slash", P::orthodox, press(keys::slash), true, C::quickFilter},
        KeyCase{"CtrlF", P::orthodox, press(keys::f, cmd), true, C::quickSearch},
        KeyCase{"CtrlShiftF", P::orthodox, press(keys::f, cmd | shift), true, C::fullSearch},
        KeyCase{"CtrlZ", P::orthodox, press(keys::z, cmd), true, C::undo},
        KeyCase{"CtrlShiftZ", P::orthodox, press(keys::z, cmd | shift), true, C::redo},
        KeyCase{"CtrlAltPLocal", P::orthodox, press(keys::p, cmd | opt), true, C::setPermissions},
        KeyCase{"VimY", P::vim, press(keys::y), true, C::copyToClipboard},
        KeyCase{"VimP", P::vim, press(keys::p), true, C::pasteFromClipboard},
        KeyCase{"MacOSCtrlN", P::macOS, press(keys::n, cmd), true, C::makeDirectory},
        KeyCase{"EmacsSuperW", P::emacs, press(keys::w, ctl), true, C::cutToClipboard},
        KeyCase{"LedgerAltF7", P::ledgerCommander, press(keys::f7, opt), true, C::fullSearch},
        KeyCase{"LedgerShiftF6", P::ledgerCommander, press(keys::f6, shift), true, C::rename},
        KeyCase{"LedgerShiftF5", P::ledgerCommander, press(keys::f5, shift), true, C::copyToPaneAs},
        KeyCase{"LedgerAltF5", P::ledgerCommander, press(keys::f5, opt), true, C::createArchive},
        // F9 with a modifier is the preset's chord, not Compare.
        KeyCase{"LedgerAltF9Unpacks", P::ledgerCommander, press(keys::f9, opt), true, C::extractArchive},
        KeyCase{"AltF9IsUnboundByDefault", P::orthodox, press(keys::f9, opt), false},
        // Actions left to the menu answer every one of their chords too.
        KeyCase{"CtrlPOpensQuickOpen", P::orthodox, press(keys::p, cmd), true, C::quickOpen},
        KeyCase{"EmacsAltXOpensQuickOpen", P::emacs, press(keys::x, opt), true, C::quickOpen},
        KeyCase{"CtrlKConnects", P::orthodox, press(keys::k, cmd), true, C::sftpConnect},
        // Nothing takes it and it types nothing.
        KeyCase{"ShiftF9", P::orthodox, press(keys::f9, shift), false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// --- the chain's rules ---

using KeyboardHandlerTest = test::DispatchFixture;

// The command named here is the one withdrawn from the view before the key is pressed; it has to
// be the one the key is bound to, or the test would show nothing.
struct UnavailableCase
{
    const char* name;
    KeyPress key;
    CommandId unavailable;
};

void PrintTo(const UnavailableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnavailableCommandTest : public test::DispatchFixture,
                               public ::testing::WithParamInterface<UnavailableCase>
{
};

// No later row may run on the key: backtick, bound to the terminal and to
// Go Home, must not go home while there is no terminal.
TEST_P(UnavailableCommandTest, AnUnavailableCommandTakesItsKeyAndNothingRuns)
{
    // Starting in a subfolder makes a stray Go Home visible as a change of path.
    const QString beta = m_home.path() + "/beta";
    // The navigation has to finish before the spy further down is created, or its own loading
    // signal would be counted as one caused by the key.
    QCoro::waitFor(left().navigate(beta));
    const int cursor = left().cursorIndex();
    m_view->m_unavailable = {GetParam().unavailable};
    // A navigation would have begun before the key returned.
    QSignalSpy loading(&left(), &PaneManager::isLoadingChanged);

    // The key is reported as handled although no command runs. That is what keeps it from the
    // later rows of the chain.
    EXPECT_TRUE(handle(GetParam().key));

    EXPECT_TRUE(m_view->m_performed.isEmpty());
    // Gives work queued by the key a chance to run before the path is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(loading.size(), 0);
    EXPECT_EQ(left().currentPath(), beta);
    EXPECT_EQ(left().cursorIndex(), cursor);
    // An empty buffer shows that the key did not end in type-ahead either, which matters for
    // Ctrl+V, since V is a letter that could be searched for.
    EXPECT_TRUE(left().quickSearchBuffer().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UnavailableCommandTest,
    ::testing::Values(
        UnavailableCase{"BacktickWithoutATerminal", press(keys::backtick), CommandId::toggleTerminal},
        UnavailableCase{"F5WithoutCopying", press(keys::f5), CommandId::copyToPane},
        UnavailableCase{"PlainF9WithoutComparing", press(keys::f9), CommandId::compareFiles},
        // A key that would otherwise end in type-ahead.
        UnavailableCase{"CtrlVWithoutPasting", press(keys::v, cmd), CommandId::pasteFromClipboard}),
    [](const ::testing::TestParamInfo<UnavailableCase>& info) { return std::string(info.param.name); });

// Here the command is not withdrawn from the view; the provider the pane shows is what rules it
// out. The outcome differs from an unavailable command: the key is not swallowed but passed on,
// and type-ahead takes it as "p".
TEST_F(KeyboardHandlerTest, PermissionsOnAServerLetTheKeyGoOnDownTheChain)
{
    auto server = std::make_shared<test::FakeListingProvider>();
    server->setFolder("/srv",
                      test::FakeFolder{{test::fileItem("pics", 0, true, "/srv")}, nullptr, 0, nullptr});
    // The switch must be complete before the key is pressed, because the answer depends on the
    // provider the pane has at that moment.
    QCoro::waitFor(left().switchProvider(server, "/srv", std::nullopt, false));

    // Nothing else is bound to Ctrl+Alt+P: the letter searches.
    EXPECT_TRUE(handle(press(keys::p, cmd | opt)));
    EXPECT_TRUE(m_view->m_performed.isEmpty());
    EXPECT_EQ(left().quickSearchBuffer(), "p");
}

// The chain asks the provider, not its class: a server that says it sets
// permissions gets the key.
TEST_F(KeyboardHandlerTest, PermissionsOnAServerThatSetsThemRunTheCommand)
{
    auto server = std::make_shared<test::FakeListingProvider>();
    // This trait is the only difference in setup from the test above, so it alone decides between
    // running the command and searching for the letter.
    server->declaredTraits.setsPermissions = true;
    server->setFolder("/srv",
                      test::FakeFolder{{test::fileItem("pics", 0, true, "/srv")}, nullptr, 0, nullptr});
    QCoro::waitFor(left().switchProvider(server, "/srv", std::nullopt, false));

    EXPECT_TRUE(handle(press(keys::p, cmd | opt)));
    EXPECT_EQ(m_view->m_performed, QList<CommandId>{CommandId::setPermissions});
    EXPECT_TRUE(left().quickSearchBuffer().isEmpty());
}

// Shift+Down selects the row it leaves, not the one it reaches. The first press selects start and
// moves to start + 1, the second selects start + 1 and moves to start + 2, so two presses select
// two rows and the cursor's row is not among them.
TEST_F(KeyboardHandlerTest, ShiftDownExtendsTheSelection)
{
    const int start = rowOf(left(), "item10.txt");
    left().setCursorIndex(start);
    handle(press(keys::down, shift));
    handle(press(keys::down, shift));
    EXPECT_EQ(left().selectedIndices(), (QSet<int>{start, start + 1}));
    EXPECT_EQ(left().cursorIndex(), start + 2);
}

// In visual mode the range includes the cursor's row, unlike with Shift+Down: two moves down from
// start select three rows. Escape works in two stages. The first press only ends the mode and
// keeps the three rows selected, and the second clears them.
TEST_F(KeyboardHandlerTest, VisualModeSelectsTheRangeAndEscapeLeavesItThenClears)
{
    const int start = rowOf(left(), "item10.txt");
    left().setCursorIndex(start);
    handle(press(keys::v, shift));
    handle(press(keys::down));
    handle(press(keys::j));
    EXPECT_EQ(left().selectedIndices(), (QSet<int>{start, start + 1, start + 2}));

    handle(press(keys::escape));
    EXPECT_FALSE(left().isVisualMode());
    EXPECT_EQ(left().selectedIndices().size(), 3);
    handle(press(keys::escape));
    EXPECT_TRUE(left().selectedIndices().isEmpty());
}

// With no row below, the move must neither pass the end nor wrap round, and the range stays at the
// single row where the mode began.
TEST_F(KeyboardHandlerTest, DownOnTheLastRowInVisualModeStaysThere)
{
    left().moveCursorToEnd();
    const int last = left().cursorIndex();
    handle(press(keys::v, shift));
    handle(press(keys::down));
    EXPECT_EQ(left().cursorIndex(), last);
    EXPECT_EQ(left().selectedIndices(), QSet<int>{last});
}

// Both keys act on the cursor's row before moving down. Space takes start, Insert takes start + 1,
// and the cursor ends on start + 2, which is left unselected.
TEST_F(KeyboardHandlerTest, SpaceAndInsertToggleTheCursorRowAndMoveOn)
{
    const int start = rowOf(left(), "item10.txt");
    left().setCursorIndex(start);
    handle(press(keys::space));
    handle(press(keys::insert));
    EXPECT_EQ(left().selectedIndices(), (QSet<int>{start, start + 1}));
    EXPECT_EQ(left().cursorIndex(), start + 2);
}

// The panes begin with different settings: the left shows hidden files and the active right one
// does not. The toggle turns the right pane's value to true and gives the left the same one.
// Flipping each pane by itself would switch the left off and keep them out of step.
TEST_F(KeyboardHandlerTest, ToggleHiddenSetsBothPanesFromTheActiveOne)
{
    left().setShowHiddenFiles(true);
    m_panes->activatePane(PaneSide::right);
    handle(press(keys::period, cmd));
    EXPECT_TRUE(left().showHiddenFiles());
    EXPECT_TRUE(right().showHiddenFiles());
}

// The rows the view claims to show, followed by the row each of the three jumps must reach.
struct VisibleCase
{
    VisibleRows rows;
    int top;
    int middle;
    int bottom;
};

class VisibleRowsTest : public test::DispatchFixture, public ::testing::WithParamInterface<VisibleCase>
{
};

// The three jumps run one after another in the same test, each starting where the last one ended.
// The fake view's rows do not change with the cursor, so all three are measured against the same
// range.
TEST_P(VisibleRowsTest, ShiftHMAndShiftLJumpWithinTheVisibleRows)
{
    m_view->m_visibleRows = GetParam().rows;
    left().setCursorIndex(5);
    handle(press(keys::h, shift));
    EXPECT_EQ(left().cursorIndex(), GetParam().top);
    handle(press(keys::m));
    EXPECT_EQ(left().cursorIndex(), GetParam().middle);
    handle(press(keys::l, shift));
    EXPECT_EQ(left().cursorIndex(), GetParam().bottom);
}

// With 20 rows from row 10, the bottom is 10 + 20 - 1 = 29 and the middle is 10 + 19 / 2 = 19,
// rounded down. An empty view must give row 0, not -1, and the cursor starts on 5 so that the jump
// to 0 is a real move. With a single row all three jumps meet on it.
INSTANTIATE_TEST_SUITE_P(Rows, VisibleRowsTest,
                         ::testing::Values(VisibleCase{{10, 20}, 10, 19, 29}, VisibleCase{{0, 0}, 0, 0, 0},
                                           VisibleCase{{3, 1}, 3, 3, 3}));

// The two Z presses form one typed sequence and give a single "center", so the first Z alone
// scrolls nothing. The other two keys scroll by one line in opposite directions, recorded as "1"
// and "-1".
TEST_F(KeyboardHandlerTest, ScrollKeysScrollTheActiveView)
{
    handle(press(keys::z));
    handle(press(keys::z));
    handle(press(keys::e, cmd));
    handle(press(keys::y, ctl));
    EXPECT_EQ(m_view->m_scrolls, (QStringList{"center", "1", "-1"}));
}

// Only "1" is known as a bookmark. Adding ctl to cmd still reaches it, so two presses record two
// visits; the third, with shift, is handled too but must leave the count at two.
TEST_F(KeyboardHandlerTest, BookmarkDigitsNeedCtrlAndAKnownBookmark)
{
    m_view->m_bookmarks = {"1"};
    EXPECT_TRUE(handle(press(keys::one, cmd)));
    EXPECT_TRUE(handle(press(keys::one, cmd | ctl)));
    EXPECT_EQ(m_view->m_bookmarksVisited, (QStringList{"1", "1"}));

    // Shift never reaches the bookmark row; the digit then searches.
    EXPECT_TRUE(handle(press(keys::one, cmd | shift)));
    EXPECT_EQ(m_view->m_bookmarksVisited.size(), 2);
}

// No bookmark is set here, so the bookmark row lets the key go on. Type-ahead then takes the digit
// in spite of the modifier and finds "1st.txt".
TEST_F(KeyboardHandlerTest, CtrlDigitWithoutABookmarkSearchesForTheDigit)
{
    left().setCursorIndex(rowOf(left(), "item10.txt"));
    EXPECT_TRUE(handle(press(keys::one, cmd)));
    EXPECT_EQ(cursorName(left()), "1st.txt");
}

// Both conditions are needed for this restriction: a text field being edited and a visible
// terminal. Down and A are then returned as unhandled and the cursor keeps its row, while backtick
// still toggles the terminal.
TEST_F(KeyboardHandlerTest, WhileATextFieldIsEditedBesideTheTerminalOnlyTheTerminalChordCounts)
{
    m_view->m_editingText = true;
    m_view->m_terminalVisible = true;
    const int cursor = left().cursorIndex();

    EXPECT_FALSE(handle(press(keys::down)));
    EXPECT_FALSE(handle(press(keys::a)));
    EXPECT_EQ(left().cursorIndex(), cursor);
    EXPECT_TRUE(handle(press(keys::backtick)));
    EXPECT_EQ(m_view->m_performed, QList<CommandId>{CommandId::toggleTerminal});
}

// Editing text does not hold keys back by itself. With the terminal hidden, Down moves the cursor
// from row 3 to row 4.
TEST_F(KeyboardHandlerTest, WhileATextFieldIsEditedWithoutTheTerminalKeysDispatchAsUsual)
{
    m_view->m_editingText = true;
    left().setCursorIndex(3);
    EXPECT_TRUE(handle(press(keys::down)));
    EXPECT_EQ(left().cursorIndex(), 4);
}

// --- Enter ---

TEST_F(KeyboardHandlerTest, EnterOpensTheFolderUnderTheCursor)
{
    // Enter only starts the navigation, and the path changes later. The test therefore polls with
    // the event loop running for up to 5000 ms, and only then looks for "[..]" in the new listing.
    // L without a modifier opens the item just as Enter does, here leading back to the parent.
    left().setCursorIndex(rowOf(left(), "beta"));
    EXPECT_TRUE(handle(press(keys::returnKey)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return left().currentPath() == m_home.path() + "/beta"; }, 5000));

    left().setCursorIndex(rowOf(left(), "[..]"));
    EXPECT_TRUE(handle(press(keys::l)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return left().currentPath() == m_home.path(); }, 5000));
}

// An empty archivesAsFolders leaves the setting untouched, so those cases check the behaviour a
// user gets without ever choosing one.
struct EnterCase
{
    const char* name;
    std::optional<bool> archivesAsFolders;
    ItemOpening opening;
};

class EnterFileTest : public test::DispatchFixture, public ::testing::WithParamInterface<EnterCase>
{
};

// The view's m_opened list must hold exactly one entry, with the right kind of opening and the
// right file, and the pane passed along must be the left one itself.
TEST_P(EnterFileTest, EnterOpensFilesByTheirKind)
{
    if (GetParam().archivesAsFolders)
        m_defaults.set(KeyboardHandler::openArchivesAsFoldersKey, *GetParam().archivesAsFolders);
    left().setCursorIndex(rowOf(left(), GetParam().name));
    EXPECT_TRUE(handle(press(keys::returnKey)));
    using Opened = std::pair<ItemOpening, QString>;
    EXPECT_EQ(m_view->m_opened, QList<Opened>{Opened(GetParam().opening, GetParam().name)});
    EXPECT_EQ(m_view->m_openedIn, &left());
}

// Extensions match in any letter case, as "pack.ZIP" shows. Both "delta.gz" and "src.tar.gz" end
// in .gz, but the first is a single packed file to extract and the second an archive to open. With
// the setting off, all three go to the default application like any plain file.
INSTANTIATE_TEST_SUITE_P(Files, EnterFileTest,
                         ::testing::Values(EnterCase{"pack.ZIP", std::nullopt, ItemOpening::openArchive},
                                           EnterCase{"delta.gz", std::nullopt, ItemOpening::extractArchive},
                                           EnterCase{"src.tar.gz", std::nullopt, ItemOpening::openArchive},
                                           EnterCase{"alpha.txt", std::nullopt,
                                                     ItemOpening::openWithDefaultApp},
                                           EnterCase{"pack.ZIP", false, ItemOpening::openWithDefaultApp},
                                           EnterCase{"delta.gz", false, ItemOpening::openWithDefaultApp},
                                           EnterCase{"src.tar.gz", false, ItemOpening::openWithDefaultApp}));

// canOpen() answers false for this opening, so open() must not be called. Enter is still taken, so
// it cannot go on to mean something else.
TEST_F(KeyboardHandlerTest, EnterOnAFileThatCannotBeOpenedYetTakesTheKeyAndLeavesTheFileAlone)
{
    m_view->m_unavailableOpenings = {ItemOpening::openWithDefaultApp};
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    EXPECT_TRUE(handle(press(keys::returnKey)));
    EXPECT_TRUE(m_view->m_opened.isEmpty());
    EXPECT_EQ(cursorName(left()), "alpha.txt");
}

// --- type-ahead ---

struct TypeAheadCase
{
    // The keys are pressed in this order within one search, so B and then E look for "be", not for
    // "b" followed by "e".
    QList<KeyPress> keys;
    const char* expected;
};

class TypeAheadDispatchTest : public test::DispatchFixture,
                              public ::testing::WithParamInterface<TypeAheadCase>
{
};

TEST_P(TypeAheadDispatchTest, UnboundLettersAndDigitsJumpToTheFirstMatchingName)
{
    left().setCursorIndex(rowOf(left(), "item10.txt"));
    for (const KeyPress& key : GetParam().keys)
        EXPECT_TRUE(handle(key));
    EXPECT_EQ(cursorName(left()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, TypeAheadDispatchTest,
                         ::testing::Values(TypeAheadCase{{press(keys::a)}, "alpha.txt"},
                                           TypeAheadCase{{press(keys::b), press(keys::e)}, "beta"},
                                           TypeAheadCase{{press(keys::b), press(keys::r)}, "Bravo.txt"},
                                           TypeAheadCase{{press(keys::b, shift)}, "beta"},
                                           TypeAheadCase{{press(keys::one)}, "1st.txt"},
                                           TypeAheadCase{{press(keys::d), press(keys::e)}, "delta.gz"},
                                           TypeAheadCase{{typing(QStringLiteral("\u00e9"))}, "item10.txt"}));

// With the setting off there is no last resort for an unbound letter, so it is returned as
// unhandled instead of being quietly swallowed.
TEST_F(KeyboardHandlerTest, TypeAheadSwitchedOffLeavesLettersUnhandled)
{
    m_defaults.set(KeyboardHandler::typeAheadSearchEnabledKey, false);
    left().setCursorIndex(rowOf(left(), "item10.txt"));
    EXPECT_FALSE(handle(press(keys::a)));
    EXPECT_EQ(cursorName(left()), "item10.txt");
}

// Type-ahead wants exactly one letter or digit. The three presses fail in different ways: a
// punctuation mark, two characters at once, and no text at all.
TEST_F(KeyboardHandlerTest, KeysThatTypeNoLetterOrDigitAreLeftAlone)
{
    EXPECT_FALSE(handle(typing(QStringLiteral("!"))));
    EXPECT_FALSE(handle(typing(QStringLiteral("ab"))));
    EXPECT_FALSE(handle(typing(QString())));
}

// --- typed sequences ---

struct Step
{
    // The pause before this key, counted from the previous one and not from the start. Steps of 0,
    // 600 and 400 ms put the keys at 0, 600 and 1000 ms.
    std::chrono::milliseconds after;
    KeyPress key;
};

// pending is what must still be waiting after the last step. It is empty when the sequence was
// completed, and "g" when a G is still waiting for its second key.
struct SequenceCase
{
    const char* name;
    KeyboardPreset preset;
    QList<Step> steps;
    Cursor cursor;
    std::optional<CommandId> command = std::nullopt;
    QString pending = {};
    PaneSide side = PaneSide::left;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequenceTest : public test::DispatchFixture, public ::testing::WithParamInterface<SequenceCase>
{
};

// Each step must be handled, including a first key that does nothing yet but wait. The effects are
// compared once, after the last step, so the cursor's place is the sum of all the keys.
TEST_P(SequenceTest, SequencesCompleteWithinTheirTimeLimit)
{
    const SequenceCase& c = GetParam();
    usePreset(c.preset);
    const int start = rowOf(left(), "item10.txt");
    left().setCursorIndex(start);
    for (const Step& step : c.steps) {
        m_clock.advance(step.after);
        EXPECT_TRUE(handle(step.key));
    }
    EXPECT_EQ(left().cursorIndex(), expectedRow(left(), c.cursor, start));
    const QList<CommandId> commands = c.command ? QList<CommandId>{*c.command} : QList<CommandId>{};
    EXPECT_EQ(m_view->m_performed, commands);
    EXPECT_EQ(m_sequence.pending(), c.pending);
    EXPECT_EQ(m_panes->activePaneSide(), c.side);
    // A consumed sequence key never reaches type-ahead.
    EXPECT_TRUE(left().quickSearchBuffer().isEmpty());
}

// Two G presses 400 ms apart count as one sequence, but 600 ms apart the second begins a new one.
// In the last case Down comes at 400 ms and the second G at 600 ms: had Down renewed the time,
// only 200 ms would have passed and the cursor would be on the first row. Sequences begun with a
// control chord have longer, so 1500 ms is still in time after Super+X.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SequenceTest,
    ::testing::Values(
        SequenceCase{
            "ggWithinTheLimit", P::orthodox, {{0ms, press(keys::g)}, {400ms, press(keys::g)}}, Cursor::first},
        SequenceCase{"FirstGWaits", P::orthodox, {{0ms, press(keys::g)}}, Cursor::stays, {}, "g"},
        SequenceCase{"ggAfterThePauseStartsAgain",
                     P::orthodox,
                     {{0ms, press(keys::g)}, {600ms, press(keys::g)}},
                     Cursor::stays,
                     {},
                     "g"},
        SequenceCase{"ThirdGCompletes",
                     P::orthodox,
                     {{0ms, press(keys::g)}, {600ms, press(keys::g)}, {400ms, press(keys::g)}},
                     Cursor::first},
        SequenceCase{"ZThenGStartsAnew",
                     P::orthodox,
                     {{0ms, press(keys::z)}, {100ms, press(keys::g)}},
                     Cursor::stays,
                     {},
                     "g"},
        SequenceCase{"ShiftGBetweenLeavesThePendingG",
                     P::orthodox,
                     {{0ms, press(keys::g)}, {100ms, press(keys::g, shift)}, {100ms, press(keys::g)}},
                     Cursor::first},
        SequenceCase{"SuperUIsAChordNotASequence", P::orthodox, {{0ms, press(keys::u, ctl)}}, Cursor::pageUp},
        SequenceCase{"EmacsSuperXSuperFWithinTwoSeconds",
                     P::emacs,
                     {{0ms, press(keys::x, ctl)}, {1500ms, press(keys::f, ctl)}},
                     Cursor::stays,
                     CommandId::goTo},
        SequenceCase{"EmacsSuperXO",
                     P::emacs,
                     {{0ms, press(keys::x, ctl)}, {100ms, press(keys::o)}},
                     Cursor::stays,
                     {},
                     {},
                     PaneSide::right},
        SequenceCase{"VimDD",
                     P::vim,
                     {{0ms, press(keys::d)}, {100ms, press(keys::d)}},
                     Cursor::stays,
                     CommandId::deleteFiles},
        SequenceCase{"VimSingleDWaits", P::vim, {{0ms, press(keys::d)}}, Cursor::stays, {}, "d"},
        // Keys that take no part leave the pending G and its time alone.
        SequenceCase{"SkippedKeysDoNotRenewTheTime",
                     P::orthodox,
                     {{0ms, press(keys::g)}, {400ms, press(keys::down)}, {200ms, press(keys::g)}},
                     Cursor::down,
                     {},
                     "g"}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// The counterpart of the 1500 ms case in the table. After 2100 ms the Super+X no longer counts, so
// Super+F acts as a chord of its own and goTo must not run.
TEST_F(KeyboardHandlerTest, AControlSequenceTimesOutAfterTwoSeconds)
{
    usePreset(KeyboardPreset::emacs);
    left().setCursorIndex(rowOf(left(), "alpha.txt"));
    EXPECT_TRUE(handle(press(keys::x, ctl)));
    m_clock.advance(2100ms);
    // Super+F alone opens the item under the cursor under this preset.
    EXPECT_TRUE(handle(press(keys::f, ctl)));
    EXPECT_TRUE(m_view->m_performed.isEmpty());
    using Opened = std::pair<ItemOpening, QString>;
    EXPECT_EQ(m_view->m_opened, QList<Opened>{Opened(ItemOpening::openWithDefaultApp, "alpha.txt")});
}

// A continues no sequence that starts with G and begins none itself. The waiting G is dropped, not
// added to the search, so the search is for "a" rather than "ga".
TEST_F(KeyboardHandlerTest, GThenAnUnboundLetterDropsTheGAndSearches)
{
    left().setCursorIndex(rowOf(left(), "item10.txt"));
    EXPECT_TRUE(handle(press(keys::g)));
    m_clock.advance(100ms);
    EXPECT_TRUE(handle(press(keys::a)));
    EXPECT_EQ(m_sequence.pending(), "");
    EXPECT_EQ(cursorName(left()), "alpha.txt");
}

// The pending sequence belongs to the keyboard, not to a pane. Tab takes no part in it and leaves
// the G waiting; the second G, 200 ms after the first, completes the sequence on the pane active
// by then. The right cursor goes to row 0 and the left one stays on 5.
TEST_F(KeyboardHandlerTest, ASequenceBegunInOnePaneFinishesInTheOther)
{
    left().setCursorIndex(5);
    right().setCursorIndex(5);
    handle(press(keys::g));
    m_clock.advance(100ms);
    handle(press(keys::tab));
    m_clock.advance(100ms);
    handle(press(keys::g));
    EXPECT_EQ(left().cursorIndex(), 5);
    EXPECT_EQ(right().cursorIndex(), 0);
}

// Quick Open is among the actions left to the menu for their chords. A typed sequence has no such
// second way in, so the handler must run the command itself.
TEST_F(KeyboardHandlerTest, ASequenceOfAnActionLeftToTheMenuRunsIt)
{
    m_shortcuts.setShortcuts({CustomKeyboardShortcut::typed("qo")}, KeyboardAction::quickOpen);
    handle(press(keys::q));
    EXPECT_TRUE(handle(press(keys::o)));
    EXPECT_EQ(m_view->m_performed, QList<CommandId>{CommandId::quickOpen});
}

// The rule for unavailable commands holds for sequences too. If the O were passed on, type-ahead
// would take it, so the cursor must still be on "item10.txt".
TEST_F(KeyboardHandlerTest, ACompletedSequenceWhoseCommandCannotRunIsStillTaken)
{
    m_shortcuts.setShortcuts({CustomKeyboardShortcut::typed("qo")}, KeyboardAction::quickOpen);
    m_view->m_unavailable = {CommandId::quickOpen};
    left().setCursorIndex(rowOf(left(), "item10.txt"));
    handle(press(keys::q));
    EXPECT_TRUE(handle(press(keys::o)));
    EXPECT_TRUE(m_view->m_performed.isEmpty());
    EXPECT_EQ(cursorName(left()), "item10.txt");
}

}  // namespace

}  // namespace keyboardHandlerTest
