/*
 * Checks that a global shortcut is stored in the user defaults and held through a grabber, and
 * that the two stay in step. Setting a shortcut writes it and grabs it at once; register_ works
 * from what is stored. A fake grabber stands in for the window system, so tests can refuse a chord
 * or press it.
 */
#include "Quillmast/model/keyboard/GlobalHotKey.h"

#include "Quillmast/model/keyboard/UsKeyCode.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/hotkey/FakeHotKeyGrabber.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The constants are named after PC keys: command appears as Ctrl, option as Alt and control as
// Super.
const CustomKeyboardShortcut ctrlAltH(UsKeyCode::kH, ModifierFlags::command | ModifierFlags::option);
const CustomKeyboardShortcut superShiftG(UsKeyCode::kG, ModifierFlags::control | ModifierFlags::shift);

class GlobalHotKeyTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    test::FakeHotKeyGrabber m_grabber;
    // Declared last because it is built from the defaults and the grabber and must be destroyed
    // before them.
    GlobalHotKey m_hotKey{m_defaults, &m_grabber};
};

TEST_F(GlobalHotKeyTest, NothingStoredRegistersNothing)
{
    // Having nothing to register counts as success; false is kept for a refused grab.
    EXPECT_TRUE(m_hotKey.register_());
    EXPECT_FALSE(m_grabber.held);
    EXPECT_FALSE(m_hotKey.shortcut());
}

TEST_F(GlobalHotKeyTest, StoresTheShortcutAsJsonDataAndGrabsIt)
{
    m_hotKey.setShortcut(ctrlAltH);
    ASSERT_EQ(m_defaults.typeOf(GlobalHotKey::shortcutKey), UserDefaults::StoredType::data);
    const QJsonObject stored = QJsonDocument::fromJson(*m_defaults.data(GlobalHotKey::shortcutKey)).object();
    EXPECT_EQ(stored.value(QStringLiteral("keyCode")).toInt(), UsKeyCode::kH);
    // 3 is command and option combined.
    EXPECT_EQ(stored.value(QStringLiteral("modifiers")).toInt(), 3);
    EXPECT_FALSE(stored.contains(QStringLiteral("sequence")));
    EXPECT_EQ(m_grabber.held, ctrlAltH);
    EXPECT_TRUE(m_hotKey.isRegistered());
}

TEST_F(GlobalHotKeyTest, ALaterShortcutReplacesTheFirstAndNoneReleasesIt)
{
    m_hotKey.setShortcut(ctrlAltH);
    m_hotKey.setShortcut(superShiftG);
    EXPECT_EQ(m_grabber.held, superShiftG);
    m_hotKey.setShortcut(std::nullopt);
    EXPECT_FALSE(m_grabber.held);
    EXPECT_FALSE(m_defaults.contains(GlobalHotKey::shortcutKey));
}

// A typed sequence such as "gg" is not a chord that can be grabbed, yet setting it must still
// release the old one.
TEST_F(GlobalHotKeyTest, ASequenceOrUnreadableValueRegistersNothingAndReleasesTheOldKey)
{
    m_hotKey.setShortcut(ctrlAltH);
    m_hotKey.setShortcut(CustomKeyboardShortcut::typed(QStringLiteral("gg")));
    EXPECT_FALSE(m_grabber.held);
    m_defaults.set(GlobalHotKey::shortcutKey, QByteArray("{not json"));
    EXPECT_FALSE(m_hotKey.shortcut());
    EXPECT_TRUE(m_hotKey.register_());
}

TEST_F(GlobalHotKeyTest, AChordAnotherApplicationHoldsIsRefused)
{
    m_grabber.takenElsewhere = {ctrlAltH};
    m_hotKey.setShortcut(ctrlAltH);
    EXPECT_FALSE(m_hotKey.isRegistered());
    EXPECT_FALSE(m_hotKey.register_());
    EXPECT_FALSE(m_grabber.held);
}

TEST_F(GlobalHotKeyTest, WithoutAnX11SessionNothingIsGrabbed)
{
    m_grabber.available = false;
    EXPECT_FALSE(m_hotKey.isAvailable());
    m_hotKey.setShortcut(ctrlAltH);
    EXPECT_FALSE(m_hotKey.isRegistered());
    // The count shows that grab was not even tried, which isRegistered alone could not tell.
    EXPECT_EQ(m_grabber.grabs, 0);
}

TEST_F(GlobalHotKeyTest, EveryPressRunsTheActionLaterOnTheGuiThreadInOrder)
{
    int presses = 0;
    m_hotKey.onPress = [&presses] { ++presses; };
    m_hotKey.setShortcut(ctrlAltH);
    m_grabber.press();
    m_grabber.press();
    // Still 0 because the action waits for the event loop, which first runs inside qWaitFor.
    EXPECT_EQ(presses, 0);
    ASSERT_TRUE(QTest::qWaitFor([&presses] { return presses == 2; }, 10000));
}

TEST_F(GlobalHotKeyTest, TheDesktopIsNeverAskedForItsOwnShortcuts)
{
    EXPECT_FALSE(GlobalHotKey::isUsedByMacOS(ctrlAltH));
}

}  // namespace
