/*
 * Decides a menu item's state in layers, and the order of the layers matters. rules() settles the
 * size bar toggle first and then, with a window, the file commands; each of these returns at once.
 * Every other command collects its check mark from the theme, mode and pane steps in turn, and the
 * last one to set it wins. validate() then combines the outcome with what the registry can run.
 * Nothing is cached between calls, so each answer reflects the pane and defaults at that moment.
 */
#include "Quillmast/model/menu/MenuValidator.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/menu/MenuEntry.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

namespace {

const QString kShowSizeBars = QStringLiteral("showSizeBars");

bool isLocalOnly(CommandId command)
{
    switch (command) {
    case CommandId::duplicate:
    case CommandId::newFolderWithSelection:
    case CommandId::makeAlias:
    case CommandId::makeSymlink:
    case CommandId::makeSymlinkInOtherPane:
    case CommandId::createArchive: return true;
    default: return false;
    }
}

// Leaves checked, toolTip and title unset, so the item keeps whatever it shows for them.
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
                                      const QString& currentThemeId, const CommandRegistry& commands) const
{
    // An item without a command is never put to the registry and stays enabled.
    if (!entry.command)
        return {};
    MenuItemState state = rules(entry, window, currentThemeId);
    // The registry can only take away: an item the rules disabled stays disabled, and isAvailable
    // is not asked about it. Check mark and tooltip pass through unchanged.
    state.enabled = state.enabled && commands.isAvailable(*entry.command, {entry.representedObject});
    return state;
}

MenuItemState MenuValidator::rules(const MenuEntry& entry, const DualPaneController* window,
                                   const QString& currentThemeId) const
{
    MenuItemState state;
    if (!entry.command)
        return state;
    // Comes before any use of window, because the mark depends on the stored default alone and
    // must also be right with no window open.
    if (*entry.command == CommandId::toggleSizeBars) {
        state.checked = m_defaults.boolForKey(kShowSizeBars);
        return state;
    }
    // An empty result means "not a file command" and lets the later steps run; a disabled state is
    // a result and ends here. Without a window these commands keep enabled = true, and the
    // registry decides.
    if (window) {
        if (const std::optional<MenuItemState> file = validateFileCommand(entry, *window))
            return *file;
    }
    if (*entry.command == CommandId::selectTheme)
        state.checked = entry.representedObject == currentThemeId;
    // Assigned only when modeCheck knows the command, so the mark set for a theme above survives.
    if (const std::optional<bool> checked = modeCheck(entry, window))
        state.checked = checked;
    if (window)
        validatePaneSetting(entry, *window, state);
    return state;
}

std::optional<MenuItemState> MenuValidator::validateFileCommand(const MenuEntry& entry,
                                                                const DualPaneController& window) const
{
    const CommandId command = *entry.command;
    if (isLocalOnly(command)) {
        // Matters for makeSymlinkInOtherPane alone, which needs both panes local; the other
        // commands look at the active pane only.
        const bool otherPaneUsable = window.inactivePaneManager().isLocalProvider();
        MenuItemState state;
        if (!window.activePaneIsLocal()
            || (command == CommandId::makeSymlinkInOtherPane && !otherPaneUsable)) {
            state.enabled = false;
            state.toolTip = localOnlyToolTip;
            return state;
        }
        // An empty text, not an unset one: it removes localOnlyToolTip left from a time when the
        // pane was not local.
        state.toolTip = QString();
        state.enabled = !window.activePaneManager().itemsForOperation().isEmpty();
        return state;
    }
    // Exactly one item is needed: one enables the command, none or two disable it.
    if (command == CommandId::copyToPaneAs || command == CommandId::moveToPaneAs)
        return enabledIf(window.activePaneManager().itemsForOperation().size() == 1);
    return std::nullopt;
}

std::optional<bool> MenuValidator::modeCheck(const MenuEntry& entry, const DualPaneController* window)
{
    // With no window the fallbacks are off and list, so the "off" and list items carry the marks.
    const FlatViewMode flat = window ? window->activePaneManager().flatViewMode() : FlatViewMode::off;
    const ViewMode view = window ? window->activePaneManager().viewMode() : ViewMode::list;
    switch (*entry.command) {
    case CommandId::setFlatViewOff: return flat == FlatViewMode::off;
    case CommandId::setFlatViewMixedNoFolders: return flat == FlatViewMode::mixedNoFolders;
    case CommandId::setFlatViewMixed: return flat == FlatViewMode::mixed;
    case CommandId::setViewModeList: return view == ViewMode::list;
    case CommandId::setViewModeIcon: return view == ViewMode::icon;
    case CommandId::setViewModeColumn: return view == ViewMode::column;
    case CommandId::setViewModeColumnBrowser: return view == ViewMode::columnBrowser;
    default: return std::nullopt;
    }
}

void MenuValidator::validatePaneSetting(const MenuEntry& entry, const DualPaneController& window,
                                        MenuItemState& state)
{
    const PaneManager& pane = window.activePaneManager();
    switch (*entry.command) {
    case CommandId::setSortKey: {
        // The menu offers no "Type": a pane sorted by type shows its mark at "Kind".
        const SortKey key = pane.sortKey() == SortKey::type ? SortKey::kind : pane.sortKey();
        state.checked = entry.representedObject == toRaw(key);
        break;
    }
    case CommandId::setSortAscending: state.checked = pane.sortOrder() == SortOrder::ascending; break;
    case CommandId::setSortDescending: state.checked = pane.sortOrder() == SortOrder::descending; break;
    case CommandId::setGroupBy:
        state.checked = entry.representedObject == toRaw(pane.groupBy());
        // Only the list view draws group headers.
        state.enabled = pane.viewMode() == ViewMode::list;
        break;
    default: break;
    }
}
