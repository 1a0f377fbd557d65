/*
 * Unpacks archive files into the folder of their pane, and copies chosen entries of a browsed
 * archive to the other pane. For archive files, extractArchives picks a route by the provider's
 * traits: on the server, straight from the local disk, or through a downloaded copy. The last two
 * unpack into a staging folder by way of unpackAsking, which runs the activity, the cancel token
 * and the password loop, and then let the batch commands carry the items to the destination. They
 * return a failure as text, empty when there is nothing to report, and extractArchives gathers
 * these texts into one alert.
 */
#include "Quillmast/model/items/ArchiveExtraction.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/WorkJournal.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/archives/ArchivePasswordDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/items/FileCommandRoutines.h"
#include "Quillmast/model/items/ServerArchiveCommands.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/archive/ExtractionPlacement.h"
#include "TessalCore/archive/ExtractionStaging.h"
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

namespace {

QString failuresTitle(qsizetype count)
{
    return count == 1 ? QStringLiteral("Extraction Failed")
                      : QString::number(count) + QStringLiteral(" Extractions Failed");
}

bool isTarName(const QString& lower)
{
    // Expects a name already in lower case. The inner ".tar." catches compressed tars such as
    // "logs.tar.xz".
    return lower.endsWith(QLatin1String(".tar")) || lower.endsWith(QLatin1String(".tgz"))
        || lower.contains(QLatin1String(".tar."));
}

// The tool by the name: zip, 7z, single gzip and bzip2 files, tar, else
// bsdtar, which also reads RAR and the zip family.
void unpack(const ArchiveOperations& operations, const QString& name, const QString& archive,
            const QString& into, const std::optional<QString>& password,
            const ArchiveProgressCallback& progress)
{
    // The name alone chooses the tool while archive is the path that is read; the two differ when
    // a downloaded copy was given another local name. Only the zip and 7z tools are handed the
    // password.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".zip")))
        return operations.extractZip(archive, into, progress, {}, password);
    if (lower.endsWith(QLatin1String(".7z")))
        return operations.extract7z(archive, into, progress, {}, password);
    // "notes.txt.gz" is a single packed file, but "src.tar.gz" must fall through to the tar
    // branch, or only its outer layer would come off. The same goes for bzip2 below.
    if (lower.endsWith(QLatin1String(".gz")) && !lower.endsWith(QLatin1String(".tar.gz")))
        return operations.extractGzip(archive, into);
    if (lower.endsWith(QLatin1String(".bz2")) && !lower.endsWith(QLatin1String(".tar.bz2")))
        return operations.extractBzip2(archive, into);
    if (isTarName(lower))
        return operations.extractTar(archive, into, progress);
    operations.extractThroughLocale(archive, into, progress);
}

// What the members of a ZIP hold together, read from its listing; 0 where
// that is unknown: for the other formats only a whole pass would tell.
qint64 listedTotal(const QString& name, const QString& archive)
{
    if (!name.toLower().endsWith(QLatin1String(".zip")))
        return 0;
    qint64 total = 0;
    try {
        for (const ZIPEntry& entry : ZIPListing().parseArchive(archive))
            total += entry.uncompressedSize;
    } catch (const TessalError& error) {
        // A cancel has to travel on as an exception. Any other TessalError from the parsing leaves
        // total at 0, because the listing is complete before the first size is added.
        if (error.kind() == TessalError::Kind::operationCancelled)
            throw;
        // The unpacking itself names what is wrong with the archive.
    }
    return total;
}

// What an archive unpacked into folder holds at its top level.
QList<FileItem> topLevelItems(const QString& folder)
{
    QList<FileItem> items;
    for (const QString& name : ExtractionPlacement::topLevelNames(folder))
        items.append(FileItem::from(LocalPath::child(folder, name)));
    return items;
}

// Streams a provider's file into a new local file.
void download(TessalProvider& provider, const QString& path, const QString& localPath)
{
    StagedFileWriter writer(localPath);
    provider.readStream(path, [&writer](const QByteArray& piece) { writer.append(piece); });
    // Reached only after the last piece; when readStream throws, the commit is skipped.
    writer.commit(false);
}

}  // namespace

ArchiveExtraction::ArchiveExtraction(DualPaneController& panes, ArchiveExtractionServices services,
                                     QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
    // Settled once here, since the pool jobs copy this pointer and use it without a null check.
    // The object it points to must outlive any running extraction.
    if (!m_services.operations)
        m_services.operations = &ArchiveOperations::shared();
}

void ArchiveExtraction::registerOn(CommandRegistry& registry)
{
    // Available on any cursor item, archive or not, because extractArchive explains itself when
    // the item is no archive.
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
            // The same filter that extractArchives applies, so the command is offered only when at
            // least one archive would remain.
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
    return !ContextMenuPlan::extractableItems({item}).isEmpty();
}

