/*
 * Stands in for the main window in dispatch tests: it notes what was asked of it, so a test can
 * compare the notes with the keys it pressed.
 */
#include "tests/Quillmast/keyboard/dispatch/FakeMainView.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "TessalCore/core/FileItem.h"

namespace test {

// The list is built once, on the first call. A command left out of it gets no recording entry from
// recordOn().
const QList<CommandId>& FakeMainView::recordedCommands()
{
    using C = CommandId;
    static const QList<CommandId> commands{
        C::quickFilter,
        C::selectByPattern,
        C::deselectByPattern,
        C::copyToPane,
        C::copyToPaneAs,
        C::moveToPane,
        C::copyToClipboard,
        C::cutToClipboard,
        C::pasteFromClipboard,
        C::deleteFiles,
        C::deleteImmediately,
        C::makeDirectory,
        C::rename,
        C::duplicate,
        C::newFolderWithSelection,
        C::viewFile,
        C::editFile,
        C::compareFiles,
        C::syncPanes,
        C::swapPanes,
        C::toggleTerminal,
        C::focusTerminal,
        C::focusSidebar,
        C::cycleTheme,
        C::fullSearch,
        C::quickSearch,
        C::undo,
        C::redo,
        C::bookmarks,
        C::addBookmark,
        C::goTo,
        C::quickLook,
        C::fileInfo,
        C::setPermissions,
        C::batchRename,
        C::createArchive,
        C::extractArchive,
        C::gitPanel,
        C::help,
        C::increaseTerminalFont,
        C::decreaseTerminalFont,
        C::increaseListText,
        C::decreaseListText,
        C::resetListText,
        C::sftpConnect,
        C::quickOpen,
        C::quit,
    };
    return commands;
}

FakeMainView::FakeMainView(DualPaneController& panes)
    : m_panes(panes)
{
}

void FakeMainView::recordOn(CommandRegistry& registry)
{
    for (const CommandId command : recordedCommands()) {
        // Both lambdas capture this, so the view must be alive whenever the registry runs them.
        // The second reads m_unavailable at each call, so a test can make a command unavailable
        // after registration.
        registry.add(
            command, [this, command](const CommandContext&) { m_performed.append(command); },
            [this, command](const CommandContext&) { return !m_unavailable.contains(command); });
    }
}

// Openings pile up in the list, but only the pane of the latest one is kept.
void FakeMainView::open(ItemOpening opening, const FileItem& item, PaneManager& pane)
{
    m_opened.append({opening, item.name()});
    m_openedIn = &pane;
}

bool FakeMainView::navigateToBookmark(const QString& shortcut)
{
    // An unknown shortcut returns false and leaves no trace among the visited bookmarks.
    if (!m_bookmarks.contains(shortcut))
        return false;
    m_bookmarksVisited.append(shortcut);
    return true;
}

}  // namespace test
