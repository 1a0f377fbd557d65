/*
 * Turns the end of a file operation into a named desktop sound, but only after the event has
 * passed two gates, the stored switch and the current theme.
 */
#include "Quillmast/ui/theme/CobaltSounds.h"

#include "Quillmast/model/platform/CanberraSoundPlayer.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"

CobaltSounds::CobaltSounds(UserDefaults& defaults, ThemeManager& themes, SoundPlayer& player)
    : m_defaults(defaults)
    , m_themes(themes)
    , m_player(player)
{
}

CobaltSounds& CobaltSounds::shared()
{
    // Created on the first call and never deleted, so no destructor of it runs at exit.
    static CobaltSounds* sounds
        = new CobaltSounds(UserDefaults::standard(), ThemeManager::shared(), CanberraSoundPlayer::shared());
    return *sounds;
}

bool CobaltSounds::enabled()
{
    return UserDefaults::standard().boolForKey(enabledKey);
}

void CobaltSounds::setEnabled(bool enabled)
{
    UserDefaults::standard().set(enabledKey, enabled);
}

QString CobaltSounds::soundName(Event event)
{
    switch (event) {
    case Event::operationComplete: return QStringLiteral("complete");
    case Event::delete_: return QStringLiteral("trash-empty");
    case Event::conflict: return QStringLiteral("dialog-warning");
    case Event::error: return QStringLiteral("dialog-error");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

void CobaltSounds::play(Event event)
{
    // Asks the defaults given to the constructor, while enabled() and setEnabled() use the
    // standard ones; for shared() they are the same.
    if (!m_defaults.boolForKey(enabledKey))
        return;
    if (m_themes.currentTheme()->id() != themeId)
        return;
    m_player.playEvent(soundName(event));
}
