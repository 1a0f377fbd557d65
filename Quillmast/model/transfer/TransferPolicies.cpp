/*
 * Maps both conflict policies to two kinds of text: raw values, which TransferSettings stores and
 * reads back, and titles. The two directions of the raw mapping share one table, because parsing
 * searches the header's arrays with rawValue instead of holding its own strings. A new policy
 * therefore needs its enumerator, its array entry and a case in both switches.
 */
#include "Quillmast/model/transfer/TransferPolicies.h"

namespace {

const QString keepBothTitle = QStringLiteral("Keep both (rename)");

// Compares exactly, case included: "keepBoth" gives keepBoth, while "KeepBoth" or an empty string
// gives nullopt, so the caller picks the fallback.
template <typename Policy, std::size_t N>
std::optional<Policy> fromRaw(const std::array<Policy, N>& all, const QString& raw)
{
    for (Policy policy : all) {
        if (rawValue(policy) == raw)
            return policy;
    }
    return std::nullopt;
}

}  // namespace

QString rawValue(FileConflictPolicy policy)
{
    // These strings end up in users' defaults; changing one makes values already stored under it
    // unreadable, and they fall back to ask.
    switch (policy) {
    case FileConflictPolicy::ask: return QStringLiteral("ask");
    case FileConflictPolicy::replace: return QStringLiteral("replace");
    case FileConflictPolicy::replaceIfNewer: return QStringLiteral("replaceIfNewer");
    case FileConflictPolicy::skip: return QStringLiteral("skip");
    case FileConflictPolicy::keepBoth: return QStringLiteral("keepBoth");
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return {};
}

QString rawValue(FolderConflictPolicy policy)
{
    switch (policy) {
    case FolderConflictPolicy::ask: return QStringLiteral("ask");
    case FolderConflictPolicy::merge: return QStringLiteral("merge");
    case FolderConflictPolicy::replace: return QStringLiteral("replace");
    case FolderConflictPolicy::skip: return QStringLiteral("skip");
    case FolderConflictPolicy::keepBoth: return QStringLiteral("keepBoth");
    }
    return {};
}

QString title(FileConflictPolicy policy)
{
    switch (policy) {
    case FileConflictPolicy::ask: return QStringLiteral("Ask");
    case FileConflictPolicy::replace: return QStringLiteral("Replace");
    case FileConflictPolicy::replaceIfNewer: return QStringLiteral("Replace if newer");
    case FileConflictPolicy::skip: return QStringLiteral("Skip");
    case FileConflictPolicy::keepBoth: return keepBothTitle;
    }
    return {};
}

QString title(FolderConflictPolicy policy)
{
    switch (policy) {
    case FolderConflictPolicy::ask: return QStringLiteral("Ask");
    case FolderConflictPolicy::merge: return QStringLiteral("Merge");
    case FolderConflictPolicy::replace: return QStringLiteral("Replace");
    case FolderConflictPolicy::skip: return QStringLiteral("Skip");
    case FolderConflictPolicy::keepBoth: return keepBothTitle;
    }
    return {};
}

std::optional<FileConflictPolicy> fileConflictPolicyFromRaw(const QString& raw)
{
    return fromRaw(allFileConflictPolicies, raw);
}

std::optional<FolderConflictPolicy> folderConflictPolicyFromRaw(const QString& raw)
{
    return fromRaw(allFolderConflictPolicies, raw);
}
