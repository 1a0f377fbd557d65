/*
 * Takes one of three routes for a move: the provider's own mv when both ends share a backend, a
 * local mv when both ends have local paths, and otherwise a copy followed by removal of the
 * source. On the third route nothing is removed on the strength of the copy call alone. The
 * destination is read again afterwards, and a source item goes only when its copy is found there
 * and flushed if it lies on this disk. A folder's tree is listed before the copy, and that list
 * drives the name check, the confirmation and the removal, with the emptied folders going last.
 */
#include "Quillmast/model/transfer/CrossProviderMove.h"

#include "Quillmast/model/transfer/FolderRemoval.h"
#include "Quillmast/model/transfer/RetryRules.h"
#include "Quillmast/model/transfer/TransferProgressAdapters.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/ProviderClassName.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DurableWrite.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/DiagnosticLog.h"

#include <QHash>

#include <algorithm>

namespace {

// An expected size of 0 confirms only an empty file: a copy that failed
// to arrive whole must not pass as an empty one.
bool confirms(const FileItem& copy, qint64 expectedSize)
{
    return !copy.isDirectory() && copy.size() == expectedSize;
}

// A copy on this disk was left in the cache (a copy keeps its source, so it
// need not wait for the disk); before its source goes, it is flushed, or
// a crash could lose both. A server keeps what it confirmed.
bool isOnDisk(const TessalProvider& destination, const QString& path)
{
    // Without a local path there is nothing to flush, and the answer is true. With one, a result
    // of 0 from the flush counts as success.
    const std::optional<QString> local = TransferDecisions::localPathOf(destination, path);
    return !local || flushToDisk(*local) == 0;
}

// A link to a folder does not count, so removeConfirmed handles it like a file and moveFolder
// keeps it out of the list of folders to remove.
bool isRealFolder(const TransferTreeEntry& entry)
{
    return entry.isDirectory && !entry.isSymlink;
}

}  // namespace

// The settings and the log are held by reference, so both must outlive this object.
CrossProviderMove::CrossProviderMove(const TransferSettings& settings, DiagnosticLog& log)
    : m_settings(settings)
    , m_log(log)
    , m_copy(settings)
{
}

QString CrossProviderMove::clashMessage(const QString& first, const QString& second)
{
    return QStringLiteral("\u201C") + first + QStringLiteral("\u201D and \u201C") + second
        + QStringLiteral("\u201D differ only in capital letters, so on this disk one would overwrite the "
                         "other. Nothing was moved; rename one of them on the server first.");
}

QString CrossProviderMove::normalizationClashMessage(const QString& first, const QString& second)
{
    return QStringLiteral("\u201C") + first + QStringLiteral("\u201D and \u201C") + second
        + QStringLiteral("\u201D differ only in how their accents are written, so on the server one would "
                         "overwrite the other. Nothing was moved; rename one of them first.");
}

