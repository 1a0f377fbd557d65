/*
 * Opens the Folder Sync window and runs splitting and combining as coroutines started from the
 * tool entry points. Sync goes ahead only if both panes resolve to local folders. Split asks for
 * the file's size, then the part size, has that accepted and runs; each step can end it early.
 * Split and combine keep a QPointer to this object across their waits, test it before using
 * members again, and report only after a run that returned true.
 */
#include "Quillmast/ui/tools/FileToolWindows.h"

#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/foldersync/SyncletManager.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/split/SplitCombineManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/alerts/DialogWait.h"
#include "Quillmast/ui/tools/FolderSyncWindow.h"
#include "Quillmast/ui/tools/SplitProgressPanel.h"
#include "Quillmast/ui/tools/SplitSizeDialog.h"
#include "TessalCore/core/MountBackedProvider.h"

namespace {

// The pane's folder on this computer: its own, or a mounted share's local
// path; none for a server, cloud or archive pane.
std::optional<QString> localFolderOf(const PaneManager& pane)
{
    if (pane.isLocalProvider())
        return pane.currentPath();
    // Tested before the mount lookup, so an archive pane gets no folder whatever its provider is.
    if (pane.isInArchive())
        return std::nullopt;
    if (const MountBackedProvider* mounted = MountBackedProvider::of(pane.provider().get()))
        return mounted->resolvedLocalPath(pane.currentPath());
    return std::nullopt;
}

}  // namespace

// Panes, prompter and sync manager are held by reference and must outlive this object; the shared
// manager stands in when none is passed.
FileToolWindows::FileToolWindows(DualPaneController& panes, UserPrompter& prompter, QWidget* window,
                                 SyncletManager* synclets, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_prompter(prompter)
    , m_window(window)
    , m_synclets(synclets ? *synclets : SyncletManager::shared())
{
    // The panel factory keeps this QPointer, so a run that starts after the window has gone sees
    // null and not a dangling pointer.
    QPointer<QWidget> owner(window);
    m_splitCombine = new SplitCombineManager(
        {&prompter, QPointer<QObject>(window),
         [owner](const QString& title, std::shared_ptr<CancellationBox> box) {
             auto* shown = new SplitProgressPanel(title, std::move(box), owner);
             // The window may take the panel with it before the run ends.
             auto panel = std::shared_ptr<SplitProgressPanel>(
                 shown, [guard = QPointer<SplitProgressPanel>(shown)](SplitProgressPanel*) {
                     // deleteLater() leaves the deletion to the event loop, so the panel is not
                     // destroyed in the middle of one of its own handlers.
                     if (guard)
                         guard->deleteLater();
                 });
             // Centres the panel on the window: with the window's centre at (600, 400) and a 300
             // by 100 panel, the corner goes to (450, 350).
             if (owner)
                 panel->move(owner->frameGeometry().center()
                             - QPoint(panel->width() / 2, panel->height() / 2));
             panel->show();
             return panel;
         }},
        this);
}

// The sync window is given no parent widget, so it is deleted here. The QPointer is null if it has
// already gone, and deleting null does nothing.
FileToolWindows::~FileToolWindows()
{
    delete m_syncWindow.data();
}

FolderSyncWindow* FileToolWindows::folderSyncWindow() const
{
    return m_syncWindow;
}

void FileToolWindows::addOpenersTo(ToolEntryPoints& entries)
{
    entries.setOpener(CommandId::showFolderSync,
                      [this](const ToolRequest&, ToolReporter report) { showFolderSync(std::move(report)); });
    // Split and combine requests must carry an item. It is copied into the coroutine's own
    // parameter, so it stays valid after the request is gone. The returned task can be dropped, as
    // a QCoro task starts at once and runs on without it.
    entries.setOpener(CommandId::showSplitFile, [this](const ToolRequest& request, ToolReporter report) {
        showSplitFile(*request.item, std::move(report));
    });
    entries.setOpener(CommandId::showCombineFiles, [this](const ToolRequest& request, ToolReporter report) {
        showCombineFiles(*request.item, std::move(report));
    });
}

QCoro::Task<> FileToolWindows::showFolderSync(ToolReporter report)
{
    // The entry points hand over the panes' paths; a mounted share's pane
    // needs its local path, which only the pane knows.
    const std::optional<QString> leftFolder = localFolderOf(m_panes.leftPaneManager());
    const std::optional<QString> rightFolder = localFolderOf(m_panes.rightPaneManager());
    if (!leftFolder || !rightFolder) {
        // The engine reads paths as local ones: a server's path would name
        // some unrelated local folder.
        auto telling = FileCommandRoutines::tell(
            m_prompter, FileCommandRoutines::localOnlyAlert(QStringLiteral("Folder Sync"), m_window));
        co_await telling;
        co_return;
    }
    // Closed before the pointer is reassigned, since no other handle to the earlier window is kept
    // here.
    if (m_syncWindow)
        m_syncWindow->close();
    m_syncWindow = new FolderSyncWindow(*leftFolder, *rightFolder, m_prompter, m_synclets);
    // The callback owns report, so it can still be called after this coroutine has ended.
    m_syncWindow->setOnComplete([report = std::move(report)] { report({}); });
    m_syncWindow->showOver(m_window);
}

QCoro::Task<> FileToolWindows::showSplitFile(FileItem item, ToolReporter report)
{
    QPointer<FileToolWindows> self(this);
    auto sizing = m_splitCombine->splittableSize(item);
    const std::optional<qint64> size = co_await sizing;
    if (!self || !size)
        co_return;
    auto* dialog = new SplitSizeDialog(item.name(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality needs a parent to block; without a window the dialog blocks the whole
    // application.
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    std::optional<qint64> partSize;
    // The dialog deletes itself on closing, so its value is read in this handler and not after the
    // wait. partSize lives in the coroutine's frame, which stays alive while it is suspended, so
    // the reference holds.
    auto waiting = openAndWait(dialog, [dialog, &partSize](int result) {
        if (result == QDialog::Accepted)
            partSize = dialog->partSize();
    });
    co_await waiting;
    // Any result but Accepted leaves partSize empty, so cancelling ends here without a report.
    if (!self || !partSize)
        co_return;
    auto checking = m_splitCombine->acceptPartSize(*partSize, *size);
    // self is tested after the wait, because this object may be destroyed during it.
    if (!co_await checking || !self)
        co_return;
    auto running = m_splitCombine->runSplit(item, *partSize, *size);
    if (co_await running && self)
        report({});
}

// After the wait only self and the coroutine's own report are used, so no member is touched if
// this object has gone.
QCoro::Task<> FileToolWindows::showCombineFiles(FileItem item, ToolReporter report)
{
    QPointer<FileToolWindows> self(this);
    auto combining = m_splitCombine->combine(item);
    if (co_await combining && self)
        report({});
}
