#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

// A path's Git state as the pane's Git column shows it. Renames and copies
// count as modified; type changes and ignored entries have no state.
enum class GitStatus { modified, added, deleted, untracked, conflicted };

QString toRaw(GitStatus status);
// Accepts exactly the five raw texts.
std::optional<GitStatus> gitStatusFromRaw(const QString& raw);

// The one-character badge of the Git column.
QString badgeText(GitStatus status);
// Which state a folder shows when its entries differ: the highest wins.
int priority(GitStatus status);

// The state of the two status letters of a porcelain record, or none.
std::optional<GitStatus> gitStatusFromLetters(QChar x, QChar y);
// current and next folded into one: the higher priority, current on a tie.
GitStatus mergeGitStatus(std::optional<GitStatus> current, GitStatus next);

void PrintTo(GitStatus status, std::ostream* os);
