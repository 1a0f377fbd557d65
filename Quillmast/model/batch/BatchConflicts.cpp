/*
 * Settles what happens to one item whose destination is taken. An answer is looked for first in
 * the batch's state, then in the stored policy, and the user is asked only when neither gives a
 * usable one. A file whose date matters is read again beforehand, so the comparison and the
 * question rest on its present details and not on the earlier listing.
 */
#include "Quillmast/model/batch/BatchConflicts.h"

#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/BatchLog.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"

namespace {

using Action = TransferConflictState::Action;

std::optional<FileItem> reread(TessalProvider& provider, const QString& path)
{
    try {
        return provider.stat(path);
    } catch (...) {
        qCDebug(lcBatch) << "taken as absent:" << path << UserFacingError::ofCurrent().description;
        return std::nullopt;
    }
}

}  // namespace

BatchConflicts::BatchConflicts(UserPrompter& prompter, UserDefaults& defaults, QObject* window)
    : m_prompter(prompter)
    , m_defaults(defaults)
    , m_window(window)
{
}

FileItem BatchConflicts::unreadableDestination(const QString& path, const FileItem& incoming)
{
    FileItem item;
    item.setPath(path);
    item.setName(LocalPath::lastComponent(path));
    item.setDirectory(incoming.isDirectory());
    const QDateTime now = QDateTime::currentDateTime();
    item.setModificationDate(now);
    item.setCreationDate(now);
    item.setPosixPermissions(0644);
    return item;
}

QCoro::Task<TransferConflictState::Outcome>
BatchConflicts::resolve(FileItem item, FileItem existing, bool existingKnown, FileOperationType operation,
                        TransferConflictState& state, std::shared_ptr<TessalProvider> sourceProvider,
                        std::shared_ptr<TessalProvider> destinationProvider)
{
    // The folder policy applies only when both sides are folders; a folder that meets a file goes
    // by the file policy.
    const bool bothFolders = item.isDirectory() && existing.isDirectory();
    const TransferSettings settings(m_defaults);
    std::optional<Action> answer = state.standingAnswer(bothFolders);
    if (!answer) {
        answer = bothFolders ? TransferConflictState::policyAnswer(settings.folderConflictPolicy())
                             : TransferConflictState::policyAnswer(settings.fileConflictPolicy());
    }
    // An automatic answer is dropped when it would replace an item of another kind, which leads to
    // the question below instead.
    if (answer && TransferConflictState::replacesAnotherKind(*answer, item, existing))
        answer.reset();

    FileItem arriving = item;
    // Any other settled answer does not depend on the date, so the read is spared.
    if (!item.isDirectory() && sourceProvider && (!answer || *answer == Action::replaceIfNewer)) {
        auto reading
            = onIoPool([sourceProvider, path = item.path()] { return reread(*sourceProvider, path); });
        const std::optional<FileItem> fresh = co_await reading;
        // A failed read, or a path that is a folder by now, leaves the item as it was passed in.
        if (fresh && !fresh->isDirectory())
            arriving = *fresh;
    }
    const std::optional<QDateTime> arrivingDate = arriving.modificationDate();
    // unreadableDestination dates its item now; with existingKnown false that date is withheld, so
    // it cannot enter the comparison.
    const std::optional<QDateTime> existingDate
        = existingKnown ? std::optional(existing.modificationDate()) : std::nullopt;
    if (answer)
        co_return state.evaluate(*answer, bothFolders, arrivingDate, existingDate);
    auto asking = ConflictResolutionDialog::showConflict(m_prompter, arriving, existing, operation, m_window,
                                                         std::move(destinationProvider));
    const ConflictResolution resolution = co_await asking;
    co_return state.answer(resolution, bothFolders, arrivingDate, existingDate);
}
