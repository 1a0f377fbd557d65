/*
 * Keeps one table row per menu command and answers from it what the command's raw name is and
 * whether it is available. Going from command to row is a plain array index, which works only
 * while the rows follow the enum's declaration order. Going from raw name to command uses a hash
 * built from the same rows on first use, so both directions agree as long as no two rows share a
 * raw name. A new command therefore needs an enumerator and a row at the same position.
 */
#include "Quillmast/model/menu/MenuCommand.h"

#include <QHash>

#include <ostream>

namespace {

// One table row, made only of constant-expression types so that the whole table can be constexpr.
struct CommandInfo
{
    // Read only when the reverse hash is built; info() finds a row by its position and does not
    // compare this field.
    MenuCommand command;
    // Not always the enumerator's spelling: about has "orderFrontStandardAboutPanel:" and
    // terminate ends in a colon. The text therefore has to be written out for each row and kept to
    // Latin-1, which is how it is converted.
    const char* raw;
    // False while the subsystem behind the command is still missing.
    bool available;
};

// In declaration order, so the command is its own index.
constexpr CommandInfo kCommands[] = {
    {MenuCommand::about, "orderFrontStandardAboutPanel:", true},
    {MenuCommand::showPreferences, "showPreferences", false},
    {MenuCommand::checkForUpdates, "checkForUpdates", true},
    {MenuCommand::terminate, "terminate:", true},
    {MenuCommand::newTab, "newTab", true},
    {MenuCommand::closeTab, "closeTab", true},
    {MenuCommand::newWindow, "newWindow", true},
    {MenuCommand::openFolder, "openFolder", true},
    {MenuCommand::viewFile, "viewFile", false},
    {MenuCommand::editFile, "editFile", false},
    {MenuCommand::copyToOtherPane, "copyToOtherPane", false},
    {MenuCommand::moveToOtherPane, "moveToOtherPane", false},
    {MenuCommand::makeDirectory, "makeDirectory", false},
    {MenuCommand::deleteSelected, "deleteSelected", false},
    {MenuCommand::deleteImmediately, "deleteImmediately", false},
    {MenuCommand::emptyTrash, "emptyTrash:", false},
    {MenuCommand::renameFile, "renameFile", false},
    {MenuCommand::copyToOtherPaneAs, "copyToOtherPaneAs", false},
    {MenuCommand::moveToOtherPaneAs, "moveToOtherPaneAs", false},
    {MenuCommand::duplicateSelected, "duplicateSelected", false},
    {MenuCommand::newFolderWithSelection, "newFolderWithSelection", false},
    {MenuCommand::makeAlias, "makeAlias", false},
    {MenuCommand::makeSymlink, "makeSymlink", false},
    {MenuCommand::makeSymlinkInOtherPane, "makeSymlinkInOtherPane", false},
    {MenuCommand::createArchive, "createArchive", false},
    {MenuCommand::refresh, "refresh", true},
    {MenuCommand::selectAll, "selectAll", true},
    {MenuCommand::invertSelection, "invertSelection", true},
    {MenuCommand::deselectAll, "deselectAll", true},
    {MenuCommand::selectByPattern, "selectByPattern", false},
    {MenuCommand::deselectByPattern, "deselectByPattern", false},
    {MenuCommand::showFileInfo, "showFileInfo", false},
    {MenuCommand::compareFiles, "compareFiles", false},
    {MenuCommand::undo, "undo:", true},
    {MenuCommand::redo, "redo:", true},
    {MenuCommand::cut, "cut:", true},
    {MenuCommand::copy, "copy:", true},
    {MenuCommand::paste, "paste:", true},
    {MenuCommand::toggleHiddenFiles, "toggleHiddenFiles", true},
    {MenuCommand::toggleSplitOrientation, "toggleSplitOrientation", true},
    {MenuCommand::toggleSizeBars, "toggleSizeBars", true},
    {MenuCommand::calculateFolderSizes, "calculateFolderSizes", true},
    {MenuCommand::setViewModeList, "setViewModeList", true},
    {MenuCommand::setViewModeIcon, "setViewModeIcon", true},
    {MenuCommand::setViewModeColumn, "setViewModeColumn", true},
    {MenuCommand::setViewModeColumnBrowser, "setViewModeColumnBrowser", true},
    {MenuCommand::setSortKey, "setSortKey:", true},
    {MenuCommand::setSortAscending, "setSortAscending", true},
    {MenuCommand::setSortDescending, "setSortDescending", true},
    {MenuCommand::setGroupBy, "setGroupBy:", true},
    {MenuCommand::useViewSettingsAsDefaults, "useViewSettingsAsDefaults", true},
    {MenuCommand::restoreDefaultViewSettings, "restoreDefaultViewSettings", true},
    {MenuCommand::setFlatViewOff, "setFlatViewOff", true},
    {MenuCommand::setFlatViewMixedNoFolders, "setFlatViewMixedNoFolders", true},
    {MenuCommand::setFlatViewMixed, "setFlatViewMixed", true},
    {MenuCommand::cycleTheme, "cycleTheme", true},
    {MenuCommand::selectTheme, "selectTheme:", true},
    {MenuCommand::toggleTerminal, "toggleTerminal", false},
    {MenuCommand::focusTerminal, "focusTerminal", false},
    {MenuCommand::increaseTerminalFont, "increaseTerminalFont", false},
    {MenuCommand::decreaseTerminalFont, "decreaseTerminalFont", false},
    {MenuCommand::increaseListText, "increaseListText", true},
    {MenuCommand::decreaseListText, "decreaseListText", true},
    {MenuCommand::resetListText, "resetListText", true},
    {MenuCommand::toggleSidebar, "toggleSidebar", false},
    {MenuCommand::focusSidebar, "focusSidebar", false},
    {MenuCommand::togglePreview, "togglePreview", false},
    {MenuCommand::toggleSyncBrowsing, "toggleSyncBrowsing", true},
    {MenuCommand::toggleDropstack, "toggleDropstack", false},
    {MenuCommand::addToDropstack, "addToDropstack", false},
    {MenuCommand::clearDropstack, "clearDropstack", false},
    {MenuCommand::toggleActivity, "toggleActivity", false},
    {MenuCommand::toggleLog, "toggleLog", false},
    {MenuCommand::showQuickOpen, "showQuickOpen", false},
    {MenuCommand::goToPath, "goToPath", false},
    {MenuCommand::goBack, "goBack", true},
    {MenuCommand::goForward, "goForward", true},
    {MenuCommand::goUp, "goUp", true},
    {MenuCommand::goHome, "goHome", true},
    {MenuCommand::goRoot, "goRoot", true},
    {MenuCommand::goVolumes, "goVolumes", true},
    {MenuCommand::goiCloudDrive, "goiCloudDrive", false},
    {MenuCommand::goGoogleDrive, "goGoogleDrive", false},
    {MenuCommand::goDropbox, "goDropbox", false},
    {MenuCommand::goOneDrive, "goOneDrive", false},
    {MenuCommand::connectSFTP, "connectSFTP", false},
    {MenuCommand::connectFTP, "connectFTP", false},
    {MenuCommand::connectS3, "connectS3", false},
    {MenuCommand::connectWebDAV, "connectWebDAV", false},
    {MenuCommand::connectSMB, "connectSMB", false},
    {MenuCommand::connectAFP, "connectAFP", false},
    {MenuCommand::connectNFS, "connectNFS", false},
    {MenuCommand::connectGoogleDrive, "connectGoogleDrive", false},
    {MenuCommand::connectOneDrive, "connectOneDrive", false},
    {MenuCommand::connectDropbox, "connectDropbox", false},
    {MenuCommand::connectRackspace, "connectRackspace", false},
    {MenuCommand::showFolderSync, "showFolderSync", false},
    {MenuCommand::showDiskUsageAnalyzer, "showDiskUsageAnalyzer", false},
    {MenuCommand::openInExternalTerminal, "openInExternalTerminal", false},
    {MenuCommand::showSplitFile, "showSplitFile", false},
    {MenuCommand::showCombineFiles, "showCombineFiles", false},
    {MenuCommand::showProcessViewer, "showProcessViewer", false},
    {MenuCommand::deleteSelectedApp, "deleteSelectedApp", false},
    {MenuCommand::miniaturize, "miniaturize:", true},
    {MenuCommand::zoom, "zoom:", true},
    {MenuCommand::showWorkspaces, "showWorkspaces", false},
    {MenuCommand::arrangeInFront, "arrangeInFront:", true},
    {MenuCommand::showTips, "showTips", false},
    {MenuCommand::takeTour, "takeTour", false},
    {MenuCommand::showKeyboardShortcuts, "showKeyboardShortcuts", false},
    {MenuCommand::showHelp, "showHelp", false},
    {MenuCommand::showTerminalFollowSetup, "showTerminalFollowSetup", false},
    {MenuCommand::submitBug, "submitBug", false},
    {MenuCommand::requestFeature, "requestFeature", false},
    {MenuCommand::sendDiagnosticLog, "sendDiagnosticLog", false},
};

// Enumerators count from 0, so the last one's value plus 1 is the number of commands. A command
// added in the middle of the enum without a row stops the build here. Only the count is checked:
// two swapped rows would still compile, so the order must be kept by hand. A command added after
// sendDiagnosticLog has to take its place in this line.
static_assert(std::size(kCommands) == size_t(MenuCommand::sendDiagnosticLog) + 1);

// The index is not range-checked, so command must be a declared enumerator and not an integer cast
// from elsewhere.
const CommandInfo& info(MenuCommand command)
{
    return kCommands[size_t(command)];
}

}  // namespace

