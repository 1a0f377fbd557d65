/*
 * Packs a pane's selected items into one ZIP in the pane's folder, or leaves the job to the server
 * commands when the provider can pack on its own side. The command handler collects the items and
 * compressItems branches on the provider's traits. Its local branch picks a free name, runs the
 * packing on the I/O pool and relists the pane. The handler drops the returned task, so the
 * coroutine keeps its own copy of the items and, after the pool work, checks that this object and
 * the pane still exist.
 */
#include "Quillmast/model/items/ArchiveCompression.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/items/ServerArchiveCommands.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/core/PathComponents.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"

namespace {

QString withoutLastExtension(const QString& name)
{
    // A dot in first place starts a hidden name, not an extension: ".profile" stays whole, as does
    // "README", where the index is -1. "src.tar.gz" loses only its last part and gives "src.tar".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Links stay links, items of several folders (a flat view) lie side by
// side, and the archive never takes the place of an item that stands there.
ArchiveCreationOptions zipBesideItems()
{
    return {.storesLinks = true, .sideBySide = true, .keepsExisting = true};
}

}  // namespace

ArchiveCompression::ArchiveCompression(DualPaneController& panes, ArchiveCompressionServices services,
                                       QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

void ArchiveCompression::registerOn(CommandRegistry& registry)
{
    registry.add(
        CommandId::compress,
        [this](const CommandContext&) {
            PaneManager& pane = m_panes.activePaneManager();
            const QList<FileItem> items = pane.selectedItems();
            if (!items.isEmpty())
                compressItems(items, pane);
        },
        [this](const CommandContext&) { return !m_panes.activePaneManager().selectedItems().isEmpty(); });
}

QString ArchiveCompression::archiveName(const QList<FileItem>& items, const QString& folder)
{
    if (items.size() == 1)
        return withoutLastExtension(items.first().name()) + QStringLiteral(".zip");
    return PathComponents::last(folder) + QStringLiteral(" Archive.zip");
}

QString ArchiveCompression::freeArchivePath(const QString& folder, const QString& name)
{
    QString path = LocalPath::child(folder, name);
    const QString base = withoutLastExtension(name);
    // Each candidate is built from the bare base, so the numbers do not pile up: with "Photos.zip"
    // and "Photos 1.zip" present, counter 2 gives "Photos 2.zip".
    for (int counter = 1; LocalFileInfo::itemExists(path); ++counter)
        path = LocalPath::child(folder,
                                base + QLatin1Char(' ') + QString::number(counter) + QStringLiteral(".zip"));
    return path;
}

QCoro::Task<> ArchiveCompression::compressItems(QList<FileItem> items, PaneManager& pane)
{
    QPointer<QObject> self(this);
    QPointer<PaneManager> target(&pane);
    const ProviderTraits traits = ProviderTraits::of(pane.provider().get());
    // Tested before the local disk check; a server pane without the server service falls through
    // to the refusal below.
    if (traits.serverSideArchive && m_services.server) {
        auto packing = m_services.server->compressOnServer(items, pane);
        co_await packing;
        co_return;
    }
    if (!traits.isLocalDisk) {
        auto telling
            = showCompressError(QStringLiteral("Compress works on local folders and SFTP connections. It "
                                               "isn't supported on this connection type yet."));
        co_await telling;
        co_return;
    }
    const QString folder = pane.currentPath();
    // A handler cannot contain co_await, so the catch blocks only store the text and the alert is
    // awaited after them.
    std::optional<QString> failure;
    try {
        // The job captures copies and calls only static helpers, so it does not need this object
        // while it runs. The name is chosen here too, which keeps the file lookups off the GUI
        // thread.
        auto packing = onIoPool([tools = m_services.tools, items, folder] {
            ArchiveOperations(tools).createZip(items, freeArchivePath(folder, archiveName(items, folder)),
                                               std::nullopt, {}, zipBesideItems());
        });
        co_await packing;
    } catch (const ArchiveError& error) {
        failure = error.exitStatus()
            ? QStringLiteral("Compression failed with exit code ") + QString::number(*error.exitStatus())
            : error.errorDescription();
    } catch (...) {
        failure = FileOperationErrorDialog::fullText(std::current_exception());
    }
    // The window may have closed during the packing; then neither the result nor a failure is
    // shown.
    if (!self || !target)
        co_return;
    if (failure) {
        auto telling = showCompressError(*failure);
        co_await telling;
        co_return;
    }
    auto refreshing = pane.refresh();
    co_await refreshing;
}

QCoro::Task<> ArchiveCompression::showCompressError(QString message)
{
    auto telling
        = FileCommandRoutines::tell(*m_services.context->prompter,
                                    Alert::message(AlertStyle::warning, QStringLiteral("Compression Failed"),
                                                   message, m_services.context->window));
    co_await telling;
}