// Both providers in the request must be set, as they are dereferenced at once. The routes are
// tried in order and the first that fits ends the call; an error from it goes to the caller, and
// no other route is tried.
void CrossProviderMove::run(const ItemTransferRequest& request) const
{
    TessalProvider& source = *request.sourceProvider;
    TessalProvider& destination = *request.destProvider;
    const QString sourceClass = providerClassName(source);
    m_log.log(logCategory,
              QStringLiteral("performCrossProviderMove src=") + sourceClass + QStringLiteral(" dst=")
                  + providerClassName(destination) + QStringLiteral(" item=") + request.item.path()
                  + QStringLiteral(" -> ") + request.destPath + QStringLiteral(" overwrite=")
                  + (request.overwrite ? QStringLiteral("true") : QStringLiteral("false")));
    const ProgressCallback reporter = TransferProgressAdapters::operationReporter(request.progress);
    if (TransferDecisions::isSameStorageBackend(source, destination)) {
        m_log.log(logCategory,
                  QStringLiteral("branch=same-backend -> ") + sourceClass + QStringLiteral(".mv"));
        // A provider rooted at "/" stands in for the local source, and its mv also takes the size
        // hint, which the general call below does not.
        if (TransferDecisions::isLocalProvider(source))
            LocalProvider(QStringLiteral("/"))
                .mv(request.item.path(), request.destPath, request.overwrite, reporter,
                    TransferProgressAdapters::sizeHint(request.sizeHint));
        else
            source.mv(request.item.path(), request.destPath, request.overwrite, reporter);
        return;
    }
    const std::optional<QString> sourceLocal = TransferDecisions::localPathOf(source, request.item.path());
    const std::optional<QString> destinationLocal
        = TransferDecisions::localPathOf(destination, request.destPath);
    m_log.log(logCategory,
              QStringLiteral("resolved local paths: src=") + sourceLocal.value_or(QStringLiteral("<nil>"))
                  + QStringLiteral(" dst=") + destinationLocal.value_or(QStringLiteral("<nil>")));
    // One local end is not enough. A move between this disk and a server goes on to the copy
    // route.
    if (sourceLocal && destinationLocal) {
        m_log.log(logCategory, QStringLiteral("branch=mount-native -> LocalProvider.mv"));
        LocalProvider(QStringLiteral("/"))
            .mv(*sourceLocal, *destinationLocal, request.overwrite, reporter, TransferProgressAdapters::sizeHint(request.sizeHint));
        return;
    }
    m_log.log(logCategory, QStringLiteral("branch=cross-backend -> copy+delete (read-into-memory path)"));
    if (request.item.isDirectory())
        moveFolder(request, destinationLocal);
    else
        moveFile(request);
}

void CrossProviderMove::moveFile(const ItemTransferRequest& request) const
{
    TessalProvider& source = *request.sourceProvider;
    // The size is read again before the copy because the listing may be old. If a file was listed
    // with 100 bytes and has since grown to 120, a whole copy has 120 and would fail a check
    // against 100.
    qint64 expectedSize = request.item.size();
    try {
        expectedSize = source.stat(request.item.path()).size();
    } catch (const TessalError&) {
        // The listed size stands in.
    }
    m_copy.run(request);
    bool confirmed = false;
    // A failed look at the destination leaves confirmed false, so the source is kept and the move
    // reports it as not confirmed.
    try {
        confirmed = confirms(request.destProvider->stat(request.destPath), expectedSize);
    } catch (const TessalError&) {
    }
    if (!confirmed || !isOnDisk(*request.destProvider, request.destPath))
        throw TessalError::partiallyCompleted({request.item.path()}, fileNotConfirmed);
    source.rm(request.item.path(), false);
}