// Builds a new string on each call from the row's literal, colon included: setSortKey gives
// "setSortKey:".
QString toRaw(MenuCommand command)
{
    return QString::fromLatin1(info(command).raw);
}

// The match is exact, including case and the trailing colon: "setSortKey:" gives setSortKey, while
// "setSortKey" and an empty string give nullopt.
std::optional<MenuCommand> menuCommandFromRaw(const QString& raw)
{
    // Filled once, on the first call, and only read afterwards; the language makes that
    // initialisation of a local static safe even when threads arrive together.
    static const QHash<QString, MenuCommand> byRaw = [] {
        QHash<QString, MenuCommand> table;
        for (const CommandInfo& entry : kCommands)
            table.insert(QString::fromLatin1(entry.raw), entry.command);
        // insert replaces the value of an equal key, so with a repeated raw name the later row
        // would win and the earlier command could no longer be found by name.
        return table;
    }();
    // constFind neither adds an entry for an unknown name nor changes the table, which is const.
    const auto found = byRaw.constFind(raw);
    if (found == byRaw.cend())
        return std::nullopt;
    // Dereferencing a QHash iterator gives the value, here the command, and not the key.
    return *found;
}

// A fixed property of the command, read from its row: showPreferences gives false, goBack true. It
// does not depend on an open window or a selection, and MenuActions::perform does not consult it,
// so a caller that cares has to ask first.
bool isAvailable(MenuCommand command)
{
    return info(command).available;
}

// GoogleTest finds this function by its name and argument type, so a failed comparison prints
// "newTab" rather than a bare number. The stream pointer must not be null.
void PrintTo(MenuCommand command, std::ostream* os)
{
    *os << toRaw(command).toStdString();
}
