/*
 * Makes symbolic links to the active pane's items, in the same pane or the other one. makeLinks
 * drives the work on the GUI thread: it hands the items to makeLinksIn on the I/O pool, which
 * stops at the first failure, offers administrator rights for a refused item and then sends the
 * rest back for another round. Two parallel lists, the links made and their sources, collect the
 * results of all rounds. After the loop the undo entry is recorded, a failure is told, and the
 * target pane is refreshed before the new links are selected.
 */
#include "Quillmast/model/items/LinkCommands.h"

#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/transfer/PermissionFailure.h"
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
                           QPointer<QObject> window, AdminClient* admin, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_undo(undo)
    , m_window(std::move(window))
    , m_admin(admin)
{
}

void LinkCommands::registerOn(CommandRegistry& registry)
{
    registry.add(CommandId::makeAlias, [this](const CommandContext&) { makeLinks(Kind::alias); });
    registry.add(CommandId::makeSymlink, [this](const CommandContext&) { makeLinks(Kind::symlink); });
    registry.add(CommandId::makeSymlinkInOtherPane,
                 [this](const CommandContext&) { makeLinks(Kind::symlinkInOtherPane); });
}

// Attempts count from 1. For "a.txt" an alias tries "a.txt alias", then "a.txt alias 2"; a link in
// the other pane tries "a.txt", "a.txt symlink", then "a.txt symlink 2".
QString LinkCommands::linkName(Kind kind, const QString& name, int attempt)
{
    // In the other pane the item's own name comes first.
    if (kind == Kind::symlinkInOtherPane) {
        if (attempt == 1)
            return name;
        // The plain name used up the first attempt, so the count moves down by one and the
        // suffixed names start without a number.
        --attempt;
    }
    const QString word = kind == Kind::alias ? QStringLiteral(" alias") : QStringLiteral(" symlink");
    return attempt == 1 ? name + word : name + word + QLatin1Char(' ') + QString::number(attempt);
}

// Runs on a pool thread, so it works only on its arguments and touches neither the panes nor the
// command object.
LinkCommands::Outcome LinkCommands::makeLinksIn(Kind kind, const QList<FileItem>& items,
                                                const QString& folder)
{
    Outcome outcome;
    // Names given out in this call, in lower case, so two links of one batch never differ only in
    // case. With "Readme" and "README" linked into an empty other pane, the second becomes "README
    // symlink".
    QSet<QString> taken;
    for (const FileItem& item : items) {
        QString path;
        for (int attempt = 1;; ++attempt) {
            const QString candidate = linkName(kind, item.name(), attempt);
            path = LocalPath::child(folder, candidate);
            // An item that appears between this test and the call below is not overwritten:
            // symlink fails when the path exists, and that is reported like any other failure.
            if (!taken.contains(candidate.toLower()) && !LocalFileInfo::itemExists(path)) {
                taken.insert(candidate.toLower());
                break;
            }
        }
        // The link holds the absolute path, never one relative to its folder.
        if (::symlink(PathCodec::encode(item.path()).constData(), PathCodec::encode(path).constData()) != 0) {
            const PlatformError error = PlatformError::fromErrno(errno, path);
            outcome.failure = error.localizedDescription();
            outcome.failedLink = path;
            outcome.refusedForRights = PermissionFailure::isPermissionError(error);
            // Stopping at once keeps created matched one to one with the first items of the list,
            // so its size is the index of the item that failed. makeLinks depends on this.
            break;
        }
        outcome.created.append(path);
    }
    return outcome;
}

