/*
 * Registers the commands that change the list's text size and switch its size bars, keeping the
 * outcome in the settings. The text size is written or removed before the change is announced, so
 * a listener that reads the setting finds the new state. The handlers hold references to the
 * settings and the notification center, which must outlive them.
 */
#include "Quillmast/model/panecommands/ListAppearanceCommands.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <algorithm>

void ListAppearanceCommands::registerOn(CommandRegistry& registry, UserDefaults& defaults,
                                        NotificationCenter& notifications)
{
    registry.add(CommandId::increaseListText, [&defaults, &notifications](const CommandContext&) {
        changeListTextSize(defaults, notifications, 1);
    });
    registry.add(CommandId::decreaseListText, [&defaults, &notifications](const CommandContext&) {
        changeListTextSize(defaults, notifications, -1);
    });
    registry.add(CommandId::resetListText, [&defaults, &notifications](const CommandContext&) {
        // With the key gone, the next step counts from the default again: one increase then stores
        // 14.
        defaults.remove(listFontSizeKey);
        notifications.post(listAppearanceChanged);
    });
    registry.add(CommandId::toggleSizeBars, [&defaults](const CommandContext&) {
        defaults.set(showSizeBarsKey, !defaults.boolForKey(showSizeBarsKey));
    });
}

void ListAppearanceCommands::changeListTextSize(UserDefaults& defaults, NotificationCenter& notifications,
                                                int step)
{
    qint64 size = defaults.integer(listFontSizeKey).value_or(0);
    if (size < 1)
        size = defaultListFontSize;
    // At 18, a step of 1 gives 19 and is clamped to 18. A stored value outside the range is pulled
    // in too: 40 with a step of -1 becomes 18.
    size = std::clamp<qint64>(size + step, minimumListFontSize, maximumListFontSize);
    defaults.set(listFontSizeKey, size);
    notifications.post(listAppearanceChanged);
}
