/*
 * Decides what becomes of an arriving item whose place is already taken, within one batch. Dialog
 * answers go through answer(), which may store a standing action; standing actions and policies go
 * through evaluate(), which turns an Action and the two dates into an Outcome. shortcut() settles
 * an item without dates when both standing actions agree. shortcut() and evaluate() raise
 * silentlySkipped as they skip, so an item passed through them twice would be counted twice in
 * silentSkipSummary().
 */
#include "Quillmast/model/batch/TransferConflictState.h"

#include "Quillmast/model/alerts/ConflictResolution.h"
#include "TessalCore/core/FileItem.h"

using Action = TransferConflictState::Action;
using Outcome = TransferConflictState::Outcome;

void TransferConflictState::noteErrorSkipAll()
{
    // Set unconditionally, while the two actions are filled only where empty: after an earlier
    // "replace all" for files and folders both stay replace, and only errors are skipped.
    skipErrors = true;
    if (!fileAction)
        fileAction = Action::skip;
    if (!folderAction)
        folderAction = Action::skip;
}

std::optional<QString> TransferConflictState::silentSkipSummary() const
{
    if (silentlySkipped < 1)
        return std::nullopt;
    if (silentlySkipped == 1)
        return QStringLiteral("Skipped 1 existing item");
    return QStringLiteral("Skipped ") + QString::number(silentlySkipped) + QStringLiteral(" existing items");
}

std::optional<Action> TransferConflictState::standingAnswer(bool bothFolders) const
{
    return bothFolders ? folderAction : fileAction;
}

std::optional<Outcome> TransferConflictState::shortcut()
{
    // The empty check has to come first: two empty optionals compare equal, and the switch would
    // then dereference nothing.
    if (!fileAction || fileAction != folderAction)
        return std::nullopt;
    switch (*fileAction) {
    case Action::replace: return Outcome::replace;
    case Action::skip: ++silentlySkipped; return Outcome::skip;
    case Action::keepBoth: return Outcome::keepBoth;
    // Agreement on these two settles nothing yet: replaceIfNewer needs the dates, and merge
    // depends on whether both items are folders.
    case Action::replaceIfNewer:
    case Action::merge: break;
    }
    return std::nullopt;
}

bool TransferConflictState::isNewer(const std::optional<QDateTime>& arrivingDate,
                                    const std::optional<QDateTime>& existingDate)
{
    // A missing or invalid date counts as not newer, and so does an equal time: 12:00 against
    // 12:00 is false, 12:01 against 12:00 is true. The presence tests must stay ahead of the
    // dereferences.
    return existingDate && arrivingDate && existingDate->isValid() && arrivingDate->isValid()
        && *arrivingDate > *existingDate;
}

Outcome TransferConflictState::evaluate(Action action, bool bothFolders,
                                        const std::optional<QDateTime>& arrivingDate,
                                        const std::optional<QDateTime>& existingDate)
{
    switch (action) {
    case Action::replace: return Outcome::replace;
    case Action::replaceIfNewer:
        if (isNewer(arrivingDate, existingDate))
            return Outcome::replace;
        ++silentlySkipped;
        return Outcome::skip;
    case Action::skip: ++silentlySkipped; return Outcome::skip;
    case Action::keepBoth: return Outcome::keepBoth;
    // Merging takes two folders; any other pairing becomes a replace. replacesAnotherKind() is the
    // check that catches a file meeting a folder before that happens.
    case Action::merge: return bothFolders ? Outcome::merge : Outcome::replace;
    }
    return Outcome::skip;
}

Outcome TransferConflictState::answer(ConflictResolution resolution, bool bothFolders,
                                      const std::optional<QDateTime>& arrivingDate,
                                      const std::optional<QDateTime>& existingDate)
{
    // Worked out ahead of the switch so that each "All" case can store its action and fall through
    // to the result of its one-item form.
    const Outcome ifNewer = isNewer(arrivingDate, existingDate) ? Outcome::replace : Outcome::skip;
    const Outcome merged = bothFolders ? Outcome::merge : Outcome::replace;
    switch (resolution) {
    case ConflictResolution::overwriteAll: fileAction = folderAction = Action::replace; [[fallthrough]];
    case ConflictResolution::overwrite: return Outcome::replace;
    // If the user picks this on the first of five clashes and evaluate() or shortcut() handles the
    // other four, silentlySkipped rises by 4, not 5.
    case ConflictResolution::skipAll: fileAction = folderAction = Action::skip; [[fallthrough]];
    case ConflictResolution::skip: return Outcome::skip;
    case ConflictResolution::renameAll: fileAction = folderAction = Action::keepBoth; [[fallthrough]];
    case ConflictResolution::rename: return Outcome::keepBoth;
    // Only fileAction is stored, so the standing answer for two folders stays as it was; mergeAll
    // does the reverse.
    case ConflictResolution::overwriteIfNewerAll: fileAction = Action::replaceIfNewer; [[fallthrough]];
    case ConflictResolution::overwriteIfNewer: return ifNewer;
    case ConflictResolution::mergeAll: folderAction = Action::merge; [[fallthrough]];
    case ConflictResolution::merge: return merged;
    case ConflictResolution::cancel: break;
    }
    // Cancelling stores nothing, so standing answers given earlier survive it.
    return Outcome::cancel;
}

std::optional<TransferConflictState::Action> TransferConflictState::policyAnswer(FileConflictPolicy policy)
{
    switch (policy) {
    case FileConflictPolicy::ask: return std::nullopt;
    case FileConflictPolicy::replace: return Action::replace;
    case FileConflictPolicy::replaceIfNewer: return Action::replaceIfNewer;
    case FileConflictPolicy::skip: return Action::skip;
    case FileConflictPolicy::keepBoth: return Action::keepBoth;
    }
    return std::nullopt;
}

std::optional<TransferConflictState::Action> TransferConflictState::policyAnswer(FolderConflictPolicy policy)
{
    switch (policy) {
    case FolderConflictPolicy::ask: return std::nullopt;
    case FolderConflictPolicy::merge: return Action::merge;
    case FolderConflictPolicy::replace: return Action::replace;
    case FolderConflictPolicy::skip: return Action::skip;
    case FolderConflictPolicy::keepBoth: return Action::keepBoth;
    }
    return std::nullopt;
}

bool TransferConflictState::replaces(Action action)
{
    // merge belongs here because evaluate() turns it into a replace when the items are not both
    // folders.
    return action == Action::replace || action == Action::replaceIfNewer || action == Action::merge;
}

bool TransferConflictState::replacesAnotherKind(Action action, const FileItem& arriving,
                                                const FileItem& existing)
{
    // A standing merge with a file arriving on a folder gives true; skip and keepBoth give false
    // for every pairing.
    return replaces(action) && arriving.isDirectory() != existing.isDirectory();
}
