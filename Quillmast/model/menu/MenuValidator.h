#pragma once

#include <QList>
#include <QString>

#include <optional>

class CommandRegistry;
class DualPaneController;
class PaneManager;
class UserDefaults;
class FileItem;
struct MenuEntry;

// How a menu item shows at one moment.
struct MenuItemState
{
    bool enabled = true;
    // None leaves the check mark as it is.
    std::optional<bool> checked;
    // None leaves the tooltip as it is; an empty text removes it.
    std::optional<QString> toolTip;
    // None leaves the title as it is ("Undo Copy of 3 Items").
    std::optional<QString> title;
};

// Decides, when a menu opens and again when an item fires, whether the item
// may run on the main window in front and which check mark it shows. Items
// whose command the registry cannot run now are disabled. The editing items (undo,
// cut, copy, paste, select all) are decided by whoever holds the keyboard,
// not here.
class MenuValidator
{
public:
    static inline const QString localOnlyToolTip = QStringLiteral(
        "Only available for files on this computer (not servers, cloud storage or archives).");

    explicit MenuValidator(const UserDefaults& defaults);

    // window is null while no main window is open; commands are those of
    // the window, or the application's without one.
    MenuItemState validate(const MenuEntry& entry, const DualPaneController* window,
                           const QString& currentThemeId, const CommandRegistry& commands) const;

    // The rules alone, as they decide once every subsystem is present.
    MenuItemState rules(const MenuEntry& entry, const DualPaneController* window,
                        const QString& currentThemeId) const;

private:
    std::optional<MenuItemState> validateFileCommand(const MenuEntry& entry,
                                                     const DualPaneController& window) const;
    static std::optional<bool> modeCheck(const MenuEntry& entry, const DualPaneController* window);
    static void validatePaneSetting(const MenuEntry& entry, const DualPaneController& window,
                                    MenuItemState& state);

    const UserDefaults& m_defaults;
};
