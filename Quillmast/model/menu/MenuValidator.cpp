#include "Quillmast/model/menu/MenuValidator.h"

#include "Quillmast/model/menu/MenuEntry.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <typeinfo>

namespace {

const QString kShowSizeBars = QStringLiteral("showSizeBars");

bool isLocalOnly(MenuCommand command)
{
    switch (command) {
    case MenuCommand::duplicateSelected:
    case MenuCommand::newFolderWithSelection:
    case MenuCommand::makeAlias:
    case MenuCommand::makeSymlink:
    case MenuCommand::makeSymlinkInOtherPane:
    case MenuCommand::createArchive: return true;
    default: return false;
    }
}

bool isOnLocalDisk(const PaneManager& pane)
{
    const TessalProvider* provider = pane.provider().get();
    return provider && typeid(*provider) == typeid(LocalProvider) && !pane.isInArchive();
}

MenuItemState enabledIf(bool enabled)
{
    MenuItemState state;
    state.enabled = enabled;
    return state;
}

}  // namespace

MenuValidator::MenuValidator(const UserDefaults& defaults)
    : m_defaults(defaults)
{
}

MenuItemState MenuValidator::validate(const MenuEntry& entry, const DualPaneController* window,
                                      const QString& currentThemeId) const
{
    if (!entry.command)
        return {};
    MenuItemState state = rules(entry, window, currentThemeId);
    state.enabled = state.enabled && isAvailable(*entry.command);
    return state;
}

MenuItemState MenuValidator::rules(const MenuEntry& entry, const DualPaneController* window,
                                   const QString& currentThemeId) const
{
    MenuItemState state;
    if (!entry.command)
        return state;
    if (*entry.command == MenuCommand::toggleSizeBars) {
        state.checked = m_defaults.boolForKey(kShowSizeBars);
        return state;
    }
    if (window) {
        if (const std::optional<MenuItemState> file = validateFileCommand(entry, *window))
            return *file;
    }
    if (*entry.command == MenuCommand::selectTheme)
        state.checked = entry.representedObject == currentThemeId;
    if (const std::optional<bool> checked = modeCheck(entry, window))
        state.checked = checked;
    if (window)
        validatePaneSetting(entry, *window, state);
    return state;
}

std::optional<MenuItemState> MenuValidator::validateFileCommand(const MenuEntry& entry,
                                                                const DualPaneController& window) const
{
    const MenuCommand command = *entry.command;
    if (isLocalOnly(command)) {
        const bool otherPaneUsable = isOnLocalDisk(window.inactivePaneManager());
        MenuItemState state;
        if (!window.activePaneIsLocal()
            || (command == MenuCommand::makeSymlinkInOtherPane && !otherPaneUsable)) {
            state.enabled = false;
            state.toolTip = localOnlyToolTip;
            return state;
        }
        state.toolTip = QString();
        state.enabled = !window.activePaneManager().itemsForOperation().isEmpty();
        return state;
    }
    if (command == MenuCommand::copyToOtherPaneAs || command == MenuCommand::moveToOtherPaneAs)
        return enabledIf(window.activePaneManager().itemsForOperation().size() == 1);
    return std::nullopt;
}

std::optional<bool> MenuValidator::modeCheck(const MenuEntry& entry, const DualPaneController* window)
{
    const FlatViewMode flat = window ? window->activePaneManager().flatViewMode() : FlatViewMode::off;
    const ViewMode view = window ? window->activePaneManager().viewMode() : ViewMode::list;
    switch (*entry.command) {
    case MenuCommand::setFlatViewOff: return flat == FlatViewMode::off;
    case MenuCommand::setFlatViewMixedNoFolders: return flat == FlatViewMode::mixedNoFolders;
    case MenuCommand::setFlatViewMixed: return flat == FlatViewMode::mixed;
    case MenuCommand::setViewModeList: return view == ViewMode::list;
    case MenuCommand::setViewModeIcon: return view == ViewMode::icon;
    case MenuCommand::setViewModeColumn: return view == ViewMode::column;
    case MenuCommand::setViewModeColumnBrowser: return view == ViewMode::columnBrowser;
    default: return std::nullopt;
    }
}

void MenuValidator::validatePaneSetting(const MenuEntry& entry, const DualPaneController& window,
                                        MenuItemState& state)
{
    const PaneManager& pane = window.activePaneManager();
    switch (*entry.command) {
    case MenuCommand::setSortKey: {
        // The menu offers no "Type": a pane sorted by type shows its mark at "Kind".
        const SortKey key = pane.sortKey() == SortKey::type ? SortKey::kind : pane.sortKey();
        state.checked = entry.representedObject == toRaw(key);
        break;
    }
    case MenuCommand::setSortAscending: state.checked = pane.sortOrder() == SortOrder::ascending; break;
    case MenuCommand::setSortDescending: state.checked = pane.sortOrder() == SortOrder::descending; break;
    case MenuCommand::setGroupBy:
        state.checked = entry.representedObject == toRaw(pane.groupBy());
        // Only the list view draws group headers.
        state.enabled = pane.viewMode() == ViewMode::list;
        break;
    default: break;
    }
}
