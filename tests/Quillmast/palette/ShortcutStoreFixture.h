#pragma once

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace test {

// A shortcut store of its own over private defaults.
class ShortcutStoreFixture : public ::testing::Test
{
protected:
    TempDir m_storeDir;
    UserDefaults m_storeDefaults{m_storeDir(QStringLiteral("shortcuts.json"))};
    NotificationCenter m_storeCenter;
    KeyboardShortcutSettings m_shortcuts{m_storeDefaults, m_storeCenter};
};

}  // namespace test
