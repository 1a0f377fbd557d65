/*
 * Toggles one tag, or applies an editor's change, on the active local pane's items. Both ways fix
 * the paths first, read and write tags on the I/O pool, and meet in report, which announces the
 * change and then shows a failure.
 */
#include "Quillmast/model/items/TagCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/NotificationCenter.h"

TagCommands::TagCommands(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    // The report dereferences this pointer without a test, so it is filled here once.
    if (!m_services.notifications)
        m_services.notifications = &NotificationCenter::defaultCenter();
}

void TagCommands::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::toggleTag, [this](const CommandContext& context) { toggleTag(context.argument); },
        [this](const CommandContext& context) {
            return !context.argument.isEmpty() && !targetItems(m_panes).isEmpty();
        });
    // Without an editor callback editTags is not registered at all, so its handler can call
    // showEditor unchecked.
    if (!m_services.showEditor)
        return;
    registry.add(
        CommandId::editTags, [this](const CommandContext&) { m_services.showEditor(targetPaths()); },
        [this](const CommandContext&) { return !targetItems(m_panes).isEmpty(); });
}

QList<FileItem> TagCommands::targetItems(const DualPaneController& panes)
{
    if (!panes.activePaneIsLocal())
        return {};
    QList<FileItem> items = panes.activeRows().itemsForOperation();
    // Removed after the selection is resolved, so a cursor on the parent entry leaves an empty
    // list and the commands are unavailable.
    items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
    return items;
}

QStringList TagCommands::targetPaths() const
{
    QStringList paths;
    for (const FileItem& item : targetItems(m_panes))
        paths.append(item.path());
    return paths;
}

QCoro::Task<> TagCommands::toggleTag(QString tag)
{
    const QStringList paths = targetPaths();
    if (tag.isEmpty() || paths.isEmpty())
        co_return;
    QPointer<TagCommands> self(this);
    // Each file's tags as they are at the click, not as the listing last saw them.
    auto writing = onIoPool([paths, tag] {
        // With a tag on two of three files the test fails and the tag is added; the next toggle
        // finds it on all three and removes it.
        const bool everyOneCarries = std::all_of(paths.begin(), paths.end(), [&tag](const QString& path) {
            return FinderTags::read(path).contains(tag);
        });
        return FinderTags::apply(paths,
                                 everyOneCarries ? FinderTags::removing(tag) : FinderTags::adding(tag));
    });
    FinderTags::Applied applied = co_await writing;
    // The writes may outlast this object; report uses its members, so it runs only while the
    // object lives.
    if (self)
        co_await report(paths, std::move(applied));
}

QCoro::Task<> TagCommands::applyTags(QStringList paths, FinderTags::Transform transform)
{
    // An empty transform could not be called on the pool, so it ends here along with an empty
    // list.
    if (paths.isEmpty() || !transform)
        co_return;
    QPointer<TagCommands> self(this);
    auto writing = onIoPool([paths, transform] { return FinderTags::apply(paths, transform); });
    FinderTags::Applied applied = co_await writing;
    if (self)
        co_await report(paths, std::move(applied));
}

QCoro::Task<> TagCommands::report(QStringList paths, FinderTags::Applied applied)
{
    // Comes before the alert and regardless of a failure: files changed before the failure are
    // announced without waiting for the user's answer.
    FinderTags::finishApply(*m_services.notifications, paths, applied.removedNames);
    if (applied.failure && m_services.prompter)
        co_await m_services.prompter->ask(failureAlert(*applied.failure, m_services.window));
}

Alert TagCommands::failureAlert(const PlatformError& failure, QObject* window)
{
    // The dialog text is built from an exception pointer, so the plain error is wrapped in an
    // exception first.
    return Alert::message(
        AlertStyle::warning, QStringLiteral("Couldn\u2019t Change Tags"),
        FileOperationErrorDialog::fullText(std::make_exception_ptr(PlatformException(failure))), window);
}
