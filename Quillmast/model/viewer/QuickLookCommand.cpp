/*
 * Opens Quick Look for the active pane and keeps an open preview on the item under the cursor.
 * Local files go to the preview manager by path at once, while others are first copied into a
 * private folder on the I/O pool, and the manager is then given the copies with their folder.
 * Following the cursor to a remote file is delayed, and a generation number, a cancellation token
 * and a last look at the cursor drop outdated requests. The coroutines hold the command through a
 * QPointer and test it after waiting, because it may be destroyed meanwhile.
 */
#include "Quillmast/model/viewer/QuickLookCommand.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/opening/FileOpener.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/viewer/QuickLookPreviewManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QTimer>

// Fills in the optional services: a silent beep, and a scheduler built on one single-shot timer.
QuickLookCommand::QuickLookCommand(DualPaneController& panes, Services services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    if (!m_services.beep)
        m_services.beep = [] {};
    if (!m_services.schedule) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(followDelayMs);
        m_services.schedule = [timer](std::function<void()> work) {
            // Dropping the earlier connection and restarting the timer leaves only the newest work
            // to run, a full delay after the last call.
            timer->disconnect();
            QObject::connect(timer, &QTimer::timeout, timer, std::move(work));
            timer->start();
        };
    }
}

QuickLookCommand::~QuickLookCommand()
{
    // The worker has its own share of the token, so it can still see the cancellation after this
    // object is gone.
    if (m_download)
        m_download->cancel();
}

Alert QuickLookCommand::tooLargeAlert()
{
    return Alert::message(AlertStyle::informational, QStringLiteral("File Too Large to Preview"),
                          QStringLiteral("Quick Look downloads remote files up to ")
                              + formatByteCount(PrivateCopy::sizeCap)
                              + QStringLiteral(". Download the file to preview it."));
}

// All or nothing: a single item without a local path gives none, and the whole selection then
// takes the remote route.
std::optional<QStringList> QuickLookCommand::localPaths(const TessalProvider& provider,
                                                        const QList<FileItem>& items)
{
    QStringList paths;
    for (const FileItem& item : items) {
        const std::optional<QString> local = FileOpener::localPath(provider, item);
        if (!local)
            return std::nullopt;
        paths.append(*local);
    }
    return paths;
}

QObject* QuickLookCommand::sourceView(PaneManager& pane) const
{
    return m_services.sourceViewOf ? m_services.sourceViewOf(pane) : nullptr;
}

void QuickLookCommand::showQuickLook()
{
    PaneManager& pane = m_panes.activePaneManager();
    QList<FileItem> items = pane.selectedItems();
    // Without a selection the row under the cursor is used; the range check covers an empty list
    // and a cursor that is not on a row.
    if (items.isEmpty()) {
        const QList<FileItem>& rows = pane.filteredItems();
        const int cursor = pane.cursorIndex();
        if (cursor >= 0 && cursor < rows.size())
            items.append(rows[cursor]);
    }
    if (items.isEmpty())
        return;
    QuickLookPreviewManager& manager = *m_services.manager;
    if (const std::optional<QStringList> local = localPaths(*pane.provider(), items)) {
        manager.togglePreview(*local, 0, sourceView(pane));
        return;
    }
    // Makes the command a toggle for remote files too, before any copying starts.
    if (manager.isVisible()) {
        manager.hidePreview();
        return;
    }
    showRemoteQuickLook(items, pane.provider(), sourceView(pane));
}

// The arguments are taken by value because the coroutine runs on after its caller has returned.
// source is a QPointer since the view may go away during the copying.
QCoro::Task<> QuickLookCommand::showRemoteQuickLook(QList<FileItem> items,
                                                    std::shared_ptr<TessalProvider> provider,
                                                    QPointer<QObject> source)
{
    QPointer<QuickLookCommand> self(this);
    items.removeIf([](const FileItem& item) { return item.isDirectory() || item.isParentDirectoryEntry(); });
    if (items.isEmpty()) {
        m_services.beep();
        co_return;
    }
    struct Copies
    {
        QString folder;
        QStringList paths;
        bool skippedTooLarge = false;
    };
    // Stays empty when the work throws, which ends in the beep below.
    std::optional<Copies> copies;
    try {
        const QString root = m_services.opening.privateRoot();
        // One after another, never in parallel: a server serves one at a time.
        auto copying = onIoPool([provider, items, root] {
            Copies made{PrivateCopy::makeFolder(CopyPurpose::quickLook, root), {}, false};
            for (const FileItem& item : items) {
                // Spares the download when the listed size is already over the cap. The cap is
                // passed to makeIn as well, whose CopyTooLarge is counted the same way.
                if (item.size() > PrivateCopy::sizeCap) {
                    made.skippedTooLarge = true;
                    continue;
                }
                try {
                    made.paths.append(
                        PrivateCopy::makeIn(*provider, item, made.folder, PrivateCopy::sizeCap).path);
                } catch (const CopyTooLarge&) {
                    made.skippedTooLarge = true;
                } catch (const TessalError&) {
                    // A file that cannot be read is left out.
                }
            }
            // With nothing to show, no preview will be given the folder, so it is removed here.
            if (made.paths.isEmpty())
                PrivateCopy::removeFolder(made.folder);
            return made;
        });
        copies = co_await copying;
    } catch (const TessalError&) {
        // No folder for the copies.
    }
    // Must come before m_services is used again, as the command may have been destroyed during the
    // wait.
    if (!self)
        co_return;
    // One copied file is enough to open the preview, and skipped ones are then not mentioned. The
    // alert appears only if nothing was copied and something was too large; other failures beep.
    if (copies && !copies->paths.isEmpty()) {
        m_services.manager->showPreviewUrls(copies->paths, 0, copies->folder, source);
        co_return;
    }
    if (copies && copies->skippedTooLarge) {
        auto telling = tell(tooLargeAlert());
        co_await telling;
        co_return;
    }
    m_services.beep();
}

