#include "Quillmast/model/items/LinkCommands.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <QSet>

#include <cerrno>
#include <unistd.h>

namespace {

QString titleOf(LinkCommands::Kind kind)
{
    switch (kind) {
    case LinkCommands::Kind::alias: return QStringLiteral("Make Link");
    case LinkCommands::Kind::symlink: return QStringLiteral("Make Symlink");
    case LinkCommands::Kind::symlinkInOtherPane: return QStringLiteral("Make Symlink in Other Pane");
    }
    return {};
}

}  // namespace

LinkCommands::LinkCommands(DualPaneController& panes, UserPrompter& prompter, FileOperationUndoManager& undo,
                           QPointer<QObject> window, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_undo(undo)
    , m_window(std::move(window))
{
}

void LinkCommands::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::makeAlias, [this](const CommandContext&) { makeLinks(Kind::alias); });
    registry.add(CommandId::makeSymlink, [this](const CommandContext&) { makeLinks(Kind::symlink); });
    registry.add(CommandId::makeSymlinkInOtherPane,
                 [this](const CommandContext&) { makeLinks(Kind::symlinkInOtherPane); });
}

QString LinkCommands::linkName(Kind kind, const QString& name, int attempt)
{
    // In the other pane the item's own name comes first.
    if (kind == Kind::symlinkInOtherPane) {
        if (attempt == 1)
            return name;
        --attempt;
    }
    const QString word = kind == Kind::alias ? QStringLiteral(" alias") : QStringLiteral(" symlink");
    return attempt == 1 ? name + word : name + word + QLatin1Char(' ') + QString::number(attempt);
}

LinkCommands::Outcome LinkCommands::makeLinksIn(Kind kind, const QList<FileItem>& items,
                                                const QString& folder)
{
    Outcome outcome;
    QSet<QString> taken;
    for (const FileItem& item : items) {
        QString path;
        for (int attempt = 1;; ++attempt) {
            const QString candidate = linkName(kind, item.name(), attempt);
            path = LocalPath::child(folder, candidate);
            if (!taken.contains(candidate.toLower()) && !LocalFileInfo::itemExists(path)) {
                taken.insert(candidate.toLower());
                break;
            }
        }
        // The link holds the absolute path, never one relative to its folder.
        if (::symlink(PathCodec::encode(item.path()).constData(), PathCodec::encode(path).constData()) != 0) {
            outcome.failure = PlatformError::fromErrno(errno, path).localizedDescription();
            break;
        }
        outcome.created.append(path);
    }
    return outcome;
}

QCoro::Task<> LinkCommands::makeLinks(Kind kind)
{
    QPointer<LinkCommands> self(this);
    const QString title = titleOf(kind);
    PaneManager& source = m_panes.activePaneManager();
    PaneManager& target = kind == Kind::symlinkInOtherPane ? m_panes.inactivePaneManager() : source;
    if (!source.isLocalProvider() || !target.isLocalProvider()) {
        auto telling
            = FileCommandRoutines::tell(m_prompter, FileCommandRoutines::localOnlyAlert(title, m_window));
        co_await telling;
        co_return;
    }
    const QList<FileItem> items = source.itemsForOperation();
    if (items.isEmpty())
        co_return;
    const QString folder = target.currentPath();
    auto making = onIoPool([kind, items, folder] { return makeLinksIn(kind, items, folder); });
    const Outcome outcome = co_await making;
    if (!self)
        co_return;
    if (!outcome.created.isEmpty()) {
        QStringList sources;
        QList<CopiedItem> copies;
        for (const FileItem& item : items)
            sources.append(item.path());
        for (int i = 0; i < outcome.created.size(); ++i)
            copies.append({items.at(i).path(), outcome.created.at(i), true});
        m_undo.registerCopy(sources, folder, outcome.created, copies);
    }
    if (!outcome.failure.isEmpty()) {
        const QString failureTitle = kind == Kind::alias ? QStringLiteral("Cannot Make Link")
                                                         : QStringLiteral("Cannot Make Symlink");
        auto telling
            = FileCommandRoutines::tell(m_prompter,
                                        Alert::message(AlertStyle::informational, failureTitle,
                                                       DisplayName::shown(outcome.failure), m_window));
        co_await telling;
        if (!self)
            co_return;
    }
    auto refreshing = target.refresh();
    co_await refreshing;
    if (!self)
        co_return;
    QSet<QString> names;
    for (const QString& path : outcome.created)
        names.insert(LocalPath::lastComponent(path));
    FileCommandRoutines::selectItems(names, target);
}
