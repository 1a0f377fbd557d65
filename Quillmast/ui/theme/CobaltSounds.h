#pragma once

#include "Quillmast/model/feedback/OperationSounds.h"

#include <QString>

class SoundPlayer;
class ThemeManager;
class UserDefaults;

// The retro bleeps of Cobalt Commander: the desktop's event sounds at the
// end of file operations, heard only while that theme is current and the
// user has switched them on ("cobaltSoundsEnabled", read at every event).
// GUI thread only.
class CobaltSounds : public OperationSounds
{
public:
    static inline const QString enabledKey = QStringLiteral("cobaltSoundsEnabled");
    static inline const QString themeId = QStringLiteral("cobalt-commander");

    CobaltSounds(UserDefaults& defaults, ThemeManager& themes, SoundPlayer& player);

    // On the standard defaults, the shared theme manager and libcanberra.
    static CobaltSounds& shared();
    // The stored setting of the standard defaults; absent reads off.
    static bool enabled();
    static void setEnabled(bool enabled);

    // The freedesktop sound theme's name for the event.
    static QString soundName(Event event);

    void play(Event event) override;

private:
    UserDefaults& m_defaults;
    ThemeManager& m_themes;
    SoundPlayer& m_player;
};