// Does nothing unless the preview is open, so moving the cursor never opens it. A local file is
// shown at once, since only remote ones cost a download.
void QuickLookCommand::followCursor()
{
    QuickLookPreviewManager& manager = *m_services.manager;
    if (!manager.isVisible())
        return;
    PaneManager& pane = m_panes.activePaneManager();
    const std::optional<FileItem> item = pane.currentItem();
    if (!item || item->isParentDirectoryEntry())
        return;
    if (const std::optional<QString> local = FileOpener::localPath(*pane.provider(), *item)) {
        manager.updatePreviewItem(*local);
        return;
    }
    scheduleRemoteQuickLookFollow();
}

void QuickLookCommand::scheduleRemoteQuickLookFollow()
{
    if (!m_services.manager->isVisible())
        return;
    // Moving over three remote files takes the number to 1, 2 and 3, and only the work holding 3
    // matches when it runs. This holds even if a supplied schedule service runs every piece of
    // work it is given.
    const quint64 generation = ++m_followGeneration;
    QPointer<QuickLookCommand> self(this);
    m_services.schedule([self, generation] {
        if (self && self->m_followGeneration == generation)
            self->updateRemoteQuickLookForCursor();
    });
}

QCoro::Task<> QuickLookCommand::updateRemoteQuickLookForCursor()
{
    QPointer<QuickLookCommand> self(this);
    QuickLookPreviewManager& manager = *m_services.manager;
    PaneManager& pane = m_panes.activePaneManager();
    const std::optional<FileItem> item = pane.currentItem();
    // Checked afresh because the cursor, the pane or the preview may have changed during the
    // delay.
    if (!manager.isVisible() || !item || item->isDirectory() || item->isParentDirectoryEntry())
        co_return;
    std::shared_ptr<TessalProvider> provider = pane.provider();
    if (FileOpener::localPath(*provider, *item) || item->size() > PrivateCopy::sizeCap)
        co_return;
    // Only a new download cancels the one before it. If the cursor moved to a folder or a local
    // file instead, the old one runs on and stillWanted turns its copy away.
    if (m_download)
        m_download->cancel();
    auto token = std::make_shared<TransferCancellationToken>();
    m_download = token;
    const QString path = item->path();
    // True while the command lives, no newer download has cancelled this one and the cursor is
    // still on the same path. self is tested first, as the rest reads through it.
    const auto stillWanted = [self, token, path] {
        if (!self || token->isCancelled())
            return false;
        const std::optional<FileItem> current = self->m_panes.activePaneManager().currentItem();
        return current && current->path() == path;
    };
    std::optional<PrivateCopy> copy;
    try {
        const QString root = m_services.opening.privateRoot();
        auto copying = onIoPool([provider, item = *item, root, token] {
            TransferScope scope(token, nullptr);
            return PrivateCopy::make(*provider, item, CopyPurpose::quickLook, PrivateCopy::sizeCap, root);
        });
        copy = co_await copying;
    } catch (const CopyTooLarge&) {
    } catch (const TessalError&) {
        // Following stays quiet: the window keeps what it showed.
    }
    // Empty after a failure, a cancelled transfer that threw, or a file over the cap.
    if (!copy)
        co_return;
    // The download may finish after the cursor has left, and its folder must then be removed here
    // because the manager never receives it. This also returns before manager is used when the
    // command is gone.
    if (!stillWanted()) {
        PrivateCopy::removeFolder(copy->folder);
        co_return;
    }
    manager.updateRemotePreviewUrl(copy->path, copy->folder);
}

// Takes the alert by value so that it lives in the coroutine while the prompter is being set up,
// and ties it to the command's window.
QCoro::Task<> QuickLookCommand::tell(Alert alert)
{
    alert.parentWindow = m_services.opening.context->window;
    auto asking = m_services.opening.context->prompter->ask(std::move(alert));
    co_await asking;
}
