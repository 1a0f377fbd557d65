#pragma once

#include <QString>

class CommandRegistry;
class NotificationCenter;
class UserDefaults;

// The commands of the list's look, which is the application's setting and
// not a window's: the list's text size and the size bars.
class ListAppearanceCommands
{
public:
    static inline const QString listFontSizeKey = QStringLiteral("listFontSize");
    static inline const QString showSizeBarsKey = QStringLiteral("showSizeBars");
    static inline const QString listAppearanceChanged = QStringLiteral("ListAppearanceChanged");
    static constexpr int defaultListFontSize = 13;
    static constexpr int minimumListFontSize = 10;
    static constexpr int maximumListFontSize = 18;

    static void registerOn(CommandRegistry& registry, UserDefaults& defaults,
                           NotificationCenter& notifications);

private:
    // The stored size (13 when absent or below 1) moved by step and kept
    // within 10 to 18; stored and announced even when it did not move.
    static void changeListTextSize(UserDefaults& defaults, NotificationCenter& notifications, int step);
};