// Works on the cursor item and ignores marked ones. The parent entry ends it quietly, any other
// item that is not an archive brings up an alert.
QCoro::Task<> ArchiveExtraction::extractArchive()
{
    PaneManager& pane = m_panes.activePaneManager();
    const std::optional<FileItem> item = pane.cursorItem();
    if (!item || item->isParentDirectoryEntry())
        co_return;
    if (isExtractableArchiveItem(*item)) {
        auto extracting = extractArchives({*item}, pane);
        co_await extracting;
        co_return;
    }
    auto telling = FileCommandRoutines::tell(
        *m_services.context->prompter,
        Alert::message(AlertStyle::informational, QStringLiteral("Not an Archive"),
                       QStringLiteral("Select an archive file (ZIP, TAR, GZ, 7z, RAR) to extract."),
                       m_services.context->window));
    co_await telling;
}

// Takes the items by value because command handlers drop the task and their own list ends while it
// is still running. Archives are handled one after another, so their password prompts do not
// overlap, and a failed or cancelled one does not stop those after it.
QCoro::Task<> ArchiveExtraction::extractArchives(QList<FileItem> items, PaneManager& pane)
{
    QPointer<QObject> self(this);
    QPointer<PaneManager> target(&pane);
    const QList<FileItem> archives = ContextMenuPlan::extractableItems(items);
    if (archives.isEmpty())
        co_return;
    QStringList failures;
    const ProviderTraits traits = ProviderTraits::of(pane.provider().get());
    if (traits.serverSideArchive && m_services.server) {
        auto extracting = m_services.server->extractOnServer(archives, pane);
        // The server's lines go into the alert as they come; the other two routes put the
        // archive's name in front of each reason.
        failures = co_await extracting;
    } else if (traits.isLocalDisk) {
        for (const FileItem& archive : archives) {
            auto extracting = extractLocally(archive, pane);
            const QString reason = co_await extracting;
            // If this object or the pane went away during the wait, the remaining archives are
            // dropped without an alert.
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
    // Relisted even after failures, since some archives may have been unpacked, and before the
    // alert, so the pane need not wait for the user to dismiss it.
    auto refreshing = pane.refresh();
    co_await refreshing;
    if (!self || failures.isEmpty())
        co_return;
    auto telling = FileCommandRoutines::tell(
        *m_services.context->prompter,
        Alert::message(AlertStyle::critical, failuresTitle(failures.size()), failures.join(QLatin1Char('\n')),
                       m_services.context->window));
    co_await telling;
}

namespace {

// Carries unpacked items from the staging folder into the pane's folder;
// the conflict question is the batch's, and nothing of it is undone.
BatchRequest unpackedRequest(const QList<FileItem>& unpacked, const QString& destination, PaneManager& pane)
{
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

ActivityManager& ArchiveExtraction::activities() const
{
    return m_services.activities ? *m_services.activities : ActivityManager::shared();
}

namespace {

// Decides how the password loop goes on: required asks straight away, incorrect first says that
// the last password was wrong, and none means the failure has nothing to do with passwords and
// ends the loop.
enum class PasswordOutcome { none, required, incorrect };

// Rethrows the stored exception to learn its type, so failure must not be null. Archive errors of
// another kind and foreign exceptions both come out as none.
PasswordOutcome passwordOutcome(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ArchiveError& error) {
        if (error.kind() == ArchiveError::Kind::passwordRequired)
            return PasswordOutcome::required;
        if (error.kind() == ArchiveError::Kind::incorrectPassword)
            return PasswordOutcome::incorrect;
    } catch (...) {
    }
    return PasswordOutcome::none;
}

}  // namespace

// Runs work on the I/O pool, first without a password, and repeats it with a newly typed one for
// as long as it fails for want of the right password. The attempts are not counted; success,
// another kind of failure, a cancel or a dismissed prompt ends the loop. The result carries items,
// a failure text or the cancelled flag, and the activity is closed to match as long as the
// registry exists.
QCoro::Task<ArchiveExtraction::Unpacked> ArchiveExtraction::unpackAsking(FileItem archive,
                                                                         QString destination, Unpacking work)
{
    QPointer<QObject> self(this);
    QPointer<ActivityManager> registry(&activities());
    // One token for every attempt: a Cancel while the password is asked for holds too.
    const auto token = std::make_shared<TransferCancellationToken>();
    const QUuid id = registry->startActivity(QStringLiteral("Extracting ") + archive.name(), archive.path(),
                                             destination, 1, 0);
    // The handler shares ownership of the token and holds nothing else, so it does not depend on
    // this coroutine still running.
    registry->registerCancelHandler(id, [token] { token->cancel(); });
    // Called from the pool thread, so the update is queued to the thread of the registry. The
    // pointer is tested again inside because the registry may be gone by the time the queued call
    // runs.
    const auto progress = [registry, id](const ArchiveProgress& reported) {
        QMetaObject::invokeMethod(
            registry,
            [registry, id, reported] {
                if (registry)
                    registry->updateProgress(id, reported.currentFile, 0, reported.bytesProcessed);
            },
            Qt::QueuedConnection);
    };
    std::optional<QString> password;
    for (;;) {
        std::exception_ptr failure;
        QList<FileItem> items;
        try {
            // Everything is captured by value. The copy of work also holds the staging folder,
            // which therefore stays in place while the tool writes, even if the coroutine has
            // already ended.
            auto unpacking = onIoPool([token, work, password, progress, registry, id, archive] {
                // Opened before the listing, so that reading the sizes and the unpacking both run
                // within the token's scope.
                const TransferScope scope(token, nullptr);
                const qint64 total = listedTotal(archive.name(), archive.path());
                QMetaObject::invokeMethod(
                    registry,
                    [registry, id, total] {
                        // An unknown total arrives as 0 and is not reported, which leaves the
                        // activity at the values it started with.
                        if (registry && total > 0)
                            registry->updateTotals(id, 1, total);
                    },
                    Qt::QueuedConnection);
                return work(password, progress);
            });
            items = co_await unpacking;
        } catch (...) {
            // Only stored here, because the password dialogs below must be awaited and co_await is
            // not allowed inside a handler.
            failure = std::current_exception();
        }
        // Reported as cancelled so that the caller stops without an alert or a batch.
        if (!self || !registry)
            co_return Unpacked{{}, {}, true};
        // Tested before the failure, so an error caused by stopping the tool is not shown as a
        // failed extraction. An unpacking that finished just before the cancel is discarded as
        // well.
        if (token->isCancelled()) {
            // The registry may have closed the activity itself when the user cancelled; only one
            // that still runs is closed here.
            if (registry->status(id) == ActivityStatus::running)
                registry->cancelActivity(id);
            co_return Unpacked{{}, {}, true};
        }
        if (!failure) {
            registry->completeActivity(id);
            co_return Unpacked{items};
        }
        const PasswordOutcome outcome = passwordOutcome(failure);
        if (outcome == PasswordOutcome::none) {
            const QString text = FileOperationErrorDialog::fullText(failure);
            registry->failActivity(id, text);
            co_return Unpacked{{}, text};
        }
        if (outcome == PasswordOutcome::incorrect) {
            auto telling = ArchivePasswordDialog::showIncorrectPasswordError(
                *m_services.context->prompter, archive.name(), m_services.context->window);
            co_await telling;
        }
        auto asking = ArchivePasswordDialog::promptForPassword(*m_services.context->prompter, archive.name(),
                                                               m_services.context->window);
        password = co_await asking;
        if (!self || !registry)
            co_return Unpacked{{}, {}, true};
        // No value means the prompt was dismissed, while an empty password still counts as an
        // answer. The token is read again because a cancel can arrive while the prompt is open.
        // Otherwise the loop starts over with the new password.
        if (!password || token->isCancelled()) {
            if (registry->status(id) == ActivityStatus::running)
                registry->cancelActivity(id);
            co_return Unpacked{{}, {}, true};
        }
    }
}

// Unpacks into a staging folder first and moves the results afterwards, so a failed or cancelled
// run puts no half-unpacked items through the batch. The returned text is the failure of the
// staging or the unpacking.
QCoro::Task<QString> ArchiveExtraction::extractLocally(FileItem archive, PaneManager& pane)
{
    QPointer<QObject> self(this);
    const QString destination = pane.currentPath();
    // Declared before the staging folder, so the record ends only once the folder is gone.
    std::optional<JournalledWork> journalled;
    std::shared_ptr<ExtractionStaging> staging;
    try {
        staging = std::make_shared<ExtractionStaging>(destination);
        journalled.emplace(journal(), extractionRecord(archive, destination, staging->path()));
    } catch (...) {
        co_return FileOperationErrorDialog::fullText(std::current_exception());
    }
    auto unpacking = unpackAsking(
        archive, destination,
        [operations = m_services.operations, staging, archive](const std::optional<QString>& password,
                                                               const ArchiveProgressCallback& progress) {
            unpack(*operations, archive.name(), archive.path(), staging->path(), password, progress);
            return topLevelItems(staging->path());
        });
    const Unpacked unpacked = co_await unpacking;
    // The failure text is empty after a cancel and for an archive that held nothing, so both end
    // without an alert line.
    if (!self || unpacked.cancelled || !unpacked.failure.isEmpty() || unpacked.items.isEmpty())
        co_return unpacked.failure;
    auto moving
        = m_services.batches->moveSelectedToOtherPane(unpackedRequest(unpacked.items, destination, pane));
    co_await moving;
    co_return QString();
}

// The variant for panes off the local disk: the archive is downloaded into a staging folder below
// the temporary root, unpacked there, and the results are copied out through the pane's provider.
QCoro::Task<QString> ArchiveExtraction::extractThroughLocalCopy(FileItem archive, PaneManager& pane)
{
    QPointer<QObject> self(this);
    const QString destination = pane.currentPath();
    // Declared before the staging folder, so the record ends only once the folder is gone.
    std::optional<JournalledWork> journalled;
    std::shared_ptr<ExtractionStaging> staging;
    try {
        staging = std::make_shared<ExtractionStaging>(AppPaths::tempRoot());
        journalled.emplace(journal(), extractionRecord(archive, destination, staging->path()));
    } catch (...) {
        co_return FileOperationErrorDialog::fullText(std::current_exception());
    }
    const QString copy = LocalPath::child(staging->path(), AppPaths::safeLocalName(archive.name()));
    // A folder of its own keeps the downloaded archive out of topLevelItems, which would otherwise
    // hand it to the batch along with the unpacked items.
    const QString folder = LocalPath::child(staging->path(), QStringLiteral("unpacked"));
    auto unpacking = unpackAsking(
        archive, destination,
        [operations = m_services.operations, provider = pane.provider(), staging, archive, copy,
         folder](const std::optional<QString>& password, const ArchiveProgressCallback& progress) {
            // Fetched once: asking for a password again unpacks the same copy.
            if (!password)
                download(*provider, archive.path(), copy);
            // Gets the archive's own name, not that of the copy, so the choice of tool does not
            // depend on how the local name was altered.
            unpack(*operations, archive.name(), copy, folder, password, progress);
            return topLevelItems(folder);
        });
    const Unpacked unpacked = co_await unpacking;
    if (!self || unpacked.cancelled || !unpacked.failure.isEmpty() || unpacked.items.isEmpty())
        co_return unpacked.failure;
    BatchRequest request = unpackedRequest(unpacked.items, destination, pane);
    // The unpacked items are local paths while the pane shows another provider, so the batch has
    // to be told to read them from the local disk.
    request.sourceProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    // The staging folder stays until the batch has carried its items.
    auto copying = m_services.batches->copySelectedToOtherPane(request);
    co_await copying;
    co_return QString();
}

QString ArchiveExtraction::summary(qsizetype extracted, qsizetype total, const QStringList& failedNames)
{
    // The names are appended after both numbers are filled in, so a "%1" inside a file name stays
    // as it is.
    return QStringLiteral("Extracted %1 of %2 items.\nFailed: ").arg(extracted).arg(total)
        + failedNames.join(QStringLiteral(", "));
}

// Copies the marked entries of the active pane to the other one and judges success by the paths
// the batch reports as created, not by an exception or a flag.
QCoro::Task<> ArchiveExtraction::extractToOtherPane()
{
    QPointer<QObject> self(this);
    PaneManager& source = m_panes.activePaneManager();
    // Fixed at the start, so changing the active pane during the copy does not change where the
    // entries go.
    QPointer<PaneManager> target(&m_panes.inactivePaneManager());
    if (!ProviderTraits::of(source.provider().get()).extractsToOtherPane)
        co_return;
    const QList<FileItem> entries = source.selectedItems();
    if (entries.isEmpty())
        co_return;
    // The entries' folder inside the archive, made below the other pane's
    // folder first: "docs/a.txt" arrives as docs/a.txt.
    const QString inside = source.currentPath().mid(1);
    QString destination = target->currentPath();
    QStringList created;
    std::exception_ptr failure;
    if (!inside.isEmpty()) {
        destination = LocalPath::child(destination, inside);
        try {
            auto making = onIoPool(
                [provider = target->provider(), destination] { provider->mkdir(destination, true); });
            co_await making;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self || !target)
        co_return;
    // When the folder could not be made the batch is skipped and created stays empty, so the loop
    // below lists each entry as failed.
    if (!failure) {
        BatchRequest request;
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
        // Compares full paths: with the destination "/home/u/docs", "a.txt" counts as extracted
        // only if "/home/u/docs/a.txt" was created.
        if (!created.contains(LocalPath::child(destination, entry.name())))
            failedNames << entry.name();
    }
    // Full success opens no alert, just the beep if one was supplied.
    if (failedNames.isEmpty()) {
        if (m_services.beep)
            m_services.beep();
        co_return;
    }
    auto telling = FileCommandRoutines::tell(
        *m_services.context->prompter,
        Alert::message(AlertStyle::warning, QStringLiteral("Extraction Complete"),
                       summary(entries.size() - failedNames.size(), entries.size(), failedNames),
                       m_services.context->window));
    co_await telling;
}
