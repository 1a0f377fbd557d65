/*
 * Runs the extract commands of the active pane. Archives lying in a folder are unpacked by the
 * server, through a staging folder on the local disk, or from a downloaded copy, depending on the
 * pane's provider; a batch then carries staged items into the pane's folder. Entries selected
 * inside an archive go to the other pane by a batch copy. Slow work runs on the I/O pool while the
 * coroutines wait, so pane and object are held by weak pointers where they are used again later.
 * Failures are collected and shown in one message at the end.
 */
#include "Quillmast/model/archives/ArchiveExtraction.h"

#include "Quillmast/model/activity/WorkJournal.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/BatchCommands.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/items/ServerArchiveCommands.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/archive/ExtractionPlacement.h"
#include "TessalCore/archive/ExtractionStaging.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/platform/AppPaths.h"

namespace {

QString failuresTitle(qsizetype count)
{
    return count == 1 ? QStringLiteral("Extraction Failed")
                      : QString::number(count) + QStringLiteral(" Extractions Failed");
}

// The tool by the name: zip, 7z, single gzip and bzip2 files, else bsdtar,
// which also reads RAR and the zip family.
void unpack(const ArchiveOperations& operations, const QString& name, const QString& archive,
            const QString& into)
{
    // Only the test uses the lower-cased name, so "NOTES.GZ" is recognised while the archive path
    // keeps its case.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".zip")))
        return operations.extractZip(archive, into);
    if (lower.endsWith(QLatin1String(".7z")))
        return operations.extract7z(archive, into);
    // "notes.txt.gz" is a single compressed file, but "src.tar.gz" must reach bsdtar, or the
    // result would be a tar file instead of its contents. "src.tgz" does not end in ".gz" and goes
    // there too.
    if (lower.endsWith(QLatin1String(".gz")) && !lower.endsWith(QLatin1String(".tar.gz")))
        return operations.extractGzip(archive, into);
    if (lower.endsWith(QLatin1String(".bz2")) && !lower.endsWith(QLatin1String(".tar.bz2")))
        return operations.extractBzip2(archive, into);
    operations.extractTar(archive, into);
}

// What an archive unpacked into folder holds at its top level.
QList<FileItem> topLevelItems(const QString& folder)
{
    QList<FileItem> items;
    // Only the top level is listed; a folder stands for everything in it.
    for (const QString& name : ExtractionPlacement::topLevelNames(folder))
        items.append(FileItem::from(LocalPath::child(folder, name)));
    return items;
}

// Streams a provider's file into a new local file.
void download(TessalProvider& provider, const QString& path, const QString& localPath)
{
    StagedFileWriter writer(localPath);
    // The file goes through in pieces and is not held in memory as a whole. If reading throws,
    // commit is not reached.
    provider.readStream(path, [&writer](const QByteArray& piece) { writer.append(piece); });
    writer.commit(false);
}

}  // namespace

// The prompter and the batches are used without a null test, so they must be set. The server, the
// journal and the beep may be left out; operations falls back to the shared one here.
ArchiveExtraction::ArchiveExtraction(DualPaneController& panes, ArchiveExtractionServices services,
                                     QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    if (!m_services.operations)
        m_services.operations = &ArchiveOperations::shared();
}

void ArchiveExtraction::registerOn(CommandRegistry& registry)
{
    // The handlers capture this, so the registry must not run them after this object is gone. The
    // task a handler starts is dropped, which does not stop it: a QCoro task runs on by itself.
    // The test asks for a cursor item and not for an archive, because extractArchive explains
    // itself when the item is none.
    registry.add(
        CommandId::extractArchive, [this](const CommandContext&) { extractArchive(); },
        [this](const CommandContext&) { return m_panes.activePaneManager().cursorItem().has_value(); });
    registry.add(
        CommandId::extractHere,
        [this](const CommandContext&) {
            PaneManager& pane = m_panes.activePaneManager();
            extractArchives(pane.itemsForOperation(), pane);
        },
        [this](const CommandContext&) {
            return !ContextMenuPlan::extractableItems(m_panes.activePaneManager().itemsForOperation())
                        .isEmpty();
        });
    registry.add(
        CommandId::extractToOtherPane, [this](const CommandContext&) { extractToOtherPane(); },
        [this](const CommandContext&) {
            const PaneManager& pane = m_panes.activePaneManager();
            return ProviderTraits::of(pane.provider().get()).extractsToOtherPane
                && !pane.selectedItems().isEmpty();
        });
}

