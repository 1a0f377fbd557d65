#pragma once

#include "Quillmast/model/transfer/TransferPolicies.h"

#include <QDateTime>
#include <QString>

#include <optional>

class FileItem;
enum class ConflictResolution;

// What one batch of transfers (a copy or move, a paste, a drop) remembers
// for the rest of its items: the standing answer for file conflicts and
// for folder-on-folder conflicts, whether failures are skipped without
// asking, and how many items were skipped without asking. Made by the batch
// before its first item, shared with every folder merge of the batch, and
// dropped with it. GUI thread only.
class TransferConflictState
{
public:
    enum class Action { replace, replaceIfNewer, skip, keepBoth, merge };
    // What to do with the one item at hand.
    enum class Outcome { replace, skip, keepBoth, merge, cancel };

    std::optional<Action> fileAction;
    std::optional<Action> folderAction;
    bool skipErrors = false;
    int silentlySkipped = 0;

    // The error dialog's Skip All: failures are skipped from now on, and so
    // are conflicts that no earlier answer covers.
    void noteErrorSkipAll();
    // "Skipped 1 existing item", "Skipped 12 existing items"; none below 1.
    std::optional<QString> silentSkipSummary() const;

    // The answer a stored policy gives; none for "ask".
    static std::optional<Action> policyAnswer(FileConflictPolicy policy);
    static std::optional<Action> policyAnswer(FolderConflictPolicy policy);

    // Whether an answer puts the arriving item in the existing one's place.
    static bool replaces(Action action);
    // A stored or remembered answer that would put a folder in the place of
    // a file, or a file in the place of a folder, does not decide the clash:
    // the user is asked.
    static bool replacesAnotherKind(Action action, const FileItem& arriving, const FileItem& existing);

    // The standing answer for a conflict of this kind: folderAction when
    // both items are folders, fileAction for every other pairing.
    std::optional<Action> standingAnswer(bool bothFolders) const;
    // The batches' shortcut before any details are read: when both standing
    // answers agree on replace, skip or keep both, that decides the item
    // whatever its kind (a skip counted).
    std::optional<Outcome> shortcut();
    // Carries out a standing answer or a policy's answer; skips it causes
    // are counted. existingDate is none when the existing item's details
    // could not be read; replaceIfNewer then skips.
    Outcome evaluate(Action action, bool bothFolders, const std::optional<QDateTime>& arrivingDate,
                     const std::optional<QDateTime>& existingDate);
    // Writes the dialog's answer into the state and says what to do with
    // this item; skips the user chose are not counted.
    Outcome answer(ConflictResolution resolution, bool bothFolders,
                   const std::optional<QDateTime>& arrivingDate,
                   const std::optional<QDateTime>& existingDate);

private:
    static bool isNewer(const std::optional<QDateTime>& arrivingDate,
                        const std::optional<QDateTime>& existingDate);
};
