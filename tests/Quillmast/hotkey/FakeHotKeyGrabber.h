#pragma once

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/HotKeyGrabber.h"

#include <QList>

#include <optional>

namespace test {

// A window system that grants every chord except those another
// application holds, and presses the held one on request.
class FakeHotKeyGrabber : public HotKeyGrabber
{
public:
    bool isAvailable() const override { return available; }
    bool grab(const CustomKeyboardShortcut& shortcut, std::function<void()> onPress) override
    {
        if (takenElsewhere.contains(shortcut))
            return false;
        held = shortcut;
        m_onPress = std::move(onPress);
        ++grabs;
        return true;
    }
    void ungrab() override
    {
        held.reset();
        m_onPress = nullptr;
    }
    // The user presses the held chord anywhere on the desktop.
    void press() const
    {
        if (m_onPress)
            m_onPress();
    }

    bool available = true;
    QList<CustomKeyboardShortcut> takenElsewhere;
    std::optional<CustomKeyboardShortcut> held;
    int grabs = 0;

private:
    std::function<void()> m_onPress;
};

}  // namespace test