bool ArchiveExtraction::isExtractableArchiveItem(const FileItem& item)
{
    // Asks the list filter with a list of one, so a single item and a selection follow the same
    // rule.
    return !ContextMenuPlan::extractableItems({item}).isEmpty();
}

QCoro::Task<> ArchiveExtraction::extractArchive()
{
    PaneManager& pane = m_panes.activePaneManager();
    const std::optional<FileItem> item = pane.cursorItem();
    // With no item, or with the entry for the parent folder, the command ends without a message.
    if (!item || item->isParentDirectoryEntry())
        co_return;
    if (isExtractableArchiveItem(*item)) {
        auto extracting = extractArchives({*item}, pane);
        co_await extracting;
        co_return;
    }
    auto telling = FileCommandRoutines::tell(
        *m_services.prompter,
        Alert::message(AlertStyle::informational, QStringLiteral("Not an Archive"),
                       QStringLiteral("Select an archive file (ZIP, TAR, GZ, 7z, RAR) to extract."),
                       m_services.window));
    co_await telling;
}

QCoro::Task<> ArchiveExtraction::extractArchives(QList<FileItem> items, PaneManager& pane)
{
    // The object or the pane can be destroyed while this coroutine waits. Both pointers are tested
    // after an extraction returns, before either is used again.
    QPointer<QObject> self(this);
    QPointer<PaneManager> target(&pane);
    // Items that are not archives drop out silently, so a mixed selection extracts just its
    // archives.
    const QList<FileItem> archives = ContextMenuPlan::extractableItems(items);
    if (archives.isEmpty())
        co_return;
    QStringList failures;
    const ProviderTraits traits = ProviderTraits::of(pane.provider().get());
    // The order matters: the server is preferred where the provider offers it and the service is
    // set. Without the service the pane falls through to the local way or the download.
    if (traits.serverSideArchive && m_services.server) {
        auto extracting = m_services.server->extractOnServer(archives, pane);
        failures = co_await extracting;
    } else if (traits.isLocalDisk) {
        // Archives are unpacked one after another. A failure adds a line to the list and the next
        // archive still gets its turn.
        for (const FileItem& archive : archives) {
            auto extracting = extractLocally(archive, pane);
            const QString reason = co_await extracting;
            if (!self || !target)
                co_return;
            // One line per archive, however many lines the tool wrote.
            if (!reason.isEmpty())
                failures << archive.name() + QStringLiteral(": ") + reason.simplified();
        }
    } else {
        for (const FileItem& archive : archives) {
            auto extracting = extractThroughLocalCopy(archive, pane);
            const QString reason = co_await extracting;
            if (!self || !target)
                co_return;
            if (!reason.isEmpty())
                failures << archive.name() + QStringLiteral(": ") + reason.simplified();
        }
    }
    if (!self || !target)
        co_return;
    // The refresh comes even after failures, since other archives of the same run may have put
    // items into the folder. It also comes before the message, so the list is current while the
    // user reads.
    auto refreshing = pane.refresh();
    co_await refreshing;
    // The pane is not used from here on, so only the object itself still has to exist.
    if (!self || failures.isEmpty())
        co_return;
    auto telling
        = FileCommandRoutines::tell(*m_services.prompter,
                                    Alert::message(AlertStyle::critical, failuresTitle(failures.size()),
                                                   failures.join(QLatin1Char('\n')), m_services.window));
    co_await telling;
}