void CrossProviderMove::moveFolder(const ItemTransferRequest& request,
                                   const std::optional<QString>& destinationLocal) const
{
    TessalProvider& source = *request.sourceProvider;
    // Listed before the copy, so that an item added to the source later is not in the tree and is
    // never removed. Such an item also keeps its folder from being empty.
    const TransferTree sourceTree = TransferDecisions::transferTree(source, request.item.path());
    // The two kinds of destination merge names differently, so a local one is checked with case
    // folded and a server, if names are normalised for upload, by accents only. The parent is
    // asked because the destination folder itself may not exist yet.
    if (destinationLocal) {
        // A volume whose case sensitivity cannot be read counts as folding case.
        if (!TransferDecisions::volumeIsCaseSensitive(LocalPath::parent(*destinationLocal)))
            refuseClashingNames(sourceTree, true);
    } else if (m_settings.normalizeUploadNames()) {
        refuseClashingNames(sourceTree, false);
    }
    m_copy.run(request);
    const TransferTree copiedTree = TransferDecisions::transferTree(*request.destProvider, request.destPath);
    const QStringList unconfirmed = removeConfirmed(request, sourceTree, copiedTree);

    QList<std::pair<int, QString>> folders;
    for (auto entry = sourceTree.cbegin(); entry != sourceTree.cend(); ++entry) {
        if (isRealFolder(entry.value()))
            folders.append({int(entry.key().count(QLatin1Char('/'))), entry.value().path});
    }
    // Deepest folders come first, since a parent is empty only once its subfolders are gone. With
    // the keys "a", "a/b" and "a/b/c" the depths are 0, 1 and 2, so the order is "a/b/c", "a/b",
    // "a".
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The moved folder itself is added after the sort, and so is tried last, when everything under
    // it has had its turn.
    folders.append({-1, request.item.path()});
    QStringList leftInPlace = unconfirmed;
    for (const auto& [depth, folder] : std::as_const(folders)) {
        Q_UNUSED(depth);
        if (FolderRemoval::removeFolderIfEmpty(source, folder))
            continue;
        // The closing slash keeps "/x/ab" from passing as something inside "/x/a".
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        const bool holdsUnconfirmed
            = std::any_of(unconfirmed.cbegin(), unconfirmed.cend(),
                          [&](const QString& path) { return path.startsWith(prefix); });
        // A folder that stays because of an unconfirmed item is not named as well, since that item
        // already is. It is named only when it stayed for another reason, such as a file added
        // during the copy.
        if (!holdsUnconfirmed)
            leftInPlace.append(folder);
    }
    if (!leftInPlace.isEmpty())
        throw TessalError::partiallyCompleted(leftInPlace, itemsNotConfirmed);
}

void CrossProviderMove::refuseClashingNames(const TransferTree& tree, bool foldCase) const
{
    // Maps each folded key to the key that first produced it, so that the message can show both
    // names as they are written in the source.
    QHash<QString, QString> firstByFolded;
    for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
        // The whole key is folded, folders included, so "a/x" and "b/X" do not clash, while "d/A"
        // and "d/a" do when case is folded. Accents are composed in both modes.
        QString folded = entry.key().normalized(QString::NormalizationForm_C);
        if (foldCase)
            folded = folded.toCaseFolded();
        const auto first = firstByFolded.constFind(folded);
        if (first == firstByFolded.cend()) {
            firstByFolded.insert(folded, entry.key());
            continue;
        }
        const QString message = foldCase ? clashMessage(first.value(), entry.key())
                                         : normalizationClashMessage(first.value(), entry.key());
        throw TessalError::unknown(
            PlatformError{QStringLiteral("Quillmast"), 1, message, entry.value().path});
    }
}

// Removes the files and links whose copies are confirmed, and returns the source paths of those
// that were not confirmed or could not be removed. Real folders are left to moveFolder, which
// needs this result first.
QStringList CrossProviderMove::removeConfirmed(const ItemTransferRequest& request, const TransferTree& source,
                                               const TransferTree& copied) const
{
    TessalProvider& provider = *request.sourceProvider;
    QStringList unconfirmed;
    for (auto entry = source.cbegin(); entry != source.cend(); ++entry) {
        const TransferTreeEntry& item = entry.value();
        if (isRealFolder(item))
            continue;
        const auto match = copied.constFind(entry.key());
        // The order of the tests matters: match may be read only after the check against cend(),
        // and the flush comes last, so it is spent only on a copy that has passed. A link needs
        // just an entry under its key, as its size says nothing about the copy.
        const bool confirmed = match != copied.cend()
            && (item.isSymlink || (!match->isDirectory && match->size == item.size))
            && isOnDisk(*request.destProvider, match->path);
        if (!confirmed) {
            unconfirmed.append(item.path);
            continue;
        }
        try {
            // Links are removed as links on every provider, never followed.
            provider.rm(item.path, false);
        } catch (const TessalError& error) {
            // A passing failure (a busy file) ends this attempt as it is, so
            // that the caller's automatic retry finishes the removal.
            if (RetryRules::isTransient(error))
                throw;
            // A lasting failure does not stop the loop: the item is reported with the unconfirmed
            // ones and the rest are still handled.
            unconfirmed.append(item.path);
        }
    }
    return unconfirmed;
}
