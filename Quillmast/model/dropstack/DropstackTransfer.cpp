/*
 * Takes a list of paths one at a time through a check on the I/O pool, then a copy or move, then
 * an alert if either failed. Afterwards it takes the paths off the stack and refreshes the panes.
 * The work is a coroutine: at each co_await the event loop may run other code, which can destroy
 * this object or a pane. So the weak pointers are tested after a wait, before members are used
 * again.
 */
#include "Quillmast/model/dropstack/DropstackTransfer.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"

#include <cstdlib>

namespace {

std::optional<QString> realPath(const QString& path)
{
    char* resolved = ::realpath(PathCodec::encode(path).constData(), nullptr);
    // Fails when the path does not exist. Given a null buffer, realpath allocates the result
    // itself, so it has to be freed here.
    if (!resolved)
        return std::nullopt;
    const QString result = PathCodec::decode(resolved);
    std::free(resolved);
    return result;
}

// The item as the engine takes it, once nothing stands in its way: it
// still exists, its name is free in the folder and the folder does not lie
// inside it. Blocking.
FileItem checkedItem(const QString& path, const QString& target, const QString& destination)
{
    if (!LocalFileInfo::itemExists(path))
        throw TessalError::notFound(path);
    if (LocalFileInfo::itemExists(target))
        throw TessalError::alreadyExists(target);
    FileItem item = FileItem::from(path);
    // Both paths are resolved first, so a link on the way cannot hide that the destination lies
    // inside the item. Moving "/a/b" into "/a/b/c" is refused because "/a/b/c" starts with
    // "/a/b/"; the added slash lets "/a/bc" through. If either path cannot be resolved, this test
    // is passed over.
    if (item.isDirectory() && !item.isSymlink()) {
        const std::optional<QString> inner = realPath(destination);
        const std::optional<QString> outer = realPath(path);
        if (inner && outer && (*inner == *outer || inner->startsWith(*outer + QLatin1Char('/'))))
            throw TessalError::invalidPath(target);
    }
    return item;
}

}  // namespace

DropstackTransfer::DropstackTransfer(DualPaneController& panes, DropstackManager& stack,
                                     ItemTransfer& transfer, UserPrompter& prompter, QPointer<QObject> window,
                                     QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_stack(stack)
    , m_transfer(transfer)
    , m_prompter(prompter)
    , m_window(std::move(window))
{
}

Alert DropstackTransfer::failureAlert(FileOperationType operation, const QString& name,
                                      const std::exception_ptr& error)
{
    // Any operation other than move is worded as a copy.
    const bool move = operation == FileOperationType::move;
    return Alert::message(AlertStyle::warning,
                          move ? QStringLiteral("Move Failed") : QStringLiteral("Copy Failed"),
                          (move ? QStringLiteral("Failed to move ") : QStringLiteral("Failed to copy "))
                              + DisplayName::shown(name) + QStringLiteral(": ")
                              + DisplayName::shown(FileOperationErrorDialog::fullText(error)));
}

QCoro::Task<> DropstackTransfer::run(FileOperationType operation, QStringList paths, QString destination)
{
    // Becomes null when this object is destroyed during a wait; the locals of the coroutine live
    // on, but the members do not.
    QPointer<DropstackTransfer> self(this);
    // Source and destination share one provider rooted at "/", so absolute local paths serve as
    // they are on both sides.
    const auto local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    for (const QString& path : paths) {
        const QString name = LocalPath::lastComponent(path);
        const QString target = LocalPath::child(destination, name);
        // A handler cannot contain co_await, so the exception is kept here and the alert is shown
        // after the try block.
        std::exception_ptr failure;
        try {
            // The strings are captured by copy because the check runs on another thread. What it
            // throws comes out of the co_await below and is treated like a failed transfer.
            auto checking
                = onIoPool([path, target, destination] { return checkedItem(path, target, destination); });
            const FileItem item = co_await checking;
            ItemTransferRequest request{item, target, local, local, false, {}, item.size()};
            auto transferring = operation == FileOperationType::move
                ? m_transfer.performCrossProviderMove(request)
                : m_transfer.performCrossProviderCopy(request);
            co_await transferring;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            Alert alert = failureAlert(operation, name, failure);
            alert.parentWindow = m_window;
            auto telling = m_prompter.ask(alert);
            // The next item starts only when this wait is over, so alerts come one after the
            // other.
            co_await telling;
            if (!self)
                co_return;
        }
    }
    // Failed items leave the stack too; what was added meanwhile stays.
    m_stack.removePaths(paths);
    // Comes after the stack has been updated, so the stack is already right if the refresh ends
    // early.
    auto refreshing = refreshPanes(operation, destination);
    co_await refreshing;
}

QCoro::Task<> DropstackTransfer::refreshPanes(FileOperationType operation, QString destination)
{
    QPointer<DropstackTransfer> self(this);
    for (PaneManager* pane : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
        // A move empties the folders it took from, which either pane may show.
        if (operation != FileOperationType::move && pane->currentPath() != destination)
            continue;
        // A pane can go away on its own while it refreshes, so it is watched apart from this
        // object.
        QPointer<PaneManager> guarded(pane);
        auto refreshing = pane->refresh();
        co_await refreshing;
        if (!self || !guarded)
            co_return;
    }
}