QCoro::Task<> LinkCommands::makeLinks(Kind kind)
{
    // Each await may outlast the command, so self is tested before any member is used again.
    QPointer<LinkCommands> self(this);
    const QString title = titleOf(kind);
    PaneManager& source = m_panes.activePaneManager();
    PaneManager& target = kind == Kind::symlinkInOtherPane ? m_panes.inactivePaneManager() : source;
    // Both panes have to be local, because the links are made with a system call on local paths.
    if (!source.isLocalProvider() || !target.isLocalProvider()) {
        auto telling
            = FileCommandRoutines::tell(m_prompter, FileCommandRoutines::localOnlyAlert(title, m_window));
        co_await telling;
        co_return;
    }
    const QList<FileItem> items = source.itemsForOperation();
    if (items.isEmpty())
        co_return;
    // Items and folder are fixed before the first await, so navigating in a pane meanwhile does
    // not change what is linked or where.
    const QString folder = target.currentPath();
    // Aliases never get the administrator offer; a refusal for them ends as an ordinary failure.
    // makeLinkWithAdmin uses m_admin untested and relies on this check.
    const bool mayUseAdmin = kind != Kind::alias && m_admin && m_admin->isAvailable();
    QStringList created;
    QStringList sources;
    QString failure;
    for (QList<FileItem> remaining = items; !remaining.isEmpty();) {
        // The lambda captures copies, so the pool thread shares no list that this loop changes.
        auto making = onIoPool([kind, remaining, folder] { return makeLinksIn(kind, remaining, folder); });
        const Outcome outcome = co_await making;
        if (!self)
            co_return;
        created += outcome.created;
        // sources must stay in step with created: entry i of one belongs to entry i of the other,
        // and the undo entry below pairs them by index.
        for (qsizetype i = 0; i < outcome.created.size(); ++i)
            sources.append(remaining.at(i).path());
        if (outcome.failure.isEmpty())
            break;
        if (!outcome.refusedForRights || !mayUseAdmin) {
            failure = outcome.failure;
            break;
        }
        // With five items of which two were linked and the third refused, created.size() is 2:
        // item 2 is retried with administrator rights and mid(3) leaves the last two for the next
        // round. The source is read before remaining is cut.
        const QString source = remaining.at(outcome.created.size()).path();
        remaining = remaining.mid(outcome.created.size() + 1);
        auto retrying = makeLinkWithAdmin(source, outcome.failedLink);
        const AdminLink made = co_await retrying;
        if (!self)
            co_return;
        // makeLinkWithAdmin has already told the user about this failure, so failure stays empty
        // and no second alert follows. A skipped item does not end the loop; the rest are still
        // tried.
        if (made == AdminLink::failed)
            break;
        if (made == AdminLink::made) {
            created.append(outcome.failedLink);
            sources.append(source);
        }
    }
    // Links made before a failure are recorded too, and before the alert is awaited, so they can
    // be undone even if the command goes away while it is open.
    if (!created.isEmpty()) {
        QList<CopiedItem> copies;
        for (qsizetype i = 0; i < created.size(); ++i)
            copies.append({sources.at(i), created.at(i), true});
        m_undo.registerCopy(sources, folder, created, copies);
    }
    if (!failure.isEmpty()) {
        const QString failureTitle = kind == Kind::alias ? QStringLiteral("Cannot Make Link")
                                                         : QStringLiteral("Cannot Make Symlink");
        auto telling
            = FileCommandRoutines::tell(m_prompter,
                                        Alert::message(AlertStyle::informational, failureTitle,
                                                       DisplayName::shown(failure), m_window));
        co_await telling;
        if (!self)
            co_return;
    }
    // Refreshed after a failure as well, since earlier links may exist by then. The selection has
    // to wait for it, because the new links need rows before they can be selected by name.
    auto refreshing = target.refresh();
    co_await refreshing;
    if (!self)
        co_return;
    QSet<QString> names;
    for (const QString& path : std::as_const(created))
        names.insert(LocalPath::lastComponent(path));
    FileCommandRoutines::selectItems(names, target.rows());
}

// The strings are taken by value so that they live in the coroutine's frame across its
// suspensions.
QCoro::Task<LinkCommands::AdminLink> LinkCommands::makeLinkWithAdmin(QString source, QString link)
{
    QPointer<LinkCommands> self(this);
    auto offering
        = PermissionFailure::showAdminRetryDialogForMkdir(m_prompter, LocalPath::lastComponent(link), m_window);
    // Declining passes over this one item only. self is read after the await, as the right-hand
    // side runs once the answer is in.
    if (!co_await offering || !self)
        co_return AdminLink::skipped;
    // Declared outside the try because C++ allows no co_await inside a catch handler: the text is
    // kept here and the alert shown afterwards.
    QString failure;
    try {
        auto making = m_admin->createSymlink(source, link);
        co_await making;
        co_return AdminLink::made;
    } catch (const AdminError& error) {
        // Cancelling is the user's own choice, so it counts as a skip and shows no error.
        if (error.isCancel())
            co_return AdminLink::skipped;
        failure = error.errorDescription();
    }
    if (!self)
        co_return AdminLink::failed;
    auto telling = FileCommandRoutines::tell(
        m_prompter, Alert::message(AlertStyle::informational, QStringLiteral("Cannot Make Symlink"),
                                   DisplayName::shown(failure), m_window));
    co_await telling;
    co_return AdminLink::failed;
}
