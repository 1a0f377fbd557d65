/*
 * Carries a tool command from the menu to its window and the tool's report back to the panes.
 * setOpener() fills the table of openers, and registerOn() then adds handlers just for the rows
 * found in it, so the openers must be set first. A handler calls open(), which gathers the request
 * from the panes, refuses with a beep or a notice, or calls the opener. The reporter given to the
 * tool leads to followUp(), which moves or refreshes the panes as the row says.
 */
#include "Quillmast/model/tools/ToolEntryPoints.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/tools/LocalFolderOpening.h"
#include "Quillmast/model/tools/ToolEntryTable.h"
#include "Quillmast/model/window/DualPaneController.h"

ToolEntryPoints::ToolEntryPoints(DualPaneController& panes, UserPrompter& prompter, QObject* window,
                                 QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(window)
{
}

// A second opener for the same command replaces the first. open() looks it up on each call, so the
// new one counts without registering again.
void ToolEntryPoints::setOpener(CommandId command, ToolOpener opener)
{
    m_openers.insert(command, std::move(opener));
}

void ToolEntryPoints::registerOn(CommandRegistry& registry)
{
    for (const ToolEntry& row : ToolEntryTable::rows()) {
        if (!m_openers.contains(row.command))
            continue;
        const auto run = [this, command = row.command](const CommandContext& context) {
            open(command, context.argument);
        };
        // This test makes the command unavailable beforehand; requestFor() repeats it, since
        // open() can also be called directly.
        if (row.input == ToolInput::localFolder)
            registry.add(row.command, run, [this](const CommandContext&) { return m_panes.activePaneIsLocal(); });
        else
            registry.add(row.command, run);
    }
}

// An empty path means the cursor item. Any other must equal the path of an item the active pane
// lists now; an item that has left the listing gives none.
std::optional<FileItem> ToolEntryPoints::itemFor(const QString& path) const
{
    const PaneManager& pane = m_panes.activePaneManager();
    if (path.isEmpty())
        return pane.cursorItem();
    for (const FileItem& item : pane.items()) {
        if (item.path() == path)
            return item;
    }
    return std::nullopt;
}

// No value makes open() beep. A request with an empty item list is still a request, and the tool
// opens with it.
std::optional<ToolRequest> ToolEntryPoints::requestFor(const ToolEntry& row, const QString& itemPath) const
{
    const PaneManager& active = m_panes.activePaneManager();
    ToolRequest request;
    switch (row.input) {
    case ToolInput::nothing: break;
    case ToolInput::bothFolders:
        request.folders = {m_panes.leftPaneManager().currentPath(), m_panes.rightPaneManager().currentPath()};
        break;
    case ToolInput::activeFolder: request.folders = {active.currentPath()}; break;
    case ToolInput::localFolder:
        if (!m_panes.activePaneIsLocal())
            return std::nullopt;
        request.folders = {active.currentPath()};
        break;
    case ToolInput::cursorItem:
    case ToolInput::cursorFile:
        request.item = itemFor(itemPath);
        if (!request.item)
            return std::nullopt;
        // The item is already found here, so only its kind is left to judge: a folder or the
        // parent entry is refused for a tool that needs a file.
        if (row.input == ToolInput::cursorFile
            && (request.item->isDirectory() || request.item->isParentDirectoryEntry()))
            return std::nullopt;
        break;
    case ToolInput::selectedLocalItems:
        // Leaves the items empty instead of refusing, and itemsNamed stays false even when an
        // argument named some. The archive test is separate because a local provider alone does
        // not settle it.
        if (!active.isLocalProvider() || active.isInArchive())
            break;
        if (itemPath.isEmpty()) {
            request.items = active.selectedItems();
            break;
        }
        // Set before the lookup, so the tool can tell named items that were not found from an
        // empty selection. Of two named paths with one no longer listed, the request holds the
        // other.
        request.itemsNamed = true;
        for (const QString& path : itemPath.split(QChar(0), Qt::SkipEmptyParts)) {
            if (std::optional<FileItem> item = itemFor(path))
                request.items.append(*item);
        }
        break;
    }
    return request;
}

// The counterpart of the split in requestFor(). An empty list gives an empty argument, which is
// read there as the selection.
QString ToolEntryPoints::itemsArgument(const QStringList& paths)
{
    return paths.join(QChar(0));
}

QCoro::Task<> ToolEntryPoints::open(CommandId command, QString itemPath)
{
    const ToolEntry* row = ToolEntryTable::rowFor(command);
    if (!row || !m_openers.contains(command))
        co_return;
    // Comes before the local-only test, so a missing item beeps even on a pane that would
    // otherwise get the notice.
    const std::optional<ToolRequest> request = requestFor(*row, itemPath);
    if (!request) {
        Q_EMIT m_panes.beepRequested();
        co_return;
    }
    if (!row->localOnlyAction.isEmpty() && !m_panes.activePaneManager().isLocalProvider()) {
        auto telling = tellLocalOnly(row->localOnlyAction);
        co_await telling;
        co_return;
    }
    // The tool may report long after this coroutine has ended, so the reporter holds a guarded
    // pointer and its own copy of the follow-up.
    QPointer<ToolEntryPoints> self(this);
    m_openers.value(command)(*request, [self, followUp = row->followUp](const ToolReport& report) {
        if (self)
            self->followUp(followUp, report);
    });
}

// The report is taken by value because the coroutine reads it after waiting, when the tool's own
// may be gone.
QCoro::Task<> ToolEntryPoints::followUp(PaneFollowUp followUp, ToolReport report)
{
    QPointer<ToolEntryPoints> self(this);
    switch (followUp) {
    case PaneFollowUp::none: break;
    case PaneFollowUp::refreshLeftThenRight: {
        auto refreshingLeft = m_panes.leftPaneManager().refresh();
        co_await refreshingLeft;
        // The window can close while the left pane loads, so the right pane is reached only if
        // this object still lives.
        if (!self)
            co_return;
        auto refreshingRight = m_panes.rightPaneManager().refresh();
        co_await refreshingRight;
        break;
    }
    case PaneFollowUp::refreshActive: {
        auto refreshing = m_panes.activePaneManager().refresh();
        co_await refreshing;
        break;
    }
    case PaneFollowUp::navigateActiveOrOther: {
        // Which pane is active is asked now, not when the tool was opened, so the user may have
        // changed panes in between.
        PaneManager& pane = report.otherPane ? m_panes.inactivePaneManager() : m_panes.activePaneManager();
        auto navigating = pane.navigate(report.path);
        co_await navigating;
        break;
    }
    case PaneFollowUp::showLocalFolder: {
        auto showing = openLocalFolder(m_panes.activePaneManager(), report.path);
        co_await showing;
        break;
    }
    case PaneFollowUp::restoreBoth: {
        auto restoringLeft = m_panes.leftPaneManager().navigate(report.path);
        co_await restoringLeft;
        if (!self)
            co_return;
        auto restoringRight = m_panes.rightPaneManager().navigate(report.rightPath);
        co_await restoringRight;
        break;
    }
    }
}

// The word serves twice: “Split” gives the title “Split Works on Local Files Only” and, in lower
// case, the advice to “split it there”.
QCoro::Task<> ToolEntryPoints::tellLocalOnly(QString action)
{
    auto telling = m_prompter.ask(
        Alert::message(AlertStyle::informational, action + QStringLiteral(" Works on Local Files Only"),
                       QStringLiteral("Copy the file to a local folder first, then ") + action.toLower()
                           + QStringLiteral(" it there."),
                       m_window));
    co_await telling;
}
