#pragma once

#include "tests/Quillmast/keyboard/dispatch/FakeMainView.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/KeyPress.h"
#include "Quillmast/model/keyboard/dispatch/KeyboardHandler.h"
#include "Quillmast/model/keyboard/dispatch/TypedSequence.h"
#include "Quillmast/model/window/DualPaneController.h"

#include <memory>

namespace test {

// Key codes of the US ANSI layout that the tests press.
namespace keys {
constexpr quint16 a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11, y = 16,
                  t = 17, q = 12, r = 15, w = 13, space = 49, one = 18, o = 31, u = 32, p = 35, l = 37,
                  j = 38, k = 40, n = 45, m = 46, period = 47, tab = 48, backtick = 50, backspace = 51,
                  escape = 53, returnKey = 36, slash = 44, e = 14, f1 = 122, f2 = 120, f3 = 99, f4 = 118,
                  f5 = 96, f6 = 97, f7 = 98, f8 = 100, f9 = 101, home = 115, end = 119, pageUp = 116,
                  pageDown = 121, left = 123, right = 124, down = 125, up = 126, forwardDelete = 117,
                  insert = 114;
}  // namespace keys

// A press of the key as a US keyboard types it: Shift gives capitals.
KeyPress press(quint16 keyCode, ModifierFlags modifiers = {});
// A press that types the text, on a key no binding names.
KeyPress typing(const QString& text);

// Two panes on a private home holding folders "beta" and "gamma" and the
// files "1st.txt", "alpha.txt", "Bravo.txt", "delta.gz", "item00.txt" to
// "item29.txt", "pack.ZIP" and "src.tar.gz"; a dispatcher over them with
// its own shortcut store, sequence and manual clock, running the commands
// of its own registry: the panes' and the cursor's for real, the rest
// recorded by the fake view.
class DispatchFixture : public PaneFixture
{
protected:
    DispatchFixture();

    // Applies the preset to the test's shortcut store.
    void usePreset(KeyboardPreset preset);
    bool handle(const KeyPress& key) { return m_handler.handleKeyDown(key); }
    PaneManager& left() const { return m_panes->leftPaneManager(); }
    PaneManager& right() const { return m_panes->rightPaneManager(); }
    PaneManager& active() const { return m_panes->activePaneManager(); }
    static QString cursorName(const PaneManager& pane);

private:
    // The type-ahead buffer then empties only when a test says so.
    PaneServices servicesWithManualPauses();

protected:
    ManualPauses m_pauses{&m_clock};
    ScopedHome m_home;
    std::unique_ptr<DualPaneController> m_panes;
    CommandRegistry m_commands;
    std::unique_ptr<FakeMainView> m_view;
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    TypedSequence m_sequence{m_clock};
    KeyboardHandler m_handler;
};

}  // namespace test
