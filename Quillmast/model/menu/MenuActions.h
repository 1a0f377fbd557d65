#pragma once

#include "Quillmast/model/menu/MenuCommand.h"

#include <QString>

class DualPaneController;
class NotificationCenter;
class PaneManager;
class UserDefaults;

// The menu commands that need nothing but the pane models and the user's
// settings: view settings, selection, tabs and navigation of the active
// pane, and the list's text size and size bars. Commands that wait for
// file-system work start it and return at once. GUI thread only.
class MenuActions
{
public:
    static inline const QString listFontSizeKey = QStringLiteral("listFontSize");
    static inline const QString showSizeBarsKey = QStringLiteral("showSizeBars");
    static inline const QString listAppearanceChanged = QStringLiteral("ListAppearanceChanged");
    static constexpr int defaultListFontSize = 13;
    static constexpr int minimumListFontSize = 10;
    static constexpr int maximumListFontSize = 18;

    MenuActions(UserDefaults& defaults, NotificationCenter& notifications);

    // Runs the command when it is one of these, on window, the main window
    // the menu acts on. False for every other command, and for the commands
    // that need a window while window is null (none is open).
    bool perform(MenuCommand command, const QString& representedObject, DualPaneController* window);

    // The stored size (13 when absent or below 1) moved by step and kept
    // within 10 to 18; stored and announced even when it did not move.
    void changeListTextSize(int step);
    void resetListText();
    void toggleSizeBars();

private:
    bool performOnPanes(MenuCommand command, const QString& representedObject, DualPaneController& window);
    static bool performViewSetting(MenuCommand command, const QString& representedObject, PaneManager& pane);
    static bool performNavigation(MenuCommand command, PaneManager& pane);
    static void toggleHiddenFiles(DualPaneController& window);

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
};