namespace {

// Carries unpacked items from the staging folder into the pane's folder;
// the conflict question is the batch's, and nothing of it is undone.
BatchRequest unpackedRequest(const QList<FileItem>& unpacked, const QString& destination, PaneManager& pane)
{
    // Both the destination folder and the receiving pane are set explicitly, because the items
    // return to the pane the command began in, although the batch methods are named after the
    // other pane. Undo is off since it would have to carry the items back into a staging folder
    // that is gone by then.
    BatchRequest request;
    request.items = unpacked;
    request.destinationDirectory = destination;
    request.confirm = false;
    request.recordsUndo = false;
    request.to = &pane;
    return request;
}

// A killed run leaves its staging folder; the next start removes it.
WorkRecord extractionRecord(const FileItem& archive, const QString& destination, const QString& staging)
{
    return WorkRecord{.operation = QStringLiteral("Extract"),
                      .source = archive.name(),
                      .destination = destination,
                      .staging = staging};
}

}  // namespace

WorkJournal& ArchiveExtraction::journal() const
{
    return m_services.journal ? *m_services.journal : WorkJournal::shared();
}

QCoro::Task<QString> ArchiveExtraction::extractLocally(FileItem archive, PaneManager& pane)
{
    // Read before the first wait: the user may open another folder while the archive unpacks, and
    // the items still belong here.
    const QString destination = pane.currentPath();
    // Declared before the staging folder, so the record ends only once the folder is gone.
    std::optional<JournalledWork> journalled;
    // Shared with the job on the pool, so the folder lasts as long as either the coroutine or the
    // job needs it.
    std::shared_ptr<ExtractionStaging> staging;
    QList<FileItem> unpacked;
    std::exception_ptr failure;
    try {
        staging = std::make_shared<ExtractionStaging>(destination);
        // The record names the staging path, so it can only be made once the folder exists, and it
        // has to be made before unpacking starts to fill that folder.
        journalled.emplace(journal(), extractionRecord(archive, destination, staging->path()));
        // The job captures its own copies and not this, so it can finish even if the object is
        // destroyed meanwhile.
        auto unpacking = onIoPool([operations = m_services.operations, staging, archive] {
            unpack(*operations, archive.name(), archive.path(), staging->path());
            return topLevelItems(staging->path());
        });
        unpacked = co_await unpacking;
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception from staging or unpacking becomes the returned text, which lets the caller
    // report it and go on with the next archive.
    if (failure)
        co_return FileOperationErrorDialog::fullText(failure);
    // An archive without entries leaves nothing to carry. The empty text counts as no failure.
    if (unpacked.isEmpty())
        co_return QString();
    auto moving = m_services.batches->moveSelectedToOtherPane(unpackedRequest(unpacked, destination, pane));
    co_await moving;
    co_return QString();
}

QCoro::Task<QString> ArchiveExtraction::extractThroughLocalCopy(FileItem archive, PaneManager& pane)
{
    const QString destination = pane.currentPath();
    // Declared before the staging folder, so the record ends only once the folder is gone.
    std::optional<JournalledWork> journalled;
    std::shared_ptr<ExtractionStaging> staging;
    QList<FileItem> unpacked;
    std::exception_ptr failure;
    try {
        // The pane's folder is not on the local disk, where the unpacking tools write, so staging
        // goes below the temporary folder instead of the destination.
        staging = std::make_shared<ExtractionStaging>(AppPaths::tempRoot());
        journalled.emplace(journal(), extractionRecord(archive, destination, staging->path()));
        // The provider is captured now, so the download keeps using the one that listed the
        // archive even if the pane changes to another.
        auto unpacking
            = onIoPool([operations = m_services.operations, provider = pane.provider(), staging, archive] {
                  // The name comes from the remote side, so it is turned into a usable local file
                  // name before it becomes part of a path.
                  const QString copy
                      = LocalPath::child(staging->path(), AppPaths::safeLocalName(archive.name()));
                  download(*provider, archive.path(), copy);
                  // A folder of its own keeps the downloaded archive out of the listing; otherwise
                  // the copy would be carried over along with its contents.
                  const QString folder = LocalPath::child(staging->path(), QStringLiteral("unpacked"));
                  // The tool is chosen by the archive's original name, not by the local copy's,
                  // which may have been altered.
                  unpack(*operations, archive.name(), copy, folder);
                  return topLevelItems(folder);
              });
        unpacked = co_await unpacking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return FileOperationErrorDialog::fullText(failure);
    if (unpacked.isEmpty())
        co_return QString();
    BatchRequest request = unpackedRequest(unpacked, destination, pane);
    // The items now lie on the local disk while the pane's provider is a remote one, so the batch
    // has to be told to read them locally.
    request.sourceProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    // The staging folder stays until the batch has carried its items.
    auto copying = m_services.batches->copySelectedToOtherPane(request);
    co_await copying;
    co_return QString();
}

QString ArchiveExtraction::summary(qsizetype extracted, qsizetype total, const QStringList& failedNames)
{
    // Three of five with two failures reads "Extracted 3 of 5 items." and then "Failed: a.txt,
    // b.txt". The names are appended after arg has run, so a "%1" in a file name stays as it is.
    return QStringLiteral("Extracted %1 of %2 items.\nFailed: ").arg(extracted).arg(total)
        + failedNames.join(QStringLiteral(", "));
}

QCoro::Task<> ArchiveExtraction::extractToOtherPane()
{
    QPointer<QObject> self(this);
    PaneManager& source = m_panes.activePaneManager();
    QPointer<PaneManager> target(&m_panes.inactivePaneManager());
    // Repeats the command's own test, since the method can also be called directly.
    if (!ProviderTraits::of(source.provider().get()).extractsToOtherPane)
        co_return;
    const QList<FileItem> entries = source.selectedItems();
    if (entries.isEmpty())
        co_return;
    // The entries' folder inside the archive, made below the other pane's
    // folder first: "docs/a.txt" arrives as docs/a.txt.
    const QString inside = source.currentPath().mid(1);
    // Dropping the leading slash turns "/docs" into "docs". At the archive's root nothing remains,
    // and the entries go straight into the other pane's folder with no folder to make.
    QString destination = target->currentPath();
    QStringList created;
    std::exception_ptr failure;
    if (!inside.isEmpty()) {
        destination = LocalPath::child(destination, inside);
        try {
            // The folder is made through the other pane's provider, so that pane need not show the
            // local disk.
            auto making = onIoPool(
                [provider = target->provider(), destination] { provider->mkdir(destination, true); });
            co_await making;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self || !target)
        co_return;
    // When the folder could not be made the batch is skipped and created stays empty, so the check
    // below counts all entries as failed and the message still appears.
    if (!failure) {
        BatchRequest request;
        // No source provider is set here, unlike for a downloaded archive: the entries belong to
        // the active pane's own provider.
        request.items = entries;
        request.destinationDirectory = destination;
        request.confirm = false;
        request.to = target;
        auto copying = m_services.batches->copySelectedToOtherPane(request);
        created = co_await copying;
        if (!self || !target)
            co_return;
    }
    QStringList failedNames;
    for (const FileItem& entry : entries) {
        // An entry counts as extracted only if its expected path is in the batch's result: "a.txt"
        // going to /home/u/docs needs "/home/u/docs/a.txt". One that is missing there is listed as
        // failed, whatever the reason.
        if (!created.contains(LocalPath::child(destination, entry.name())))
            failedNames << entry.name();
    }
    // Full success is told by a sound alone, and only where one is set; the message is kept for
    // incomplete runs.
    if (failedNames.isEmpty()) {
        if (m_services.beep)
            m_services.beep();
        co_return;
    }
    auto telling = FileCommandRoutines::tell(
        *m_services.prompter,
        Alert::message(AlertStyle::warning, QStringLiteral("Extraction Complete"),
                       summary(entries.size() - failedNames.size(), entries.size(), failedNames),
                       m_services.window));
    co_await telling;
}
